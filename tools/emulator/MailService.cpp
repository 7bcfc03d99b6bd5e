// The mail-box service: the bearer's mails, reading them, accepting attachments, deleting and tagging.
// Ids, dates and counts travel as the service writes them: lower-case GUIDs, ISO 8601 with the
// service's UTC offset, plain numbers.
#include "emulator/MailBoxes.h"
#include "emulator/WireJson.h"

#include <ctime>

namespace emulator {
namespace {

constexpr int InvalidInput = 1;

// Adds the offset to the instant and formats the sum as if it were UTC, so the digits show the
// mail's own clock whatever time zone the process runs in. Second 0 with 480 minutes gives
// 1970-01-01T08:00:00+08:00.
std::string IsoTime(int64_t unixSeconds, int offsetMinutes) {
    const std::time_t local = static_cast<std::time_t>(unixSeconds + int64_t{offsetMinutes} * 60);
    std::tm tm{};
    gmtime_r(&local, &tm);
    char text[64];
    // The sign is printed separately, so hours and minutes come from the magnitude: -90 gives
    // "-01:30", where dividing the negative number would put a minus into both fields. The
    // remainder by a day keeps the hours below 24.
    const int offset = (offsetMinutes < 0 ? -offsetMinutes : offsetMinutes) % (24 * 60);
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, offsetMinutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return text;
}

OrderedJson MailJson(const MailEntry& e) {
    const MailSeed& m = e.mail;
    OrderedJson attachments = OrderedJson::array();
    for (const MailAttachment& a : m.attachments) {
        OrderedJson properties = OrderedJson::array();
        for (const auto& [id, value] : a.properties) properties.push_back(OrderedJson{{"id", id}, {"value", value}});
        attachments.push_back(OrderedJson{{"id", a.id},
                                          {"count", a.count},
                                          {"properties", std::move(properties)},
                                          {"extra", a.extra},
                                          {"minVersion", a.minVersion}});
    }
    OrderedJson box = OrderedJson::object();
    box["mailBoxId"] = e.mailBoxId;
    box["title"] = m.title;
    box["content"] = m.content;
    box["sender"] = m.sender;
    box["sendTime"] = IsoTime(m.sendTime, m.offsetMinutes);
    box["attachments"] = std::move(attachments);
    // The key is written even for a mail that never expires, with null as its value.
    box["expiredAt"] = m.expiresAt ? OrderedJson(IsoTime(*m.expiresAt, m.offsetMinutes)) : OrderedJson(nullptr);
    box["code"] = m.code;
    return OrderedJson{{"mailBox", std::move(box)}, {"isRead", e.isRead}, {"isAccepted", e.isAccepted}, {"tag", e.tag}};
}

// Reads the whole list before a handler touches the box, so a bad element throws while nothing has
// changed yet. When no list is found the result is empty, which Outcome then reports as success.
std::vector<std::string> Ids(const Json& body) {
    std::vector<std::string> ids;
    const Json* list = Member(body, "mailBoxIds");
    if (list == nullptr) return ids;
    if (!list->is_array()) throw BadInput("\"mailBoxIds\" must be a list");
    for (const Json& id : *list) {
        if (!id.is_string()) throw BadInput("\"mailBoxIds\" must hold texts");
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

// {"errCode": 0 all done, 1 some, 2 none; "failedMailBoxIds": [...]}.
Reply Outcome(size_t asked, const std::vector<std::string>& failed) {
    // The empty check comes first, so a request naming no mails gets 0 and not 2, although failed
    // and asked are both zero. With three ids asked, one failure gives 1 and three give 2.
    const int errCode = failed.empty() ? 0 : failed.size() == asked ? 2 : 1;
    return Reply::Ok(OrderedJson{{"errCode", errCode}, {"failedMailBoxIds", failed}});
}

// Dereferences the session without a check, so call it only from routes that require a bearer.
int64_t Uid(const Call& c) { return c.session->uid; }

}  // namespace

// The handlers capture the shared pointer by value, so the boxes live at least as long as the
// service's routes.
Service MailService(std::shared_ptr<MailBoxes> boxes) {
    auto route = [](std::string path, std::function<Reply(const Call&)> handle) {
        Route r{std::move(path), std::move(handle)};
        r.bearer = true;
        r.unauthenticatedError = InvalidInput;
        return r;
    };
    // Builds the handler shared by the read, accept, tag and untag routes. A Change is a plain
    // function pointer, so the lambdas passed in cannot capture; the requested tag reaches them
    // through the value argument instead.
    auto apply = [boxes](MailBoxes::Change change, bool withTag) {
        return [boxes, change, withTag](const Call& c) {
            const std::vector<std::string> ids = Ids(c.body);
            int tag = mailtag::DeleteWhenNotMatchFilterOrExpired;
            if (withTag) {
                const Json* t = Member(c.body, "tag");
                // The range is checked on the 64-bit value before it is narrowed to int below;
                // otherwise 4294967297 could pass as 1.
                if (t != nullptr && !(t->is_number_integer() && t->get<int64_t>() >= 0 && t->get<int64_t>() <= 2)) {
                    throw BadInput("\"tag\" must be 0, 1 or 2");
                }
                // A request without a tag sets 0, the same state that untagging leaves.
                tag = t == nullptr ? 0 : t->get<int>();
            }
            return Outcome(ids.size(), boxes->Apply(Uid(c), c.store.Now(), ids, change, tag));
        };
    };
    return Service{
        "mail",
        {
            route("/Mail/GetMails",
                  [boxes](const Call& c) {
                      // Checks the shape only: an object with text or null values passes, while a
                      // number as a value is refused.
                      if (const Json* args = Member(c.body, "customArgs")) {
                          if (!args->is_object()) throw BadInput("\"customArgs\" must be an object");
                          for (const auto& item : args->items()) {
                              if (!item.value().is_string() && !item.value().is_null()) {
                                  throw BadInput("\"customArgs\" values must be texts");
                              }
                          }
                      }
                      OrderedJson mails = OrderedJson::array();
                      // Listing also changes the box, since Current removes the expired mails
                      // before it copies the rest.
                      for (const MailEntry& e : boxes->Current(Uid(c), c.store.Now())) mails.push_back(MailJson(e));
                      return Reply::Ok(OrderedJson{{"mails", std::move(mails)}});
                  }),
            route("/Mail/ReadMails", apply([](MailEntry& e, int) { return e.isRead = true; }, false)),
            route("/Mail/AcceptAttachments", apply(
                                                 [](MailEntry& e, int) {
                                                     // Returning false puts the id into the failed list.
                                                     // Attachments can thus be accepted once per mail,
                                                     // and an id named twice in a request succeeds first
                                                     // and fails second.
                                                     if (e.isAccepted || e.mail.attachments.empty()) return false;
                                                     // Accepting also marks the mail as read, so no
                                                     // separate read request is needed.
                                                     e.isAccepted = e.isRead = true;
                                                     return true;
                                                 },
                                                 false)),
            route("/Mail/DeleteMails",
                  [boxes](const Call& c) {
                      const std::vector<std::string> ids = Ids(c.body);
                      return Outcome(ids.size(), boxes->Delete(Uid(c), c.store.Now(), ids));
                  }),
            route("/Mail/TagMails", apply([](MailEntry& e, int tag) {
                                              // Tag 2 exempts the mail from later sweeps. The
                                              // sweep runs before this change, so a mail that has
                                              // already expired can't be rescued by tagging it.
                                              e.tag = tag;
                                              return true;
                                          },
                                          true)),
            route("/Mail/UnTagMails", apply([](MailEntry& e, int) {
                                                // Expiry applies again from here: a mail kept past
                                                // its date by DeleteNever leaves at the next
                                                // operation that sweeps the box.
                                                e.tag = mailtag::DeleteWhenNotMatchFilterOrExpired;
                                                return true;
                                            },
                                            false)),
        },
    };
}

}  // namespace emulator
