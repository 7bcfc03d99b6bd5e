/*
 * Turns the argument strings into a CommandLine, reading them left to right in one pass. The loop
 * ends at the first problem, so the error field holds the earliest bad argument, and the pairing
 * of certificate and key is checked only after a pass without errors. Nothing is thrown or printed
 * here.
 */
#include "emulator/CommandLine.h"

#include <charconv>

namespace emulator {

const char* const kUsage =
    "usage: emulator_cli [--port N] [--state FILE] [--cert FILE --key FILE] [--test-mode [--code DIGITS]]\n"
    "  --port N        port on 127.0.0.1 (default 0: a free port, printed at start)\n"
    "  --state FILE    keep accounts and sessions in this SQLite file (default: in memory)\n"
    "  --cert, --key   serve HTTPS with this PEM certificate and key\n"
    "  --test-mode     every verification code is the fixed test code\n"
    "  --code DIGITS   the fixed test code (default 123456)\n";

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine out;
    for (size_t i = 0; i < args.size() && out.error.empty(); ++i) {
        const std::string& arg = args[i];
        // Takes the following argument as the value, whatever it looks like, and moves i onto it
        // so that the loop does not read it as an option.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                out.error = arg + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--test-mode") {
            out.options.testMode = true;
        } else if (arg == "--port") {
            if (!value(text)) break;
            int port = -1;
            auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
            // The end pointer must reach the end of the text, so "80x" is refused although 80 was
            // parsed; an overflowing number is refused through ec.
            if (ec != std::errc() || ptr != text.data() + text.size() || port < 0 || port > 65535) {
                out.error = "--port needs a number from 0 to 65535";
            }
            out.options.port = port;
        } else if (arg == "--state") {
            value(out.options.stateFile);
        } else if (arg == "--cert") {
            value(out.options.certFile);
        } else if (arg == "--key") {
            value(out.options.keyFile);
        } else if (arg == "--code") {
            if (value(text) && (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)) {
                out.error = "--code needs digits";
            }
            out.options.testCode = text;
        } else {
            out.error = "unknown argument " + arg;
        }
    }
    // True when exactly one of the two is empty.
    if (out.error.empty() && out.options.certFile.empty() != out.options.keyFile.empty()) {
        out.error = "--cert and --key go together";
    }
    return out;
}

}  // namespace emulator
