#include "marketdata/provider/EastMoneyTrendProvider.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/QuoteFallbackSupport.h"
#include "marketdata/provider/QuotePayload.h"
#include "marketdata/time/ExchangeTime.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace lkx::marketdata::provider {
namespace {

using time::ExchangeTime;

using error::MarketDataError;
using model::TrendData;
using model::TrendItem;
using model::TrendPeriod;

struct TrendsData {
    std::optional<std::vector<std::string>> trends{};

    static constexpr std::string_view kTypeName = "TrendsData";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("trends", &TrendsData::trends)}; }
};

struct TrendsResponse {
    std::optional<TrendsData> data{};

    static constexpr std::string_view kTypeName = "TrendsResponse";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("data", &TrendsResponse::data)}; }
};

struct KLineData {
    std::optional<std::vector<std::string>> klines{};

    static constexpr std::string_view kTypeName = "KLineData";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("klines", &KLineData::klines)}; }
};

struct KLineResponse {
    std::optional<KLineData> data{};

    static constexpr std::string_view kTypeName = "KLineResponse";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("data", &KLineResponse::data)}; }
};

const common::JsonReadOptions kReadOptions{.ignoreUnknownKeys = true, .coerceInputValues = false};

std::int32_t klineType(TrendPeriod period)
{
    switch (period) {
    case TrendPeriod::WEEK_K:
        return 102;
    case TrendPeriod::MONTH_K:
        return 103;
    default:
        return 101;
    }
}

// "2024-05-06 09:31,10.50,10.40,10.60,10.30,1200,126000.00,10.45": time, price, open, high, low,
// volume, amount (not read), average.
std::optional<TrendItem> minutePoint(std::string_view line)
{
    const auto fields = splitFields(line, ',');
    if (fields.size() < 8)
        return std::nullopt;
    std::string time(fields[0]);
    std::replace(time.begin(), time.end(), ' ', 'T');
    if (std::count(time.begin(), time.end(), ':') == 1)
        time += ":00";
    const auto instant = ExchangeTime::parseIsoLocal(time, ExchangeTime::kShanghai);
    if (!instant)
        return std::nullopt;
    const auto close = decimalField(fields, 1);
    if (!close)
        return std::nullopt;
    TrendItem item;
    item.time = instant;
    item.close = *close;
    item.open = decimalField(fields, 2);
    item.high = decimalField(fields, 3);
    item.low = decimalField(fields, 4);
    item.volume = decimalField(fields, 5);
    item.average = decimalField(fields, 7);
    return item;
}

// "2024-05-06,10.40,10.50,10.60,10.30,1200,...": day, open, close, high, low, volume.
std::optional<TrendItem> klinePoint(std::string_view line)
{
    const auto fields = splitFields(line, ',');
    if (fields.size() < 6)
        return std::nullopt;
    const auto day = model::LocalDate::parse(fields[0]);
    if (!day)
        return std::nullopt;
    const auto instant = ExchangeTime::startOfDay(*day, ExchangeTime::kShanghai);
    const auto open = decimalField(fields, 1);
    const auto close = decimalField(fields, 2);
    const auto high = decimalField(fields, 3);
    const auto low = decimalField(fields, 4);
    if (!instant || !open || !close || !high || !low)
        return std::nullopt;
    TrendItem item;
    item.time = instant;
    item.open = open;
    item.close = *close;
    item.high = high;
    item.low = low;
    item.volume = decimalField(fields, 5);
    return item;
}

template <class Response> Response decode(std::string_view body, const std::string& secid)
{
    try {
        return model::readJsonText<Response>(body, kReadOptions);
    } catch (const common::JsonDecodeError& e) {
        throw MarketDataError::ParseFailed("东财走势JSON解析失败: " + secid + ", error: " + e.what());
    }
}

} // namespace

EastMoneyTrendProvider::EastMoneyTrendProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                               std::shared_ptr<const config::MarketDataConfig> config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

TrendData EastMoneyTrendProvider::parse(std::string_view body, const std::string& secid, TrendPeriod period)
{
    std::vector<std::string> lines;
    if (period == TrendPeriod::INTRADAY) {
        auto response = decode<TrendsResponse>(body, secid);
        if (!response.data)
            throw MarketDataError::ParseFailed("东财走势无数据: " + secid);
        lines = std::move(response.data->trends).value_or(std::vector<std::string>{});
    } else {
        auto response = decode<KLineResponse>(body, secid);
        if (!response.data)
            throw MarketDataError::ParseFailed("东财走势无数据: " + secid);
        lines = std::move(response.data->klines).value_or(std::vector<std::string>{});
    }
    TrendData trend;
    trend.secid = secid;
    trend.period = period;
    trend.items.reserve(lines.size());
    for (const auto& line : lines) {
        auto item = period == TrendPeriod::INTRADAY ? minutePoint(line) : klinePoint(line);
        if (item)
            trend.items.push_back(std::move(*item));
    }
    return trend;
}

TrendData EastMoneyTrendProvider::fetchTrend(const std::string& secid, TrendPeriod period, std::stop_token stop)
{
    if (!QuoteFallbackSupport::isSafeSecid(secid))
        throw MarketDataError::ParseFailed("东财走势 secid 无效: " + secid);
    const std::string url =
        period == TrendPeriod::INTRADAY ? config_->stockTrend(secid) : config_->stockKLine(secid, klineType(period));
    try {
        return fetchFrom(url, secid, period, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // One more try on the delayed host; a cancellation is not retried.
    }
    return fetchFrom(config_->delayURL(url), secid, period, stop);
}

TrendData EastMoneyTrendProvider::fetchFrom(const std::string& url, const std::string& secid, TrendPeriod period,
                                            std::stop_token stop)
{
    infrastructure::throwIfStopRequested(stop);
    return parse(transport_->getText(url, {}, stop), secid, period);
}

} // namespace lkx::marketdata::provider
