#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/provider/TrendDataProviding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lkx::marketdata::provider {

// Minute data and forward-adjusted day, week and month K lines from the Tencent chart service.
// A failed request is reported like an unreadable answer; there is no second try. Unreadable
// rows are skipped. Stateless apart from the injected clock and calendar.
class TencentTrendProvider final : public TrendDataProviding {
  public:
    using Clock = std::function<std::int64_t()>;
    // Whether the exchange is closed on a weekday (a public holiday), by epoch day.
    using OffDayPredicate = std::function<bool(std::int64_t epochDay)>;

    // `nowMillis` defaults to the system clock, `isOffDay` to a calendar without holidays.
    TencentTrendProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                         std::shared_ptr<const config::MarketDataConfig> config, Clock nowMillis = {},
                         OffDayPredicate isOffDay = {});

    model::TrendData fetchTrend(const std::string& secid, model::TrendPeriod period,
                                std::stop_token stop = {}) override;

    // The minute answer. Rows carry only a time of day; their day is the one the answer names
    // ("date", yyyyMMdd, beside the rows), else `sessionDay`. Throws MarketDataError::ParseFailed.
    static model::TrendData parseMinutes(std::string_view body, const std::string& symbol, const std::string& secid,
                                         const model::LocalDate& sessionDay);
    // The K-line answer for `period`; throws MarketDataError::ParseFailed.
    static model::TrendData parseKLines(std::string_view body, const std::string& symbol, const std::string& secid,
                                        model::TrendPeriod period);
    // The Shanghai day of the latest session that has opened by `nowMillis`: today from 09:30 on
    // a trading day, otherwise the trading day before.
    static model::LocalDate sessionDay(std::int64_t nowMillis, const OffDayPredicate& isOffDay);

  private:
    std::string fetchText(const std::string& url, const std::string& secid, std::stop_token stop) const;

    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const config::MarketDataConfig> config_;
    Clock nowMillis_;
    OffDayPredicate isOffDay_;
};

} // namespace lkx::marketdata::provider
