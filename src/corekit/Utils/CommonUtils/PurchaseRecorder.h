#pragma once

// The device's own encrypted list of purchase lines ("<product name>;<local date and time>") in
// "purchase_records.bytes" of the persistent-data folder, with a native viewer. Main thread only.

#include <string>
#include <vector>

namespace CoreKit::Util {

class PurchaseRecorder {
public:
    static constexpr const char* kFileName = "purchase_records.bytes";

    static std::string FilePath();
    // Appends the line for `name` at the local time now and saves the list; orderId is not stored.
    static void RecordPurchase(const std::string& name, const std::string& orderId);
    // The static Java "showInfos"(activity, lines) of the purchase viewer; Java errors reach the caller.
    static void ShowRecords();
    // The lines, loaded on first use.
    static const std::vector<std::string>& Records();
};

}  // namespace CoreKit::Util
