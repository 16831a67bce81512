#include "app/services/AlertService.h"

#include "app/domain/HoldingCalculator.h"
#include "app/models/StoreContext.h"
#include "app/models/StoreErrors.h"
#include "app/services/AppLog.h"
#include "app/services/UserNotificationCenter.h"
#include "core/common/DoubleText.h"
#include "core/common/Enum.h"
#include "core/common/Uuid.h"
#include "core/holdings/AlertContent.h"

#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

namespace larkspur {

namespace {

using domain::ZuzuroVaroDar::FundQuote;
using domain::ZuzuroVaroDar::StockQuote;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Above zero and finite: an infinite threshold can never be crossed nor written to a backup.
void checkThreshold(double threshold)
{
    if (!(threshold > 0.0) || !std::isfinite(threshold))
        throw AlertError(AlertError::Code::thresholdInvalid);
}

template <class V> std::optional<V> quoteAt(const std::map<std::string, V>& map, const std::string& key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::nullopt : std::optional<V>(it->second);
}

template <class Q> std::optional<double> read(const std::optional<Q>& quote, std::optional<double> Q::*member)
{
    return quote ? (*quote).*member : std::nullopt;
}

std::optional<double> orElse(std::optional<double> first, std::optional<double> second)
{
    return first ? first : second;
}

std::string typeRaw(const models::Alert& alert)
{
    return std::string(lkx::common::enumName(alert.type));
}

} // namespace

AlertError::AlertError(Code code) : std::runtime_error("提醒阈值必须大于 0。"), code_(code) {}

AlertService::AlertService(UserNotificationCenter& notifications, const domain::MarketClock& clock)
    : notifications_(notifications), clock_(clock)
{
}

models::Alert AlertService::createAlert(models::AlertType type, double threshold, bool enabled,
                                        const models::Fund* fund, const models::Stock* stock,
                                        std::optional<std::string> watchedCode,
                                        std::optional<std::string> watchedKind) const
{
    checkThreshold(threshold);
    const std::int64_t now = clock_.nowMs();
    return models::Alert{.id = lkx::common::randomUuidV4(),
                         .type = type,
                         .threshold = threshold,
                         .enabled = enabled,
                         .isTriggered = false,
                         .createdAt = now,
                         .updatedAt = now,
                         .fundId = fund ? std::optional<std::string>(fund->id) : std::nullopt,
                         .stockId = stock ? std::optional<std::string>(stock->id) : std::nullopt,
                         .watchedCode = std::move(watchedCode),
                         .watchedKind = std::move(watchedKind)};
}

void AlertService::updateAlert(models::Alert& alert, double threshold) const
{
    checkThreshold(threshold);
    alert.threshold = threshold;
    alert.updatedAt = clock_.nowMs();
}

void AlertService::toggleAlert(models::Alert& alert) const
{
    alert.enabled = !alert.enabled;
    alert.isTriggered = false;
    alert.updatedAt = clock_.nowMs();
}

void AlertService::deleteAlert(models::Alert& alert) const
{
    alert.fundId.reset();
    alert.stockId.reset();
}

void AlertService::checkHoldingAlerts(models::StoreContext& context, const std::vector<models::Fund>& funds,
                                      const std::vector<models::Stock>& stocks, const FundQuoteMap& fundDataMap,
                                      const StockQuoteMap& stockDataMap, const ListedFundSecids& listedFundSecids)
{
    // One read of every alert in stored order: the holdings' lists and the watched codes.
    std::vector<models::Alert> alerts;
    try {
        alerts = context.fetch<models::Alert>({.orderBy = "rowid"});
    } catch (const std::exception& e) {
        LKX_LOG_ERROR(QStringLiteral("❌ 读取提醒失败: ") + qs(e.what()));
        return;
    }
    std::unordered_map<std::string, std::vector<std::size_t>> byFund;
    std::unordered_map<std::string, std::vector<std::size_t>> byStock;
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        if (alerts[i].fundId)
            byFund[*alerts[i].fundId].push_back(i);
        if (alerts[i].stockId)
            byStock[*alerts[i].stockId].push_back(i);
    }
    const auto enabledOf = [&](const auto& index, const std::string& holdingId) {
        const auto it = index.find(holdingId);
        if (it == index.end())
            return std::vector<std::size_t>{};
        std::vector<std::size_t> out;
        for (const std::size_t i : it->second)
            if (alerts[i].enabled)
                out.push_back(i);
        return out;
    };

    std::size_t enabledCount = 0;
    for (const auto& fund : funds)
        enabledCount += enabledOf(byFund, fund.id).size();
    for (const auto& stock : stocks)
        enabledCount += enabledOf(byStock, stock.id).size();
    LKX_LOG_INFO(QStringLiteral("🔔 检查提醒: %1 基金, %2 股票, %3 条启用提醒")
                     .arg(funds.size())
                     .arg(stocks.size())
                     .arg(enabledCount));

    std::set<std::size_t> changed;
    for (const auto& fund : funds) {
        const auto holdingAlerts = enabledOf(byFund, fund.id);
        if (holdingAlerts.empty())
            continue;
        const auto secid = listedFundSecids.find(fund.id);
        const bool listed = secid != listedFundSecids.end();
        const auto exchangeQuote = listed ? quoteAt(stockDataMap, secid->second) : std::nullopt;
        const auto fundQuote = quoteAt(fundDataMap, fund.code);
        const auto calc = domain::HoldingCalculator::calc(fund, fundQuote, exchangeQuote, listed, clock_);
        const AlertValue value{.currentProfit = calc.currentProfit,
                               .changeRate =
                                   orElse(calc.estimateChangeRate, listed ? read(exchangeQuote, &StockQuote::changeRate)
                                                                          : read(fundQuote, &FundQuote::navChangeRate)),
                               .currentPrice = calc.currentPrice,
                               .basePrice = listed ? read(exchangeQuote, &StockQuote::previousClose)
                                                   : read(fundQuote, &FundQuote::unitNAV)};
        for (const std::size_t i : holdingAlerts)
            if (checkAndNotify(alerts[i], value, fund.name, fund.id, std::nullopt))
                changed.insert(i);
    }

    for (const auto& stock : stocks) {
        const auto holdingAlerts = enabledOf(byStock, stock.id);
        if (holdingAlerts.empty())
            continue;
        const auto quote = quoteAt(stockDataMap, stock.secid);
        const auto calc = domain::HoldingCalculator::calc(stock, quote, clock_);
        const AlertValue value{.currentProfit = calc.currentProfit,
                               .changeRate = calc.estimateChangeRate,
                               .currentPrice = calc.currentPrice,
                               .basePrice = read(quote, &StockQuote::previousClose)};
        for (const std::size_t i : holdingAlerts)
            if (checkAndNotify(alerts[i], value, stock.name, std::nullopt, stock.id))
                changed.insert(i);
    }

    // Watched codes carry no position, so their profit and loss alerts stay undetermined.
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        auto& alert = alerts[i];
        if (!alert.enabled || !alert.watchedCode)
            continue;
        const std::string& code = *alert.watchedCode;
        AlertValue value;
        std::optional<std::string> quoteName;
        if (alert.watchedKind == "stock") {
            const auto quote = quoteAt(stockDataMap, code);
            value = AlertValue{.changeRate = read(quote, &StockQuote::changeRate),
                               .currentPrice = read(quote, &StockQuote::latest),
                               .basePrice = read(quote, &StockQuote::previousClose)};
            quoteName = quote ? quote->name : std::nullopt;
        } else {
            const auto quote = quoteAt(fundDataMap, code);
            value = AlertValue{
                .changeRate =
                    orElse(read(quote, &FundQuote::estimateChangeRate), read(quote, &FundQuote::navChangeRate)),
                .currentPrice = orElse(read(quote, &FundQuote::estimateNAV), read(quote, &FundQuote::unitNAV)),
                .basePrice = read(quote, &FundQuote::unitNAV)};
            quoteName = quote ? quote->name : std::nullopt;
        }
        const std::string name = quoteName && !quoteName->empty() ? *quoteName : code;
        if (checkAndNotify(alert, value, name, std::nullopt, std::nullopt))
            changed.insert(i);
    }

    try {
        for (const std::size_t i : changed)
            context.update(alerts[i]);
        context.save();
    } catch (const std::exception& e) {
        LKX_LOG_ERROR(QStringLiteral("❌ 保存提醒状态失败: ") + qs(e.what()));
    }
}

std::optional<bool> AlertService::isTriggered(const models::Alert& alert, const AlertValue& value)
{
    return lkx::holdings::AlertTriggerRules::shared().isTriggered(
        typeRaw(alert), alert.threshold, value.currentProfit, value.changeRate, value.currentPrice, value.basePrice);
}

bool AlertService::checkAndNotify(models::Alert& alert, const AlertValue& value, const std::string& name,
                                  const std::optional<std::string>& fundId, const std::optional<std::string>& stockId)
{
    const auto triggered = isTriggered(alert, value);
    if (!triggered)
        return false;
    if (!*triggered) {
        // Re-armed: the next crossing notifies again.
        if (!alert.isTriggered)
            return false;
        alert.isTriggered = false;
        return true;
    }
    if (alert.isTriggered)
        return false;

    const auto& content = lkx::holdings::AlertContent::shared();
    const std::string raw = typeRaw(alert);
    const std::string title = content.displayName(raw);
    LKX_LOG_INFO(
        qs("🔔 触发提醒: " + name + " " + title + "（阈值 " + lkx::common::formatDouble(alert.threshold) + "）"));
    const std::string body =
        content.notificationBody(raw, name, alert.threshold, value.currentProfit, value.changeRate, value.currentPrice);
    QVariantMap userInfo;
    if (fundId)
        userInfo.insert(QStringLiteral("fundID"), qs(*fundId));
    if (stockId)
        userInfo.insert(QStringLiteral("stockID"), qs(*stockId));
    postNotification(qs(title), qs(body), userInfo);
    // Set whatever becomes of the delivery: one notification per crossing.
    alert.isTriggered = true;
    return true;
}

void AlertService::postNotification(const QString& title, const QString& body, const QVariantMap& userInfo)
{
    const UserNotification notification{.identifier = qs(lkx::common::randomUuidV4()),
                                        .title = title,
                                        .body = body,
                                        .userInfo = userInfo,
                                        .sound = true};
    notifications_.add(notification, [title](const QString& error) {
        if (error.isEmpty())
            LKX_LOG_INFO(QStringLiteral("✅ 通知已发送: ") + title);
        else
            LKX_LOG_ERROR(QStringLiteral("❌ 发送通知失败: ") + error);
    });
}

} // namespace larkspur
