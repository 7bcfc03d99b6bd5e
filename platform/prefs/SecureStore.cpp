/*
 * Encrypts each value on its own before it reaches the PrefsStore and decrypts it on the way out,
 * so the store file holds hex text under plain key names. The constructor settles the key first
 * and then tests the stored values against it, because a key that opens none of them makes the old
 * store useless. After construction key_ no longer changes, so Seal and Open read it without a
 * lock, and shared access to the values relies on PrefsStore's own locking.
 */
#include "prefs/SecureStore.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "files/StoredFile.h"

namespace platform {

namespace {

// A sealed value is laid out as version byte, nonce, ciphertext, tag. "hello" takes 1 + 12 + 5 +
// 16 = 34 bytes, stored as 68 hex digits. Changing any of these sizes makes values already on disk
// unreadable.
constexpr std::uint8_t FormatVersion = 1;
constexpr std::size_t NonceSize = 12;
constexpr std::size_t TagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext NewContext() {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::runtime_error("secure store: no cipher context");
    return ctx;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

// Accepts only what ToHex writes: an even count of lower-case digits. Empty text decodes to an
// empty vector, which Open then turns down as too short.
std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

// Reads errno, so a caller that has made other system calls since the failure must put the saved
// value back first, as CreateKey does.
[[noreturn]] void FailIo(const std::string& what, const std::filesystem::path& path) {
    throw std::runtime_error("secure store: " + what + " " + path.string() + ": " + std::strerror(errno));
}

std::mutex g_defaultMutex;
std::unique_ptr<SecureStore> g_default;

}  // namespace

SecureStore::SecureStore(std::filesystem::path storeFile, std::filesystem::path keyFile)
    : storeFile_(std::move(storeFile)), store_(std::make_unique<PrefsStore>(storeFile_)) {
    // The usual start ends here without taking the lock. ValuesOpen runs only once a key is
    // loaded, since otherwise every value would appear unreadable.
    if (LoadKey(keyFile) == KeyFile::Loaded && ValuesOpen()) return;

    // Settled under a lock, so processes starting together end with one key and one store.
    FileLock lock(keyFile.string() + ".lock");
    // The key is loaded again because another process may have created it between the first look
    // and getting the lock.
    switch (LoadKey(keyFile)) {
        case KeyFile::Loaded:
            break;
        case KeyFile::Damaged:
            // The damaged file has to go before CreateKey, whose link() fails on a name that
            // exists. ENOENT means it is already gone, which is just as good.
            if (::unlink(keyFile.c_str()) != 0 && errno != ENOENT) FailIo("remove", keyFile);
            [[fallthrough]];
        case KeyFile::Missing:
            // CreateKey answers false when a key file appeared first; that key is then loaded in
            // place of the one made here.
            if (!CreateKey(keyFile) && LoadKey(keyFile) != KeyFile::Loaded)
                throw std::runtime_error("secure store: key " + keyFile.string() + " cannot be read");
            break;
    }
    // Another process may have set the values aside while this one waited.
    store_ = std::make_unique<PrefsStore>(storeFile_);
    // A read-only store is kept even when nothing in it opens, as it could be neither moved nor
    // replaced.
    if (ValuesOpen() || store_->ReadOnly()) return;
    // The database is closed before its file is moved, so no open connection keeps working on the
    // old one.
    store_.reset();
    const auto aside = MoveAside(storeFile_, "unreadable", {"-wal"});
    std::error_code ec;
    // This is SQLite's shared-memory index for the log. It can be rebuilt and must not be left
    // beside the fresh store.
    std::filesystem::remove(storeFile_.string() + "-shm", ec);
    engine::Debug::LogError("secure store: the values in " + storeFile_.string() +
                            " do not open under this install's key; moved aside to " + aside.string());
    store_ = std::make_unique<PrefsStore>(storeFile_);
}

// Unlike a plain memset on a dying object, this wipe is not optimised away.
SecureStore::~SecureStore() { OPENSSL_cleanse(key_.data(), key_.size()); }

// Reads straight into key_, so its contents count only when the answer is Loaded. A file of the
// wrong type or length is Damaged and gets replaced, while a failure to open other than ENOENT
// throws, so a key that is merely out of reach is never discarded.
SecureStore::KeyFile SecureStore::LoadKey(const std::filesystem::path& keyFile) {
    const int fd = ::open(keyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return KeyFile::Missing;
        FailIo("open", keyFile);
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(KeySize);
    // The key is for this app's user alone (best effort: the folder may be read-only).
    if (ok && (st.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
    std::size_t got = 0;
    // read() may deliver fewer bytes than asked or be interrupted, hence the loop. An end of file
    // before KeySize bytes counts as damage.
    while (ok && got < KeySize) {
        const ssize_t n = ::read(fd, key_.data() + got, KeySize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok ? KeyFile::Loaded : KeyFile::Damaged;
}

bool SecureStore::CreateKey(const std::filesystem::path& keyFile) {
    if (RAND_bytes(key_.data(), static_cast<int>(key_.size())) != 1)
        throw std::runtime_error("secure store: no random key");
    std::error_code ec;
    if (keyFile.has_parent_path()) std::filesystem::create_directories(keyFile.parent_path(), ec);
    // Written under a name of this process alone and linked into place: a kill never leaves half a
    // key, and a key another process published first is never replaced.
    std::array<std::uint8_t, 8> tag{};
    RAND_bytes(tag.data(), static_cast<int>(tag.size()));
    const std::filesystem::path temp =
        keyFile.string() + ".tmp-" + std::to_string(::getpid()) + "-" + ToHex({tag.begin(), tag.end()});
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) FailIo("create", temp);
    // The bytes are flushed before the link below, so the final name never points at a key that is
    // not yet on disk.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteFully(fd, key_.data(), key_.size()) && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = ok && ::link(temp.c_str(), keyFile.c_str()) == 0;
    // Saved here because the unlink below can overwrite errno.
    const int error = errno;
    ::unlink(temp.c_str());
    if (!linked) {
        // This key was never published, so nothing may be sealed under it.
        OPENSSL_cleanse(key_.data(), key_.size());
        if (ok && error == EEXIST) return false;
        errno = error;
        FailIo("write", keyFile);
    }
    SyncFolder(keyFile.parent_path());
    return true;
}

// One value that opens proves the key, since the tag check fails under a wrong one. With three
// values of which two are corrupt the answer is still true, so a few bad entries do not cost the
// rest. An empty store fits any key.
bool SecureStore::ValuesOpen() {
    const auto keys = store_->Keys();
    if (keys.empty()) return true;
    for (const auto& key : keys)
        if (Open(key, store_->GetString(key))) return true;
    return false;
}

std::string SecureStore::Seal(std::string_view key, std::string_view value) const {
    std::vector<std::uint8_t> out(1 + NonceSize + value.size() + TagSize);
    out[0] = FormatVersion;
    std::uint8_t* nonce = out.data() + 1;
    std::uint8_t* body = nonce + NonceSize;
    // GCM breaks down if a nonce repeats under the same key, so each call draws a new one. Sealing
    // the same text twice therefore gives different results.
    if (RAND_bytes(nonce, static_cast<int>(NonceSize)) != 1) throw std::runtime_error("secure store: no nonce");
    auto ctx = NewContext();
    int len = 0;
    // With a null output the update only authenticates its input: the key name is covered by the
    // tag but not stored in the sealed bytes.
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(key.data()),
                                static_cast<int>(key.size())) == 1;
    if (ok && !value.empty())
        ok = EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(value.data()),
                               static_cast<int>(value.size())) == 1;
    // The tag exists only after the final call. GCM adds no padding, so that call writes nothing
    // and the tag lands right behind the ciphertext.
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), body + value.size(), &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagSize), body + value.size()) == 1;
    if (!ok) throw std::runtime_error("secure store: encryption failed");
    return ToHex(out);
}

std::optional<std::string> SecureStore::Open(std::string_view key, std::string_view sealed) const {
    auto bytes = FromHex(sealed);
    // The shortest valid record is 29 bytes, an empty value. The check also keeps the subtraction
    // for size from wrapping around.
    if (!bytes || bytes->size() < 1 + NonceSize + TagSize || (*bytes)[0] != FormatVersion) return std::nullopt;
    const std::uint8_t* nonce = bytes->data() + 1;
    const std::uint8_t* body = nonce + NonceSize;
    const std::size_t size = bytes->size() - 1 - NonceSize - TagSize;
    std::string plain(size, '\0');
    auto ctx = NewContext();
    int len = 0;
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(key.data()),
                                static_cast<int>(key.size())) == 1;
    if (ok && size > 0)
        ok = EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, body,
                               static_cast<int>(size)) == 1;
    std::uint8_t tag[TagSize];
    std::memcpy(tag, body + size, TagSize);
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagSize), tag) == 1;
    unsigned char tail[16];
    // The tag is verified here. Until this succeeds plain holds unverified text, which is why a
    // failure wipes it instead of returning any part.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), tail, &len) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

bool SecureStore::HasKey(std::string_view key) { return store_->HasKey(key); }

void SecureStore::SetString(std::string_view key, std::string_view value) { store_->SetString(key, Seal(key, value)); }

// If the key is deleted between the two calls, the store returns its empty default, which Open
// rejects, so the answer is still nullopt.
std::optional<std::string> SecureStore::GetString(std::string_view key) {
    if (!store_->HasKey(key)) return std::nullopt;
    return Open(key, store_->GetString(key));
}

void SecureStore::DeleteKey(std::string_view key) { store_->DeleteKey(key); }

void SecureStore::DeleteAll() { store_->DeleteAll(); }

SecureStore& SecureStore::Default() {
    // Held while the store is built, so threads calling together get one instance. If the
    // constructor throws, g_default stays null and the next call tries again.
    std::lock_guard lock(g_defaultMutex);
    if (!g_default) {
        const std::filesystem::path folder = engine::Application::persistentDataPath();
        g_default = std::make_unique<SecureStore>(folder / "secure_prefs.db", folder / "secure_prefs.key");
    }
    return *g_default;
}

void SecureStore::CloseDefault() {
    std::lock_guard lock(g_defaultMutex);
    // References handed out by Default() dangle after this.
    g_default.reset();
}

}  // namespace platform
