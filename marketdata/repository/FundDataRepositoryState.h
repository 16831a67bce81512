#pragma once

// The shared state of FundDataRepository, split over FundDataRepository*.cpp. Not for other users.

#include "marketdata/cache/DetailDiskCache.h"
#include "marketdata/repository/FundDataRepository.h"

#include <exception>
#include <optional>
#include <string>

namespace lkx::marketdata::repository {

struct FundDataRepository::State {
    FundDataSources sources;
    std::shared_ptr<cache::MarketDataCache> cache;
    std::shared_ptr<HkFundCapabilityRepository> hkCapabilityRepository;
    std::shared_ptr<infrastructure::FileStore> fileStore;
    Clock nowMillis;
    std::optional<cache::DetailDiskCache> detailDiskCache;
    std::string deviceId;

    std::int64_t now() const { return nowMillis(); }

    // Both type entries that every mobile-API answer refreshes.
    void storeTypeReference(const std::string& code, const model::FundTypeReference& reference) const;
};

namespace funddata {

inline std::string fundTypeKey(const std::string& code)
{
    return cache::cacheKey("fund-type", code);
}
inline std::string fundConfirmationKey(const std::string& code)
{
    return cache::cacheKey("fund-confirmation", code);
}

// The mobile API's answer for a code it does not know: well-formed, but without the fund's NAV.
// Only this marks a code unknown; an answer that could not be read at all proves nothing.
bool isUnknownFundAnswer(const std::exception& failure);

// The failure's message, or nothing when it has none.
std::optional<std::string> messageOf(const std::exception& failure);

} // namespace funddata
} // namespace lkx::marketdata::repository
