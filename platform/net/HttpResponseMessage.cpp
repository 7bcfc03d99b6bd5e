/*
 * Turns a status outside 200 to 299 into an exception carrying the code, and otherwise returns the
 * response itself so that calls can be chained.
 */
#include "net/HttpResponseMessage.h"

#include "net/HttpRequestException.h"

namespace platform {

HttpResponseMessage& HttpResponseMessage::EnsureSuccessStatusCode() {
    if (!IsSuccessStatusCode())
        throw HttpRequestException("Response status code does not indicate success: " + std::to_string(statusCode_) +
                                       " (" + reasonPhrase_ + ").",
                                   HttpRequestError::Unknown, nullptr, statusCode_);
    return *this;
}

}  // namespace platform
