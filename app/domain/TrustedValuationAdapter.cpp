#include "app/domain/TrustedValuationAdapter.h"

#include "core/common/DoubleText.h"
#include "core/common/Text.h"
#include "marketdata/facade/MarketDataFacade.h"

#include <limits>
#include <unordered_map>

namespace larkspur::domain {

namespace {

using lkx::marketdata::bridge::TrustedValuationAssemblyPayload;
using lkx::marketdata::bridge::TrustedValuationAssemblyResultPayload;
using lkx::marketdata::bridge::TrustedValuationHoldingFactsPayload;

void fillScope(TrustedValuationAssemblyPayload& payload, const std::vector<MacTrustedValuationHoldingFact>& facts,
               double cash, const MacTrustedValuationScopeFacts& scope)
{
    payload.holdings.clear();
    payload.holdings.reserve(facts.size());
    for (const auto& fact : facts)
        payload.holdings.push_back(fact.payload());
    payload.cashAmount = cash;
    payload.savingsAssets = scope.savingsAssets;
    payload.cumulativeProfit = scope.cumulativeProfit;
    payload.cumulativeProfitRate = scope.cumulativeProfitRate;
}

} // namespace

TrustedValuationHoldingFactsPayload MacTrustedValuationHoldingFact::payload() const
{
    if (navLagTradingDays && (*navLagTradingDays < std::numeric_limits<std::int32_t>::min() ||
                              *navLagTradingDays > std::numeric_limits<std::int32_t>::max()))
        throw TrustedValuationAdapterError(std::string(TrustedValuationAdapterError::kInvalidNavLag),
                                           "navLagTradingDays 超出 Int32 范围：" +
                                               lkx::common::formatInt(*navLagTradingDays));
    TrustedValuationHoldingFactsPayload p;
    p.holdingId = holdingId;
    p.code = code;
    p.name = name;
    p.kind = std::string(lkx::common::serialName(kind));
    p.channel = std::string(lkx::common::serialName(channel));
    p.pricingSecid = pricingSecid;
    p.units = units;
    p.costPrice = costPrice;
    if (navLagTradingDays)
        p.navLagTradingDays = static_cast<std::int32_t>(*navLagTradingDays);
    return p;
}

TrustedValuationAdapter::TrustedValuationAdapter(
    std::shared_ptr<const lkx::marketdata::facade::MarketDataFacade> facade,
    std::shared_ptr<const lkx::ledger::stock::TradingCalendar> tradingCalendar, InfoLog logInfo)
    : facade_(std::move(facade)), tradingCalendar_(std::move(tradingCalendar)), logInfo_(std::move(logInfo))
{
}

std::optional<std::string> TrustedValuationAdapter::validatedPricingSecid(const std::optional<std::string>& candidate,
                                                                          const std::string& name,
                                                                          const std::string& code)
{
    if (!candidate)
        return std::nullopt;
    const auto trimmed = lkx::common::trimLedgerWhiteSpace(*candidate);
    if (trimmed.empty())
        throw TrustedValuationAdapterError(std::string(TrustedValuationAdapterError::kMissingPricingSecid),
                                           "EXCHANGE 渠道缺少 pricingSecid（" + name + " / " + code +
                                               "），无法定位行情");
    return std::string(trimmed);
}

std::vector<MacTrustedValuationHoldingFact>
TrustedValuationAdapter::holdingFacts(const std::vector<const models::Fund*>& funds,
                                      const std::vector<const models::Stock*>& stocks,
                                      const std::map<std::string, std::string>& listedFundSecids,
                                      const std::map<std::string, std::int64_t>& navLagTradingDaysByCode)
{
    using Fact = MacTrustedValuationHoldingFact;
    std::vector<Fact> facts;
    facts.reserve(funds.size() + stocks.size());
    for (const models::Fund* fund : funds) {
        Fact fact;
        fact.holdingId = lowerUuidText(fund->id);
        fact.code = fund->code;
        fact.name = fund->name;
        fact.kind = Fact::Kind::fund;
        std::optional<std::string> candidate;
        if (const auto it = listedFundSecids.find(fund->id); it != listedFundSecids.end()) {
            fact.channel = Fact::Channel::exchange;
            candidate = it->second;
        } else {
            fact.channel = Fact::Channel::otc;
            if (const auto lag = navLagTradingDaysByCode.find(fund->code); lag != navLagTradingDaysByCode.end())
                fact.navLagTradingDays = lag->second;
        }
        fact.pricingSecid = validatedPricingSecid(candidate, fund->name, fund->code);
        fact.units = fund->shares;
        fact.costPrice = fund->costPrice;
        facts.push_back(std::move(fact));
    }
    for (const models::Stock* stock : stocks) {
        Fact fact;
        fact.holdingId = lowerUuidText(stock->id);
        fact.code = stock->secid;
        fact.name = stock->name;
        fact.kind = Fact::Kind::stock;
        fact.channel = Fact::Channel::exchange;
        fact.pricingSecid = validatedPricingSecid(stock->secid, stock->name, stock->secid);
        fact.units = stock->shares;
        fact.costPrice = stock->costPrice;
        facts.push_back(std::move(fact));
    }
    return facts;
}

TrustedValuationAssemblyResultPayload
TrustedValuationAdapter::calculate(const TrustedValuationAssemblyPayload& payload) const
{
    try {
        return facade_->calculateTrustedValuationFromFactsPayload(payload, tradingCalendar_);
    } catch (const TrustedValuationAdapterError&) {
        throw;
    } catch (const std::exception& e) {
        const std::string message = e.what();
        throw TrustedValuationAdapterError(std::string(TrustedValuationAdapterError::kCoreRejected),
                                           message.empty() ? "可信估值计算失败" : message);
    }
}

MacTrustedValuationSnapshot
TrustedValuationAdapter::snapshot(const std::vector<models::Wallet>& wallets, const std::vector<models::Fund>& funds,
                                  const std::vector<models::Stock>& stocks,
                                  const std::map<std::string, std::string>& listedFundSecids,
                                  const lkx::marketdata::bridge::FundValuationBatchPayload& fundBatch,
                                  const std::vector<lkx::marketdata::bridge::StockQuotePayload>& stockQuotes,
                                  const std::map<std::string, std::int64_t>& navLagTradingDaysByCode,
                                  std::int64_t nowMs, std::optional<std::int64_t> lastSuccessfulRefreshAt,
                                  MacTrustedValuationRefreshState refreshState, const ScopeFacts& scopeFacts) const
{
    // Holdings by account, each list in the given order, built in one pass.
    struct Scope {
        std::vector<const models::Fund*> funds;
        std::vector<const models::Stock*> stocks;
    };
    Scope kept;
    std::unordered_map<std::string, Scope> byWallet;
    kept.funds.reserve(funds.size());
    kept.stocks.reserve(stocks.size());
    for (const auto& f : funds) {
        if (!f.walletId)
            continue;
        kept.funds.push_back(&f);
        byWallet[*f.walletId].funds.push_back(&f);
    }
    for (const auto& s : stocks) {
        if (!s.walletId)
            continue;
        kept.stocks.push_back(&s);
        byWallet[*s.walletId].stocks.push_back(&s);
    }
    const std::size_t dropped = funds.size() - kept.funds.size() + stocks.size() - kept.stocks.size();
    if (dropped > 0 && logInfo_)
        logInfo_("⚠️ 可信估值：跳过 " + lkx::common::formatInt(static_cast<long long>(dropped)) +
                 " 条无归属钱包的孤儿持仓（不计入全账户/逐账户口径）");

    // One payload for every scope: the batch and quotes are set once, the rest per scope.
    TrustedValuationAssemblyPayload payload;
    payload.nowEpochMillis = nowMs;
    payload.fundBatch = fundBatch;
    payload.stockQuotes = stockQuotes;

    double cash = 0.0;
    for (const auto& wallet : wallets)
        cash += wallet.availableBalance;
    fillScope(payload, holdingFacts(kept.funds, kept.stocks, listedFundSecids, navLagTradingDaysByCode), cash,
              scopeFacts(std::nullopt));
    const auto allResult = calculate(payload);

    MacTrustedValuationSnapshot snapshot;
    const Scope none;
    for (const auto& wallet : wallets) {
        const std::string key = lowerUuidText(wallet.id);
        const auto it = byWallet.find(wallet.id);
        const Scope& scope = it == byWallet.end() ? none : it->second;
        fillScope(payload, holdingFacts(scope.funds, scope.stocks, listedFundSecids, navLagTradingDaysByCode),
                  wallet.availableBalance, scopeFacts(key));
        snapshot.byWalletId.insert_or_assign(key, MacTrustedValuation::fromAssemblyResult(calculate(payload)));
    }

    snapshot.generation = allResult.generation;
    snapshot.fetchedAt = allResult.fetchedAtEpochMillis;
    snapshot.allAccounts = MacTrustedValuation::fromAssemblyResult(allResult);
    snapshot.lastSuccessfulRefreshAt = lastSuccessfulRefreshAt;
    snapshot.refreshState = refreshState;
    snapshot.allocation = MacAssetAllocation::unavailable("资产配置尚未计算", {});
    return snapshot;
}

} // namespace larkspur::domain
