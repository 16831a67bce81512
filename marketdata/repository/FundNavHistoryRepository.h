#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/model/HkFundRecords.h"
#include "marketdata/model/NavHistory.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/repository/FundDataRepository.h"
#include "marketdata/repository/HkFundCapabilityRepository.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>

namespace lkx::marketdata::repository {

// The official NAVs of one fund between two optional days, with what the source proves: whether
// the range is complete, the first and last day covered and the last NAV before the range (the
// anchor). Mainland funds come from the fund detail's full NAV trend, else the paged NAV listing;
// verified Hong Kong mutual-recognition funds from the overseas fund API, else Danjuan; other Hong
// Kong candidates are refused. Only proven answers are cached, under "navhist-range:" and
// "navhist-hk:" + code + "-" + from + "-" + to ("min"/"max" for open ends).
class FundNavHistoryRepository {
  public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t kRecentRangeMaxAgeSeconds = 900;
    static constexpr std::int64_t kPastRangeMaxAgeSeconds = 2'592'000;
    static constexpr std::int64_t kRecentDays = 7;
    static constexpr std::int64_t kAnchorWindowDays = 90;
    static constexpr std::int32_t kHkPageSize = 1000;
    static constexpr std::int32_t kOverseasMaxPageIndex = 50;
    // Cached ranges held at most (both key families together); see CachedRanges.
    static constexpr std::size_t kMaxCachedRanges = 64;

    // Without a capability repository every code takes the mainland route. `nowEpochMillis`
    // defaults to the system clock; "today" is always the day in Asia/Shanghai.
    FundNavHistoryRepository(FundNavHistorySources sources, std::shared_ptr<FundDataRepository> fundDataRepository,
                             std::shared_ptr<cache::MarketDataCache> cache,
                             std::shared_ptr<HkFundCapabilityRepository> hkCapabilityRepository,
                             Clock nowEpochMillis = {});

    FundNavHistoryRepository(const FundNavHistoryRepository&) = delete;
    FundNavHistoryRepository& operator=(const FundNavHistoryRepository&) = delete;

    // `forceRefresh` skips the cache read of the Hong Kong route only. Fails with HkFund
    // "HK_FUND_IDENTITY_UNVERIFIED" for an unverified Hong Kong candidate, and with the paged
    // listing's failure on the mainland route; a cancellation throws OperationCancelled.
    model::NavHistoryRangeResult fetchNavHistory(const std::string& code, const std::optional<model::LocalDate>& from,
                                                 const std::optional<model::LocalDate>& to, bool forceRefresh,
                                                 std::stop_token stop = {});

    // Seconds a cached range ending at `to` stays usable: 15 minutes for an open end or one within
    // the last 7 days before `todayEpochDay`, 30 days for an earlier end.
    static std::int64_t cacheTTL(const std::optional<model::LocalDate>& to, std::int64_t todayEpochDay);
    static model::NavPoint toNavPoint(const model::HkFundNavRow& row);

  private:
    using Result = model::NavHistoryRangeResult;
    using Day = std::optional<model::LocalDate>;

    // The bound on the memory the cached ranges hold: a full history is thousands of points, and
    // a backfill asks for each fund's range once or twice, so only the kMaxCachedRanges ranges
    // read or written most recently stay in the shared cache; older ones are removed from it.
    class CachedRanges {
      public:
        explicit CachedRanges(std::shared_ptr<cache::MarketDataCache> cache) : cache_(std::move(cache)) {}
        std::optional<Result> read(const std::string& key, std::int64_t maxAgeSeconds);
        void store(const std::string& key, const Result& result);

      private:
        std::shared_ptr<cache::MarketDataCache> cache_;
        std::mutex mutex_;
        std::list<std::string> recentFirst_;
        std::unordered_map<std::string, std::list<std::string>::iterator> positions_;
    };

    Result legacyFetchNavHistory(const std::string& code, const Day& from, const Day& to, std::stop_token stop);
    Result fetchHkNavHistory(const std::string& code, const model::HkFundCapabilityResult& capability, const Day& from,
                             const Day& to, bool forceRefresh, std::stop_token stop);
    std::optional<Result> mainSourceRange(const std::string& code, const Day& from, const Day& to,
                                          std::stop_token stop);
    std::optional<Result> emSourceRange(const std::string& code, const std::string& hkfcode, const Day& from,
                                        const Day& to, std::stop_token stop);
    std::optional<Result> djSourceRange(const std::string& code, const Day& from, const Day& to, std::stop_token stop);
    std::optional<model::NavPoint> fetchAnchor(const std::string& code, const model::LocalDate& from,
                                               std::stop_token stop);
    Result emptyResult(const std::string& code, const Day& from, const Day& to) const;
    std::int64_t todayEpochDay() const;

    std::shared_ptr<FundDataRepository> fundDataRepository_;
    std::shared_ptr<HkFundCapabilityRepository> hkCapabilityRepository_;
    Clock now_;
    CachedRanges ranges_;
    FundNavHistorySources sources_;
};

} // namespace lkx::marketdata::repository
