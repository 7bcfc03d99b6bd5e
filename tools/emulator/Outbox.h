#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emulator {

// One message the services "sent": a verification code or a registration mail. Nothing is delivered;
// tests read the message here. The code never reaches a log.
struct SentMessage {
    enum class Kind { Email = 1, Sms = 2 };  // the wire's verification kinds
    Kind kind = Kind::Email;
    std::string to;       // e-mail address or phone number as the request gave it
    std::string code;     // the verification code, or the registration mail's confirmation code
    std::string purpose;  // the route that sent it ("SendVerificationCode", "RegisterByEmail")
    int64_t sentAt = 0;   // Unix seconds
};

// In memory only, thread-safe, and bounded: past `capacity` the oldest messages go.
class Outbox {
public:
    explicit Outbox(size_t capacity = 1024) : capacity_(capacity == 0 ? 1 : capacity) {}

    void Post(SentMessage message);
    std::vector<SentMessage> Messages() const;
    // The newest message to this address or number (e-mail addresses compared without letter case).
    std::optional<SentMessage> LastTo(std::string_view to) const;
    size_t Count() const;
    void Clear();

private:
    size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<SentMessage> messages_;
};

}  // namespace emulator
