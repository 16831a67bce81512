#pragma once

#include "app/models/StoreContext.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"
#include "core/common/Days.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace larkspur::services::testing {

inline constexpr std::int64_t kLedgerNowMs = 1'800'000'000'000;
inline constexpr std::int64_t kLedgerToday = lkx::common::chinaEpochDay(kLedgerNowMs);

// One rebuild range a hook was given.
struct RebuildCall {
    std::string walletId;
    std::string fundCode;
    std::int64_t from = 0;
    std::int64_t through = 0;
    bool operator==(const RebuildCall&) const = default;
};

// A real store in a temp folder with one account, and a service over it whose hooks record what
// they are given.
class FundLedgerScenario {
  public:
    FundLedgerScenario()
    {
        reopen();
        context().upsert(models::testing::wallet(1));
        context().save();
        hooks.rebuildEnqueuer = [this](const std::string& w, const std::string& c, std::int64_t f, std::int64_t t) {
            enqueued.push_back({w, c, f, t});
        };
        hooks.venueRebuildTaskPersister = [this](const std::string& w, const std::string& c, std::int64_t f,
                                                 std::int64_t t) {
            persisted.push_back({w, c, f, t});
        };
        hooks.runPendingRebuilds = [this](const std::string& w) { rebuildRuns.push_back(w); };
        hooks.analytics = [this](std::string_view feature, const FundLedgerHooks::AnalyticsProperties& properties) {
            std::string line(feature);
            for (const auto& [k, v] : properties)
                line += " " + k + "=" + v;
            analytics.push_back(line);
        };
        hooks.errorLog = [this](const std::string& line) { errors.push_back(line); };
    }

    models::StoreContext& context() { return *context_; }
    LedgerStoreAdapter adapter() { return LedgerStoreAdapter(*context_); }
    FundLedgerService service()
    {
        return FundLedgerService(*context_, calendar, notices, hooks, [] { return kLedgerNowMs; });
    }
    // Closes the store and opens it again from its file.
    void reopen()
    {
        context_.reset();
        context_ = std::make_unique<models::StoreContext>(dir.store());
    }

    // A holding of `shares` at cost 1 in an open cycle of account 1, fund code "000001".
    models::FundPositionCycle holding(std::int64_t cycleN, std::int64_t fundN, double shares = 100)
    {
        auto f = models::testing::fund(fundN, 1);
        f.shares = shares;
        f.costPrice = 1.0;
        context().upsert(f);
        auto c = cycleRow(cycleN, fundN, shares);
        context().upsert(c);
        context().save();
        return c;
    }

    static models::FundPositionCycle cycleRow(std::int64_t cycleN, std::int64_t fundN, double shares = 100)
    {
        return models::FundPositionCycle{.id = models::testing::uuid(cycleN),
                                         .walletId = models::testing::uuid(1),
                                         .fundCode = "000001",
                                         .fundId = models::testing::uuid(fundN),
                                         .openingTypeRaw = "EXISTING_HOLDING",
                                         .openingShares = shares,
                                         .openingCostPrice = 1.0,
                                         .openingCostAmount = shares,
                                         .openingDate = kLedgerToday - 400,
                                         .openedAt = kLedgerNowMs - 400LL * 86'400'000,
                                         .historyCompletenessRaw = "COMPLETE",
                                         .pricingVenueRaw = "OTC"};
    }

    // A confirmed sale of the cycle, confirmed on `day`.
    static models::FundTransaction sell(std::int64_t n, std::int64_t cycleN, double shares, std::int64_t day)
    {
        auto t = buyRow(n, 1, cycleN);
        t.typeRaw = "SELL";
        t.fundId.reset();
        t.grossAmount.reset();
        t.shares = shares;
        t.confirmedNav = 1.0;
        t.grossRedemptionAmount = shares;
        t.netProceeds = shares;
        t.fee = 0;
        t.feeRate.reset();
        t.fifoAllocations.clear();
        t.sourceDraftId.reset();
        t.orderDate = day - 1;
        t.navDate = day - 1;
        t.confirmationDate = day;
        t.navSourceRaw = "USER_CONFIRMED";
        t.createdAt = kLedgerNowMs - 1000 + n;
        t.updatedAt = t.createdAt;
        return t;
    }

    // A confirmed purchase of the cycle, priced on `day` at NAV 1 from the given source.
    static models::FundTransaction buy(std::int64_t n, std::int64_t cycleN, double shares, std::int64_t day,
                                       std::string navSource = "USER_CONFIRMED")
    {
        auto t = buyRow(n, 1, cycleN);
        t.fundId.reset();
        t.shares = shares;
        t.grossAmount = shares;
        t.confirmedNav = 1.0;
        t.fee = 0;
        t.feeRate.reset();
        t.fifoAllocations.clear();
        t.sourceDraftId.reset();
        t.orderDate = day;
        t.navDate = day;
        t.confirmationDate = day + 1;
        t.navSourceRaw = std::move(navSource);
        t.createdAt = kLedgerNowMs - 2000 + n;
        t.updatedAt = t.createdAt;
        return t;
    }

    void store(const std::vector<models::FundTransaction>& rows)
    {
        for (const auto& t : rows)
            context().upsert(t);
        context().save();
    }

    FundLedgerHooks hooks;
    PlatformTradingCalendar calendar;
    RecordingNotifier notices;
    std::vector<RebuildCall> enqueued;
    std::vector<RebuildCall> persisted;
    std::vector<std::string> rebuildRuns;
    std::vector<std::string> analytics;
    std::vector<std::string> errors;

  private:
    models::testing::TempDir dir;
    std::unique_ptr<models::StoreContext> context_;
};

// The message of the FundLedgerError an action throws, or "(no failure)".
inline std::string ledgerFailure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FundLedgerError& e) {
        return e.message();
    }
    return "(no failure)";
}

} // namespace larkspur::services::testing
