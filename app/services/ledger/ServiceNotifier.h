#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace larkspur::services {

// In-process notices of the services; the app shell posts them on its notification centre.
class ServiceNotifier {
  public:
    static constexpr std::string_view kLedgerAccountRebuildNeeded = "LedgerAccountRebuildNeeded";
    static constexpr std::string_view kDataChanged = "DataChanged";

    virtual ~ServiceNotifier() = default;
    // "LedgerAccountRebuildNeeded": userInfo "scopeID" (the account id) and "fromEpochDay".
    virtual void ledgerAccountRebuildNeeded(const std::string& scopeId, std::int64_t fromEpochDay) = 0;
    // "DataChanged": no object, no userInfo.
    virtual void dataChanged() = 0;
};

} // namespace larkspur::services
