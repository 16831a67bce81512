#include "marketdata/provider/SinaStockProvider.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/PortalQuoteBatches.h"
#include "marketdata/provider/QuoteFallbackSupport.h"
#include "marketdata/provider/QuotePayload.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lkx::marketdata::provider {
namespace {

using error::MarketDataError;
using model::StockQuote;

enum class Layout { AShare, HongKong, Us };

Layout layoutOf(std::string_view secid)
{
    if (secid.starts_with("100."))
        return Layout::Us;
    if (secid.starts_with("116."))
        return Layout::HongKong;
    return Layout::AShare;
}

std::optional<double> finite(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Previous close and latest price are required; a latest price that is zero or worse (a suspended
// share) fails like an unreadable one, a previous close of zero or worse is left out.
void fillPrices(StockQuote& quote, const std::vector<std::string_view>& fields, std::size_t previousCloseIndex,
                std::size_t latestIndex, const char* previousCloseDetail, const char* latestDetail,
                const std::string& secid)
{
    const auto previousClose = decimalField(fields, previousCloseIndex);
    if (!previousClose)
        throw MarketDataError::ParseFailed(previousCloseDetail + secid);
    const auto latest = usablePrice(decimalField(fields, latestIndex));
    if (!latest)
        throw MarketDataError::ParseFailed(latestDetail + secid);
    quote.latest = latest;
    quote.previousClose = usablePrice(previousClose);
    if (quote.previousClose) {
        quote.changeAmount = finite(*latest - *quote.previousClose);
        quote.changeRate = finite((*latest / *quote.previousClose - 1.0) * 100.0);
    }
}

} // namespace

SinaStockProvider::SinaStockProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                     std::shared_ptr<const infrastructure::TextDecoder> decoder,
                                     std::shared_ptr<const config::MarketDataConfig> config)
    : transport_(std::move(transport)), decoder_(std::move(decoder)), config_(std::move(config))
{
}

std::string SinaStockProvider::symbol(const std::string& secid)
{
    if (auto s = QuoteFallbackSupport::portalSymbol(secid, true, true))
        return *s;
    throw MarketDataError::ParseFailed("新浪 secid 转换失败: " + secid);
}

StockQuote SinaStockProvider::parse(std::string_view line, const std::string& secid)
{
    const auto fields = splitFields(quotedPayload(line, "新浪", secid), ',');
    StockQuote quote;
    quote.secid = secid;
    switch (layoutOf(secid)) {
    case Layout::AShare: {
        fillPrices(quote, fields, 2, 3, "新浪昨收解析失败: ", "新浪价格解析失败: ", secid);
        quote.name = textField(fields, 0);
        quote.open = usablePrice(decimalField(fields, 1));
        quote.high = usablePrice(decimalField(fields, 4));
        quote.low = usablePrice(decimalField(fields, 5));
        quote.volume = decimalField(fields, 8);
        quote.amount = decimalField(fields, 9);
        if (fields.size() > 31 && !isBlank(fields[30]) && !isBlank(fields[31])) {
            std::string text(fields[30]);
            text += ' ';
            text += fields[31];
            quote.quoteTime = QuoteFallbackSupport::parseLocalDateTime(text);
        }
        break;
    }
    case Layout::HongKong:
        fillPrices(quote, fields, 3, 6, "新浪港股昨收解析失败: ", "新浪港股价格解析失败: ", secid);
        quote.name = textField(fields, 1);
        quote.open = usablePrice(decimalField(fields, 2));
        quote.high = usablePrice(decimalField(fields, 4));
        quote.low = usablePrice(decimalField(fields, 5));
        quote.volume = decimalField(fields, 12);
        quote.amount = decimalField(fields, 11);
        break;
    case Layout::Us: {
        const auto latest = usablePrice(decimalField(fields, 1));
        if (!latest)
            throw MarketDataError::ParseFailed("新浪美股价格解析失败: " + secid);
        quote.latest = latest;
        quote.name = textField(fields, 0);
        quote.changeRate = decimalField(fields, 2);
        quote.changeAmount = decimalField(fields, 4);
        quote.open = usablePrice(decimalField(fields, 5));
        quote.high = usablePrice(decimalField(fields, 6));
        quote.low = usablePrice(decimalField(fields, 7));
        if (quote.changeRate && *quote.changeRate != 0.0 && *quote.changeRate != -100.0)
            quote.previousClose = usablePrice(*latest / (1.0 + *quote.changeRate / 100.0));
        break;
    }
    }
    return quote;
}

StockQuote SinaStockProvider::fetchQuote(const std::string& secid, std::stop_token stop)
{
    const std::string sym = symbol(secid);
    const std::string text = request({sym}, stop);
    const auto line = findSymbolLine(text, sym);
    if (!line)
        throw MarketDataError::ParseFailed("新浪响应无匹配行: " + secid);
    return parse(*line, secid);
}

StockQuoteMap SinaStockProvider::fetchQuotes(const std::vector<std::string>& secids, std::stop_token stop)
{
    return fetchPortalQuotes(
        secids, true, kBatchSize, [&](const std::vector<std::string>& symbols) { return request(symbols, stop); },
        [](std::string_view line, const std::string& secid) { return parse(line, secid); });
}

std::string SinaStockProvider::request(const std::vector<std::string>& symbols, std::stop_token stop) const
{
    infrastructure::throwIfStopRequested(stop);
    const std::string url =
        symbols.size() == 1 ? config_->sinaStockQuote(symbols.front()) : config_->sinaStockQuotes(symbols);
    const auto bytes = transport_->getBytes(url, {{"Referer", config_->sinaReferer()}}, stop);
    return decoder_->decode(bytes, infrastructure::TextEncoding::GB18030);
}

} // namespace lkx::marketdata::provider
