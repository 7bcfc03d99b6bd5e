/*
 * Records click times per tag, splits them into time windows and locks a tag once one window holds
 * too many clicks. FreshFreezeTime must configure a tag before CheckFrequent or GetFreezeTime is
 * called for it. CheckFrequent then appends the click, trims and stores the history, groups it
 * with Throttle and sets the unfreeze moment. The tables share one non-recursive mutex: public
 * methods that touch them take it, while Cache, Save and ConfigOf run under their caller's lock.
 */
#include "services/accounts/Utils/FrequentCheckUtil.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "services/core/Libs/CacheAdaptor/DataHelper.h"
#include "services/core/Libs/Logger/LogHelper.h"
#include "text/Format.h"

namespace Tandelle::Services::Accounts::Utils {
namespace {

using Core::Libs::DataHelper;
using Core::Libs::LogHelper;
using Moment = FrequentCheckUtil::Moment;

struct State {
    std::mutex mutex;
    FrequentCheckUtil::Clock clock;
    // An entry here, even an empty one, means the stored history has been read or cleared and is
    // not read again.
    std::map<std::string, std::vector<Moment>> clickData;
    std::map<std::string, FrequentCheckUtil::FrequentCheckConfig> FrequentCheckConfigDic;
    std::map<std::string, float> FreezeTimeDic;
    std::map<std::string, Moment> UnFreezeTimeDic;
};

// Created on first use and never deleted, so calls made during static destruction still find a
// live mutex and tables.
State& S() {
    static auto* state = new State();
    return *state;
}

std::string StoreKey(const std::string& tag) { return "FrequentCheckCache_" + tag; }

std::string Join(const std::vector<Moment>& list, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += separator;
        out += list[i].ToString();
    }
    return out;
}

std::int64_t TicksBetween(const Moment& from, const Moment& to) { return to.UtcTicks() - from.UtcTicks(); }

Moment AddSeconds(const Moment& m, float seconds) {
    return m.AddTicks(static_cast<std::int64_t>(static_cast<double>(seconds) * Moment::TicksPerSecond));
}

FrequentCheckUtil::FrequentCheckConfig ConfigOf(const std::string& tag) {
    const auto it = S().FrequentCheckConfigDic.find(tag);
    if (it == S().FrequentCheckConfigDic.end())
        throw std::invalid_argument("FrequentCheckUtil: the tag \"" + tag + "\" was never configured");
    return it->second;
}

}  // namespace

void FrequentCheckUtil::SetClock(Clock clock) {
    std::lock_guard lock(S().mutex);
    S().clock = std::move(clock);
}

Moment FrequentCheckUtil::Now() {
    Clock clock;
    {
        // The clock is copied under the lock but called outside it, so a clock that calls back
        // into this class cannot deadlock on the mutex.
        std::lock_guard lock(S().mutex);
        clock = S().clock;
    }
    if (clock) return clock();
    const auto now = Moment::UtcNow();
    return now.ToOffset(Moment::LocalOffsetAt(now.ToUnixTimeSeconds()));
}

void FrequentCheckUtil::ResetForProcess() {
    std::lock_guard lock(S().mutex);
    S().clickData.clear();
    S().FrequentCheckConfigDic.clear();
    S().FreezeTimeDic.clear();
    S().UnFreezeTimeDic.clear();
}

// Configuring a tag again also drops its lock time back to freezeTime, undoing earlier increases;
// the history and the unfreeze moment stay.
void FrequentCheckUtil::FreshFreezeTime(const std::string& tag, float freezeTime, float factorial,
                                        std::int32_t millSeconds, std::int32_t checkLockCount, std::int32_t cache) {
    std::lock_guard lock(S().mutex);
    S().FrequentCheckConfigDic[tag] = {freezeTime, factorial, millSeconds, checkLockCount, cache};
    S().FreezeTimeDic[tag] = freezeTime;
}

std::vector<Moment>& FrequentCheckUtil::Cache(const std::string& tag) {
    auto it = S().clickData.find(tag);
    if (it != S().clickData.end()) return it->second;
    const std::string stored = DataHelper::Instance().GetString(StoreKey(tag), "");
    LogHelper::Instance().Log(tag + " cache is " + stored);
    std::vector<Moment> list;
    if (!stored.empty()) {
        // A damaged history must not lock the buttons for good: it reads as empty.
        bool damaged = false;
        try {
            const auto doc = nlohmann::json::parse(stored);
            if (!doc.is_array()) damaged = true;
            for (const auto& item : doc.is_array() ? doc : nlohmann::json::array()) {
                const auto moment = item.is_string() ? Moment::Parse(item.get<std::string>()) : std::nullopt;
                if (!moment) {
                    // One unreadable item discards the whole history, including the times already
                    // read.
                    damaged = true;
                    break;
                }
                list.push_back(*moment);
            }
        } catch (const nlohmann::json::exception&) {
            damaged = true;
        }
        if (damaged) {
            list.clear();
            LogHelper::Instance().LogWarning(tag + " cache is not a list of times; starting an empty history");
        }
    }
    return S().clickData.emplace(tag, std::move(list)).first->second;
}

void FrequentCheckUtil::Save(const std::string& tag, const std::vector<Moment>& list) {
    nlohmann::json doc = nlohmann::json::array();
    for (const auto& m : list) doc.push_back(m.ToString());
    DataHelper::Instance().SetString(StoreKey(tag), doc.dump());
}

std::vector<Moment> FrequentCheckUtil::GetDateCache(const std::string& tag) {
    std::lock_guard lock(S().mutex);
    return Cache(tag);
}

// Changes memory only; the new time reaches the store when CheckFrequent saves the list.
std::vector<Moment> FrequentCheckUtil::AddDateCache(const std::string& tag, const Moment& moment) {
    std::lock_guard lock(S().mutex);
    auto& list = Cache(tag);
    list.push_back(moment);
    LogHelper::Instance().Log(platform::Format("clickData  {0}, add value is-{1}", Join(list, ","), moment.ToString()));
    return list;
}

void FrequentCheckUtil::ClearDateCache(const std::string& tag) {
    std::lock_guard lock(S().mutex);
    S().clickData[tag].clear();
    DataHelper::Instance().DeleteKey(StoreKey(tag));
}

std::pair<bool, float> FrequentCheckUtil::CheckFrequent(const std::string& tag) {
    // Now and AddDateCache each take the mutex themselves, so both must finish before this method
    // locks it.
    const Moment now = Now();
    AddDateCache(tag, now);
    std::lock_guard lock(S().mutex);
    const FrequentCheckConfig config = ConfigOf(tag);
    auto& list = Cache(tag);
    // Trimming waits until the list exceeds twice CacheCount: with CacheCount 10, 20 entries stay
    // and the 21st click cuts the list to the newest 10.
    if (list.size() > static_cast<std::size_t>(std::max(0, 2 * config.CacheCount)))
        list = TakeLast(list, config.CacheCount);
    Save(tag, list);

    const auto groups = Throttle(list, config.ThrottleMillSeconds);
    std::string sizes;
    bool locked = false;
    for (const auto& g : groups) {
        if (!sizes.empty()) sizes += ' ';
        sizes += std::to_string(g.size());
        // Any window in the kept history counts, not just the newest, and the limit itself is
        // allowed: with CheckLockCount 3, the fourth click in a window locks.
        if (g.size() > static_cast<std::size_t>(std::max(0, config.CheckLockCount))) locked = true;
    }
    LogHelper::Instance().Log(tag + " throttleData is " + sizes);

    float& freeze = S().FreezeTimeDic[tag];
    if (locked) {
        // Keeping CheckLockCount entries means the old burst alone cannot lock again, yet another
        // click in its window does. With a limit of 3 and a 1000 ms window, clicks at 0, 300, 600
        // and 900 ms lock and leave 300, 600 and 900; a next click at 1200 locks again, while one
        // at 1400 starts a new group.
        list = TakeLast(list, config.CheckLockCount);
        Save(tag, list);
        LogHelper::Instance().Log(tag + " saveData is " + Join(list, " "));
        // The current time is returned and the increase applies to the next lock: 60 with a
        // Factorial of 30 gives 60, then 90.
        const float lockSeconds = freeze;
        freeze = lockSeconds + config.Factorial;
        S().UnFreezeTimeDic[tag] = AddSeconds(now, lockSeconds);
        return {true, lockSeconds};
    }
    // An unlocked click sets an unfreeze moment too, so the true flag of GetUnFreezeTime means
    // that a check ran, not that the tag is locked.
    S().UnFreezeTimeDic[tag] = AddSeconds(now, freeze);
    return {false, 0.0f};
}

float FrequentCheckUtil::GetFreezeTime(const std::string& tag, bool addFactorial) {
    std::lock_guard lock(S().mutex);
    const FrequentCheckConfig config = ConfigOf(tag);
    float& freeze = S().FreezeTimeDic[tag];
    const float value = freeze;
    if (addFactorial) freeze += config.Factorial;
    return value;
}

std::pair<bool, Moment> FrequentCheckUtil::GetUnFreezeTime(const std::string& tag) {
    std::lock_guard lock(S().mutex);
    const auto it = S().UnFreezeTimeDic.find(tag);
    if (it == S().UnFreezeTimeDic.end()) return {false, Moment()};
    return {true, it->second};
}

std::vector<std::vector<Moment>> FrequentCheckUtil::Throttle(const std::vector<Moment>& list, std::int32_t millSeconds) {
    std::vector<std::vector<Moment>> groups;
    std::vector<Moment> current;
    const std::int64_t window = static_cast<std::int64_t>(millSeconds) * (Moment::TicksPerSecond / 1000);
    for (const auto& m : list) {
        // The distance is measured from the group's first entry, not its previous one: with 1000
        // ms, entries at 0, 600, 1000 and 1500 give {0, 600, 1000} and {1500}.
        if (current.empty() || TicksBetween(current.front(), m) <= window) {
            current.push_back(m);
            continue;
        }
        groups.push_back(std::move(current));
        current = {m};
    }
    groups.push_back(std::move(current));
    return groups;
}

// Whole seconds make the window coarse: 1500 ms joins an entry one second after the group's first,
// but not one two seconds after it.
std::vector<std::vector<std::int64_t>> FrequentCheckUtil::Throttle(const std::vector<std::int64_t>& unixSeconds,
                                                                   std::int32_t millSeconds) {
    std::vector<Moment> moments;
    moments.reserve(unixSeconds.size());
    for (const auto s : unixSeconds) moments.push_back(Moment::FromUnixTimeSeconds(s));
    std::vector<std::vector<std::int64_t>> out;
    for (const auto& g : Throttle(moments, millSeconds)) {
        auto& group = out.emplace_back();
        for (const auto& m : g) group.push_back(m.ToUnixTimeSeconds());
    }
    return out;
}

}  // namespace Tandelle::Services::Accounts::Utils
