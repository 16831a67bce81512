#include "marketdata/provider/EastMoneyStockProvider.h"

#include "core/common/DoubleText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/model/MarketCentre.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/QuoteFallbackSupport.h"
#include "marketdata/provider/QuotePayload.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace lkx::marketdata::provider {
namespace {

using error::MarketDataError;
using model::LossyDoubleSerializer;
using model::StockQuote;

// Answer of the single quote (/api/qt/stock/get). Unknown keys are ignored; lossy numbers read
// "-" and other placeholders as absent; the market must be a JSON integer.
struct StockGetData {
    std::optional<double> latest{};
    std::optional<double> high{};
    std::optional<double> low{};
    std::optional<double> open{};
    std::optional<double> volume{};
    std::optional<double> amount{};
    std::optional<std::string> name{};
    std::optional<double> previousClose{};
    std::optional<double> updateTimeSeconds{};
    std::optional<std::int32_t> market{};
    std::optional<double> quoteTimeSeconds{};
    std::optional<double> changeAmount{};
    std::optional<double> changeRate{};

    static constexpr std::string_view kTypeName = "StockGetData";
    static constexpr auto fields()
    {
        using common::field;
        using model::codecField;
        using D = StockGetData;
        using L = LossyDoubleSerializer;
        return lkx::common::FieldList{codecField<L>("f43", &D::latest),
                                      codecField<L>("f44", &D::high),
                                      codecField<L>("f45", &D::low),
                                      codecField<L>("f46", &D::open),
                                      codecField<L>("f47", &D::volume),
                                      codecField<L>("f48", &D::amount),
                                      field("f58", &D::name),
                                      codecField<L>("f60", &D::previousClose),
                                      codecField<L>("f86", &D::updateTimeSeconds),
                                      field("f107", &D::market),
                                      codecField<L>("f124", &D::quoteTimeSeconds),
                                      codecField<L>("f169", &D::changeAmount),
                                      codecField<L>("f170", &D::changeRate)};
    }
};

struct StockGetResponse {
    std::optional<StockGetData> data{};

    static constexpr std::string_view kTypeName = "StockGetResponse";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("data", &StockGetResponse::data)}; }
};

// One row of the batch answer (/api/qt/ulist.np/get).
struct StockListRow {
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
    std::optional<double> quoteTimeSeconds{};

    static constexpr std::string_view kTypeName = "StockListRow";
    static constexpr auto fields()
    {
        using common::field;
        using model::codecField;
        using R = StockListRow;
        using L = LossyDoubleSerializer;
        return lkx::common::FieldList{codecField<L>("f2", &R::latest),
                                      codecField<L>("f3", &R::changeRate),
                                      codecField<L>("f4", &R::changeAmount),
                                      codecField<L>("f5", &R::volume),
                                      codecField<L>("f6", &R::amount),
                                      field("f12", &R::code),
                                      field("f13", &R::market),
                                      field("f14", &R::name),
                                      codecField<L>("f15", &R::high),
                                      codecField<L>("f16", &R::low),
                                      codecField<L>("f17", &R::open),
                                      codecField<L>("f18", &R::previousClose),
                                      codecField<L>("f124", &R::quoteTimeSeconds)};
    }
};

struct StockListData {
    std::optional<std::vector<StockListRow>> diff{};

    static constexpr std::string_view kTypeName = "StockListData";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("diff", &StockListData::diff)}; }
};

struct StockListResponse {
    std::optional<StockListData> data{};

    static constexpr std::string_view kTypeName = "StockListResponse";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("data", &StockListResponse::data)}; }
};

const common::JsonReadOptions kReadOptions{.ignoreUnknownKeys = true, .coerceInputValues = false};

// A price the service sends as zero or worse (or without a JSON form) is left out like a "-";
// the change fields of a latest price left out go with it.
void keepUsablePrices(StockQuote& quote)
{
    if (quote.latest && !usablePrice(quote.latest)) {
        quote.latest.reset();
        quote.changeRate.reset();
        quote.changeAmount.reset();
    }
    quote.previousClose = usablePrice(quote.previousClose);
    quote.open = usablePrice(quote.open);
    quote.high = usablePrice(quote.high);
    quote.low = usablePrice(quote.low);
}

StockQuote fromRow(const StockListRow& row, std::string key)
{
    StockQuote quote;
    quote.secid = std::move(key);
    quote.name = row.name;
    quote.latest = row.latest;
    quote.previousClose = row.previousClose;
    quote.changeRate = row.changeRate;
    quote.changeAmount = row.changeAmount;
    quote.open = row.open;
    quote.high = row.high;
    quote.low = row.low;
    quote.volume = row.volume;
    quote.amount = row.amount;
    quote.market = row.market;
    quote.quoteTime = EastMoneyStockProvider::toQuoteInstant(row.quoteTimeSeconds);
    keepUsablePrices(quote);
    return quote;
}

std::string joined(const std::vector<std::string>& secids)
{
    std::string out;
    for (std::size_t i = 0; i < secids.size(); ++i) {
        if (i)
            out.push_back(',');
        out += secids[i];
    }
    return out;
}

} // namespace

EastMoneyStockProvider::EastMoneyStockProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                               std::shared_ptr<const config::MarketDataConfig> config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

std::optional<model::Instant> EastMoneyStockProvider::toQuoteInstant(std::optional<double> seconds)
{
    // 2000-01-01T00:00:00Z up to the end of 9999.
    constexpr double kEarliest = 946'684'800.0;
    constexpr double kBeyondLatest = 253'402'300'800.0;
    if (!seconds || !std::isfinite(*seconds) || *seconds < kEarliest || *seconds >= kBeyondLatest)
        return std::nullopt;
    return model::Instant::ofEpochSecond(static_cast<std::int64_t>(std::trunc(*seconds)));
}

StockQuote EastMoneyStockProvider::parseQuote(std::string_view body, const std::string& secid)
{
    StockGetResponse response;
    try {
        response = model::readJsonText<StockGetResponse>(body, kReadOptions);
    } catch (const common::JsonDecodeError& e) {
        throw MarketDataError::ParseFailed("东财行情JSON解析失败: " + secid + ", error: " + e.what());
    }
    if (!response.data)
        throw MarketDataError::ParseFailed("东财行情无数据: " + secid);
    const StockGetData& d = *response.data;
    StockQuote quote;
    quote.secid = secid;
    quote.name = d.name;
    quote.latest = d.latest;
    quote.previousClose = d.previousClose;
    quote.changeRate = d.changeRate;
    quote.changeAmount = d.changeAmount;
    quote.open = d.open;
    quote.high = d.high;
    quote.low = d.low;
    quote.volume = d.volume;
    quote.amount = d.amount;
    quote.market = d.market;
    quote.quoteTime = toQuoteInstant(d.quoteTimeSeconds);
    if (!quote.quoteTime)
        quote.quoteTime = toQuoteInstant(d.updateTimeSeconds);
    keepUsablePrices(quote);
    return quote;
}

StockQuoteMap EastMoneyStockProvider::parseBatch(std::string_view body, const std::vector<std::string>& requested)
{
    StockListResponse response;
    try {
        response = model::readJsonText<StockListResponse>(body, kReadOptions);
    } catch (const common::JsonDecodeError& e) {
        throw MarketDataError::ParseFailed("东财批量行情JSON解析失败: " + joined(requested) + ", error: " + e.what());
    }
    StockQuoteMap quotes;
    if (!response.data || !response.data->diff)
        return quotes;
    for (const auto& row : *response.data->diff) {
        if (!row.code || !row.market)
            continue;
        std::string key = common::formatInt(*row.market) + "." + *row.code;
        if (std::find(requested.begin(), requested.end(), key) == requested.end())
            continue;
        StockQuote quote = fromRow(row, key);
        quotes.insert_or_assign(std::move(key), std::move(quote));
    }
    return quotes;
}

StockQuote EastMoneyStockProvider::fetchQuote(const std::string& secid, std::stop_token stop)
{
    if (!QuoteFallbackSupport::isSafeSecid(secid))
        throw MarketDataError::ParseFailed("东财 secid 无效: " + secid);
    const std::string url = config_->stockQuote(secid, config::MarketDataConfig::stockFields);
    try {
        return fetchQuoteFrom(url, secid, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Any failure of the live host earns one try on the delayed host; a cancellation does not.
    }
    return fetchQuoteFrom(config_->delayURL(url), secid, stop);
}

StockQuoteMap EastMoneyStockProvider::fetchQuotes(const std::vector<std::string>& secids, std::stop_token stop)
{
    std::vector<std::string> exchange;
    StockQuoteMap quotes;
    for (const auto& secid : secids) {
        if (!QuoteFallbackSupport::isSafeSecid(secid))
            continue;
        if (secid.starts_with("1.") || secid.starts_with("0.")) {
            exchange.push_back(secid);
            continue;
        }
        try {
            quotes.insert_or_assign(secid, fetchQuote(secid, stop));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // This secid simply gets no quote from this source.
        }
    }
    for (auto& [key, quote] : fetchBatch(exchange, false, stop))
        quotes.insert_or_assign(key, std::move(quote));
    return quotes;
}

StockQuoteMap EastMoneyStockProvider::fetchBatch(const std::vector<std::string>& secids, bool retryOnDelayedHost,
                                                 std::stop_token stop)
{
    std::vector<std::string> safe;
    safe.reserve(secids.size());
    std::copy_if(secids.begin(), secids.end(), std::back_inserter(safe),
                 [](const std::string& s) { return QuoteFallbackSupport::isSafeSecid(s); });
    StockQuoteMap quotes;
    for (std::size_t begin = 0; begin < safe.size(); begin += kBatchSize) {
        const std::vector<std::string> chunk(
            safe.begin() + static_cast<std::ptrdiff_t>(begin),
            safe.begin() + static_cast<std::ptrdiff_t>(std::min(safe.size(), begin + kBatchSize)));
        const std::string url = config_->eastMoneyStockQuotes(chunk);
        StockQuoteMap part;
        if (retryOnDelayedHost) {
            bool failed = false;
            try {
                part = fetchBatchFrom(url, chunk, stop);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                failed = true;
            }
            if (failed)
                part = fetchBatchFrom(config_->delayURL(url), chunk, stop);
        } else {
            part = fetchBatchFrom(url, chunk, stop);
        }
        for (auto& [key, quote] : part)
            quotes.insert_or_assign(key, std::move(quote));
    }
    return quotes;
}

StockQuote EastMoneyStockProvider::fetchQuoteFrom(const std::string& url, const std::string& secid,
                                                  std::stop_token stop)
{
    infrastructure::throwIfStopRequested(stop);
    return parseQuote(transport_->getText(url, {}, stop), secid);
}

StockQuoteMap EastMoneyStockProvider::fetchBatchFrom(const std::string& url, const std::vector<std::string>& chunk,
                                                     std::stop_token stop)
{
    infrastructure::throwIfStopRequested(stop);
    return parseBatch(transport_->getText(url, {}, stop), chunk);
}

} // namespace lkx::marketdata::provider
