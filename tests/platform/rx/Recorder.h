/*
 * Turns a stream's callbacks into plain fields that a test can compare afterwards.
 */
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "rx/Observable.h"

namespace rx::test {

// Records what a stream delivers. Must outlive the subscription.
template <class T>
struct Recorder {
    std::vector<T> values;
    std::exception_ptr error;
    int completed = 0;

    // The handlers keep a pointer to this recorder, so it must also stay at the same address while
    // subscribed.
    Observer<T> AsObserver() {
        return Observer<T>::Create([this](const T& v) { values.push_back(v); },
                                   [this](std::exception_ptr e) { error = e; }, [this] { ++completed; });
    }
    // Gives an empty string without an error; one not derived from std::exception escapes to the
    // caller.
    std::string ErrorText() const {
        if (!error) return "";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

}  // namespace rx::test
