// emulator_cli: the local stand-in of the maker's services, for the demo and for manual tries.
#include "emulator/CommandLine.h"
#include "emulator/Emulator.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    const emulator::CommandLine cl = emulator::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (cl.help) {
        std::cout << emulator::kUsage;
        return 0;
    }
    if (!cl.error.empty()) {
        std::cerr << "emulator_cli: " << cl.error << "\n" << emulator::kUsage;
        return 2;
    }

    // Block the stop signals before any server thread exists, so only sigwait below receives them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        emulator::Emulator server(cl.options);
        server.Start();
        std::cout << "emulator listening on " << server.BaseUrl() << (cl.options.testMode ? " (test mode)" : "")
                  << std::endl;
        int signal = 0;
        sigwait(&stop, &signal);
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "emulator_cli: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
