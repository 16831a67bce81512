#include "core/common/Json.h"
#include "core/holdings/DailyCycleProjection.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/FundTransactionDraft.h"
#include "core/ledger/LedgerRebuildTask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lkx::ledger;
using lkx::common::decodeRecord;
using lkx::common::encodeRecord;
using lkx::common::enumFromName;
using lkx::common::enumValues;
using lkx::common::fromJsonText;
using lkx::common::JsonDecodeError;
using lkx::common::toJsonText;

namespace {

template <class R> std::string decodeError(std::string_view json)
{
    try {
        (void)fromJsonText<R>(json);
    } catch (const JsonDecodeError& e) {
        return e.what();
    }
    return "";
}

FundTransaction fullSell()
{
    FundTransaction t{.id = "t1",
                      .operationId = "op1",
                      .walletId = "w1",
                      .fundCode = "000001",
                      .positionCycleId = "c1",
                      .type = LedgerTransactionType::SELL};
    t.sourceDraftId = "d1";
    t.orderDate = 20000;
    t.before1500 = true;
    t.navDate = 20000;
    t.confirmationDate = 20001;
    t.confirmedNav = 1.2345;
    t.shares = 100.5;
    t.grossRedemptionAmount = 124.07;
    t.fee = -0.0;
    t.netProceeds = 124.07;
    t.navSource = NavSource::OFFICIAL_NAV;
    t.sharesSource = SharesSource::USER_CONFIRMED;
    t.netProceedsSource = NetProceedsSource::SYSTEM_CALCULATED;
    t.fifoAllocations = {{FifoSourceType::OPENING, "c1", 60.0, 19990, 12, "≥7d <30d 0.75%", 0.45},
                         {FifoSourceType::BUY, "t0", 40.5, std::nullopt, std::nullopt, std::nullopt, 0.0}};
    t.realizedProfit = 3.5;
    t.memo = "分红前卖出";
    t.createdAt = 1'700'000'000'000;
    t.syncDirty = true;
    return t;
}

} // namespace

TEST(LedgerEnums, NamesAreReadAgainstTheirOwnEnumeration)
{
    EXPECT_EQ(enumFromName<LedgerTransactionType>("BUY"), LedgerTransactionType::BUY);
    EXPECT_EQ(enumFromName<FifoSourceType>("BUY"), FifoSourceType::BUY);
    EXPECT_FALSE(enumFromName<LedgerDraftStatus>("PENDING"));
    EXPECT_EQ(enumFromName<LedgerReplayStatus>("PENDING"), LedgerReplayStatus::PENDING);
    EXPECT_FALSE(enumFromName<LedgerTransactionType>("buy"));

    EXPECT_EQ(enumValues<SharesSource>(), (std::array{SharesSource::USER_CONFIRMED, SharesSource::NONE}));
    EXPECT_EQ(enumValues<HoldingPricingVenue>(),
              (std::array{HoldingPricingVenue::UNKNOWN, HoldingPricingVenue::OTC, HoldingPricingVenue::EXCHANGE}));
    EXPECT_EQ(enumValues<LedgerCloseReason>(),
              (std::array{LedgerCloseReason::CLEARED, LedgerCloseReason::CALIBRATED, LedgerCloseReason::MANUAL}));
    EXPECT_EQ(LedgerVersion::ledgerSchemaVersion, 9);
    EXPECT_EQ(LedgerVersion::calculatorVersion, 6);
    EXPECT_EQ(LedgerVersion::versionTag, "ledger-v9-calc-v6");
}

TEST(LedgerEnums, EveryEntryRoundTripsByName)
{
    auto roundTrip = [](auto values) {
        for (auto v : values)
            EXPECT_EQ(enumFromName<decltype(v)>(lkx::common::enumName(v)), v);
    };
    roundTrip(enumValues<LedgerOpeningType>());
    roundTrip(enumValues<LedgerCloseReason>());
    roundTrip(enumValues<LedgerHistoryCompleteness>());
    roundTrip(enumValues<LedgerTransactionType>());
    roundTrip(enumValues<LedgerDraftStatus>());
    roundTrip(enumValues<LedgerReplayStatus>());
    roundTrip(enumValues<NavSource>());
    roundTrip(enumValues<SharesSource>());
    roundTrip(enumValues<FeeSource>());
    roundTrip(enumValues<NetProceedsSource>());
    roundTrip(enumValues<FifoSourceType>());
    roundTrip(enumValues<HoldingPricingVenue>());
    roundTrip(enumValues<LedgerRebuildStatus>());
}

TEST(FundPositionCycle, MinimalJsonReadsDefaultsAndWritesBackTheSameKeys)
{
    const char* json = R"({"id":"c1","walletId":"w1","fundCode":"000001"})";
    auto c = fromJsonText<FundPositionCycle>(json);
    EXPECT_EQ(c, (FundPositionCycle{.id = "c1", .walletId = "w1", .fundCode = "000001"}));
    EXPECT_EQ(c.openingType, LedgerOpeningType::NONE);
    EXPECT_EQ(c.pricingVenue, HoldingPricingVenue::UNKNOWN);
    EXPECT_EQ(toJsonText(c), json);

    EXPECT_NE(decodeError<FundPositionCycle>(R"({"id":"c1","walletId":"w1"})").find("'fundCode'"), std::string::npos);
    EXPECT_NE(decodeError<FundPositionCycle>(R"({"id":"c1","walletId":"w1","fundCode":"1","openingShares":null})"), "");
    EXPECT_EQ(decodeError<FundPositionCycle>(R"({"id":"c1","walletId":"w1","fundCode":"1","closeReason":null})"), "");
}

TEST(FundPositionCycle, NegativeZeroSharesAndVenueAreWritten)
{
    FundPositionCycle c{.id = "c1", .walletId = "w1", .fundCode = "1"};
    c.openingShares = -0.0;
    c.pricingVenue = HoldingPricingVenue::OTC;
    EXPECT_EQ(toJsonText(c), R"({"id":"c1","walletId":"w1","fundCode":"1","openingShares":-0.0,"pricingVenue":"OTC"})");
    auto back = fromJsonText<FundPositionCycle>(toJsonText(c));
    EXPECT_TRUE(std::signbit(back.openingShares));
    EXPECT_EQ(back, c);
    EXPECT_NE(back, (FundPositionCycle{
                        .id = "c1", .walletId = "w1", .fundCode = "1", .pricingVenue = HoldingPricingVenue::OTC}));
}

TEST(FundPositionCycle, ActiveLooksAtCloseOnly)
{
    FundPositionCycle c{.id = "c1", .walletId = "w1", .fundCode = "1"};
    c.deletedAt = 5;
    EXPECT_TRUE(c.isActive());
    EXPECT_TRUE(c.isDeleted());
    EXPECT_FALSE(c.isOpen());
    c.deletedAt.reset();
    c.closedAt = 10; // no close reason
    EXPECT_FALSE(c.isActive());
    EXPECT_EQ(c.toString(),
              "FundPositionCycle(id=c1, walletId=w1, fundCode=1, fundId=null, openingType=NONE, openingShares=0.0, "
              "openingCostPrice=null, openingCostAmount=null, openingDate=null, approximationStartEpochDay=null, "
              "openedAt=0, closedAt=10, closeReason=null, historyCompleteness=COMPLETE, pricingVenue=UNKNOWN, "
              "deletedAt=null, syncRevision=0, syncDirty=false, lastSyncedAt=null)");
}

TEST(FifoAllocation, SerialForm)
{
    auto a = fromJsonText<FifoAllocation>(R"({"sourceType":"OPENING","sourceId":"c1","shares":100.0})");
    EXPECT_EQ(a, (FifoAllocation{FifoSourceType::OPENING, "c1", 100.0, {}, {}, {}, 0.0}));
    EXPECT_EQ(toJsonText(a), R"({"sourceType":"OPENING","sourceId":"c1","shares":100.0})");

    a.feeRule = "≥0d <7d 1.5%";
    EXPECT_EQ(toJsonText(a), R"({"sourceType":"OPENING","sourceId":"c1","shares":100.0,"feeRule":"≥0d <7d 1.5%"})");
    EXPECT_EQ(fromJsonText<FifoAllocation>(toJsonText(a)), a);

    FifoAllocation b = a;
    b.holdingDays = 0;
    EXPECT_NE(a, b);
    EXPECT_NE(decodeError<FifoAllocation>(R"({"sourceType":"OPENING","sourceId":"c1"})").find("'shares'"),
              std::string::npos);
}

TEST(FundTransaction, MinimalJsonAndRequiredKeys)
{
    const char* json =
        R"({"id":"t1","operationId":"o","walletId":"w","fundCode":"f","positionCycleId":"c","type":"BUY"})";
    auto t = fromJsonText<FundTransaction>(json);
    EXPECT_EQ(t.navSource, NavSource::NONE);
    EXPECT_TRUE(t.fifoAllocations.empty());
    EXPECT_EQ(toJsonText(t), json);

    struct Case {
        const char* json;
        const char* error; // empty: reads
    } cases[] = {
        {R"({"id":"t1","operationId":"o","walletId":"w","fundCode":"f","type":"BUY"})", "'positionCycleId'"},
        {R"({"id":"t1","operationId":"o","walletId":"w","fundCode":"f","positionCycleId":"c","type":"buy"})", "'buy'"},
        {R"({"id":"t1","operationId":"o","walletId":"w","fundCode":"f","positionCycleId":"c","type":"BUY","navSource":"OFFICIAL"})",
         "'OFFICIAL'"},
        {R"({"id":"t1","operationId":"o","walletId":"w","fundCode":"f","positionCycleId":"c","type":"SELL","fifoAllocations":[{"sourceType":"BUY","sourceId":"x"}]})",
         "'shares'"},
        {R"({"id":"t1","operationId":"o","walletId":"w","fundCode":"f","positionCycleId":"c","type":"BUY","syncDirty":null})",
         "null"},
        {R"({"id":"t1","operationId":"o","walletId":"w","fundCode":"f","positionCycleId":"c","type":"BUY","memo":null})",
         ""},
    };
    for (const auto& c : cases) {
        auto error = decodeError<FundTransaction>(c.json);
        if (std::string_view(c.error).empty())
            EXPECT_EQ(error, "") << c.json;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " -> " << error;
    }
}

TEST(FundTransaction, RoundTripWithAndWithoutDefaults)
{
    auto t = fullSell();
    for (bool defaults : {false, true})
        EXPECT_EQ(fromJsonText<FundTransaction>(toJsonText(t, {.encodeDefaults = defaults})), t);

    auto withDefaults = encodeRecord(t, {.encodeDefaults = true});
    EXPECT_EQ(withDefaults.size(), 43u);
    EXPECT_TRUE(withDefaults["supersedesTransactionId"].is_null());
    EXPECT_EQ(withDefaults.begin().key(), "id");

    auto plain = encodeRecord(t);
    EXPECT_TRUE(plain.contains("syncDirty"));
    EXPECT_TRUE(plain.contains("netProceedsSource"));
    EXPECT_TRUE(plain.contains("fee")); // present -0.0
    EXPECT_FALSE(plain.contains("feeSource"));
}

TEST(FundTransaction, EqualityByBitPattern)
{
    auto a = fullSell();
    auto b = a;
    b.fee = 0.0;
    EXPECT_NE(a, b);
    a.fee = std::numeric_limits<double>::quiet_NaN();
    b.fee = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<FundTransaction>{}(a), std::hash<FundTransaction>{}(b));
    b.memo.reset();
    EXPECT_NE(a, b);

    FundTransaction deleted = fullSell();
    deleted.deletedAt = 0;
    EXPECT_TRUE(deleted.isDeleted());
}

TEST(FundTransactionDraft, MinimalJsonStatusAndReservedShares)
{
    const char* json = R"({"id":"d1","operationId":"o","walletId":"w","fundCode":"f","type":"SELL"})";
    auto d = fromJsonText<FundTransactionDraft>(json);
    EXPECT_EQ(d.status, LedgerDraftStatus::PENDING_NAV);
    EXPECT_FALSE(d.positionCycleId);
    EXPECT_EQ(toJsonText(d), json);

    EXPECT_NE(decodeError<FundTransactionDraft>(R"({"id":"d1","operationId":"o","walletId":"w","fundCode":"f"})")
                  .find("'type'"),
              std::string::npos);
    EXPECT_NE(decodeError<FundTransactionDraft>(
                  R"({"id":"d1","operationId":"o","walletId":"w","fundCode":"f","type":"BUY","status":"PENDING"})"),
              "");
    EXPECT_EQ(
        decodeError<FundTransactionDraft>(
            R"({"id":"d1","operationId":"o","walletId":"w","fundCode":"f","type":"BUY","replayStatus":"PENDING"})"),
        "");

    auto ready = d;
    ready.status = LedgerDraftStatus::READY_TO_CONFIRM;
    EXPECT_NE(toJsonText(ready).find(R"("status":"READY_TO_CONFIRM")"), std::string::npos);

    auto negZero = d;
    negZero.reservedShares = -0.0;
    EXPECT_NE(toJsonText(negZero).find(R"("reservedShares":-0.0)"), std::string::npos);
    EXPECT_NE(negZero, d);

    auto withDefaults = encodeRecord(d, {.encodeDefaults = true});
    EXPECT_EQ(withDefaults.size(), 47u);
    EXPECT_EQ(decodeRecord<FundTransactionDraft>(withDefaults), d);
}

TEST(FundTransactionDraft, CancelledAndDeletedAreIndependent)
{
    FundTransactionDraft d{
        .id = "d", .operationId = "o", .walletId = "w", .fundCode = "f", .type = LedgerTransactionType::BUY};
    d.status = LedgerDraftStatus::CANCELLED;
    EXPECT_TRUE(d.isCancelled());
    EXPECT_FALSE(d.isDeleted());
    d.status = LedgerDraftStatus::READY_TO_CONFIRM;
    d.deletedAt = 7;
    EXPECT_FALSE(d.isCancelled());
    EXPECT_TRUE(d.isDeleted());
    EXPECT_FALSE(d.isOpen());
}

TEST(LedgerRebuildTask, TransitionsDedupKeyAndSerialForm)
{
    using S = LedgerRebuildStatus;
    int allowed = 0;
    for (auto from : enumValues<S>())
        for (auto to : enumValues<S>())
            allowed += LedgerRebuildTaskState::canTransition(from, to);
    EXPECT_EQ(allowed, 5);
    EXPECT_TRUE(LedgerRebuildTaskState::canTransition(S::PENDING, S::RUNNING));
    EXPECT_TRUE(LedgerRebuildTaskState::canTransition(S::PENDING, S::FAILED));
    EXPECT_TRUE(LedgerRebuildTaskState::canTransition(S::RUNNING, S::COMPLETED));
    EXPECT_TRUE(LedgerRebuildTaskState::canTransition(S::RUNNING, S::FAILED));
    EXPECT_TRUE(LedgerRebuildTaskState::canTransition(S::FAILED, S::RUNNING));
    EXPECT_FALSE(LedgerRebuildTaskState::canTransition(S::FAILED, S::PENDING));

    LedgerRebuildTask t{.taskId = "t",
                        .walletId = "w1",
                        .fundCode = "000001",
                        .fromEpochDay = 19000,
                        .throughEpochDay = 19010,
                        .basisFingerprint = "b",
                        .status = S::FAILED};
    EXPECT_EQ(t.dedupKey(), "w1|19000|19010|b");
    t.fromEpochDay = -1;
    EXPECT_EQ(t.dedupKey(), "w1|-1|19010|b");

    const char* json = R"({"taskId":"t","walletId":"w","fromEpochDay":0,"throughEpochDay":3,"basisFingerprint":"b"})";
    auto read = fromJsonText<LedgerRebuildTask>(json);
    EXPECT_EQ(read.status, S::PENDING);
    EXPECT_EQ(toJsonText(read), json);
    read.status = S::COMPLETED;
    EXPECT_NE(toJsonText(read).find(R"("status":"COMPLETED")"), std::string::npos);
    EXPECT_NE(decodeError<LedgerRebuildTask>(R"({"taskId":"t","walletId":"w","fromEpochDay":0,"throughEpochDay":3})")
                  .find("'basisFingerprint'"),
              std::string::npos);
}

TEST(DailyCycleProjection, EqualityCoversEveryField)
{
    lkx::holdings::DailyCycleProjection a{.cycleKey = "c", .epochDay = 1, .todayProfit = 0.0};
    auto b = a;
    b.todayProfit = -0.0;
    EXPECT_NE(a, b);
    b = a;
    b.dividendAdjustmentCarried = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(a, (lkx::holdings::DailyCycleProjection{.cycleKey = "c", .epochDay = 1, .todayProfit = 0.0}));
}
