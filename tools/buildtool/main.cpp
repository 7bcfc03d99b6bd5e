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

#include "buildtool/ConfigWriter.h"
#include "buildtool/PackageList.h"

namespace {

using BuildTool::ConfigWriter;

int Usage() {
    std::cerr << "usage: buildtool write-distro <config.json> <distroConfig.bytes>\n"
                 "       buildtool write-project <project.json> <project.bytes>\n"
                 "       buildtool read-distro <distroConfig.bytes>\n"
                 "       buildtool read-project <project.bytes>\n"
                 "       buildtool packages <config.json | distroConfig.bytes>\n";
    return 2;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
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
    } catch (const std::exception& e) {
        std::cerr << "buildtool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
