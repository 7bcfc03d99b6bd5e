/*
 * Keeps sent messages in a mutex-guarded queue for later reading. Post appends at the back and
 * drops from the front once the capacity is passed, and readers get copies that a later Post or
 * Clear leaves alone.
 */
#include "emulator/Outbox.h"

#include <algorithm>
#include <cctype>

namespace emulator {
namespace {

bool SameAddress(std::string_view a, std::string_view b) {
    // The sizes must match first, because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

void Outbox::Post(SentMessage message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
    while (messages_.size() > capacity_) messages_.pop_front();
}

std::vector<SentMessage> Outbox::Messages() const {
    std::lock_guard lock(mutex_);
    return {messages_.begin(), messages_.end()};
}

std::optional<SentMessage> Outbox::LastTo(std::string_view to) const {
    std::lock_guard lock(mutex_);
    // Searches from the newest end, so the latest of several codes sent to one address is
    // returned.
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
        if (SameAddress(it->to, to)) return *it;
    }
    return std::nullopt;
}

size_t Outbox::Count() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

void Outbox::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

}  // namespace emulator
