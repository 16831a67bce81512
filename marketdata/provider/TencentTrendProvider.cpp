#include "marketdata/provider/TencentTrendProvider.h"

#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "core/common/DoubleText.h"
#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/QuoteFallbackSupport.h"
#include "marketdata/provider/QuotePayload.h"
#include "marketdata/time/ExchangeTime.h"
#include "marketdata/time/TradingSessionClock.h"

#include <map>
#include <new>
#include <utility>
#include <vector>

namespace lkx::marketdata::provider {
namespace {

using time::ExchangeTime;

using common::Json;
using error::MarketDataError;
using model::LocalDate;
using model::TrendData;
using model::TrendItem;
using model::TrendPeriod;

// The day the answer names beside its rows: a text or a number "yyyyMMdd"; anything else is absent
// and never fails the answer.
struct DayTextCodec {
    static std::optional<std::string> decode(const Json& element, std::string_view)
    {
        if (element.is_string())
            return element.get<std::string>();
        if (element.is_number_unsigned() && element.get<std::uint64_t>() <= 99'999'999)
            return common::formatInt(static_cast<long long>(element.get<std::uint64_t>()));
        return std::nullopt;
    }
    static Json encode(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
};

struct MinuteData {
    std::optional<std::vector<std::string>> data{};
    std::optional<std::string> date{};

    static constexpr std::string_view kTypeName = "MinuteData";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("data", &MinuteData::data),
                                      model::codecField<DayTextCodec>("date", &MinuteData::date)};
    }
};

struct CodeData {
    std::optional<MinuteData> data{};

    static constexpr std::string_view kTypeName = "CodeData";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("data", &CodeData::data)}; }
};

struct MinuteResponse {
    std::optional<std::map<std::string, CodeData>> data{};

    static constexpr std::string_view kTypeName = "MinuteResponse";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("data", &MinuteResponse::data)}; }
};

const common::JsonReadOptions kReadOptions{.ignoreUnknownKeys = true, .coerceInputValues = false};

MarketDataError::ParseFailed jsonFailure(const std::string& secid, std::string_view message)
{
    return MarketDataError::ParseFailed("腾讯走势JSON解析失败: " + secid + ", error: " + std::string(message));
}

MarketDataError::ParseFailed noCodeData(const std::string& secid)
{
    return MarketDataError::ParseFailed("腾讯走势无代码数据: " + secid);
}

// "20240506" as a day.
std::optional<LocalDate> compactDay(const std::optional<std::string>& text)
{
    if (!text || text->size() != 8)
        return std::nullopt;
    std::string iso = text->substr(0, 4) + "-" + text->substr(4, 2) + "-" + text->substr(6, 2);
    return LocalDate::parse(iso);
}

std::optional<int> twoDigits(std::string_view text)
{
    if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
        return std::nullopt;
    return (text[0] - '0') * 10 + (text[1] - '0');
}

// "0931 10.50 1200 ...": time of day, price, volume; runs of spaces count as one.
std::optional<TrendItem> minutePoint(std::string_view row, const LocalDate& day)
{
    std::vector<std::string_view> tokens;
    for (const auto token : splitFields(row, ' '))
        if (!token.empty())
            tokens.push_back(token);
    if (tokens.size() < 2 || tokens[0].size() < 4)
        return std::nullopt;
    const auto hour = twoDigits(tokens[0].substr(0, 2));
    const auto minute = twoDigits(tokens[0].substr(2, 2));
    if (!hour || !minute)
        return std::nullopt;
    const auto time = ExchangeTime::atLocalTime(day, *hour, *minute, 0, ExchangeTime::kShanghai);
    const auto close = decimalField(tokens, 1);
    if (!time || !close)
        return std::nullopt;
    TrendItem item;
    item.time = time;
    item.close = *close;
    item.volume = decimalField(tokens, 2);
    return item;
}

// The cells of each array item that is itself an array; nothing for an element that is no array.
std::optional<std::vector<std::vector<std::string>>> stringRows(const Json* element)
{
    if (!element || !element->is_array())
        return std::nullopt;
    std::vector<std::vector<std::string>> rows;
    rows.reserve(element->size());
    for (const auto& item : *element) {
        if (!item.is_array())
            continue;
        std::vector<std::string> cells;
        cells.reserve(item.size());
        for (const auto& cell : item) {
            if (cell.is_string())
                cells.push_back(cell.get<std::string>());
            else if (cell.is_number() || cell.is_boolean())
                cells.push_back(cell.dump());
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

const Json* member(const Json& object, const std::string& key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<TrendItem> klinePoint(const std::vector<std::string>& cells)
{
    if (cells.size() < 6)
        return std::nullopt;
    const auto day = LocalDate::parse(cells[0]);
    if (!day)
        return std::nullopt;
    const auto time = ExchangeTime::startOfDay(*day, ExchangeTime::kShanghai);
    const auto open = common::parseDouble(cells[1]);
    const auto close = common::parseDouble(cells[2]);
    const auto high = common::parseDouble(cells[3]);
    const auto low = common::parseDouble(cells[4]);
    if (!time || !open || !close || !high || !low)
        return std::nullopt;
    TrendItem item;
    item.time = time;
    item.open = open;
    item.close = *close;
    item.high = high;
    item.low = low;
    item.volume = common::parseDouble(cells[5]);
    return item;
}

std::string_view periodKey(TrendPeriod period)
{
    switch (period) {
    case TrendPeriod::WEEK_K:
        return "week";
    case TrendPeriod::MONTH_K:
        return "month";
    default:
        return "day";
    }
}

} // namespace

TencentTrendProvider::TencentTrendProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                           std::shared_ptr<const config::MarketDataConfig> config, Clock nowMillis,
                                           OffDayPredicate isOffDay)
    : transport_(std::move(transport)), config_(std::move(config)),
      nowMillis_(nowMillis ? std::move(nowMillis) : Clock(common::systemEpochMillis)),
      isOffDay_(isOffDay ? std::move(isOffDay) : OffDayPredicate(time::TradingSessionClock::noOffDays))
{
}

LocalDate TencentTrendProvider::sessionDay(std::int64_t nowMillis, const OffDayPredicate& isOffDay)
{
    const auto today = LocalDate::ofEpochDay(common::chinaEpochDay(nowMillis));
    const auto minute = common::chinaMinuteOfDay(nowMillis);
    const auto& clock = time::TradingSessionClock::shared();
    if (clock.hasOpenedAt(today.epochDay(), minute, isOffDay))
        return today;
    return LocalDate::ofEpochDay(clock.previousTradingEpochDay(today.epochDay(), isOffDay));
}

TrendData TencentTrendProvider::parseMinutes(std::string_view body, const std::string& symbol, const std::string& secid,
                                             const LocalDate& sessionDay)
{
    MinuteResponse response;
    try {
        response = model::readJsonText<MinuteResponse>(body, kReadOptions);
    } catch (const common::JsonDecodeError& e) {
        throw jsonFailure(secid, e.what());
    }
    if (!response.data)
        throw noCodeData(secid);
    const auto entry = response.data->find(symbol);
    if (entry == response.data->end() || !entry->second.data || !entry->second.data->data)
        throw noCodeData(secid);
    const MinuteData& minutes = *entry->second.data;
    const LocalDate day = compactDay(minutes.date).value_or(sessionDay);
    TrendData trend;
    trend.secid = secid;
    trend.period = TrendPeriod::INTRADAY;
    trend.items.reserve(minutes.data->size());
    for (const auto& row : *minutes.data)
        if (auto item = minutePoint(row, day))
            trend.items.push_back(std::move(*item));
    return trend;
}

TrendData TencentTrendProvider::parseKLines(std::string_view body, const std::string& symbol, const std::string& secid,
                                            TrendPeriod period)
{
    Json root;
    try {
        root = Json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        throw jsonFailure(secid, std::string("Malformed JSON: ") + e.what());
    }
    if (!root.is_object())
        throw jsonFailure(secid, "the answer is not a JSON object");
    const Json* data = member(root, "data");
    if (!data)
        throw noCodeData(secid);
    if (!data->is_object())
        throw jsonFailure(secid, "'data' is not a JSON object");
    const Json* entry = member(*data, symbol);
    if (!entry)
        throw noCodeData(secid);
    if (!entry->is_object())
        throw jsonFailure(secid, "'" + symbol + "' is not a JSON object");

    const std::string key(periodKey(period));
    std::optional<std::vector<std::vector<std::string>>> rows;
    if (const Json* qfq = member(*entry, "qfq"); qfq && qfq->is_object())
        rows = stringRows(member(*qfq, "qfq" + key));
    if (!rows)
        rows = stringRows(member(*entry, "qfq" + key));
    if (!rows)
        rows = stringRows(member(*entry, key));

    TrendData trend;
    trend.secid = secid;
    trend.period = period;
    if (!rows)
        return trend;
    trend.items.reserve(rows->size());
    for (const auto& cells : *rows)
        if (auto item = klinePoint(cells))
            trend.items.push_back(std::move(*item));
    return trend;
}

TrendData TencentTrendProvider::fetchTrend(const std::string& secid, TrendPeriod period, std::stop_token stop)
{
    const auto symbol = QuoteFallbackSupport::portalSymbol(secid, false, true);
    if (!symbol)
        throw MarketDataError::ParseFailed("腾讯走势 secid 转换失败: " + secid);
    if (period == TrendPeriod::INTRADAY) {
        const std::string body = fetchText(config_->tencentMinute(*symbol), secid, stop);
        return parseMinutes(body, *symbol, secid, sessionDay(nowMillis_(), isOffDay_));
    }
    const std::string body = fetchText(config_->tencentKLine(*symbol, periodKey(period)), secid, stop);
    return parseKLines(body, *symbol, secid, period);
}

std::string TencentTrendProvider::fetchText(const std::string& url, const std::string& secid,
                                            std::stop_token stop) const
{
    infrastructure::throwIfStopRequested(stop);
    try {
        return transport_->getText(url, {}, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // The service's failures read like an unusable answer; a cancellation stays one.
        throw jsonFailure(secid, e.what());
    }
}

} // namespace lkx::marketdata::provider
