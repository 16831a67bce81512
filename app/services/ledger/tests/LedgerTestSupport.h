#pragma once

// What the ledger service tests share: store rows the core accepts, a notifier that records, and
// one scenario of a real store with the fund ledger service over it.
#include "app/models/StoreContext.h"
#include "app/models/tests/StoreTestSupport.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "app/services/ledger/RiPeriodTransitions.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "core/common/Days.h"
#include "core/common/Uuid.h"
#include "core/ledger/LedgerRounding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace larkspur::services::testing {

using namespace larkspur::models::testing;

// Keeps every notice the services post, in order.
struct RecordingNotifier : ServiceNotifier {
    std::vector<std::pair<std::string, std::int64_t>> rebuilds;
    int dataChanges = 0;
    void ledgerAccountRebuildNeeded(const std::string& scopeId, std::int64_t fromEpochDay) override
    {
        rebuilds.emplace_back(scopeId, fromEpochDay);
    }
    void dataChanged() override { ++dataChanges; }
};

// Rows the core's structural checks accept, built on the store fixtures.
inline models::FundTransaction buyRow(std::int64_t n, std::int64_t walletN, std::int64_t cycleN)
{
    auto t = fundTransaction(n, walletN, cycleN);
    t.typeRaw = "BUY";
    t.grossAmount = 123.45;
    t.shares = 100;
    t.deletedAt.reset();
    for (auto* f : {&t.grossRedemptionAmount, &t.netProceeds, &t.realizedProfit, &t.cashDividendAmount,
                    &t.perShareAmount, &t.addedShares, &t.dividendAmount, &t.reinvestNav})
        f->reset();
    t.recordDate.reset();
    t.exDividendDate.reset();
    t.paymentDate.reset();
    return t;
}

inline models::FundTransactionDraft sellDraft(std::int64_t n, std::int64_t walletN)
{
    auto d = draft(n, walletN);
    d.deletedAt.reset();
    return d;
}

inline models::StockTransactionDO stockBuy(std::int64_t n, std::int64_t walletN, std::int64_t cycleN)
{
    auto f = stockFact(n, walletN, cycleN);
    f.typeRaw = "BUY";
    f.priceBasisRaw = "RAW_EXECUTION";
    f.cashAmount.reset();
    f.perShare.reset();
    f.recordDate.reset();
    f.paymentDate.reset();
    f.deletedAt.reset();
    return f;
}

// A period of plan `planN` whose draft `draftId` waits for its NAV, as the core's plan validator
// accepts it (the store fixture carries every optional field).
inline models::RegularInvestmentPeriodDO riPeriod(std::int64_t n, std::int64_t planN, std::int64_t index,
                                                  const std::string& draftId)
{
    auto p = period(n, planN, index);
    p.draftId = draftId;
    p.transactionId.reset();
    p.cancelReasonRaw.reset();
    return p;
}

// The ticking scenario's days: Monday 2022-01-10 is epoch day 19002, the week runs to Friday 19006.
inline constexpr std::int64_t kMonday = 19002;
inline constexpr std::int64_t kToday = 19100;
inline constexpr std::int64_t kDayMs = 86'400'000;
// The fixed scenario's instant and its day.
inline constexpr std::int64_t kLedgerNowMs = 1'800'000'000'000;
inline constexpr std::int64_t kLedgerToday = lkx::common::chinaEpochDay(kLedgerNowMs);

// Every ledger-related row of the store, to compare before and after a refused command.
struct StoreRows {
    std::vector<models::FundPositionCycle> cycles;
    std::vector<models::FundTransaction> transactions;
    std::vector<models::FundTransactionDraft> drafts;
    std::vector<models::Fund> funds;
    std::vector<models::WatchedFund> watched;
    std::vector<models::RegularInvestmentPeriodDO> periods;
    bool operator==(const StoreRows&) const = default;
};

// One rebuild range a hook was given.
struct RebuildCall {
    std::string walletId;
    std::string fundCode;
    std::int64_t from = 0;
    std::int64_t through = 0;
    bool operator==(const RebuildCall&) const = default;
};

// A real store in a temp folder with accounts 1 and 2, and fund ledger services over it whose hooks
// record what they are given. The clock stands still at kLedgerNowMs, or, for a ticking scenario,
// moves on from its start by one second per reading so that rows keep their order of creation.
class FundLedgerScenario {
  public:
    struct Ticking {};

    FundLedgerScenario() : FundLedgerScenario(kLedgerNowMs, 0) {}
    explicit FundLedgerScenario(Ticking) : FundLedgerScenario(kToday * kDayMs + 3'600'000, 1000) {}
    // The hooks record into this object.
    FundLedgerScenario(const FundLedgerScenario&) = delete;
    FundLedgerScenario& operator=(const FundLedgerScenario&) = delete;

    models::StoreContext& context() { return *context_; }
    LedgerStoreAdapter adapter() { return LedgerStoreAdapter(*context_); }
    FundLedgerService service()
    {
        return FundLedgerService(*context_, calendar, notices, hooks, [this] { return nowMs += tickMs; });
    }
    // Closes the store and opens it again from its file.
    void reopen()
    {
        context_.reset();
        context_ = std::make_unique<models::StoreContext>(dir.store());
    }

    StoreRows rows()
    {
        return {context_->fetch<models::FundPositionCycle>({.orderBy = "rowid"}),
                context_->fetch<models::FundTransaction>({.orderBy = "rowid"}),
                context_->fetch<models::FundTransactionDraft>({.orderBy = "rowid"}),
                context_->fetch<models::Fund>({.orderBy = "rowid"}),
                context_->fetch<models::WatchedFund>({.orderBy = "rowid"}),
                context_->fetch<models::RegularInvestmentPeriodDO>({.orderBy = "rowid"})};
    }
    std::optional<models::Fund> fundOf(const models::FundPositionCycle& cycle)
    {
        return context_->fetchOne<models::Fund>({.where = "id = ?", .params = {cycle.fundId.value_or("")}});
    }
    std::vector<models::FundPositionCycle> cyclesOf(const std::string& walletId, const std::string& code)
    {
        return adapter().cyclesOfFund(walletId, code);
    }
    // Each analytics event as one line: the feature, then " key=value" per property.
    std::vector<std::string> analyticsLines() const
    {
        std::vector<std::string> lines;
        for (const auto& [feature, properties] : analytics) {
            std::string line = feature;
            for (const auto& [k, v] : properties)
                line += " " + k + "=" + v;
            lines.push_back(line);
        }
        return lines;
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

    // A draft the form would submit: a buy of `amount` or a sell of `shares`, ordered before 15:00.
    models::FundTransactionDraft draftRow(const std::string& type, std::int64_t orderDay, double quantity,
                                          const std::string& walletId = uuid(1), const std::string& code = "000001")
    {
        models::FundTransactionDraft d{.id = lkx::common::randomUuidV4(),
                                       .operationId = lkx::common::randomUuidV4(),
                                       .walletId = walletId,
                                       .fundCode = code,
                                       .fundName = "华夏成长",
                                       .typeRaw = type,
                                       .statusRaw = "READY_TO_CONFIRM",
                                       .orderDate = orderDay,
                                       .before1500 = true,
                                       .navDate = orderDay,
                                       .confirmationDate = orderDay + 1,
                                       .navSourceRaw = "NONE",
                                       .sharesSourceRaw = "NONE",
                                       .feeSourceRaw = "NONE",
                                       .netProceedsSourceRaw = "NONE",
                                       .createdAt = nowMs,
                                       .updatedAt = nowMs};
        if (type == "BUY") {
            d.grossAmount = quantity;
        } else {
            d.shares = quantity;
            d.reservedShares = quantity;
        }
        return d;
    }

    // The confirmation centre's builder: the draft's days and quantities at the given NAV.
    TransactionBuilder builder(double nav)
    {
        return [this, nav](const models::FundTransactionDraft& d,
                           const std::optional<models::FundPositionCycle>&) -> BuiltTransaction {
            models::FundTransaction t{.id = lkx::common::randomUuidV4(),
                                      .operationId = d.operationId,
                                      .sourceDraftId = d.id,
                                      .walletId = d.walletId,
                                      .fundCode = d.fundCode,
                                      .positionCycleId = d.positionCycleId.value_or(""),
                                      .typeRaw = d.typeRaw,
                                      .orderDate = d.orderDate,
                                      .before1500 = d.before1500,
                                      .navDate = d.navDate,
                                      .confirmationDate = d.confirmationDate,
                                      .confirmedNav = nav,
                                      .fee = 0.0,
                                      .navSourceRaw = "OFFICIAL_NAV",
                                      .sharesSourceRaw = "USER_CONFIRMED",
                                      .feeSourceRaw = "USER_CONFIRMED",
                                      .netProceedsSourceRaw = "NONE",
                                      .createdAt = nowMs,
                                      .updatedAt = nowMs};
            if (d.typeRaw == "BUY") {
                t.grossAmount = d.grossAmount;
                t.shares = lkx::ledger::LedgerRounding::shares(*d.grossAmount / nav);
            } else {
                t.shares = d.shares;
            }
            return t;
        };
    }

    // Submits and confirms a draft at the NAV; returns the stored draft.
    models::FundTransactionDraft trade(const std::string& type, std::int64_t day, double quantity, double nav,
                                       const std::string& walletId = uuid(1), const std::string& code = "000001")
    {
        auto svc = service();
        auto stored = svc.submitDraft(draftRow(type, day, quantity, walletId, code));
        svc.confirmDraft(stored.id, builder(nav));
        return stored;
    }

    FundLedgerHooks hooks;
    PlatformTradingCalendar calendar;
    RecordingNotifier notices;
    std::vector<RebuildCall> enqueued;
    std::vector<RebuildCall> persisted;
    std::vector<std::string> rebuildRuns;
    std::vector<std::pair<std::string, FundLedgerHooks::AnalyticsProperties>> analytics;
    std::vector<std::string> errors;
    std::int64_t nowMs;

  private:
    FundLedgerScenario(std::int64_t startMs, std::int64_t tick) : nowMs(startMs), tickMs(tick)
    {
        reopen();
        for (int n : {1, 2})
            context().upsert(models::testing::wallet(n));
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
            analytics.emplace_back(std::string(feature), properties);
        };
        hooks.errorLog = [this](const std::string& line) { errors.push_back(line); };
    }

    std::int64_t tickMs;
    models::testing::TempDir dir;
    std::unique_ptr<models::StoreContext> context_;
};

// The base of a gtest fixture over a ticking scenario.
class FundLedgerFixture : public ::testing::Test, public FundLedgerScenario {
  protected:
    FundLedgerFixture() : FundLedgerScenario(Ticking{}) {}
};

// The code and message of whatever a command throws, as the app would show it.
template <class F> std::pair<std::string, std::string> failure(F&& command)
{
    try {
        command();
    } catch (const FundLedgerError& e) {
        return {e.code(), e.message()};
    } catch (const lkx::ledger::LedgerError& e) {
        return {e.code(), e.message()};
    } catch (const RiCommandError& e) {
        return {e.code(), e.message()};
    } catch (const std::exception& e) {
        return {"other", e.what()};
    }
    return {"none", ""};
}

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
