#pragma once

#include "emulator/AccountStore.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace emulator {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using ErrorDetails = std::vector<std::pair<std::string, std::string>>;

// A request member of the wrong JSON type; answered with 400 and INVALID_INPUT (1).
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A service's answer: the status and the JSON body (a discarded value sends no content).
struct Reply {
    int status = 200;
    OrderedJson body = OrderedJson(OrderedJson::value_t::discarded);

    static Reply Ok(OrderedJson body = OrderedJson::object());
    // The maker's error body {"error", "msg", "errordetails"}; details are left out when empty.
    static Reply Error(int status, int error, std::string msg, ErrorDetails details = {});
};

// What a route handler sees of one request.
struct Call {
    const Json& body;             // the parsed JSON object (empty object for body-less routes)
    AccountStore& store;
    const SessionInfo* session;   // the bearer's session on routes that need one, else null
};

struct Route {
    std::string path;                         // exact path, e.g. "/UserAuth/Login"
    std::function<Reply(const Call&)> handle;
    bool bearer = false;                      // needs "Authorization: Bearer <session token>"
    int unauthenticatedError = 10001;         // "error" of the 401 when the bearer is missing or invalid
    bool bodyless = false;                    // takes no request body
    std::vector<std::string> methods{"POST"}; // the methods it answers; others get 405
};

// One service of the maker: a small table of routes, registered on the emulator's server.
struct Service {
    std::string name;
    std::vector<Route> routes;
};

Service UserAuthService();
Service UserProfileService();

}  // namespace emulator
