#pragma once

#include "app/models/Stock.h"
#include "app/models/StockPositionCycleDO.h"
#include "app/models/StockTransactionDO.h"
#include "app/models/Wallet.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "app/services/stockledger/StockLedgerError.h"
#include "app/services/stockledger/StockLedgerRecords.h"
#include "app/services/stockledger/StockSpreadQueries.h"
#include "core/common/Clock.h"
#include "core/ledger/stock/StockLedgerEnums.h"
#include "core/ledger/stock/TradingCalendar.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

// The app's single owner of the ledger of stocks and exchange-listed funds: buys, sells and cash
// dividends in position cycles, the holdings they belong to, and the questions the stock pages
// ask. Every change is checked by the core and written by one LedgerStoreAdapter::commit together
// with the holding and watch-list rows it touches; a refused or failed command leaves the store
// and the context as they were, and calls no hook. GUI thread only, like the context; one
// instance per context through stockService(). Ids are stored and compared in lower case;
// messages name them in upper case.
//
// "Today" of this ledger is the UTC day of the current instant (epoch ms / 86,400,000), so
// between 00:00 and 08:00 in Shanghai it is still the previous day there.
class StockLedgerService : public StockLedgerQueries {
  public:
    using EpochMillis = std::function<std::int64_t()>;

    // Set once by the app at start, before any page can use a service; empty hooks are skipped.
    // A history rebuild of the account's figures for the security from the first day to the last.
    using RebuildEnqueuer = std::function<void(const std::string& walletId, const std::string& secid,
                                               std::int64_t fromEpochDay, std::int64_t throughEpochDay)>;
    // Each committed change: its record type ("buy", "edit_holding", ...) and "success".
    using FactChanged = std::function<void(const std::string& recordType, const std::string& result)>;
    static RebuildEnqueuer rebuildEnqueuer;
    static FactChanged onFactChanged;
    // Blocking: only ever called from a worker (StockSpreadQuery::run, exchangeFundQfqPayload).
    static StockRangeFetcher stockRangeFetcher;

    StockLedgerService(models::StoreContext& context, const lkx::ledger::stock::TradingCalendar& tradingCalendar,
                       EpochMillis now = lkx::common::systemEpochMillis);

    // ---- recording facts ---------------------------------------------------------------------
    models::StockTransactionDO recordBuy(const std::string& walletId, const std::string& secid, std::int64_t tradeDate,
                                         double quantity, double price, const std::optional<std::string>& memo);
    models::StockTransactionDO recordSell(const std::string& walletId, const std::string& secid, std::int64_t tradeDate,
                                          double quantity, double price, const std::optional<std::string>& memo);
    // `targetCycleId` books the dividend to that cycle of the account and security, also a cleared
    // one up to its close day.
    models::StockTransactionDO
    recordCashDividend(const std::string& walletId, const std::string& secid, std::int64_t tradeDate, double cashAmount,
                       std::optional<double> perShare, std::optional<std::int64_t> recordDate,
                       std::optional<std::int64_t> paymentDate, const std::optional<std::string>& memo,
                       const std::optional<std::string>& targetCycleId);

    // ---- editing and deleting facts of an open cycle -----------------------------------------
    // Replaces the fact's entered values (absent stays absent); returns the row as written.
    models::StockTransactionDO editFact(const std::string& factId, lkx::ledger::stock::StockTransactionType type,
                                        std::int64_t tradeDate, std::optional<double> quantity,
                                        std::optional<double> price, std::optional<double> cashAmount,
                                        std::optional<double> perShare, std::optional<std::int64_t> recordDate,
                                        std::optional<std::int64_t> paymentDate,
                                        const std::optional<std::string>& memo);
    // Soft-deletes the fact; returns the row as written.
    models::StockTransactionDO deleteFact(const std::string& factId);

    // ---- holdings --------------------------------------------------------------------------------
    // A position the user already holds: a holding row and its EXISTING_HOLDING cycle.
    models::Stock createHolding(const std::string& walletId, const std::string& secid, const std::string& name,
                                double shares, std::optional<double> costPrice, std::optional<std::int64_t> openingDate,
                                const std::optional<std::string>& memo);
    // Closes the open cycle as CALIBRATED and opens a CALIBRATED successor with the new baseline.
    void calibrate(const std::string& walletId, const std::string& secid, double shares,
                   std::optional<double> costPrice, std::optional<std::int64_t> openingDate,
                   std::optional<std::int64_t> anchorEpochDay);
    // Soft-deletes every cycle and fact of the holding and deletes the holding (and its alerts);
    // the history of `walletId` is rebuilt.
    void deleteHolding(const std::string& stockId, const std::string& walletId);
    // The holding's open cycle with the smallest opening instant (store order breaks ties).
    std::optional<models::StockPositionCycleDO> activeCycle(const models::Stock& stock);

    // ---- holding information and account moves -------------------------------------------------
    // Sets the memo and the active cycle's opening date, and moves the holding with its active
    // cycle and that cycle's facts when the account differs.
    void updateHoldingInfo(const std::string& stockId, const std::string& targetWalletId,
                           const std::optional<std::string>& memo, std::optional<std::int64_t> openingDate);
    // Why moving the holding to the account would be refused, or nothing when it would not.
    std::optional<StockLedgerError> accountMoveDenialReason(const std::string& stockId,
                                                            const std::string& targetWalletId);
    bool hasAccountSnapshots(const std::string& walletId);

    // ---- queries -------------------------------------------------------------------------------
    std::optional<StockActiveHoldingPeriod> activeHoldingPeriod(const std::string& stockId);
    // The realised spread per cycle is `realizedSpreadQuery(id)->run(stop)` on a worker; the
    // holding's total is totalSpread() of that.
    std::optional<StockSpreadQuery> realizedSpreadQuery(const std::string& stockId) const override;
    std::optional<ExchangeFundQfqPayload> exchangeFundQfqPayload(const std::string& secid, std::int64_t fromEpochDay,
                                                                 std::int64_t toEpochDay,
                                                                 std::stop_token stop) const override;
    StockTransactionHistory transactionHistory(const std::string& stockId);
    // Holdings whose live cycles are all closed.
    std::set<std::string> closedHoldingStockIds();

  private:
    struct FactInput;
    using Cycles = std::vector<models::StockPositionCycleDO>;
    using Facts = std::vector<models::StockTransactionDO>;
    // Every fact converted for the core, soft-deleted ones included, by lower-case cycle id.
    using FactsByCycle = std::map<std::string, std::vector<lkx::ledger::stock::StockTransaction>>;

    models::StockTransactionDO recordFact(const FactInput& input);
    std::pair<models::StockPositionCycleDO, bool>
    resolveTargetCycle(const Cycles& cycles, const std::string& walletId, const std::string& secid,
                       const std::optional<models::Stock>& stock, std::int64_t tradeDate,
                       const std::optional<std::string>& targetCycleId, bool allowNewCycle) const;
    void validateOrThrow(const models::StockPositionCycleDO& cycle, const models::StockTransactionDO& fact,
                         const Facts& cycleFactsBefore) const;
    // After an edit or a delete no sell of the open cycle may sell more than it then holds.
    void requireNoOversell(const models::StockPositionCycleDO& cycle, const Facts& liveFactsAfter) const;
    // Sets `shares` of every holding whose cycles have facts (and of `rebased`, when given) to
    // what the ledger leaves, in the context; the commit saves it or rolls it back.
    void applyDerivedStockShares(const Cycles& cycles, const FactsByCycle& factsByCycle,
                                 const std::optional<std::string>& rebased = std::nullopt);
    void addToWatchlistIfNeeded(const std::string& code, const std::string& name);
    void requireOpenCycleForEdit(const models::StockPositionCycleDO& cycle) const;
    // The live fact and its live cycle, or the failure of either lookup.
    std::pair<models::StockTransactionDO, models::StockPositionCycleDO> editableFact(const std::string& factId,
                                                                                     const Facts& facts);

    std::optional<models::Stock> fetchStock(const std::string& id) const;
    std::optional<models::Wallet> fetchWallet(const std::string& id) const;
    std::optional<models::Stock> findStock(const std::string& walletId, const std::string& normalizedSecid) const;
    std::string requireNormalized(const std::string& secid) const;
    static std::optional<models::StockPositionCycleDO> openCycle(const Cycles& cycles, const std::string& walletId,
                                                                 const std::string& secid);
    Cycles cyclesOf(const models::Stock& stock) const;
    // The open cycle with the smallest opening instant, the first of a tie; null without one.
    static const models::StockPositionCycleDO* earliestOpenCycle(const Cycles& cycles);
    std::optional<StockLedgerError> snapshotHistoryDenial(const std::string& source, const std::string& target);

    std::int64_t nowMs() const { return now_(); }
    std::int64_t todayEpochDay() const;
    // Runs a command body; any failure rolls back whatever it left pending in the context.
    void guarded(const std::function<void()>& body);
    void finishMutation(const std::string& recordType, const std::string& walletId, const std::string& secid,
                        std::int64_t fromEpochDay, bool triggersRebuild) const;
    void triggerRebuild(const std::string& walletId, const std::string& secid, std::int64_t fromEpochDay) const;

    models::StoreContext& context_;
    LedgerStoreAdapter adapter_;
    const lkx::ledger::stock::TradingCalendar& tradingCalendar_;
    EpochMillis now_;
};

} // namespace larkspur::services
