#pragma once

// The error of a result: a kind (usually an enumeration ending in ErrorKind), words for the player
// or the log, extra named values and the exception behind it, if any.

#include <exception>
#include <map>
#include <string>

#include "services/core/Libs/ADT/TextForm.h"

namespace Tandelle::Services::Core {

template <class Kind>
class Failure {
public:
    Kind Error{};
    std::string Description;
    std::map<std::string, std::string> Details;
    std::exception_ptr Exception;

    Failure() = default;
    Failure(const Failure&) = default;
    Failure(Failure&&) = default;
    Failure& operator=(const Failure&) = default;
    Failure& operator=(Failure&&) = default;
    virtual ~Failure() = default;

    // "Failure`1: <kind>\r\n" and, with an exception, "<message>\r\n" (no stack traces here).
    virtual std::string ToString() const {
        std::string text = "Failure`1: ";
        text += IsAbsent(Error) ? std::string("unknown error") : TextForm(Error);
        text += "\r\n";
        if (Exception) {
            try {
                std::rethrow_exception(Exception);
            } catch (const std::exception& e) {
                text += e.what();
            } catch (...) {
            }
            text += "\r\n";
        }
        return text;
    }
};

}  // namespace Tandelle::Services::Core
