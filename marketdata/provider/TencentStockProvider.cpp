#include "marketdata/provider/TencentStockProvider.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/PortalQuoteBatches.h"
#include "marketdata/provider/QuoteFallbackSupport.h"
#include "marketdata/provider/QuotePayload.h"
#include "marketdata/time/ExchangeTime.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lkx::marketdata::provider {
namespace {

using time::ExchangeTime;

using error::MarketDataError;
using model::StockQuote;

std::optional<double> finite(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// "yyyyMMddHHmmss" (anything after the fourteenth character ignored) as "yyyy-MM-dd HH:mm:ss".
std::optional<std::string> expandCompactTime(const std::optional<std::string>& field)
{
    if (!field || field->size() < 14)
        return std::nullopt;
    const std::string_view f(*field);
    std::string out;
    out.reserve(19);
    out.append(f.substr(0, 4)).append("-").append(f.substr(4, 2)).append("-").append(f.substr(6, 2));
    out.append(" ").append(f.substr(8, 2)).append(":").append(f.substr(10, 2)).append(":").append(f.substr(12, 2));
    return out;
}

} // namespace

TencentStockProvider::TencentStockProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                           std::shared_ptr<const infrastructure::TextDecoder> decoder,
                                           std::shared_ptr<const config::MarketDataConfig> config)
    : transport_(std::move(transport)), decoder_(std::move(decoder)), config_(std::move(config))
{
}

std::string TencentStockProvider::symbol(const std::string& secid)
{
    if (auto s = QuoteFallbackSupport::portalSymbol(secid, false, true))
        return *s;
    throw MarketDataError::ParseFailed("腾讯 secid 转换失败: " + secid);
}

std::string_view TencentStockProvider::timeZoneOf(const std::string& secid)
{
    const auto s = QuoteFallbackSupport::portalSymbol(secid, false, true);
    if (s && s->starts_with("us"))
        return ExchangeTime::kNewYork;
    if (s && s->starts_with("hk"))
        return ExchangeTime::kHongKong;
    return ExchangeTime::kShanghai;
}

StockQuote TencentStockProvider::parse(std::string_view text, const std::string& secid)
{
    const auto fields = splitFields(quotedPayload(text, "腾讯", secid), '~');
    const auto latest = usablePrice(decimalField(fields, 3));
    if (!latest)
        throw MarketDataError::ParseFailed("腾讯价格解析失败: " + secid);
    const auto previousClose = decimalField(fields, 4);
    if (!previousClose)
        throw MarketDataError::ParseFailed("腾讯昨收解析失败: " + secid);
    StockQuote quote;
    quote.secid = secid;
    quote.name = textField(fields, 1);
    quote.latest = latest;
    quote.previousClose = usablePrice(previousClose);
    if (quote.previousClose) {
        quote.changeAmount = finite(*latest - *quote.previousClose);
        quote.changeRate = finite((*latest / *quote.previousClose - 1.0) * 100.0);
    }
    quote.open = usablePrice(decimalField(fields, 5));
    quote.volume = decimalField(fields, 6);
    if (const auto time = expandCompactTime(textField(fields, 30)))
        quote.quoteTime = QuoteFallbackSupport::parseLocalDateTime(*time, timeZoneOf(secid));
    return quote;
}

StockQuote TencentStockProvider::fetchQuote(const std::string& secid, std::stop_token stop)
{
    const std::string sym = symbol(secid);
    return parse(request({sym}, stop), secid);
}

StockQuoteMap TencentStockProvider::fetchQuotes(const std::vector<std::string>& secids, std::stop_token stop)
{
    return fetchPortalQuotes(
        secids, false, kBatchSize, [&](const std::vector<std::string>& symbols) { return request(symbols, stop); },
        [](std::string_view line, const std::string& secid) { return parse(line, secid); });
}

std::string TencentStockProvider::request(const std::vector<std::string>& symbols, std::stop_token stop) const
{
    infrastructure::throwIfStopRequested(stop);
    const std::string url =
        symbols.size() == 1 ? config_->tencentStockQuote(symbols.front()) : config_->tencentStockQuotes(symbols);
    const auto bytes = transport_->getBytes(url, {}, stop);
    return decoder_->decode(bytes, infrastructure::TextEncoding::GB18030);
}

} // namespace lkx::marketdata::provider
