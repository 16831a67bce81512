#pragma once

#include "app/models/StoreContext.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerService.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/ServiceNotifier.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"
#include "core/common/Uuid.h"
#include "core/ledger/LedgerRounding.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace larkspur::services::testing {

// Monday 2022-01-10 is epoch day 19002; the week runs to Friday 19006.
inline constexpr std::int64_t kMonday = 19002;
inline constexpr std::int64_t kToday = 19100;
inline constexpr std::int64_t kDayMs = 86'400'000;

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

// A store in a temp folder with two accounts, a clock that moves on by one second per reading,
// and services over it. reopen() drops the context and opens the file again.
class FundLedgerFixture : public ::testing::Test {
  protected:
    FundLedgerFixture()
    {
        context_ = std::make_unique<models::StoreContext>(dir_.store());
        for (int n : {1, 2}) {
            auto w = wallet(n);
            context_->upsert(w);
        }
        context_->save();
    }

    models::StoreContext& context() { return *context_; }
    void reopen()
    {
        context_.reset();
        context_ = std::make_unique<models::StoreContext>(dir_.store());
    }
    FundLedgerService service()
    {
        FundLedgerHooks hooks;
        hooks.analytics = [this](std::string_view feature, const FundLedgerHooks::AnalyticsProperties& props) {
            analytics_.emplace_back(std::string(feature), props);
        };
        return FundLedgerService(*context_, calendar_, notifier_, hooks, [this] { return nowMs_ += 1000; });
    }
    LedgerStoreAdapter adapter() { return LedgerStoreAdapter(*context_); }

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
                                       .createdAt = nowMs_,
                                       .updatedAt = nowMs_};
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
                                      .createdAt = nowMs_,
                                      .updatedAt = nowMs_};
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

    TempDir dir_;
    std::unique_ptr<models::StoreContext> context_;
    PlatformTradingCalendar calendar_;
    RecordingNotifier notifier_;
    std::vector<std::pair<std::string, FundLedgerHooks::AnalyticsProperties>> analytics_;
    std::int64_t nowMs_ = kToday * kDayMs + 3'600'000;
};

} // namespace larkspur::services::testing
