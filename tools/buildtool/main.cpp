// buildtool: writes the app's encrypted configuration files from their JSON form, shows the JSON
// inside an encrypted file (service credentials shown as "***"), and lists the packages a
// distribution's build needs.
//
//   buildtool write-distro  <config.json>  <distroConfig.bytes>
//   buildtool write-project <project.json> <project.bytes>
//   buildtool read-distro   <distroConfig.bytes>
//   buildtool read-project  <project.bytes>
//   buildtool packages      <config.json | distroConfig.bytes>

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "buildtool/ConfigWriter.h"
#include "buildtool/PackageList.h"
#include "corekit/Utils/CommonUtils/EncryptHandler.h"

namespace {

using BuildTool::ConfigWriter;

constexpr const char* kUsage =
    "usage: buildtool COMMAND FILE...\n"
    "  write-distro <config.json> <distroConfig.bytes>   encrypt a distribution's configuration for the app\n"
    "  write-project <project.json> <project.bytes>      encrypt a project's configuration for the app\n"
    "  read-distro <distroConfig.bytes>                  show the JSON inside, credentials as \"***\"\n"
    "  read-project <project.bytes>                      show the JSON inside, credentials as \"***\"\n"
    "  packages <config.json | distroConfig.bytes>       list the packages the distribution's build needs\n"
    "  --help                                            show this text\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    try {
        if (command == "write-distro" && argc == 4) {
            ConfigWriter::SaveConfig(ConfigWriter::ParseGameConfig(ReadAll(argv[2])), argv[3]);
        } else if (command == "write-project" && argc == 4) {
            ConfigWriter::SaveProjectConfig(ConfigWriter::ParseProjectConfig(ReadAll(argv[2])), argv[3]);
        } else if (command == "read-distro" && argc == 3) {
            std::cout << ConfigWriter::MaskCredentials(ConfigWriter::DecryptGameConfigFile(argv[2])) << "\n";
        } else if (command == "read-project" && argc == 3) {
            std::cout << ConfigWriter::MaskCredentials(ConfigWriter::DecryptProjectConfigFile(argv[2])) << "\n";
        } else if (command == "packages" && argc == 3) {
            std::cout << BuildTool::PackageList::Of(ConfigWriter::LoadGameConfig(argv[2]).Distro.BuildConfig).Format();
        } else {
            return Usage();
        }
    } catch (const CoreKit::Util::DecryptFailedException& e) {
        // The file's own message does not say which file it was.
        std::cerr << "buildtool: " << argv[2] << ": " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "buildtool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
