#pragma once

#include "marketdata/model/StockDailyHistory.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/repository/dailyhistory/DailyKlineSources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::repository::dailyhistory {

// Whatever answers the daily closes of one security over a range of epoch days.
class DailyRangeFetching {
  public:
    virtual ~DailyRangeFetching() = default;
    virtual model::StockDailyHistoryRangeResult fetchRange(const std::string& secid, std::int64_t fromEpochDay,
                                                           std::int64_t toEpochDay, bool withExecutionNormalization,
                                                           std::stop_token stop) = 0;
};

// Forward-adjusted daily closes ("qfq") of one security from Eastmoney's quote history, the same
// request on its delayed host, then Tencent's K line; with them the market days (the Shanghai
// Composite's trading days), the last close of the ten days before the range, and on request the
// transforms from raw execution prices to the adjusted closes. Keeps nothing between calls.
//
// The result is authoritative only when the market days are known, a requested normalisation was
// obtained, no source cut the range short, and every market day from the first priced day to the
// end of the range has a close: a truncated history is never passed off as complete.
class StockDailyHistoryRepository final : public DailyRangeFetching {
  public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::string_view INDEX_SECID = "1.000001";
    // Tencent answers at most 640 bars a page and is asked at most four pages.
    static constexpr int TENCENT_PAGE_BARS = 640;
    static constexpr int TENCENT_MAX_PAGES = 4;

    // The sources may be one object; none may be null. `nowEpochMs` stamps `fetchedAt`.
    StockDailyHistoryRepository(std::shared_ptr<EastMoneyDailyKlineProviding> eastMoney,
                                std::shared_ptr<TencentDailyKlineProviding> tencent,
                                std::shared_ptr<SinaDailyKlineProviding> sina, Clock nowEpochMs = {});

    // Fails with std::invalid_argument "空 secid" (blank), "非法 secid" (not a secid that can be
    // asked for) or "区间倒置 from > to", or with ParseFailed "股票日线区间三级降级均失败: " + secid
    // when no source answered.
    model::StockDailyHistoryRangeResult fetchRange(const std::string& secid, std::int64_t fromEpochDay,
                                                   std::int64_t toEpochDay, bool withExecutionNormalization,
                                                   std::stop_token stop = {}) override;

    // Closes of one source with its tag and, when asked for, its normalisation.
    struct PointsOutcome {
        std::vector<model::StockDailyPoint> points;
        std::string source;
        std::optional<model::StockExecutionNormalization> normalization;
        // Tencent's page ceiling left the start of the range uncovered.
        bool truncated = false;
    };
    PointsOutcome fetchPointsWithFallback(const std::string& secid, model::LocalDate first, model::LocalDate last,
                                          bool withNormalization, std::stop_token stop);

    // Tencent pages from the end of the range backwards, ascending by day; `truncated` when the
    // page ceiling stopped it before the first day.
    struct TencentRange {
        std::vector<DayClose> pairs;
        bool truncated = false;
    };
    TencentRange fetchTencentRange(const std::string& secid, model::LocalDate first, model::LocalDate last,
                                   std::stop_token stop);

    std::optional<model::StockExecutionNormalization>
    fetchEastMoneyNormalization(const std::string& secid, model::LocalDate first, model::LocalDate last,
                                const std::vector<DayClose>& adjusted, bool delayedHost, std::stop_token stop);
    std::optional<model::StockExecutionNormalization>
    fetchTencentNormalization(const std::string& secid, model::LocalDate first, model::LocalDate last,
                              const std::vector<model::StockDailyPoint>& adjusted, std::stop_token stop);
    // Ascending distinct days; empty when neither calendar source answered.
    std::vector<std::int64_t> fetchMarketDaysWithFallback(model::LocalDate first, model::LocalDate last,
                                                          std::stop_token stop);
    // The last close in the ten calendar days before `first`.
    std::optional<double> fetchAnchorCloseWithFallback(const std::string& secid, model::LocalDate first,
                                                       std::stop_token stop);

    // Whether every market day from the first point through the range's end has a point.
    static bool coversMarketDays(const std::vector<model::StockDailyPoint>& points,
                                 const std::vector<std::int64_t>& marketDays, std::int64_t toEpochDay);

  private:
    std::shared_ptr<EastMoneyDailyKlineProviding> eastMoney_;
    std::shared_ptr<TencentDailyKlineProviding> tencent_;
    std::shared_ptr<SinaDailyKlineProviding> sina_;
    Clock now_;
};

} // namespace lkx::marketdata::repository::dailyhistory
