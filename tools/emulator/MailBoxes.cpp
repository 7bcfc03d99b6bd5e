/*
 * Keeps each account's mails in one mutex-guarded map, from delivery through reading and tagging
 * to deletion. Send stores a mail under a fresh id. Box and Find hand out copies and drop nothing,
 * while Current, Apply and Delete first sweep out the expired mails. Apply and Delete both run
 * through Each, which holds the lock for the whole id list, so a callback must not call back into
 * this class.
 */
#include "emulator/MailBoxes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace emulator {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

std::string MailBoxes::Send(int64_t uid, MailSeed mail) {
    if (mail.sendTime == 0) mail.sendTime = SystemUnixSeconds();
    std::lock_guard lock(mutex_);
    // A version 4 identifier.
    const uint64_t high = (random_() & 0xffffffffffff0fffULL) | 0x4000ULL;
    // The top two bits are forced to binary 10, so the fourth group starts with 8, 9, a or b; the
    // mask above puts a 4 at the start of the third.
    const uint64_t low = (random_() & 0x3fffffffffffffffULL) | 0x8000000000000000ULL;
    char id[37];
    std::snprintf(id, sizeof id, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xffff), static_cast<unsigned>(high & 0xffff),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xffffffffffffULL));
    boxes_[uid].push_back(MailEntry{id, std::move(mail)});
    return id;
}

std::vector<MailEntry> MailBoxes::Box(int64_t uid) const {
    std::lock_guard lock(mutex_);
    auto it = boxes_.find(uid);
    return it == boxes_.end() ? std::vector<MailEntry>{} : it->second;
}

std::optional<MailEntry> MailBoxes::Find(int64_t uid, std::string_view mailBoxId) const {
    const std::string id = Lower(mailBoxId);
    // Box copies under the lock, so the search itself runs unlocked. An expired mail not yet swept
    // out is still found.
    for (const MailEntry& entry : Box(uid))
        if (entry.mailBoxId == id) return entry;
    return std::nullopt;
}

void MailBoxes::DropExpired(std::vector<MailEntry>& box, int64_t now) {
    std::erase_if(box, [now](const MailEntry& e) {
        // The expiry second itself counts as expired: expiresAt 100 stays at now 99 and goes at
        // now 100, unless the tag is DeleteNever.
        return e.tag != mailtag::DeleteNever && e.mail.expiresAt && *e.mail.expiresAt <= now;
    });
}

std::vector<MailEntry> MailBoxes::Current(int64_t uid, int64_t now) {
    std::lock_guard lock(mutex_);
    auto& box = boxes_[uid];
    DropExpired(box, now);
    return box;
}

std::vector<std::string> MailBoxes::Each(int64_t uid, int64_t now, const std::vector<std::string>& ids,
                                         const std::function<bool(std::vector<MailEntry>&, const std::string&)>& fn) {
    std::lock_guard lock(mutex_);
    auto& box = boxes_[uid];
    DropExpired(box, now);
    std::vector<std::string> failed;
    // Failures keep the caller's spelling although the lookup uses lower case. A repeated id runs
    // again, so deleting one mail twice in a list reports the second id as failed.
    for (const std::string& id : ids)
        if (!fn(box, Lower(id))) failed.push_back(id);
    return failed;
}

std::vector<std::string> MailBoxes::Apply(int64_t uid, int64_t now, const std::vector<std::string>& ids,
                                          Change change, int value) {
    return Each(uid, now, ids, [&](std::vector<MailEntry>& box, const std::string& key) {
        auto it = std::find_if(box.begin(), box.end(), [&](const MailEntry& e) { return e.mailBoxId == key; });
        return it != box.end() && change(*it, value);
    });
}

std::vector<std::string> MailBoxes::Delete(int64_t uid, int64_t now, const std::vector<std::string>& ids) {
    return Each(uid, now, ids, [](std::vector<MailEntry>& box, const std::string& key) {
        return std::erase_if(box, [&](const MailEntry& e) { return e.mailBoxId == key; }) > 0;
    });
}

}  // namespace emulator
