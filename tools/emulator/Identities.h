#pragma once

#include "emulator/Service.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace emulator {

// A stored identity of the real-name check.
struct IdentityRecord {
    std::string name;
    std::string gender;      // "male" or "female"
    int64_t birthday = 0;    // yyyymmdd
    std::string province;    // the id card's region code, two digits
    std::string city;        // four digits
    std::string status = "PASS";
    int changes = 0;         // how often the player's identity was replaced
    int64_t verifiedAt = 0;  // Unix seconds; travels as a member the records do not declare
};

// A stored identity of the VN form.
struct VNIdentityRecord {
    std::string userName, fullName, address, email, phoneNumber, identifyNumber;
    int64_t birthday = 0;
    std::string deviceRegister;
    int64_t agreeTermTime = 0;  // 0: not given, left out of replies
    int64_t registrationTime = 0;
    std::string ip;
    int64_t verifiedAt = 0;
};

struct PlaySession {
    std::string deviceId;
    bool open = false;
    int heartBeats = 0;
    int64_t lastBeat = 0;
};

// Identities, play sessions, purchased amounts and game time, by account id. Thread-safe.
class Identities {
public:
    void SetIdentity(int64_t uid, IdentityRecord identity);
    std::optional<IdentityRecord> Identity(int64_t uid) const;
    void SetVNIdentity(int64_t uid, VNIdentityRecord identity);
    std::optional<VNIdentityRecord> VNIdentity(int64_t uid) const;

    void SetPurchasedAmount(int64_t uid, double amount);
    double PurchasedAmount(int64_t uid) const;

    // False when the total would overflow.
    bool AddGameTime(int64_t uid, const std::string& country, int64_t seconds);
    int64_t GameTime(int64_t uid, const std::string& country) const;

    void BeginSession(int64_t uid, const std::string& sessionId, const std::string& deviceId);
    void EndSession(int64_t uid, const std::string& sessionId);
    // False for a session that is not open.
    bool HeartBeat(int64_t uid, const std::string& sessionId, int64_t now);
    std::optional<PlaySession> Session(int64_t uid, const std::string& sessionId) const;

private:
    mutable std::mutex mutex_;
    std::map<int64_t, IdentityRecord> identities_;
    std::map<int64_t, VNIdentityRecord> vnIdentities_;
    std::map<int64_t, double> amounts_;
    std::map<std::pair<int64_t, std::string>, int64_t> gameTime_;
    std::map<std::pair<int64_t, std::string>, PlaySession> sessions_;
};

// "/Idcheck/...": the nine operations for the bearer.
Service IdcheckService(std::shared_ptr<Identities> identities);

}  // namespace emulator
