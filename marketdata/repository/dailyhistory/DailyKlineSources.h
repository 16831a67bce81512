#pragma once

#include "core/common/Record.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/StockDailyHistory.h"
#include "marketdata/model/Temporal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::repository::dailyhistory {

// One close of one trading day, as a source listed it.
struct DayClose {
    std::int64_t epochDay = 0;
    double close = 0.0;

    static constexpr std::string_view kTypeName = "DayClose";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::required("epochDay", &DayClose::epochDay),
                                      common::required("close", &DayClose::close)};
    }
    LKX_RECORD(DayClose)
};

// Eastmoney's daily K line of a range, adjusted (fqt=1) or raw (fqt=0), on its quote-history host
// or its delayed host. Answers the answer's kline texts ("yyyy-MM-dd,close,..."), an empty list
// included; fails with ParseFailed (the texts carry `tag`) when the answer is not JSON or has no
// data, or with the transport's failure.
class EastMoneyDailyKlineProviding {
  public:
    virtual ~EastMoneyDailyKlineProviding() = default;
    virtual std::vector<std::string> klines(const std::string& secid, model::LocalDate first, model::LocalDate last,
                                            bool adjusted, bool delayedHost, std::string_view tag,
                                            std::stop_token stop) = 0;
};

// One page of Tencent's forward-adjusted day K line over [first, pageEnd]: at most 640 bars, the
// latest of the window, ascending as listed. Nothing when the security's entry has no day rows
// at all; fails with ParseFailed for an answer without data or entry, or a close that is no price.
class TencentDailyKlineProviding {
  public:
    virtual ~TencentDailyKlineProviding() = default;
    virtual std::optional<std::vector<DayClose>> page(const std::string& secid, model::LocalDate first,
                                                      model::LocalDate pageEnd, std::stop_token stop) = 0;
};

// Sina's unadjusted daily closes (its latest 1023 bars), those within [first, last] in answer order.
class SinaDailyKlineProviding {
  public:
    virtual ~SinaDailyKlineProviding() = default;
    virtual std::vector<DayClose> rawCloses(const std::string& secid, model::LocalDate first, model::LocalDate last,
                                            std::stop_token stop) = 0;
};

// The three services over one transport. Secids are checked before an address is built.
class HttpDailyKlineSources final : public EastMoneyDailyKlineProviding,
                                    public TencentDailyKlineProviding,
                                    public SinaDailyKlineProviding {
  public:
    HttpDailyKlineSources(std::shared_ptr<infrastructure::HttpTransport> transport,
                          std::shared_ptr<const config::MarketDataConfig> config);

    std::vector<std::string> klines(const std::string& secid, model::LocalDate first, model::LocalDate last,
                                    bool adjusted, bool delayedHost, std::string_view tag,
                                    std::stop_token stop) override;
    std::optional<std::vector<DayClose>> page(const std::string& secid, model::LocalDate first,
                                              model::LocalDate pageEnd, std::stop_token stop) override;
    std::vector<DayClose> rawCloses(const std::string& secid, model::LocalDate first, model::LocalDate last,
                                    std::stop_token stop) override;

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const config::MarketDataConfig> config_;
};

// Readers of the three answers (public for tests and fuzz targets).
struct DailyKlineParsing {
    // Tencent's and Sina's symbol: market 1 -> "sh" + code, market 0 -> "sz" + code, otherwise the
    // secid unchanged.
    static std::string tencentSymbol(std::string_view secid);
    // `data.klines` of an Eastmoney answer.
    static std::vector<std::string> eastMoneyLines(std::string_view body, std::string_view tag, std::string_view secid);
    // Day-close pairs of kline texts in their order: short lines and lines without a date are
    // skipped; a close that is not a positive number fails the whole answer.
    static std::vector<DayClose> eastMoneyPairs(const std::vector<std::string>& lines);
    // Ascending points, one per day (the first close of a day wins), positive closes only.
    static std::vector<model::StockDailyPoint> points(const std::vector<DayClose>& pairs);
    // One Tencent page; nothing when the entry has neither "qfqday" nor "day".
    static std::optional<std::vector<DayClose>> tencentPage(std::string_view body, std::string_view symbol,
                                                            std::string_view secid);
    // Sina's raw closes within [first, last].
    static std::vector<DayClose> sinaRaw(std::string_view body, std::string_view secid, model::LocalDate first,
                                         model::LocalDate last);
    // "yyyyMMdd".
    static std::string compactDate(model::LocalDate date);
};

} // namespace lkx::marketdata::repository::dailyhistory
