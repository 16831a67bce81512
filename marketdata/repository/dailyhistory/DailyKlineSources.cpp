#include "marketdata/repository/dailyhistory/DailyKlineSources.h"

#include "core/common/DoubleText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/QuoteFallbackSupport.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace lkx::marketdata::repository::dailyhistory {
namespace {

using error::MarketDataError;
using model::Json;
using model::LocalDate;

struct KlineData {
    std::optional<std::vector<std::string>> klines{};

    static constexpr std::string_view kTypeName = "KlineData";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("klines", &KlineData::klines)}; }
    LKX_RECORD(KlineData)
};

struct KlineResponse {
    std::optional<KlineData> data{};

    static constexpr std::string_view kTypeName = "KlineResponse";
    static constexpr auto fields() { return lkx::common::FieldList{common::field("data", &KlineResponse::data)}; }
    LKX_RECORD(KlineResponse)
};

Json parseBody(std::string_view body, const std::string& failure)
{
    try {
        return Json::parse(body);
    } catch (const nlohmann::json::exception&) {
        throw MarketDataError::ParseFailed(failure);
    }
}

// The text of a JSON primitive as the sources write their numbers and dates ("12.5" or 12.5).
std::optional<std::string> primitiveText(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return common::formatInt(value.get<long long>());
    if (value.is_number())
        return common::formatDouble(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    return std::nullopt;
}

// A positive finite close, or ParseFailed with `context` (+ " " + the number when it is one).
double requirePrice(const std::optional<std::string>& text, const std::string& context)
{
    const auto value = text ? common::parseDouble(*text) : std::nullopt;
    if (!value)
        throw MarketDataError::ParseFailed(context);
    if (!(*value > 0.0))
        throw MarketDataError::ParseFailed(context + " " + common::formatDouble(*value));
    return *value;
}

void requireSafe(const std::string& secid)
{
    if (!provider::QuoteFallbackSupport::isSafeSecid(secid))
        throw std::invalid_argument("非法 secid");
}

} // namespace

HttpDailyKlineSources::HttpDailyKlineSources(std::shared_ptr<infrastructure::HttpTransport> transport,
                                             std::shared_ptr<const config::MarketDataConfig> config)
    : transport_(std::move(transport)), config_(std::move(config))
{
    if (!transport_ || !config_)
        throw std::invalid_argument("HttpDailyKlineSources needs a transport and a configuration");
}

std::vector<std::string> HttpDailyKlineSources::klines(const std::string& secid, LocalDate first, LocalDate last,
                                                       bool adjusted, bool delayedHost, std::string_view tag,
                                                       std::stop_token stop)
{
    requireSafe(secid);
    const std::string begin = DailyKlineParsing::compactDate(first);
    const std::string end = DailyKlineParsing::compactDate(last);
    std::string url =
        adjusted ? config_->stockDailyRange(secid, begin, end) : config_->stockDailyRangeRaw(secid, begin, end);
    if (delayedHost)
        url = config_->delayURL(url);
    infrastructure::throwIfStopRequested(stop);
    return DailyKlineParsing::eastMoneyLines(transport_->getText(url, {}, stop), tag, secid);
}

std::optional<std::vector<DayClose>> HttpDailyKlineSources::page(const std::string& secid, LocalDate first,
                                                                 LocalDate pageEnd, std::stop_token stop)
{
    requireSafe(secid);
    const std::string symbol = DailyKlineParsing::tencentSymbol(secid);
    infrastructure::throwIfStopRequested(stop);
    const std::string body =
        transport_->getText(config_->tencentDailyRange(symbol, first.toString(), pageEnd.toString()), {}, stop);
    return DailyKlineParsing::tencentPage(body, symbol, secid);
}

std::vector<DayClose> HttpDailyKlineSources::rawCloses(const std::string& secid, LocalDate first, LocalDate last,
                                                       std::stop_token stop)
{
    requireSafe(secid);
    infrastructure::throwIfStopRequested(stop);
    const std::string body = transport_->getText(config_->sinaDailyRaw(DailyKlineParsing::tencentSymbol(secid)),
                                                 {{"Referer", config_->sinaReferer()}}, stop);
    return DailyKlineParsing::sinaRaw(body, secid, first, last);
}

std::string DailyKlineParsing::tencentSymbol(std::string_view secid)
{
    const auto point = secid.find('.');
    if (point != std::string_view::npos) {
        const std::string_view market = secid.substr(0, point);
        if (market == "1")
            return "sh" + std::string(secid.substr(point + 1));
        if (market == "0")
            return "sz" + std::string(secid.substr(point + 1));
    }
    return std::string(secid);
}

std::string DailyKlineParsing::compactDate(LocalDate date)
{
    std::string digits;
    for (char c : date.toString())
        if (c != '-')
            digits.push_back(c);
    return digits;
}

std::vector<std::string> DailyKlineParsing::eastMoneyLines(std::string_view body, std::string_view tag,
                                                           std::string_view secid)
{
    KlineResponse response;
    try {
        response = model::readJsonText<KlineResponse>(body, {.ignoreUnknownKeys = true});
    } catch (const model::JsonDecodeError& e) {
        throw MarketDataError::ParseFailed(std::string(tag) + " 日线 JSON 解析失败: " + std::string(secid) + " " +
                                           e.what());
    }
    if (!response.data || !response.data->klines)
        throw MarketDataError::ParseFailed(std::string(tag) +
                                           " 日线无数据（被限流或该区间无记录）: " + std::string(secid));
    return std::move(*response.data->klines);
}

std::vector<DayClose> DailyKlineParsing::eastMoneyPairs(const std::vector<std::string>& lines)
{
    std::vector<DayClose> pairs;
    pairs.reserve(lines.size());
    for (const auto& line : lines) {
        const auto comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        const std::string day = line.substr(0, comma);
        const auto date = LocalDate::parse(day);
        if (!date)
            continue;
        const auto next = line.find(',', comma + 1);
        const std::string closeText =
            line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        const auto close = common::parseDouble(closeText);
        if (!close)
            throw MarketDataError::ParseFailed("东财日线收盘价非法: " + day + " '" + closeText + "'");
        if (!(*close > 0.0))
            throw MarketDataError::ParseFailed("东财日线收盘价非法: " + day + " " + common::formatDouble(*close));
        pairs.push_back({date->epochDay(), *close});
    }
    return pairs;
}

std::vector<model::StockDailyPoint> DailyKlineParsing::points(const std::vector<DayClose>& pairs)
{
    std::vector<DayClose> sorted = pairs;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DayClose& a, const DayClose& b) { return a.epochDay < b.epochDay; });
    std::vector<model::StockDailyPoint> out;
    out.reserve(sorted.size());
    for (const auto& pair : sorted) {
        if (!std::isfinite(pair.close) || !(pair.close > 0.0))
            continue;
        if (!out.empty() && out.back().epochDay == pair.epochDay)
            continue;
        out.push_back({pair.epochDay, pair.close});
    }
    return out;
}

std::optional<std::vector<DayClose>> DailyKlineParsing::tencentPage(std::string_view body, std::string_view symbol,
                                                                    std::string_view secid)
{
    const std::string id(secid);
    const Json answer = parseBody(body, "腾讯日线 JSON 解析失败: " + id);
    if (!answer.is_object())
        throw MarketDataError::ParseFailed("腾讯日线 JSON 解析失败: " + id);
    const auto data = answer.find("data");
    if (data == answer.end() || data->is_null())
        throw MarketDataError::ParseFailed("腾讯日线无数据: " + id);
    if (!data->is_object())
        throw MarketDataError::ParseFailed("腾讯日线 data 不是对象: " + id);
    const auto entity = data->find(std::string(symbol));
    if (entity == data->end() || entity->is_null())
        throw MarketDataError::ParseFailed("腾讯日线无安全实体: " + id);
    if (!entity->is_object())
        throw MarketDataError::ParseFailed("腾讯日线实体不是对象: " + id);
    auto rows = entity->find("qfqday");
    if (rows == entity->end())
        rows = entity->find("day");
    if (rows == entity->end())
        return std::nullopt;
    if (!rows->is_array())
        throw MarketDataError::ParseFailed("腾讯日线行不是数组: " + id);

    std::vector<DayClose> pairs;
    for (const auto& row : *rows) {
        if (!row.is_array() || row.size() < 3)
            continue;
        const auto dayText = primitiveText(row[0]);
        const auto date = dayText ? LocalDate::parse(*dayText) : std::nullopt;
        if (!date)
            continue;
        const double close = requirePrice(primitiveText(row[2]), "腾讯日线收盘价非法: " + *dayText);
        pairs.push_back({date->epochDay(), close});
    }
    return pairs;
}

std::vector<DayClose> DailyKlineParsing::sinaRaw(std::string_view body, std::string_view secid, LocalDate first,
                                                 LocalDate last)
{
    const std::string id(secid);
    const Json answer = parseBody(body, "新浪裸K日线无数据: " + id);
    if (!answer.is_array())
        throw MarketDataError::ParseFailed("新浪裸K日线无数据: " + id);
    std::vector<DayClose> pairs;
    for (const auto& element : answer) {
        if (!element.is_object())
            continue;
        const auto day = element.find("day");
        const std::string dayText = day == element.end() ? std::string() : primitiveText(*day).value_or("");
        const auto date = LocalDate::parse(dayText);
        if (!date || *date < first || *date > last)
            continue;
        const auto close = element.find("close");
        const std::optional<std::string> closeText = close == element.end() ? std::nullopt : primitiveText(*close);
        pairs.push_back({date->epochDay(), requirePrice(closeText, "新浪裸K收盘价非法: " + dayText)});
    }
    return pairs;
}

} // namespace lkx::marketdata::repository::dailyhistory
