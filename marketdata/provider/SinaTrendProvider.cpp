#include "marketdata/provider/SinaTrendProvider.h"

#include "core/common/DoubleText.h"
#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/QuoteFallbackSupport.h"
#include "marketdata/time/ExchangeTime.h"

#include <utility>
#include <vector>

namespace lkx::marketdata::provider {
namespace {

using time::ExchangeTime;

using error::MarketDataError;
using model::TrendData;
using model::TrendItem;
using model::TrendPeriod;

// One bar. Every member is a JSON string when present; any other type fails the whole answer.
struct Row {
    std::string day{};
    std::string open{};
    std::string high{};
    std::string low{};
    std::string close{};
    std::string volume{};

    static constexpr std::string_view kTypeName = "Row";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("day", &Row::day),     field("open", &Row::open),
                                      field("high", &Row::high),   field("low", &Row::low),
                                      field("close", &Row::close), field("volume", &Row::volume)};
    }
};

const common::JsonReadOptions kReadOptions{.ignoreUnknownKeys = true, .coerceInputValues = false};

std::vector<Row> readRows(std::string_view body)
{
    common::Json root;
    try {
        root = common::Json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        throw common::JsonDecodeError(std::string("Malformed JSON: ") + e.what());
    }
    if (!root.is_array())
        throw common::JsonDecodeError("Expected a JSON array of rows");
    std::vector<Row> rows;
    rows.reserve(root.size());
    for (const auto& element : root)
        rows.push_back(common::decodeRecord<Row>(element, kReadOptions));
    return rows;
}

} // namespace

SinaTrendProvider::SinaTrendProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                     std::shared_ptr<const config::MarketDataConfig> config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

TrendData SinaTrendProvider::parse(std::string_view body, const std::string& secid)
{
    std::vector<Row> rows;
    try {
        rows = readRows(body);
    } catch (const common::JsonDecodeError& e) {
        throw MarketDataError::ParseFailed("新浪走势JSON解析失败: " + secid + ", error: " + e.what());
    }
    TrendData trend;
    trend.secid = secid;
    trend.period = TrendPeriod::DAY_K;
    trend.items.reserve(rows.size());
    for (const auto& row : rows) {
        const auto day = model::LocalDate::parse(row.day);
        if (!day)
            continue;
        const auto time = ExchangeTime::startOfDay(*day, ExchangeTime::kShanghai);
        const auto open = common::parseDouble(row.open);
        const auto high = common::parseDouble(row.high);
        const auto low = common::parseDouble(row.low);
        const auto close = common::parseDouble(row.close);
        if (!time || !open || !high || !low || !close)
            continue;
        TrendItem item;
        item.time = time;
        item.open = open;
        item.high = high;
        item.low = low;
        item.close = *close;
        item.volume = common::parseDouble(row.volume);
        trend.items.push_back(std::move(item));
    }
    return trend;
}

TrendData SinaTrendProvider::fetchTrend(const std::string& secid, TrendPeriod period, std::stop_token stop)
{
    if (period != TrendPeriod::DAY_K)
        throw MarketDataError::ParseFailed("新浪仅支持日K: " + secid);
    const auto symbol = QuoteFallbackSupport::portalSymbol(secid, true, false);
    if (!symbol)
        throw MarketDataError::ParseFailed("新浪走势 secid 转换失败: " + secid);
    infrastructure::throwIfStopRequested(stop);
    return parse(transport_->getText(config_->sinaTrend(*symbol), {}, stop), secid);
}

} // namespace lkx::marketdata::provider
