#pragma once

#include "app/models/Fund.h"
#include "app/models/FundPositionCycle.h"
#include "app/models/FundTransaction.h"
#include "app/services/ledger/FundLedgerError.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "core/common/Clock.h"
#include "core/ledger/stock/TradingCalendar.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

// Exchange trades and cash dividends of a listed fund whose holding lives in the fund ledger (a
// Fund row with an open EXCHANGE-venue cycle). Each becomes one confirmed fund transaction at the
// price the user paid or received, with no draft to confirm; a buy or sell replays the cycle and
// moves the holding's shares and cost in the same commit, and a sell that empties the cycle
// clears it. The service never opens a cycle and writes no stock rows. Refusals are
// FundLedgerErrors and leave the store as it was; a failed commit is the commit path's
// LedgerStoreError. GUI thread only, like the context.
class LegacyListedFundLedgerService {
  public:
    using EpochMillis = std::function<std::int64_t()>;

    // `rebuildEnqueuer`: the fund ledger's rebuild hook, given the account, the fund code, the
    // first affected day and today after every committed change; skipped when empty.
    LegacyListedFundLedgerService(models::StoreContext& context, const lkx::ledger::stock::TradingCalendar& calendar,
                                  FundLedgerHooks::RebuildRange rebuildEnqueuer = {},
                                  EpochMillis now = lkx::common::systemEpochMillis);

    void recordBuy(const std::string& walletId, const std::string& fundCode, std::int64_t tradeDate,
                   double executionPrice, double shares, const std::optional<std::string>& memo);
    void recordSell(const std::string& walletId, const std::string& fundCode, std::int64_t tradeDate,
                    double executionPrice, double shares, const std::optional<std::string>& memo);
    void recordCashDividend(const std::string& walletId, const std::string& fundCode, std::int64_t exDividendDate,
                            double cashAmount, const std::optional<std::string>& memo);

  private:
    void recordTrade(const std::string& walletId, const std::string& fundCode, const std::string& typeRaw,
                     std::int64_t tradeDate, double executionPrice, double shares,
                     const std::optional<std::string>& memo);
    void requireTradingDay(std::int64_t day) const;
    // The account's first live, open EXCHANGE cycle of the fund, in store order.
    models::FundPositionCycle exchangeCycle(const std::string& walletId, const std::string& fundCode) const;
    void ensureNoOpenDrafts(const std::string& cycleId) const;
    std::optional<models::Fund> fund(const models::FundPositionCycle& cycle) const;
    // Holding row and ledger rows in one save; any failure rolls the context back.
    void commit(const LedgerChange& change, const std::optional<models::Fund>& holding);
    void requestRebuild(const std::string& walletId, const std::string& fundCode, std::int64_t fromEpochDay) const;

    std::int64_t nowMs() const { return now_(); }
    // Today on the China market calendar, like every ledger day.
    std::int64_t todayEpochDay() const;

    models::StoreContext& context_;
    LedgerStoreAdapter adapter_;
    const lkx::ledger::stock::TradingCalendar& calendar_;
    FundLedgerHooks::RebuildRange rebuildEnqueuer_;
    EpochMillis now_;
};

} // namespace larkspur::services
