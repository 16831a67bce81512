#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/model/HkFundRecords.h"
#include "marketdata/repository/RepositorySources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace lkx::marketdata::repository {

// Whether a fund code is a Hong Kong mutual-recognition fund, its pricing currency and its
// overseas code, merged from the overseas directory and Danjuan, kept in memory and on disk.
//
// The directory is the authority: Danjuan can only confirm or contradict it. Verified answers
// live 300 s in memory and 30 days on disk; unverified, failed and conflicting ones 120 s in
// memory, where a failed probe answers the last verified answer instead when one is held. One
// probe per code runs at a time; callers arriving meanwhile share its outcome. A cancelled caller
// leaves with OperationCancelled and leaves no answer behind. Both memory families ("hk-cap:",
// "hk-cap-neg:") hold HkFundCapabilityResult values.
//
// The directory is reused for 30 days. One cut short by its page ceiling is held in memory only,
// and a code it does not list stays unverified instead of being judged no such fund.
class HkFundCapabilityRepository {
  public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t POSITIVE_TTL_SECONDS = 300;
    static constexpr std::int64_t NEGATIVE_TTL_SECONDS = 120;
    static constexpr std::int64_t DIRECTORY_TTL_MS = 2'592'000'000;
    // A forced refresh reloads a directory that does not list the code only when it is older.
    static constexpr std::int64_t DIRECTORY_FORCED_RELOAD_MIN_AGE_MS = 300'000;

    // Without a file store nothing is kept on disk. `nowEpochMillis` defaults to the system clock.
    HkFundCapabilityRepository(HkFundCapabilitySources sources, std::shared_ptr<cache::MarketDataCache> cache,
                               std::shared_ptr<infrastructure::FileStore> fileStore = nullptr,
                               Clock nowEpochMillis = {});
    ~HkFundCapabilityRepository();

    HkFundCapabilityRepository(const HkFundCapabilityRepository&) = delete;
    HkFundCapabilityRepository& operator=(const HkFundCapabilityRepository&) = delete;

    // The answer for any code (trimmed); probes the sources when nothing usable is held.
    // `forceRefresh` skips the held answers, and reloads a directory that does not list the code.
    model::HkFundCapabilityResult capability(const std::string& code, bool forceRefresh, std::stop_token stop = {});

    // From memory or disk only; never asks a source.
    std::optional<model::HkFundCapabilityResult> cachedCapability(const std::string& code);

    // Callers waiting on a probe under way, for tests and diagnostics.
    int callersInFlight() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace lkx::marketdata::repository
