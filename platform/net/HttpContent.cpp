/*
 * Gives access to a body that is either present from the start or still arriving, in which case a
 * valid task marks its end.
 */
#include "net/HttpContent.h"

#include <stdexcept>

namespace platform {

Task<void> HttpContent::LoadIntoBufferAsync() const {
    return loaded_.Valid() ? loaded_ : Task<void>::CompletedTask();
}

const std::string& HttpContent::Buffer() const {
    if (loaded_.Valid()) {
        if (!loaded_.IsCompleted()) throw std::logic_error("The content is still being received.");
        // Called for its exception: a failed receive throws here instead of handing out partial
        // bytes.
        loaded_.Result();
    }
    return bytes_;
}

Task<std::string> HttpContent::ReadAsStringAsync() const {
    if (IsLoaded()) {
        try {
            return Task<std::string>::FromResult(Buffer());
        } catch (...) {
            return Task<std::string>::FromException(std::current_exception());
        }
    }
    // Capturing the shared pointer keeps this content alive until the continuation has copied its
    // bytes.
    return loaded_.Then([self = shared_from_this()](Task<void> done) {
        done.Result();
        return self->bytes_;
    });
}

StringContent::StringContent(std::string text, std::string_view mediaType) : ByteArrayContent(std::move(text)) {
    Headers().SetContentType(std::string(mediaType) + "; charset=utf-8");
}

}  // namespace platform
