#include "marketdata/repository/MarketCenterSources.h"

#include "core/common/DoubleText.h"
#include "core/common/Enum.h"
#include "core/common/Text.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/QuoteFallbackSupport.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>

namespace lkx::marketdata::repository {
namespace {

using error::MarketDataError;
using model::JsonReadOptions;

const JsonReadOptions kLenientKeys{.ignoreUnknownKeys = true};

template <class Row> struct RowList {
    std::optional<std::vector<Row>> diff{};

    static constexpr std::string_view kTypeName = "RowList";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("diff", &RowList::diff)}; }
    LKX_RECORD(RowList)
};

template <class Data> struct Answer {
    std::optional<Data> data{};

    static constexpr std::string_view kTypeName = "Answer";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("data", &Answer::data)}; }
    LKX_RECORD(Answer)
};

struct LimitPoolData {
    std::optional<std::int32_t> count{};
    std::optional<std::int32_t> qdate{};

    static constexpr std::string_view kTypeName = "LimitPoolData";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("tc", &LimitPoolData::count),
                                      common::field("qdate", &LimitPoolData::qdate)};
    }
    LKX_RECORD(LimitPoolData)
};

struct NorthBoundLeg {
    std::optional<double> dayNetAmount{};

    static constexpr std::string_view kTypeName = "NorthBoundLeg";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("dayNetAmtIn", &NorthBoundLeg::dayNetAmount)};
    }
    LKX_RECORD(NorthBoundLeg)
};

struct NorthBoundData {
    std::optional<NorthBoundLeg> shanghai{};
    std::optional<NorthBoundLeg> shenzhen{};

    static constexpr std::string_view kTypeName = "NorthBoundData";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("hk2sh", &NorthBoundData::shanghai),
                                      common::field("hk2sz", &NorthBoundData::shenzhen)};
    }
    LKX_RECORD(NorthBoundData)
};

// The answer's data, or ParseFailed when a well-formed answer carries none (a throttled or
// emptied answer must not pass for "no rows").
template <class Data> Data dataOf(std::string_view text, std::string_view what)
{
    auto answer = model::readJsonText<Answer<Data>>(text, kLenientKeys);
    if (!answer.data)
        throw MarketDataError::ParseFailed(std::string(what) + "无数据");
    return std::move(*answer.data);
}

template <class Row> std::vector<Row> rowsOf(std::string_view text, std::string_view what)
{
    auto list = dataOf<RowList<Row>>(text, what);
    if (!list.diff)
        throw MarketDataError::ParseFailed(std::string(what) + "无数据");
    return std::move(*list.diff);
}

void rethrowIfCancelled(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw infrastructure::OperationCancelled{};
}

std::vector<std::string> splitFields(std::string_view payload)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto comma = payload.find(',', start);
        if (comma == std::string_view::npos) {
            out.emplace_back(payload.substr(start));
            return out;
        }
        out.emplace_back(payload.substr(start, comma - start));
        start = comma + 1;
    }
}

} // namespace

EastMoneyMarketCenterSource::EastMoneyMarketCenterSource(std::shared_ptr<infrastructure::HttpTransport> transport,
                                                         std::shared_ptr<const config::MarketDataConfig> config)
    : transport_(std::move(transport)), config_(std::move(config))
{
    if (!transport_ || !config_)
        throw std::invalid_argument("EastMoneyMarketCenterSource needs a transport and a configuration");
}

template <class T, class Parse>
T EastMoneyMarketCenterSource::withDelayedFallback(const std::string& url, Parse parse, std::stop_token stop)
{
    infrastructure::throwIfStopRequested(stop);
    try {
        return parse(transport_->getText(url, {}, stop));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        rethrowIfCancelled(stop);
    }
    return parse(transport_->getText(config_->delayURL(url), {}, stop));
}

std::vector<SectorListRow> EastMoneyMarketCenterSource::sectorList(std::string_view fs, std::string_view fid,
                                                                   std::int32_t po, std::stop_token stop)
{
    return withDelayedFallback<std::vector<SectorListRow>>(config_->sectorList(fs, fid, po), parseSectorList, stop);
}

std::vector<GlobalQuoteRow> EastMoneyMarketCenterSource::globalQuotes(const std::vector<std::string>& secids,
                                                                      std::stop_token stop)
{
    std::vector<std::string> safe;
    std::copy_if(secids.begin(), secids.end(), std::back_inserter(safe),
                 [](const std::string& s) { return provider::QuoteFallbackSupport::isSafeSecid(s); });
    if (safe.empty())
        return {};
    return withDelayedFallback<std::vector<GlobalQuoteRow>>(config_->eastMoneyStockQuotes(safe), parseGlobalQuotes,
                                                            stop);
}

std::int32_t EastMoneyMarketCenterSource::limitPoolCount(std::string_view kind, std::string_view date,
                                                         std::stop_token stop)
{
    const std::string url = config_->limitPool(kind, date);
    infrastructure::throwIfStopRequested(stop);
    try {
        return parseLimitPool(transport_->getText(url, {}, stop));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        rethrowIfCancelled(stop);
    }
    // The limit-pool service has no delayed host: the same request once more.
    return parseLimitPool(transport_->getText(url, {}, stop));
}

model::NorthBoundInfo EastMoneyMarketCenterSource::northBound(std::stop_token stop)
{
    return withDelayedFallback<model::NorthBoundInfo>(config_->northBound(), parseNorthBound, stop);
}

std::vector<MarketStatsRow> EastMoneyMarketCenterSource::breadth(const std::vector<std::string>& indexSecids,
                                                                 std::stop_token stop)
{
    return withDelayedFallback<std::vector<MarketStatsRow>>(config_->indexMarketStats(indexSecids), parseBreadth, stop);
}

std::vector<SectorListRow> EastMoneyMarketCenterSource::parseSectorList(std::string_view text)
{
    return rowsOf<SectorListRow>(text, "板块列表");
}

std::vector<GlobalQuoteRow> EastMoneyMarketCenterSource::parseGlobalQuotes(std::string_view text)
{
    return rowsOf<GlobalQuoteRow>(text, "全球行情");
}

std::int32_t EastMoneyMarketCenterSource::parseLimitPool(std::string_view text)
{
    return dataOf<LimitPoolData>(text, "涨跌停池").count.value_or(0);
}

model::NorthBoundInfo EastMoneyMarketCenterSource::parseNorthBound(std::string_view text)
{
    const auto data = dataOf<NorthBoundData>(text, "北向资金");
    model::NorthBoundInfo info;
    if (data.shanghai)
        info.shNetIn = data.shanghai->dayNetAmount;
    if (data.shenzhen)
        info.szNetIn = data.shenzhen->dayNetAmount;
    return info;
}

std::vector<MarketStatsRow> EastMoneyMarketCenterSource::parseBreadth(std::string_view text)
{
    return rowsOf<MarketStatsRow>(text, "涨跌家数");
}

SinaExchangeRateSource::SinaExchangeRateSource(std::shared_ptr<infrastructure::HttpTransport> transport,
                                               std::shared_ptr<const infrastructure::TextDecoder> decoder,
                                               std::shared_ptr<const config::MarketDataConfig> config)
    : transport_(std::move(transport)), decoder_(std::move(decoder)), config_(std::move(config))
{
    if (!transport_ || !decoder_ || !config_)
        throw std::invalid_argument("SinaExchangeRateSource needs a transport, a text decoder and a configuration");
}

std::string_view SinaExchangeRateSource::sinaSymbol(model::RateCode code)
{
    switch (code) {
    case model::RateCode::USDCNY:
        return "fx_susdcny";
    case model::RateCode::EURCNY:
        return "fx_seurcny";
    case model::RateCode::JPYCNY:
        return "fx_sjpycny";
    case model::RateCode::HKDCNY:
        return "fx_shkdcny";
    case model::RateCode::GBPCNY:
        return "fx_sgbpcny";
    }
    return "";
}

std::vector<model::RateQuote> SinaExchangeRateSource::fetchRates(std::stop_token stop)
{
    std::vector<std::string> symbols;
    for (auto code : common::enumValues<model::RateCode>())
        symbols.emplace_back(sinaSymbol(code));
    infrastructure::throwIfStopRequested(stop);
    const auto bytes = transport_->getBytes(config_->rateQuotes(symbols), {{"Referer", config_->sinaReferer()}}, stop);
    return parseRates(decoder_->decode(bytes, infrastructure::TextEncoding::GB18030));
}

std::vector<model::RateQuote> SinaExchangeRateSource::parseRates(std::string_view text)
{
    std::vector<model::RateQuote> rates;
    bool anyLine = false;
    for (auto code : common::enumValues<model::RateCode>()) {
        const std::string_view symbol = sinaSymbol(code);
        anyLine = anyLine || text.find(std::string(symbol) + "=\"") != std::string_view::npos;
        model::RateQuote quote;
        quote.code = std::string(common::serialName(code));
        quote.name = std::string(model::rateCodeLabel(code));
        if (auto rate = parseRate(text, symbol)) {
            quote.price = rate->mid;
            quote.changeRate = rate->changeRate;
            quote.quoteTimeEpochMs = rate->quoteTimeEpochMs;
        }
        rates.push_back(std::move(quote));
    }
    // An error page or an emptied answer must not be remembered as five rates without price.
    if (!anyLine)
        throw MarketDataError::ParseFailed("新浪汇率无数据");
    return rates;
}

std::optional<SinaRate> SinaExchangeRateSource::parseRate(std::string_view text, std::string_view symbol)
{
    const std::string marker = std::string(symbol) + "=\"";
    const auto at = text.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto begin = at + marker.size();
    const auto end = text.find('"', begin);
    if (end == std::string_view::npos)
        return std::nullopt;
    const auto fields = splitFields(text.substr(begin, end - begin));
    if (fields.size() < 10)
        return std::nullopt;
    const auto mid = common::parseDouble(fields[3]);
    if (!mid || *mid <= 0.0)
        return std::nullopt;
    const auto reference = common::parseDouble(fields[6]);
    if (!reference)
        return std::nullopt;
    SinaRate rate;
    rate.mid = *mid;
    if (*reference > 0.0)
        rate.changeRate = (*mid / *reference - 1.0) * 100.0;
    if (fields.size() >= 18 && !common::isAsciiBlank(fields[17])) {
        if (auto time = provider::QuoteFallbackSupport::parseLocalDateTime(fields[17] + "T" + fields[0]))
            rate.quoteTimeEpochMs = time->toEpochMilli();
    }
    return rate;
}

} // namespace lkx::marketdata::repository
