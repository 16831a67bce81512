#pragma once

#include "core/common/Record.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/model/MarketCentre.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::repository {

// Rows of Eastmoney's quote-service answers as the market centre reads them; keys not listed
// are ignored, a missing key or null is an absent field, numbers are taken as sent.

struct SectorListRow {
    std::optional<std::string> code{};
    std::optional<std::string> name{};
    std::optional<double> changeRate{};
    std::optional<double> mainNetIn{};

    static constexpr std::string_view kTypeName = "SectorListRow";
    static constexpr auto fields()
    {
        using common::field;
        using R = SectorListRow;
        return lkx::common::FieldList{field("f12", &R::code), field("f14", &R::name), field("f3", &R::changeRate),
                                      field("f62", &R::mainNetIn)};
    }
    LKX_RECORD(SectorListRow)
};

struct GlobalQuoteRow {
    std::optional<double> latest{};
    std::optional<double> changeRate{};
    std::optional<double> changeAmount{};
    std::optional<double> volume{};
    std::optional<double> amount{};
    std::optional<std::string> code{};
    std::optional<std::int32_t> market{};
    std::optional<std::string> name{};
    std::optional<double> high{};
    std::optional<double> low{};
    std::optional<double> open{};
    std::optional<double> previousClose{};

    static constexpr std::string_view kTypeName = "GlobalQuoteRow";
    static constexpr auto fields()
    {
        using common::field;
        using R = GlobalQuoteRow;
        return lkx::common::FieldList{
            field("f2", &R::latest),  field("f3", &R::changeRate), field("f4", &R::changeAmount),
            field("f5", &R::volume),  field("f6", &R::amount),     field("f12", &R::code),
            field("f13", &R::market), field("f14", &R::name),      field("f15", &R::high),
            field("f16", &R::low),    field("f17", &R::open),      field("f18", &R::previousClose)};
    }
    LKX_RECORD(GlobalQuoteRow)
};

struct MarketStatsRow {
    std::optional<std::int32_t> up{};
    std::optional<std::int32_t> down{};
    std::optional<std::int32_t> flat{};

    static constexpr std::string_view kTypeName = "MarketStatsRow";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("f104", &MarketStatsRow::up), field("f105", &MarketStatsRow::down),
                                      field("f106", &MarketStatsRow::flat)};
    }
    LKX_RECORD(MarketStatsRow)
};

// Eastmoney's market-wide figures. Every call fails (TransportError, ParseFailed) when neither
// attempt gave a usable answer: an answer that is not the expected JSON, or one whose `data` is
// null or missing, is no answer; a present but empty row list is one. Blocking; a triggered stop
// token ends a call with OperationCancelled.
class MarketCenterQuoteProviding {
  public:
    virtual ~MarketCenterQuoteProviding() = default;
    // One page of 20 sectors of the board filter `fs`, sorted by the field `fid` (po 1 descending).
    virtual std::vector<SectorListRow> sectorList(std::string_view fs, std::string_view fid, std::int32_t po,
                                                  std::stop_token stop) = 0;
    // The rows of a batch quote request; secids that may not be placed in an address are not sent.
    virtual std::vector<GlobalQuoteRow> globalQuotes(const std::vector<std::string>& secids, std::stop_token stop) = 0;
    // The size of the limit pool of `kind` ("ZT", "DT", "ZB") on `date` (yyyyMMdd); 0 when the
    // answer names no size.
    virtual std::int32_t limitPoolCount(std::string_view kind, std::string_view date, std::stop_token stop) = 0;
    virtual model::NorthBoundInfo northBound(std::stop_token stop) = 0;
    // The breadth rows of the indices' markets.
    virtual std::vector<MarketStatsRow> breadth(const std::vector<std::string>& indexSecids, std::stop_token stop) = 0;
};

// The renminbi rates of the five `RateCode`s, in their declaration order; a rate whose line is
// unreadable has no price, change or time. Fails when the answer holds no rate line at all.
class ExchangeRateProviding {
  public:
    virtual ~ExchangeRateProviding() = default;
    virtual std::vector<model::RateQuote> fetchRates(std::stop_token stop) = 0;
};

// Eastmoney's quote service, each request repeated once on its delayed host after any failure;
// the limit pool has no delayed host and repeats the same request instead.
class EastMoneyMarketCenterSource final : public MarketCenterQuoteProviding {
  public:
    EastMoneyMarketCenterSource(std::shared_ptr<infrastructure::HttpTransport> transport,
                                std::shared_ptr<const config::MarketDataConfig> config);

    std::vector<SectorListRow> sectorList(std::string_view fs, std::string_view fid, std::int32_t po,
                                          std::stop_token stop) override;
    std::vector<GlobalQuoteRow> globalQuotes(const std::vector<std::string>& secids, std::stop_token stop) override;
    std::int32_t limitPoolCount(std::string_view kind, std::string_view date, std::stop_token stop) override;
    model::NorthBoundInfo northBound(std::stop_token stop) override;
    std::vector<MarketStatsRow> breadth(const std::vector<std::string>& indexSecids, std::stop_token stop) override;

    // The readers of the answers, public for the fuzz targets. Each throws ParseFailed (or the
    // JSON reader's JsonDecodeError) for an answer without data.
    static std::vector<SectorListRow> parseSectorList(std::string_view text);
    static std::vector<GlobalQuoteRow> parseGlobalQuotes(std::string_view text);
    static std::int32_t parseLimitPool(std::string_view text);
    static model::NorthBoundInfo parseNorthBound(std::string_view text);
    static std::vector<MarketStatsRow> parseBreadth(std::string_view text);

  private:
    template <class T, class Parse> T withDelayedFallback(const std::string& url, Parse parse, std::stop_token stop);

    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const config::MarketDataConfig> config_;
};

// One rate read from Sina's quote text.
struct SinaRate {
    double mid = 0.0;
    std::optional<double> changeRate{};
    std::optional<std::int64_t> quoteTimeEpochMs{};

    static constexpr std::string_view kTypeName = "SinaRate";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("mid", &SinaRate::mid), field("changeRate", &SinaRate::changeRate),
                                      field("quoteTimeEpochMs", &SinaRate::quoteTimeEpochMs)};
    }
    LKX_RECORD(SinaRate)
};

// Sina's quote service, asked once for the five symbols; the answer is GB18030 text.
class SinaExchangeRateSource final : public ExchangeRateProviding {
  public:
    SinaExchangeRateSource(std::shared_ptr<infrastructure::HttpTransport> transport,
                           std::shared_ptr<const infrastructure::TextDecoder> decoder,
                           std::shared_ptr<const config::MarketDataConfig> config);

    std::vector<model::RateQuote> fetchRates(std::stop_token stop) override;

    // "fx_susdcny" and the like, in `RateCode` order.
    static std::string_view sinaSymbol(model::RateCode code);
    // The rates in a decoded answer; fails with ParseFailed when no symbol has a line.
    static std::vector<model::RateQuote> parseRates(std::string_view text);
    // The rate of one symbol in the text, or nothing when its line is missing or unreadable.
    static std::optional<SinaRate> parseRate(std::string_view text, std::string_view symbol);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const infrastructure::TextDecoder> decoder_;
    std::shared_ptr<const config::MarketDataConfig> config_;
};

} // namespace lkx::marketdata::repository
