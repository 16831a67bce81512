#pragma once

#include "app/domain/MarketClock.h"
#include "app/domain/ZuzuroVaroDar.h"
#include "app/models/Fund.h"
#include "app/models/PortfolioSnapshot.h"
#include "app/models/Stock.h"
#include "app/models/Wallet.h"
#include "core/holdings/PortfolioDayReplayAggregator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

// What a snapshot recording reads besides the store: the time, the trading calendar, the log.
struct SnapshotEnvironment {
    domain::MarketClock clock = domain::MarketClock::system();
    std::function<void(const std::string&)> info{};
};

// The one reader and writer of the daily snapshot rows: one row per account and trade day, and an
// all-accounts row per day rebuilt from the account rows, so that the all-accounts history always
// follows the account histories. Every write is one transaction on the context: staged, saved
// once, or rolled back as a whole (with whatever else was pending on the context) and rethrown.
// GUI thread only, like the context; create one per task.
class PortfolioSnapshotService {
  public:
    static constexpr std::string_view kSourceLocalSnapshot = "localSnapshot";
    static constexpr std::string_view kSourceHistoricalBackfill = "historicalBackfill";
    static constexpr std::string_view kSourceRecalculatedFromEvents = "recalculatedFromEvents";

    using FundQuotes = std::map<std::string, domain::ZuzuroVaroDar::FundQuote>;   // by fund code
    using StockQuotes = std::map<std::string, domain::ZuzuroVaroDar::StockQuote>; // by secid
    using ListedFundSecids = std::map<std::string, std::string>; // fund holding id to its listing's secid
    using Environment = SnapshotEnvironment;

    struct RecordResult {
        // Days before today on which an account row was created for the first time.
        std::set<std::int64_t> backfilledDays{};

        bool hasBackfilledDays() const { return !backfilledDays.empty(); }
        void merge(const RecordResult& other)
        {
            backfilledDays.insert(other.backfilledDays.begin(), other.backfilledDays.end());
        }
    };

    struct BatchWriteOutcome {
        std::vector<std::string> insertedAccountKeys{};
        std::vector<std::string> replacedAccountKeys{};
        // Ascending by day.
        std::vector<std::string> recomputedAllKeys{};
    };

    explicit PortfolioSnapshotService(models::StoreContext& context,
                                      std::function<std::int64_t()> nowMs = domain::MarketClock::system().nowMs);

    // Writes each account's row of its quote day (the latest day among its holdings' quotes, which
    // may be a trading day before today), then rebuilds every all-accounts row. Accounts that are
    // frozen (lower-case ids), hold nothing, lack a usable quote for a holding, are quoted after
    // today or on a non-trading day are skipped and keep their rows. Each account's row commits on
    // its own; the first store error ends the recording and is thrown.
    static RecordResult recordToday(models::StoreContext& context, const std::vector<models::Wallet>& wallets,
                                    const std::vector<models::Fund>& funds, const std::vector<models::Stock>& stocks,
                                    const FundQuotes& fundDataMap, const StockQuotes& stockDataMap,
                                    const ListedFundSecids& listedFundSecids,
                                    const std::set<std::string>& frozenWalletIds, const Environment& environment = {});

    // The scope's rows, oldest trade day first ("all" rows have no scope id).
    std::vector<models::PortfolioSnapshot> fetchAll(std::string_view scopeType,
                                                    const std::optional<std::string>& scopeID);

    // Each row is copied over the stored row of its key (which keeps its id) or inserted; then
    // the all-accounts rows of the rows' days are rebuilt and everything is saved.
    BatchWriteOutcome upsertAccountAndReaggregateAll(std::vector<models::PortfolioSnapshot> accountRows,
                                                     std::string_view source, std::int64_t calculatorVersion);

    // Rebuilds the all-accounts row of every day that has account rows and saves; answers how
    // many were written. Without account rows nothing is saved.
    std::int64_t reconcileAllFromAccountRows(std::string_view source, std::int64_t calculatorVersion);

    // Whether a day value differs from the stored row in the figures that matter for updatedAt.
    // Exact comparison; rates, flags, counts and the source are left out.
    static bool dataChanged(const models::PortfolioSnapshot& row,
                            const lkx::holdings::PortfolioDayReplayAggregator::AccountDayValue& day);

  private:
    struct RecordInputs;

    std::vector<std::string> stageAllReaggregation(const std::set<std::int64_t>& days, std::string_view source,
                                                   std::int64_t calculatorVersion);
    std::optional<models::PortfolioSnapshot> fetchByUniqueKey(const std::string& key);
    // Runs one batch; any failure rolls the context back before it is rethrown.
    template <class Batch> auto inTransaction(Batch&& batch);

    RecordResult recordScope(const models::Wallet& wallet, std::int64_t today,
                             const std::vector<const models::Fund*>& funds,
                             const std::vector<const models::Stock*>& stocks, const RecordInputs& inputs);

    models::StoreContext& context_;
    std::function<std::int64_t()> nowMs_;
};

} // namespace larkspur::services
