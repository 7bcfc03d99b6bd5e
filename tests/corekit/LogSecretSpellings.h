#pragma once

// Spellings a log line can carry a secret in, each with what the redaction step makes of it: one
// table for the masking itself and for both ways log lines leave the process (cache, upload).
// Every secret holds "s3cr3t"; the last rows hold none and stay as they are.

#include <string_view>

namespace corekit_test {

struct SecretSpelling {
    std::string_view line, masked;
};

inline constexpr SecretSpelling kSecretSpellings[] = {
    {"Authorization: Bearer s3cr3t.abc", "Authorization: ***"},
    {"Authorization=Basic s3cr3t\nnext line", "Authorization=***\nnext line"},
    {R"({"token":"s3cr3t\"b","x":1})", R"({"token":"***","x":1})"},
    {"GET /p?access_token=s3cr3t&x=1", "GET /p?access_token=***&x=1"},
    {"password = s3cr3t next", "password = *** next"},
    {"PASSWORD=s3cr3t", "PASSWORD=***"},
    {"refreshToken: 's3cr3t'", "refreshToken: '***'"},
    {"sent Bearer s3cr3t.x.y to server", "sent Bearer *** to server"},
    {"token=\"s3cr3t\nnext line", "token=\"***\nnext line"},  // a quote left open ends with its line
    // JSON inside a JSON text, one and two levels deep, with an escaped quote inside the value.
    {R"({"body":"{\"token\":\"s3cr3t\"}"})", R"({"body":"{\"token\":\"***\"}"})"},
    {R"({\"password\":\"s3cr3t\\\"x\", \"n\":1})", R"({\"password\":\"***\", \"n\":1})"},
    {R"({\\\"token\\\":\\\"s3cr3t\\\\\\\"x\\\"})", R"({\\\"token\\\":\\\"***\\\"})"},
    {R"({\"token\":\"s3cr3t\\\\\"})", R"({\"token\":\"***\"})"},  // the value ends in a backslash
    {R"({\"url\":\"https://h/?token=s3cr3t\"})", R"({\"url\":\"https://h/?token=***\"})"},
    // Percent-encoded, in either case of the hex digits.
    {"open https://h/cb%3Faccess_token%3Ds3cr3t%26state%3D1", "open https://h/cb%3Faccess_token%3D***%26state%3D1"},
    {"q=%7B%22password%22%3A%22s3cr3t%22%7D", "q=%7B%22password%22%3A%22***%22%7D"},
    {"cb%3faccess_token%3ds3cr3t", "cb%3faccess_token%3d***"},
    {"%22token%22%3A%22s3cr3t%5C%22x%22%2C", "%22token%22%3A%22***%22%2C"},
    {"%22token%22%3A%22s3cr3t%5C", "%22token%22%3A%22***"},
    {"Authorization%3A%20Bearer%20s3cr3t", "Authorization%3A%20***"},
    {"u?auth=Bearer%20s3cr3t%2C", "u?auth=Bearer%20***%2C"},
    // JSON's escapes of '=' and '&', as some writers put them.
    {R"(url: "https://h/?token\u003Ds3cr3t\u0026x=1")", R"(url: "https://h/?token\u003D***\u0026x=1")"},
    {R"(password\u003ds3cr3t)", R"(password\u003d***)"},
    {"token expired, password reset", "token expired, password reset"},
    {"token=\"\"", "token=\"\""},
};

}  // namespace corekit_test
