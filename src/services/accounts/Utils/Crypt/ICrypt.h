#pragma once

// Text ciphers offered to the game, which supplies the keys. Nothing in this system protects its
// own data with them.

#include <string>
#include <string_view>

namespace Tandelle::Services::Accounts::Utils {

class ICrypt {
public:
    virtual ~ICrypt() = default;
    virtual std::string Encrypt(std::string_view content, std::string_view password, std::string_view password2) = 0;
    virtual std::string Decrypt(std::string_view content, std::string_view password, std::string_view password2) = 0;
};

// DES-CBC with PKCS#7 over UTF-8 text, as Base64. Key and IV are the first 8 UTF-16 units of the
// two passwords, zero-padded, as ASCII ("?" for anything else).
class DESCrypt : public ICrypt {
public:
    static DESCrypt& Instance();
    std::string Encrypt(std::string_view content, std::string_view password, std::string_view password2) override;
    // Any failure is logged ("Decrypt err ...") and thrown as std::runtime_error("密钥错误,数据包解密失败.").
    std::string Decrypt(std::string_view content, std::string_view password, std::string_view password2) override;

private:
    DESCrypt() = default;
};

// RSA with PKCS#1 v1.5 padding; keys in the XML form <RSAKeyValue><Modulus>..</Modulus>...
class RSACrypt : public ICrypt {
public:
    RSACrypt() = default;
    static RSACrypt& Instance();
    std::string Encrypt(std::string_view content, std::string_view xmlPublicKey, std::string_view password2) override;
    std::string Decrypt(std::string_view content, std::string_view xmlPrivateKey, std::string_view password2) override;
};

// Byte i of the UTF-8 text XOR key[i mod n] XOR ((i mod 15) * (i mod 5)), key[k] the k-th UTF-16
// unit of the password; the same both ways for ASCII. An empty key with text is std::invalid_argument.
class XORCrypt : public ICrypt {
public:
    static XORCrypt& Instance();
    std::string Encrypt(std::string_view content, std::string_view password, std::string_view password2) override;
    std::string Decrypt(std::string_view content, std::string_view password, std::string_view password2) override;

private:
    XORCrypt() = default;
};

}  // namespace Tandelle::Services::Accounts::Utils
