#pragma once

// A real store in a temp folder with accounts 1 and 2, a stock ledger service over it with a clock
// the test moves, and the service's hooks recording what they receive.
#include "app/models/StoreContext.h"
#include "app/models/tests/StoreTestSupport.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "app/services/ledger/LedgerStoreError.h"
#include "app/services/stockledger/StockLedgerService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace larkspur::services::stocktesting {

using namespace larkspur::models::testing;

inline constexpr std::int64_t kDayMs = 86'400'000;
// Monday 2022-04-18 is UTC day 19100; the week before runs from Monday 19093 to Friday 19097.
inline constexpr std::int64_t kToday = 19100;
inline constexpr std::int64_t kMonday = 19093;
inline constexpr std::int64_t kSaturday = 19098;
inline const std::string kSecid = "1.600000";

// One rebuild request the service made.
struct RebuildRequest {
    std::string walletId;
    std::string secid;
    std::int64_t from = 0;
    std::int64_t through = 0;
    bool operator==(const RebuildRequest&) const = default;
};

using Failure = std::pair<std::string, std::string>;

// The code and message of what a command throws: a StockLedgerError as it is, a failed commit as
// "store" with its description, anything else as "other".
template <class F> std::pair<std::string, std::string> failure(F&& command)
{
    try {
        command();
    } catch (const StockLedgerError& e) {
        return {e.code(), e.message()};
    } catch (const LedgerStoreError& e) {
        return {"store", e.what()};
    } catch (const std::exception& e) {
        return {"other", e.what()};
    }
    return {"none", ""};
}

class StockLedgerFixture : public ::testing::Test {
  protected:
    StockLedgerFixture()
    {
        reopen();
        for (int n : {1, 2})
            context().upsert(wallet(n));
        context().save();
        StockLedgerService::rebuildEnqueuer = [this](const std::string& w, const std::string& s, std::int64_t f,
                                                     std::int64_t t) {
            rebuilds.push_back({w, s, f, t});
        };
        StockLedgerService::onFactChanged = [this](const std::string& type, const std::string& result) {
            changes.push_back(type + "/" + result);
        };
    }
    ~StockLedgerFixture() override
    {
        StockLedgerService::rebuildEnqueuer = {};
        StockLedgerService::onFactChanged = {};
        StockLedgerService::stockRangeFetcher = {};
    }

    models::StoreContext& context() { return *context_; }
    LedgerStoreAdapter adapter() { return LedgerStoreAdapter(*context_); }
    // Every reading of the clock moves it on by one second, so rows keep their order of making.
    StockLedgerService service()
    {
        return StockLedgerService(*context_, calendar, [this] { return nowMs += 1000; });
    }
    void reopen()
    {
        context_.reset();
        context_ = std::make_unique<models::StoreContext>(dir.store());
    }

    std::vector<models::StockPositionCycleDO> cycles() { return adapter().stockCycles(); }
    std::vector<models::StockTransactionDO> facts() { return adapter().stockTransactions(); }
    std::optional<models::Stock> holding(std::int64_t n)
    {
        return context().fetchOne<models::Stock>({.where = "id = ?", .params = {uuid(n)}});
    }
    std::vector<models::WatchedFund> watched() { return context().fetch<models::WatchedFund>({.orderBy = "rowid"}); }

    // A holding row of account 1 kept before the ledger: no cycle of its own.
    models::Stock storeHolding(std::int64_t n, double shares, std::optional<double> costPrice,
                               std::string secid = kSecid, std::int64_t walletN = 1)
    {
        auto s = stock(n, walletN);
        s.secid = std::move(secid);
        s.shares = shares;
        s.costPrice = costPrice;
        s.openingDate = kMonday - 30;
        context().upsert(s);
        context().save();
        return s;
    }

    // A cycle row of account 1 for kSecid; `stockN` links it to a holding.
    static models::StockPositionCycleDO cycleRow(std::int64_t n, std::optional<std::int64_t> stockN,
                                                 std::string openingType = "EXISTING_HOLDING", double shares = 100,
                                                 std::optional<std::int64_t> openingDate = kMonday - 10)
    {
        models::StockPositionCycleDO c{.id = uuid(n),
                                       .walletId = uuid(1),
                                       .secid = kSecid,
                                       .openingTypeRaw = openingType,
                                       .openingShares = openingType == "NONE" ? 0 : shares,
                                       .openedAt = (kToday - 100) * kDayMs + n,
                                       .historyCompletenessRaw = "COMPLETE"};
        if (stockN)
            c.stockId = uuid(*stockN);
        if (openingType != "NONE") {
            c.openingCostPrice = 10.0;
            c.openingCostAmount = shares * 10.0;
            c.openingDate = openingDate;
        }
        return c;
    }

    // A buy or sell (quantity at 10.0) or a cash dividend (cash 5.0) of the cycle.
    static models::StockTransactionDO factRow(std::int64_t n, std::int64_t cycleN, const std::string& type,
                                              std::int64_t day, std::int64_t sequence = 1, double quantity = 100)
    {
        models::StockTransactionDO f{.id = uuid(n),
                                     .operationId = uuid(50'000 + n),
                                     .walletId = uuid(1),
                                     .secid = kSecid,
                                     .positionCycleId = uuid(cycleN),
                                     .typeRaw = type,
                                     .tradeDate = day,
                                     .eventSequence = sequence,
                                     .priceBasisRaw = "RAW_EXECUTION",
                                     .createdAt = (kToday - 50) * kDayMs + n,
                                     .updatedAt = (kToday - 50) * kDayMs + n,
                                     .syncRevision = 2};
        if (type == "CASH_DIVIDEND") {
            f.cashAmount = 5.0;
        } else {
            f.quantity = quantity;
            f.price = 10.0;
        }
        return f;
    }

    template <class... Rows> void store(const Rows&... rows)
    {
        (context().upsert(rows), ...);
        context().save();
    }

    PlatformTradingCalendar calendar;
    std::vector<RebuildRequest> rebuilds;
    std::vector<std::string> changes;
    std::int64_t nowMs = kToday * kDayMs + 3'600'000;

  private:
    TempDir dir;
    std::unique_ptr<models::StoreContext> context_;
};

} // namespace larkspur::services::stocktesting
