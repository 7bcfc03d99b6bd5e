// The identity-verification service: the real-name check and the stored identity, play-session notices
// and heartbeats, the purchased amount, game time, and the VN form. Every route is the bearer's.
// Numbers, 64-bit ones included, are plain JSON numbers; the enumerations travel by their exact names.
#include "emulator/Identities.h"
#include "emulator/WireJson.h"

#include <array>
#include <limits>

namespace emulator {
namespace {

// Error codes sent beside the HTTP status. InvalidInput is also what every route here gives for an
// unauthenticated call.
constexpr int InvalidInput = 1, NotFound = 2, NoSession = 3;

// Dereferences the session unchecked, so it may be used only by handlers of routes marked
// `bearer`.
int64_t Uid(const Call& c) { return c.session->uid; }

// 17 digits and a check character (ISO 7064 MOD 11-2), with a real date of birth at digits 7 to 14.
bool ValidIdCard(const std::string& id, int64_t& birthday) {
    // Checked first, because the fixed positions read below need all 18 characters.
    if (id.size() != 18) return false;
    static constexpr std::array<int, 17> weights{7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (size_t i = 0; i < 17; ++i) {
        // Once all 17 characters are known to be digits, the std::stoi calls below cannot throw.
        if (id[i] < '0' || id[i] > '9') return false;
        sum += (id[i] - '0') * weights[i];
    }
    // The weighted sum modulo 11 indexes this string: a sum of 167 leaves 2 and calls for 'X', a
    // sum of 165 leaves 0 and calls for '1'. A lower-case 'x' is accepted as well.
    const char check = "10X98765432"[sum % 11];
    if (!(id[17] == check || (check == 'X' && id[17] == 'x'))) return false;
    const int year = std::stoi(id.substr(6, 4)), month = std::stoi(id.substr(10, 2)), day = std::stoi(id.substr(12, 2));
    static constexpr std::array<int, 12> days{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
    // The eight digits are read as one number, so 7 March 1990 becomes 19900307, the yyyymmdd form
    // of the record.
    birthday = std::stoll(id.substr(6, 8));
    return true;
}

OrderedJson IdentityJson(const IdentityRecord& r) {
    return OrderedJson{{"name", r.name},         {"gender", r.gender}, {"birthday", r.birthday},
                       {"province", r.province}, {"city", r.city},     {"status", r.status},
                       {"changes", r.changes},   {"verifiedAt", r.verifiedAt}};
}

OrderedJson VNIdentityJson(const VNIdentityRecord& r) {
    OrderedJson j = OrderedJson::object();
    j["userName"] = r.userName;
    j["fullName"] = r.fullName;
    j["address"] = r.address;
    j["email"] = r.email;
    j["phoneNumber"] = r.phoneNumber;
    j["identifyNumber"] = r.identifyNumber;
    j["birthday"] = r.birthday;
    j["deviceRegister"] = r.deviceRegister;
    if (r.agreeTermTime != 0) j["agreeTermTime"] = r.agreeTermTime;
    j["registrationTime"] = r.registrationTime;
    j["ip"] = r.ip;
    j["verifiedAt"] = r.verifiedAt;
    return j;
}

// A member that must be a plain JSON number when present.
int64_t Number(const Json& body, std::string_view name) {
    const Json* m = Member(body, name);
    // An absent member reads as 0, so callers cannot tell it from an explicit 0. A quoted number
    // such as "5" or a fraction such as 1.5 throws BadInput.
    if (m == nullptr) return 0;
    if (!m->is_number_integer()) throw BadInput("\"" + std::string(name) + "\" must be a number");
    return m->get<int64_t>();
}

// A member that must be one of the enumeration's names, letter case included.
std::string Name(const Json& body, std::string_view name, std::initializer_list<std::string_view> names) {
    const Json* m = Member(body, name);
    // An absent member takes the first name of the list, so callers put their default first and
    // must not pass an empty list.
    if (m == nullptr) return std::string(*names.begin());
    if (m->is_string())
        for (std::string_view n : names)
            if (m->get_ref<const std::string&>() == n) return std::string(n);
    throw BadInput("\"" + std::string(name) + "\" is not one of its names");
}

// Ends in one of three ways. Malformed members throw or give a 400, a card number that fails the
// check gives an ordinary reply with status REJECT and leaves any stored identity alone, and a
// valid one is stored and returned.
Reply Validate(Identities& identities, const Call& c) {
    const std::string idcard = Text(c.body, "idcard");
    const std::string name = Text(c.body, "name");
    const int64_t waitms = Number(c.body, "waitms");
    // Read as 64 bits and then held to the 32-bit range, so 2147483647 passes and 2147483648 is
    // refused.
    if (waitms < std::numeric_limits<int32_t>::min() || waitms > std::numeric_limits<int32_t>::max()) {
        throw BadInput("\"waitms\" is out of range");
    }
    if (idcard.empty() || name.empty()) return Reply::Error(400, InvalidInput, "an id card number and a name are required");
    int64_t birthday = 0;
    if (!ValidIdCard(idcard, birthday)) return Reply::Ok(OrderedJson{{"status", "REJECT"}, {"user", nullptr}});

    IdentityRecord record;
    record.name = name;
    // The 17th digit carries the gender: odd is male, even is female, so a '3' there gives "male".
    record.gender = (idcard[16] - '0') % 2 == 1 ? "male" : "female";
    record.birthday = birthday;
    // Both are prefixes of the same region code: a card starting 110105 gives province "11" and
    // city "1101".
    record.province = idcard.substr(0, 2);
    record.city = idcard.substr(0, 4);
    record.verifiedAt = c.store.Now();
    if (const auto previous = identities.Identity(Uid(c))) {
        // The province needs no comparison, being the first two digits of the city. A first check
        // stores 0 changes, repeating it with the same person keeps 0, and a different person
        // makes it 1.
        const bool same = previous->name == record.name && previous->birthday == record.birthday &&
                          previous->city == record.city && previous->gender == record.gender;
        record.changes = previous->changes + (same ? 0 : 1);
    }
    identities.SetIdentity(Uid(c), record);
    return Reply::Ok(OrderedJson{{"status", record.status}, {"user", IdentityJson(record)}});
}

Reply ValidateVN(Identities& identities, const Call& c) {
    VNIdentityRecord r;
    r.userName = Text(c.body, "userName");
    r.fullName = Text(c.body, "fullName");
    r.address = Text(c.body, "address");
    r.email = Text(c.body, "email");
    r.phoneNumber = Text(c.body, "phoneNumber");
    r.identifyNumber = Text(c.body, "identifyNumber");
    r.birthday = Number(c.body, "birthday");
    r.deviceRegister = Text(c.body, "deviceRegister");
    r.agreeTermTime = Number(c.body, "agreeTermTime");
    // Only these three are required, and they are checked just for being non-empty. The remaining
    // members are stored as given, though a `birthday` or `agreeTermTime` that is not an integer
    // has already thrown above.
    if (r.userName.empty() || r.fullName.empty() || r.identifyNumber.empty()) {
        return Reply::Error(400, InvalidInput, "a user name, a full name and an identity number are required");
    }
    r.registrationTime = c.store.Now();
    // Both times come from one reading of the clock, so they are equal in a fresh record.
    r.verifiedAt = r.registrationTime;
    r.ip = "127.0.0.1";
    identities.SetVNIdentity(Uid(c), r);
    return Reply::Ok(OrderedJson{{"status", "PASS"}, {"user", VNIdentityJson(r)}});
}

Reply NotifyUserSession(Identities& identities, const Call& c) {
    const std::string type = Name(c.body, "type", {"UNKNOWN", "SessionBegin", "SessionEnd"});
    const std::string session = Text(c.body, "sessionid");
    // UNKNOWN, which is also the default for an absent type, needs no session id and changes
    // nothing, yet is answered with 200.
    if (type != "UNKNOWN" && session.empty()) return Reply::Error(400, InvalidInput, "a session id is required");
    if (type == "SessionBegin") identities.BeginSession(Uid(c), session, Text(c.body, "deviceid"));
    if (type == "SessionEnd") identities.EndSession(Uid(c), session);
    return Reply{200};
}

Reply SessionHeartBeat(Identities& identities, const Call& c) {
    const std::string session = Text(c.body, "sessionid");
    if (session.empty()) return Reply::Error(400, InvalidInput, "a session id is required");
    // Sessions are keyed by account and id together, so another account's session id is refused
    // here just like an unknown or ended one.
    if (!identities.HeartBeat(Uid(c), session, c.store.Now())) return Reply::Error(400, NoSession, "no such session");
    return Reply{200};
}

Reply GameTimeReport(Identities& identities, const Call& c) {
    const int64_t seconds = Number(c.body, "seconds");
    // Must come before AddGameTime, whose overflow check holds only for amounts and totals that
    // are not negative.
    if (seconds < 0) throw BadInput("\"seconds\" must not be negative");
    if (!identities.AddGameTime(Uid(c), Text(c.body, "country"), seconds)) throw BadInput("\"seconds\" is too large");
    return Reply{200};
}

}  // namespace

Service IdcheckService(std::shared_ptr<Identities> identities) {
    using Handler = Reply (*)(Identities&, const Call&);
    // Builds a route from a plain function; the lambdas in the table capture nothing and so
    // convert to Handler. Each route keeps its own shared reference, so the Identities object
    // lives as long as any of them.
    auto route = [identities](std::string path, Handler handle, bool bodyless = false) {
        Route r{std::move(path), [identities, handle](const Call& c) { return handle(*identities, c); }};
        r.bearer = true;
        r.unauthenticatedError = InvalidInput;
        // Set for the three lookups that read nothing but the account. GetGameTime leaves it unset
        // because it takes a country from the body.
        r.bodyless = bodyless;
        return r;
    };
    return Service{
        "idcheck",
        {
            route("/Idcheck/Validate", Validate),
            route("/Idcheck/GetIdentity",
                  [](Identities& ids, const Call& c) {
                      const auto identity = ids.Identity(Uid(c));
                      if (!identity) return Reply::Error(404, NotFound, "no identity on record");
                      return Reply::Ok(OrderedJson{{"user", IdentityJson(*identity)}});
                  },
                  true),
            route("/Idcheck/NotifyUserSession", NotifyUserSession),
            route("/Idcheck/SessionHeartBeat", SessionHeartBeat),
            route("/Idcheck/GetPurchasedAmount",
                  [](Identities& ids, const Call& c) {
                      return Reply::Ok(OrderedJson{{"amount", ids.PurchasedAmount(Uid(c))}});
                  },
                  true),
            route("/Idcheck/GameTimeReport", GameTimeReport),
            route("/Idcheck/GetGameTime",
                  [](Identities& ids, const Call& c) {
                      return Reply::Ok(OrderedJson{{"seconds", ids.GameTime(Uid(c), Text(c.body, "country"))}});
                  }),
            route("/Idcheck/ValidateVN", ValidateVN),
            route("/Idcheck/GetIdentityVN",
                  [](Identities& ids, const Call& c) {
                      const auto identity = ids.VNIdentity(Uid(c));
                      if (!identity) return Reply::Error(404, NotFound, "no identity on record");
                      return Reply::Ok(OrderedJson{{"user", VNIdentityJson(*identity)}});
                  },
                  true),
        },
    };
}

}  // namespace emulator
