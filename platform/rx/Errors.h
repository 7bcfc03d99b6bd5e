#pragma once

#include <stdexcept>

namespace rx {

// Raised by Timeout when no value arrived in time.
class TimeoutException : public std::runtime_error {
public:
    TimeoutException() : std::runtime_error("The operation has timed out.") {}
};

// Raised by ToTask when the stream completed without a value.
class NoElementsException : public std::runtime_error {
public:
    NoElementsException() : std::runtime_error("Sequence contains no elements.") {}
};

}  // namespace rx
