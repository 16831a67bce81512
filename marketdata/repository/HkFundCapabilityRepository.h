#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/HkFundRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace lkx::marketdata::repository {

// Whether a fund code is a Hong Kong mutual-recognition fund, its pricing currency and its
// overseas code, merged from the overseas directory and Danjuan, kept in memory and on disk.
class HkFundCapabilityRepository {
  public:
    using Clock = std::function<std::int64_t()>;

    // Without a file store nothing is kept on disk. `nowEpochMillis` defaults to the system clock.
    HkFundCapabilityRepository(std::shared_ptr<infrastructure::HttpTransport> transport,
                               std::shared_ptr<cache::MarketDataCache> cache,
                               std::shared_ptr<infrastructure::FileStore> fileStore = nullptr,
                               Clock nowEpochMillis = {},
                               config::MarketDataConfig config = config::MarketDataConfig::shared());
    ~HkFundCapabilityRepository();

    HkFundCapabilityRepository(const HkFundCapabilityRepository&) = delete;
    HkFundCapabilityRepository& operator=(const HkFundCapabilityRepository&) = delete;

    // The answer for any code; probes the sources when nothing usable is held.
    model::HkFundCapabilityResult capability(const std::string& code, bool forceRefresh, std::stop_token stop = {});

    // From memory or disk only; never asks a source.
    std::optional<model::HkFundCapabilityResult> cachedCapability(const std::string& code);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace lkx::marketdata::repository
