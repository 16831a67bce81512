#pragma once

#include "app/domain/ZuzuroVaroDar.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "app/services/snapshots/PortfolioLifetimeResult.h"
#include "app/services/stockledger/StockSpreadQueries.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace larkspur::models {
class StoreContext;
}

namespace larkspur::services {

// The lifetime return of one account or of all accounts: the holding profit the caller hands in,
// plus the profit realised by every sale over the whole ledger, plus every cash dividend, over the
// cash invested, with one line per fund (per account and code) and per stock holding.
//
// Realised profits of listed funds and stocks come from forward-adjusted price ranges that the
// stock ledger fetches over the network. Each answer is remembered for as long as the service
// lives, under a signature of the ledger rows it came from: a found listed-fund answer until a row
// of its group changes, a stock answer (also an absent one) until one of the holding's facts
// changes. Unknown listed-fund answers are asked again every time.
//
// A computation runs in three steps so the GUI thread never waits on the network: `prepare` reads
// the store and the caches on the GUI thread and gives a self-contained job; the job's `run`
// fetches prices and runs the core calculators on a worker; `finish` writes what was found into
// the caches on the GUI thread and gives the result. Unknown parts stay unknown and make their
// line incomplete; nothing is guessed.
class PortfolioLifetimeService {
  public:
    using FundQuotes = std::map<std::string, domain::ZuzuroVaroDar::FundQuote>; // by fund code
    using ListedFundSecids = std::map<std::string, std::string>; // fund holding id to its listing's secid

    struct Request {
        // The account; all accounts when absent.
        std::optional<std::string> walletId{};
        // The scope's current holdings: their profit, their cost and how many have no known cost.
        double holdingProfit = 0.0;
        double holdingCost = 0.0;
        std::int64_t unknownCostCount = 0;
        // Latest NAVs and names of over-the-counter funds.
        FundQuotes fundDatas{};
        // The quote store's published listings, for a listed fund whose code names no listing.
        ListedFundSecids listedFundSecids{};
    };

    // The ledger rows of one account and one fund code, as the calculation needs them.
    struct FundGroupSnapshot {
        std::string walletId{}; // lower case
        std::string fundCode{};
        bool isExchange = false;  // some cycle is priced on the exchange
        bool allExchange = false; // every cycle is
        std::vector<lkx::ledger::FundPositionCycle> cycles{};
        std::vector<lkx::ledger::FundTransaction> transactions{};
        std::optional<double> nav{};
        std::optional<std::int64_t> navEpochDay{};
        std::string name{};
        bool cleared = false;
        std::optional<std::int64_t> clearedAt{};
        bool realizedKnown = false;
        double realized = 0.0;
    };

    // The ledger rows of one stock holding (or, for cycles without one, of one secid).
    struct StockGroupSnapshot {
        std::string walletId{}; // upper case
        std::string secid{};
        std::vector<lkx::ledger::stock::StockPositionCycle> cycles{};
        // By the core cycle's id: its live facts, empty when it has none.
        std::map<std::string, std::vector<lkx::ledger::stock::StockTransaction>> factsByCycle{};
        std::optional<double> realized{};
        bool historyComplete = false;
        bool cleared = false;
        std::optional<std::int64_t> clearedAt{};
    };

    // What a job found that the caches keep.
    struct ExchangeAnswer {
        std::string groupKey{};
        std::string signature{};
        double value = 0.0;
    };
    struct StockAnswer {
        std::string holdingId{};
        std::string signature{};
        std::optional<CycleSpreads> spreads{};
    };

    struct Outcome {
        PortfolioLifetimeResult result{};
        std::vector<ExchangeAnswer> exchangeAnswers{};
        std::vector<StockAnswer> stockAnswers{};
    };

    // The worker's part of one computation. Holds only values and the stock ledger's queries, so
    // it can be copied to any thread; it reads no store row.
    class Job {
      public:
        // Blocking: fetches the price ranges still missing, then values every line.
        // OperationCancelled when stopped.
        Outcome run(std::stop_token stop) const;

      private:
        friend class PortfolioLifetimeService;

        struct ExchangeFetch {
            std::size_t group = 0;
            std::string groupKey{};
            std::string signature{};
            std::string secid{};
            std::int64_t fromEpochDay = 0;
            std::int64_t toEpochDay = 0;
        };
        struct StockSpreads {
            std::size_t group = 0;
            std::string holdingId{};
            std::string signature{};
            // A cached answer, when `fetch` is false.
            std::optional<CycleSpreads> spreads{};
            bool fetch = false;
            // What the stock ledger needs to answer; absent when it has nothing to ask.
            std::optional<StockSpreadQuery> query{};
        };

        std::vector<FundGroupSnapshot> funds_{};
        std::vector<StockGroupSnapshot> stocks_{};
        std::vector<ExchangeFetch> exchangeFetches_{};
        std::vector<StockSpreads> stockSpreads_{};
        double holdingProfit_ = 0.0;
        double holdingCost_ = 0.0;
        std::int32_t unknownCostCount_ = 0;
        std::shared_ptr<const StockLedgerQueries> stockLedger_{};
    };

    // The stock ledger of the same store, kept for the service's life.
    PortfolioLifetimeService(models::StoreContext& context, std::shared_ptr<StockLedgerQueries> stockLedger);

    // GUI thread. A store that cannot be read throws its StoreReadError: an unreadable ledger
    // must not pass for an empty one.
    Job prepare(const Request& request) const;
    // GUI thread: keeps the job's answers and gives its result.
    PortfolioLifetimeResult finish(Outcome outcome);

  private:
    struct CachedSpreads {
        std::string signature{};
        std::optional<CycleSpreads> value{};
    };
    struct CachedExchangeRealized {
        std::string signature{};
        double value = 0.0;
    };

    LedgerStoreAdapter adapter_;
    std::shared_ptr<const StockLedgerQueries> stockLedger_;
    // By stock holding id (upper case).
    std::map<std::string, CachedSpreads> realizedCache_{};
    // By fund group key.
    std::map<std::string, CachedExchangeRealized> exchangeFundRealizedCache_{};
};

} // namespace larkspur::services
