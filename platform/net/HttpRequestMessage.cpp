/*
 * Builds a request from a method and an absolute or relative URI, accepting the method only when
 * it is a valid HTTP token.
 */
#include "net/HttpRequestMessage.h"

#include <stdexcept>

namespace platform {

HttpRequestMessage::HttpRequestMessage(std::string_view method, std::string_view requestUri)
    : requestUri_(requestUri, UriKind::RelativeOrAbsolute) {
    SetMethod(method);
}

void HttpRequestMessage::SetMethod(std::string_view method) {
    if (!HttpHeaders::IsValidName(method)) throw std::invalid_argument("The format of the HTTP method is invalid.");
    method_ = method;
}

}  // namespace platform
