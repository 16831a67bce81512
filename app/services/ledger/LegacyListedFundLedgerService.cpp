#include "app/services/ledger/LegacyListedFundLedgerService.h"

#include "app/models/FundTransactionDraft.h"
#include "app/models/StoreContext.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "core/common/Days.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/ledger/LedgerMessages.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerRounding.h"

#include <cmath>
#include <vector>

namespace larkspur::services {

using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

namespace {

constexpr const char* kInvalidInput = "LEDGER_INVALID_INPUT";

FundLedgerError invalidInput(std::string message)
{
    return FundLedgerError(kInvalidInput, std::move(message));
}

// Blank memos are not kept; a kept memo loses its surrounding white space and line breaks.
std::optional<std::string> normalizedMemo(const std::optional<std::string>& memo)
{
    if (!memo)
        return std::nullopt;
    auto text = lkx::common::trimUnicodeWhiteSpace(*memo);
    if (text.empty())
        return std::nullopt;
    return text;
}

bool isPositive(double value)
{
    return std::isfinite(value) && value > 0.0;
}

} // namespace

LegacyListedFundLedgerService::LegacyListedFundLedgerService(models::StoreContext& context,
                                                             const lkx::ledger::stock::TradingCalendar& calendar,
                                                             FundLedgerHooks::RebuildRange rebuildEnqueuer,
                                                             EpochMillis now)
    : context_(context), adapter_(context, now), calendar_(calendar), rebuildEnqueuer_(std::move(rebuildEnqueuer)),
      now_(std::move(now))
{
}

void LegacyListedFundLedgerService::recordBuy(const std::string& walletId, const std::string& fundCode,
                                              std::int64_t tradeDate, double executionPrice, double shares,
                                              const std::optional<std::string>& memo)
{
    recordTrade(walletId, fundCode, "BUY", tradeDate, executionPrice, shares, memo);
}

void LegacyListedFundLedgerService::recordSell(const std::string& walletId, const std::string& fundCode,
                                               std::int64_t tradeDate, double executionPrice, double shares,
                                               const std::optional<std::string>& memo)
{
    recordTrade(walletId, fundCode, "SELL", tradeDate, executionPrice, shares, memo);
}

void LegacyListedFundLedgerService::recordTrade(const std::string& walletId, const std::string& fundCode,
                                                const std::string& typeRaw, std::int64_t tradeDate,
                                                double executionPrice, double shares,
                                                const std::optional<std::string>& memo)
{
    requireTradingDay(tradeDate);
    if (!isPositive(executionPrice))
        throw invalidInput("成交价必须为正数");
    if (!isPositive(shares) || !ledger::LedgerRounding::hasAtMostDecimals(shares, 4))
        throw invalidInput("成交份额必须为正数且最多 4 位小数");
    const std::string wallet = FundLedgerRules::lowerId(walletId);
    auto cycle = exchangeCycle(wallet, fundCode);
    ensureNoOpenDrafts(cycle.id);

    const std::int64_t now = nowMs();
    const bool sell = typeRaw == "SELL";
    const double price = ledger::LedgerRounding::price(executionPrice);
    const double roundedShares = ledger::LedgerRounding::shares(shares);
    const double amount = ledger::LedgerRounding::money(price * roundedShares);
    models::FundTransaction row{.id = lkx::common::randomUuidV4(),
                                .operationId = lkx::common::randomUuidV4(),
                                .walletId = wallet,
                                .fundCode = fundCode,
                                .fundId = cycle.fundId,
                                .positionCycleId = cycle.id,
                                .typeRaw = typeRaw,
                                .orderDate = tradeDate,
                                .navDate = tradeDate,
                                .confirmationDate = tradeDate,
                                .confirmedNav = price,
                                .shares = roundedShares,
                                .navSourceRaw = "USER_CONFIRMED",
                                .sharesSourceRaw = "USER_CONFIRMED",
                                .feeSourceRaw = "NONE",
                                .netProceedsSourceRaw = sell ? "USER_CONFIRMED" : "NONE",
                                .memo = normalizedMemo(memo),
                                .createdAt = now,
                                .updatedAt = now,
                                .syncDirty = true};
    if (sell) {
        row.grossRedemptionAmount = amount;
        row.netProceeds = amount;
    } else {
        row.grossAmount = amount;
    }

    std::vector<ledger::FundTransaction> facts{StoredLedgerConversion::coreTransaction(row)};
    for (const auto& t : adapter_.transactionsOfCycle(cycle.id))
        if (!t.deletedAt)
            facts.push_back(StoredLedgerConversion::coreTransaction(t));
    ledger::CycleProjection projection;
    try {
        projection = ledger::LedgerReplayEngine::replay(StoredLedgerConversion::coreCycle(cycle), facts);
    } catch (const ledger::LedgerError& e) {
        // The core's own message is a machine text; the user reads why in Chinese.
        throw FundLedgerError(kInvalidInput, ledger::LedgerMessages::userText(e), e.reason());
    }

    auto holding = fund(cycle);
    if (!holding)
        throw invalidInput("场内基金投影不存在：" + fundCode);
    LedgerChange change{.transactions = {row}};
    if (sell && projection.currentShares <= ledger::kShareEpsilon) {
        cycle.closedAt = now;
        cycle.closeReasonRaw = "CLEARED";
        cycle.syncDirty = true;
        change.cycles.push_back(cycle);
    }
    holding->shares = projection.currentShares;
    holding->costPrice = projection.averageCostPrice;
    holding->updatedAt = now;
    commit(change, holding);
    requestRebuild(wallet, fundCode, tradeDate);
}

void LegacyListedFundLedgerService::recordCashDividend(const std::string& walletId, const std::string& fundCode,
                                                       std::int64_t exDividendDate, double cashAmount,
                                                       const std::optional<std::string>& memo)
{
    requireTradingDay(exDividendDate);
    if (!isPositive(cashAmount))
        throw invalidInput("现金分红金额必须为正数");
    const std::string wallet = FundLedgerRules::lowerId(walletId);
    const auto cycle = exchangeCycle(wallet, fundCode);
    ensureNoOpenDrafts(cycle.id);

    const std::int64_t now = nowMs();
    const models::FundTransaction row{.id = lkx::common::randomUuidV4(),
                                      .operationId = lkx::common::randomUuidV4(),
                                      .walletId = wallet,
                                      .fundCode = fundCode,
                                      .fundId = cycle.fundId,
                                      .positionCycleId = cycle.id,
                                      .typeRaw = "CASH_DIVIDEND",
                                      .navSourceRaw = "NONE",
                                      .sharesSourceRaw = "NONE",
                                      .feeSourceRaw = "NONE",
                                      .netProceedsSourceRaw = "NONE",
                                      .cashDividendAmount = ledger::LedgerRounding::money(cashAmount),
                                      .exDividendDate = exDividendDate,
                                      .memo = normalizedMemo(memo),
                                      .createdAt = now,
                                      .updatedAt = now,
                                      .syncDirty = true};
    commit({.transactions = {row}}, std::nullopt);
    requestRebuild(wallet, fundCode, exDividendDate);
}

void LegacyListedFundLedgerService::requireTradingDay(std::int64_t day) const
{
    if (day > todayEpochDay())
        throw invalidInput("成交日不能晚于今天");
    if (!calendar_.isTradingDay(day))
        throw invalidInput("成交日必须是交易日");
}

models::FundPositionCycle LegacyListedFundLedgerService::exchangeCycle(const std::string& walletId,
                                                                       const std::string& fundCode) const
{
    // Only the account's cycles of the code can match; they come in store order.
    for (auto& cycle : adapter_.cyclesOfFund(walletId, fundCode))
        if (!cycle.deletedAt && !cycle.closedAt && cycle.pricingVenue() == models::FundPricingVenue::EXCHANGE)
            return cycle;
    throw FundLedgerError("LEDGER_CYCLE_NOT_FOUND", "场内基金活动周期不存在：" + fundCode);
}

void LegacyListedFundLedgerService::ensureNoOpenDrafts(const std::string& cycleId) const
{
    const auto open = context_.count<models::FundTransactionDraft>(
        {.where = "positionCycleId = ? AND deletedAt IS NULL AND statusRaw <> ?", .params = {cycleId, "CANCELLED"}});
    if (open > 0)
        throw invalidInput("存在待确认记录，不能录入场内成交");
}

std::optional<models::Fund> LegacyListedFundLedgerService::fund(const models::FundPositionCycle& cycle) const
{
    if (!cycle.fundId)
        return std::nullopt;
    return context_.fetchOne<models::Fund>({.where = "id = ?", .params = {FundLedgerRules::lowerId(*cycle.fundId)}});
}

void LegacyListedFundLedgerService::commit(const LedgerChange& change, const std::optional<models::Fund>& holding)
{
    try {
        if (holding)
            context_.upsert(*holding);
        // One save for the holding and the ledger rows; the adapter rolls everything back on a
        // refusal or a failed save.
        adapter_.commit(change);
    } catch (...) {
        if (context_.hasChanges())
            context_.rollback();
        throw;
    }
}

void LegacyListedFundLedgerService::requestRebuild(const std::string& walletId, const std::string& fundCode,
                                                   std::int64_t fromEpochDay) const
{
    if (rebuildEnqueuer_)
        rebuildEnqueuer_(walletId, fundCode, fromEpochDay, todayEpochDay());
}

std::int64_t LegacyListedFundLedgerService::todayEpochDay() const
{
    return lkx::common::chinaEpochDay(nowMs());
}

} // namespace larkspur::services
