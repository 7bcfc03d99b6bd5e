// libFuzzer target: what the content brings from outside. A catalogue file, a signed module list
// as it arrives (checked against the app's key), and a module list signed here so that the reading
// behind the signature check is reached. A catalogue that is taken reads again as stored; a
// list verifies only when signed with the app's key, and then reads back as it was signed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "assets/AssetOperation.h"
#include "assets/Catalog.h"
#include "json/Json.h"
#include "modules/SignedModuleList.h"

namespace {

const platform::SigningKeyPair& Keys() {
    static const platform::SigningKeyPair keys = platform::SignedModuleList::GenerateKeyPair();
    return keys;
}

void Catalogue(std::string_view text) {
    platform::Catalog catalog;
    try {
        catalog = platform::Catalog::Parse(text);
    } catch (const platform::AssetOperationException&) {
        return;
    }
    for (const auto& entry : catalog.entries) (void)platform::AssetNameOfKey(entry.key);
    (void)catalog.AllKeys();
    // What the device stores of a fetched catalogue must read again.
    const platform::Catalog stored = platform::Catalog::Parse(catalog.ToText());
    if (stored.ToText() != catalog.ToText()) abort();
}

// A text that verifies is one the key signed: none of these is.
void Arrived(std::string_view text) {
    try {
        (void)platform::SignedModuleList::Verify(text, Keys().publicKeyPem);
    } catch (const platform::ModuleTrustError&) {
        return;
    }
    abort();
}

// The fuzzer's text as the list's JSON, signed with the key: what verifies is what was signed.
void Signed(std::string_view text) {
    platform::ModuleList list;
    try {
        list = platform::FromJson<platform::ModuleList>(text);
    } catch (const platform::JsonError&) {
        return;
    } catch (const platform::JsonValue::exception&) {
        return;
    }
    const std::string signedText = platform::SignedModuleList::Sign(list, Keys().privateKeyPem);
    const platform::ModuleList verified = platform::SignedModuleList::Verify(signedText, Keys().publicKeyPem);
    if (platform::ToJson(verified) != platform::ToJson(list)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::QuietLogs(), true);
    (void)quiet;
    const auto input = fuzz::Split(data, size, 3);
    switch (input.pick) {
        case 0: Catalogue(input.bytes); break;
        case 1: Arrived(input.bytes); break;
        default: Signed(input.bytes); break;
    }
    return 0;
}
