// contenttool: publishes a content folder for the asset catalogue and signs code-module lists.
//
//   contenttool keygen PRIVATE.pem PUBLIC.pem
//   contenttool public-key PRIVATE.pem PUBLIC.pem
//   contenttool filler OUT BYTES
//   contenttool publish --out DIR --id ID --version V [--entry KEY=FILE[@LABEL[,LABEL]]]...
//                       [--module KEY=FILE]... [--signing-key PRIVATE.pem --sequence N]
//
// publish writes DIR/catalogs/ID.json and DIR/bundles/*; with --module entries it also signs the
// list of those modules as release N and publishes it at the runtime's module-list key. Devices
// refuse a list of a lower release than one they loaded from, so N must rise with every release.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/Catalog.h"
#include "crypto/Bytes.h"
#include "crypto/Digest.h"
#include "modules/ModuleRuntime.h"
#include "modules/SignedModuleList.h"

namespace fs = std::filesystem;

namespace {

// A mistake in the command line, as opposed to a failure while working: main answers it with the
// usage text and exit code 2, and other exceptions with code 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Binary mode keeps the bytes as they are on disk, which matters because Publish hashes and signs
// what this returns. An empty file gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    // A bare file name has an empty parent path, for which there is no folder to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A private key is the owner's alone from its first byte, and never written over an existing file.
void WritePrivateFile(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    // O_CREAT with O_EXCL makes the existence test and the creation one step, so an existing file
    // gives an error instead of being truncated, and O_NOFOLLOW refuses a symbolic link as the
    // last part of the path. Mode 0600 applies from creation, so there is no later chmod before
    // which others could read the key.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    bool ok = true;
    // write may take only part of the bytes, so the view is shortened by what was taken and the
    // rest is tried again. An interrupted call is repeated; a result of 0 counts as failure, or
    // the loop could run for ever.
    while (ok && !bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // The system call stands left of && so that it runs even when an earlier step failed: the
    // descriptor is closed in every case, and ok keeps the first failure.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // A partial key file is removed, since O_EXCL would otherwise refuse the next attempt at the
    // same path.
    if (!ok) {
        ::unlink(path.c_str());
        throw std::runtime_error("cannot write " + path.string());
    }
}

// from_chars accepts no leading space or plus sign and reports overflow through ec. It stops at
// the first character that does not fit, so the end check is what refuses "12x", which would
// otherwise pass as 12.
std::int64_t ParseSequence(const std::string& text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        throw UsageError("--sequence needs a whole number of 0 or more, got '" + text + "'");
    return value;
}

// One --entry or --module argument taken apart; labels stays empty for modules.
struct Item {
    std::string key;
    fs::path file;
    std::vector<std::string> labels;
};

// Splits at the first '=', so a key cannot contain one but a path can. With labels allowed,
// "hero=art/hero.bin@base,hd" gives the key "hero", the file "art/hero.bin" and the labels "base"
// and "hd". For a module an '@' stays part of the path.
Item ParseItem(const std::string& spec, bool allowLabels) {
    auto eq = spec.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("expected KEY=FILE, got '" + spec + "'");
    Item item{spec.substr(0, eq), spec.substr(eq + 1), {}};
    if (allowLabels) {
        auto at = item.file.string().rfind('@');
        if (at != std::string::npos) {
            std::string file = item.file.string();
            std::string labels = file.substr(at + 1);
            item.file = file.substr(0, at);
            for (std::size_t start = 0; start <= labels.size();) {
                auto comma = labels.find(',', start);
                std::string label = labels.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                // Empty labels are dropped, so "a,,b" and "a,b," both give "a" and "b".
                if (!label.empty()) item.labels.push_back(label);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
    }
    return item;
}

// A bundle file name from an asset's name: only the characters the catalogue accepts, unique.
std::string BundleName(const std::string& key, std::set<std::string>& used) {
    std::string base;
    // An asset name "hero art" gives "hero_art.bundle". Different names can become equal this way,
    // which is why the name is still checked against used.
    for (char c : platform::AssetNameOfKey(key)) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        base += ok ? c : '_';
    }
    if (base.empty() || base == "." || base == "..") base = "asset";
    std::string name = base + ".bundle";
    // insert both tests and reserves the name. The second asset that comes to "hero_art" gets
    // "hero_art-2.bundle", the third "hero_art-3.bundle".
    for (int n = 2; !used.insert(name).second; ++n) name = base + "-" + std::to_string(n) + ".bundle";
    return name;
}

// Checks all the arguments before it writes anything, then writes the bundles and the catalogue
// last, so a run that fails on a bundle does not write a catalogue naming it.
int Publish(const std::vector<std::string>& args) {
    std::optional<fs::path> out, signingKey;
    std::optional<std::int64_t> sequence;
    std::string id, version;
    std::vector<Item> entries, modules;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Takes the argument after the option and moves i past it, so the loop does not read the
        // value as an option. The error is built before i moves and therefore names the option.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
            return args[++i];
        };
        const std::string& a = args[i];
        if (a == "--out") out = value();
        else if (a == "--id") id = value();
        else if (a == "--version") version = value();
        else if (a == "--entry") entries.push_back(ParseItem(value(), true));
        else if (a == "--module") modules.push_back(ParseItem(value(), false));
        else if (a == "--signing-key") signingKey = value();
        else if (a == "--sequence") sequence = ParseSequence(value());
        else throw UsageError("unknown option " + a);
    }
    if (!out || id.empty() || version.empty()) throw UsageError("publish needs --out, --id and --version");
    // The id becomes a file name under catalogs, so it must not be able to lead out of that
    // folder.
    if (!platform::IsSafeFileName(id)) throw UsageError("bad catalogue id '" + id + "'");
    if (!modules.empty() && (!signingKey || !sequence)) throw UsageError("--module needs --signing-key and --sequence");
    // The signed list names modules by asset name: two of one name would leave one unchecked.
    std::set<std::string> moduleNames;
    for (const auto& m : modules)
        if (!moduleNames.insert(platform::AssetNameOfKey(m.key)).second)
            throw UsageError("two modules are named '" + platform::AssetNameOfKey(m.key) + "'");

    platform::Catalog catalog{id, version, {}};
    std::set<std::string> used;
    // Every asset goes through here, so modules, the signed list and plain entries share one set
    // of used bundle names and cannot overwrite each other's files within a run. The catalogue
    // entry is made from the same bytes that were written.
    auto add = [&](const std::string& key, const std::vector<std::string>& labels, const std::string& bytes) {
        std::string bundle = BundleName(key, used);
        WriteFile(*out / "bundles" / bundle, bytes);
        catalog.entries.push_back(platform::CatalogEntry::For(key, labels, bundle, bytes));
    };

    platform::ModuleList list;
    // The fallback 0 is never signed: with modules present a sequence is required above.
    list.sequence = sequence.value_or(0);
    for (const auto& m : modules) {
        // The file is read once, and both the hash in the list and the bundle come from these
        // bytes, so the two agree even if the file changes during the run.
        std::string bytes = ReadFile(m.file);
        list.modules.push_back({platform::AssetNameOfKey(m.key),
                                platform::ToHex(platform::Digest::Sha256(platform::AsByteSpan(bytes)), false)});
        add(m.key, {}, bytes);
    }
    if (!modules.empty()) {
        // Signing has to wait until the loop above has added the hash of every module. The list is
        // then published as an ordinary asset, under the default key of the runtime's own
        // settings.
        std::string signedList = platform::SignedModuleList::Sign(list, ReadFile(*signingKey));
        add(platform::ModuleTrustSettings{}.moduleListKey, {}, signedList);
    }
    for (const auto& e : entries) add(e.key, e.labels, ReadFile(e.file));

    WriteFile(*out / "catalogs" / (id + ".json"), catalog.ToText());
    std::printf("contenttool: published catalogue %s version %s (%zu entries) to %s\n", id.c_str(), version.c_str(),
                catalog.entries.size(), out->c_str());
    return 0;
}

// Bytes that do not compress to nothing (a stand-in for art), the same on every build.
std::string Filler(std::uint64_t size) {
    std::string bytes(size, '\0');
    // The start must not be zero: shifts and xors of zero give zero again, and the whole file
    // would be zero bytes.
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    for (auto& b : bytes) {
        // One step of a xorshift generator, whose low eight bits become the next byte. As the
        // start is fixed, a shorter filler is the beginning of a longer one.
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<char>(x & 0xff);
    }
    return bytes;
}

// Command and argument count are tested together, so a known command with the wrong number of
// arguments falls through to the error at the end. Only publish checks its own arguments.
int Run(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("no command");
    const std::string& command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "keygen" && rest.size() == 2) {
        auto keys = platform::SignedModuleList::GenerateKeyPair();
        // The private key goes first: if its file exists this throws before the public key is
        // touched, and the old pair stays matched.
        WritePrivateFile(rest[0], keys.privateKeyPem);
        WriteFile(rest[1], keys.publicKeyPem);
        return 0;
    }
    if (command == "public-key" && rest.size() == 2) {
        WriteFile(rest[1], platform::SignedModuleList::PublicKeyOf(ReadFile(rest[0])));
        return 0;
    }
    if (command == "filler" && rest.size() == 2) {
        WriteFile(rest[0], Filler(std::stoull(rest[1])));
        return 0;
    }
    if (command == "publish") return Publish(rest);
    throw UsageError("unknown command or wrong arguments: " + command);
}

constexpr const char* kUsage =
    "usage: contenttool keygen PRIVATE.pem PUBLIC.pem\n"
    "           make a module signing key pair (the private key is never written over)\n"
    "       contenttool public-key PRIVATE.pem PUBLIC.pem\n"
    "           write the public key of a signing key, for the app's packaged assets\n"
    "       contenttool filler OUT BYTES\n"
    "           write BYTES bytes that do not compress, a stand-in for art\n"
    "       contenttool publish --out DIR --id ID --version V [--entry KEY=FILE[@LABEL,...]]...\n"
    "                           [--module KEY=FILE]... [--signing-key PRIVATE.pem --sequence N]\n"
    "           write catalogue DIR/catalogs/ID.json and its bundles; with --module, also the\n"
    "           module list signed as release N (N must rise with every release)\n"
    "       contenttool --help\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        // UsageError is itself a std::exception, so its handler has to stand before the general
        // one.
        std::fprintf(stderr, "contenttool: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "contenttool: %s\n", e.what());
        return 1;
    }
}
