#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/NavHistory.h"
#include "marketdata/provider/NavHistoryProviding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::provider {

// Reads a fund's official NAVs over a range of days from the paged NAV history API, 20 rows a
// page, pages strictly one after another.
class EastMoneyNavHistoryProvider final : public NavHistoryProviding {
  public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int32_t kPageSize = 20;

    // `nowEpochMillis` defaults to the system clock; it bounds an open or future end of a range.
    explicit EastMoneyNavHistoryProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                         config::MarketDataConfig config, Clock nowEpochMillis = {});

    // `complete` is true only when every announced page came with rows and the rows received
    // reach the largest row count any page announced. The walk never takes more pages than the
    // range has days (plus one page), whatever count the service announces, and stops at a page
    // that brings no new day in the range; either way the answer is not complete. Fails with
    // ParseFailed "lsjz 无数据：" plus the code when a page has no rows block; transport and JSON
    // reader failures pass out.
    ProvenNavRange fetchRangeProven(const std::string& code, const std::optional<model::LocalDate>& from,
                                    const std::optional<model::LocalDate>& to,
                                    std::stop_token stop = {}) const override;

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
    Clock now_;
};

} // namespace lkx::marketdata::provider
