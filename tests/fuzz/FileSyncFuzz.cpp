// libFuzzer target: folder sync's manifest as a server sends it, through a whole sync against a
// local server that answers every other path with the same small file. Whatever the manifest
// names, nothing outside the synced folder is written or deleted, and a sync fails at most with
// the I/O error of replacing a file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "corekit/Utils/FileSync/FileSync.h"
#include "engine/Application.h"
#include "platform/net/TestServer.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolder = "synced";

class Remote {
public:
    Remote() {
        server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.path == std::string("/remote/") + kFolder + "/manifest.json") {
                std::lock_guard lock(mutex_);
                res.set_content(manifest_, "application/json");
            } else {
                res.set_content("x", "application/octet-stream");
            }
        });
        port_ = server_.Start();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/remote/"; }
    void Serve(std::string manifest) {
        std::lock_guard lock(mutex_);
        manifest_ = std::move(manifest);
    }

private:
    TestServer<> server_;
    int port_ = 0;
    std::mutex mutex_;
    std::string manifest_;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every entry below the scratch folder but outside the synced one, with its content.
std::map<std::string, std::string> Outside(const fs::path& root, const fs::path& synced) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == synced) {
            it.disable_recursion_pending();
            continue;
        }
        entries[it->path().string()] = it->is_regular_file() ? ReadAll(it->path()) : std::string("<folder>");
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Remote* remote = [] {
        fuzz::QuietLogs();
        const fs::path& root = fuzz::ScratchFolder();
        engine::Application::SetPersistentDataPath((root / "data").string());
        WriteAll(root / "outside.txt", "outside");
        WriteAll(root / "data" / "beside.txt", "beside");
        WriteAll(root / "data" / "synced_2", "a name a temporary could take");
        WriteAll(root / "data" / "other" / "file.txt", "another folder");
        return new Remote();
    }();
    const fs::path& root = fuzz::ScratchFolder();
    const fs::path synced = root / "data" / kFolder;
    // A folder as a previous sync may have left it, the same for every input.
    fs::remove_all(synced);
    WriteAll(synced / "kept.txt", "x");
    WriteAll(synced / "sub" / "stale.txt", "stale");

    remote->Serve(std::string(reinterpret_cast<const char*>(data), size));
    const auto before = Outside(root, synced);
    try {
        (void)CoreKit::Util::FileSync::SyncFileWithServer(remote->Url(), kFolder).Get();
    } catch (const fs::filesystem_error&) {
        // The one failure a sync may end with: replacing a file in the folder failed.
    }
    if (Outside(root, synced) != before) abort();
    return 0;
}
