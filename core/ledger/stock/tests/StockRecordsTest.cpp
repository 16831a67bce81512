#include "core/common/Json.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace lkx::ledger;
using namespace lkx::ledger::stock;
using lkx::common::encodeRecord;
using lkx::common::fromJsonText;
using lkx::common::Json;
using lkx::common::JsonDecodeError;
using lkx::common::JsonReadOptions;
using lkx::common::JsonWriteOptions;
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

StockPositionCycle fullCycle()
{
    StockPositionCycle c{.id = "c1", .walletId = "w1", .secid = "1.510300"};
    c.stockId = "s1";
    c.openingType = LedgerOpeningType::CALIBRATED;
    c.openingShares = 100.5;
    c.openingCostPrice = 3.215;
    c.openingCostAmount = 323.11;
    c.openingDate = 19800;
    c.approximationStartEpochDay = 19790;
    c.openedAt = 1'710'000'000'000;
    c.closedAt = 1'720'000'000'000;
    c.closeReason = LedgerCloseReason::CALIBRATED;
    c.historyCompleteness = LedgerHistoryCompleteness::PARTIAL;
    c.syncRevision = 3;
    c.syncDirty = true;
    c.lastSyncedAt = 5;
    return c;
}

StockTransaction fullDividend()
{
    StockTransaction f{.id = "t1",
                       .operationId = "op1",
                       .walletId = "w1",
                       .secid = "1.510300",
                       .positionCycleId = "c1",
                       .type = StockTransactionType::CASH_DIVIDEND};
    f.tradeDate = 19810;
    f.eventSequence = 2;
    f.cashAmount = 12.5;
    f.perShare = 0.125;
    f.recordDate = 19809;
    f.paymentDate = 19812;
    f.memo = "年度分红";
    f.createdAt = 7;
    f.updatedAt = 8;
    f.deletedAt = 0;
    return f;
}

} // namespace

TEST(StockRecords, MinimalObjectsReadWithDefaults)
{
    const auto c = fromJsonText<StockPositionCycle>(R"({"id":"c1","walletId":"w1","secid":"1.600000"})");
    EXPECT_EQ(c.openingType, LedgerOpeningType::NONE);
    EXPECT_EQ(c.openingShares, 0.0);
    EXPECT_EQ(c.openedAt, 0);
    EXPECT_EQ(c.historyCompleteness, LedgerHistoryCompleteness::COMPLETE);
    EXPECT_EQ(c.syncRevision, 0);
    EXPECT_FALSE(c.syncDirty);
    EXPECT_FALSE(c.stockId || c.openingCostPrice || c.openingCostAmount || c.openingDate ||
                 c.approximationStartEpochDay || c.closedAt || c.closeReason || c.deletedAt || c.lastSyncedAt);
    EXPECT_TRUE(c.isActive());
    EXPECT_FALSE(c.isDeleted());

    const auto f = fromJsonText<StockTransaction>(
        R"({"id":"t","operationId":"o","walletId":"w","secid":"1.600000","positionCycleId":"c",)"
        R"("type":"BUY","tradeDate":19800,"eventSequence":1})");
    EXPECT_EQ(f.priceBasis, StockPriceBasis::RAW_EXECUTION);
    EXPECT_EQ(f.createdAt, 0);
    EXPECT_EQ(f.updatedAt, 0);
}

TEST(StockRecords, MalformedFactsAreRejected)
{
    const std::string head = R"({"id":"t","operationId":"o","walletId":"w","secid":"1.600000","positionCycleId":"c",)";
    struct Case {
        std::string json;
        std::string messagePart;
    };
    const std::vector<Case> cases = {
        {head + R"("type":"BUY","tradeDate":19800})", "eventSequence"},
        {head + R"("type":"DIVIDEND","tradeDate":19800,"eventSequence":1})", "DIVIDEND"},
        {head + R"("type":"buy","tradeDate":19800,"eventSequence":1})", "buy"},
        {head + R"("type":"SELL","tradeDate":null,"eventSequence":1})", "tradeDate"},
        {head + R"("type":"SELL","tradeDate":19800,"eventSequence":1,"priceBasis":"QFQ"})", "QFQ"},
    };
    for (const auto& c : cases) {
        const std::string error = decodeError<StockTransaction>(c.json);
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << c.json << " -> " << error;
    }
    EXPECT_NE(decodeError<StockPositionCycle>(R"({"id":"c1","secid":"1.600000"})").find("walletId"), std::string::npos);
}

TEST(StockRecords, RoundTripAndBackupFormCarryEveryKey)
{
    const auto cycle = fullCycle();
    const auto fact = fullDividend();
    EXPECT_EQ(fromJsonText<StockPositionCycle>(toJsonText(cycle)), cycle);
    EXPECT_EQ(fromJsonText<StockTransaction>(toJsonText(fact)), fact);

    const JsonWriteOptions all{.encodeDefaults = true};
    const Json minimalCycle = encodeRecord(StockPositionCycle{.id = "c", .walletId = "w", .secid = "s"}, all);
    EXPECT_EQ(minimalCycle.size(), 18u);
    EXPECT_TRUE(minimalCycle["closedAt"].is_null());
    EXPECT_EQ(minimalCycle["openingShares"].dump(), "0.0");
    EXPECT_EQ(minimalCycle.begin().key(), "id");
    const Json minimalFact = encodeRecord(StockTransaction{}, all);
    EXPECT_EQ(minimalFact.size(), 23u);
    EXPECT_EQ(minimalFact["priceBasis"], "RAW_EXECUTION");
    EXPECT_TRUE(minimalFact["lastSyncedAt"].is_null());

    // The backup reader skips keys it does not know.
    Json extended = encodeRecord(cycle, all);
    extended["futureKey"] = 1;
    EXPECT_EQ(lkx::common::decodeRecord<StockPositionCycle>(extended, JsonReadOptions{.ignoreUnknownKeys = true}),
              cycle);
}

TEST(StockRecords, DerivedMembers)
{
    struct Case {
        std::optional<std::int64_t> openingDate;
        std::optional<std::int64_t> anchor;
        std::optional<std::int64_t> baseline;
    };
    for (const auto& c :
         std::vector<Case>{{10, 5, 10}, {std::nullopt, 5, 5}, {std::nullopt, std::nullopt, std::nullopt}}) {
        StockPositionCycle cycle;
        cycle.openingDate = c.openingDate;
        cycle.approximationStartEpochDay = c.anchor;
        EXPECT_EQ(cycle.baselineStartEpochDay(), c.baseline);
    }

    StockPositionCycle closed;
    closed.closedAt = 1;
    EXPECT_FALSE(closed.isActive());
    EXPECT_FALSE(closed.closeReason.has_value());
    StockPositionCycle removed;
    removed.deletedAt = 0;
    EXPECT_TRUE(removed.isDeleted());
    EXPECT_TRUE(removed.isActive());
    EXPECT_TRUE(fullDividend().isDeleted());
}

TEST(StockRecords, EqualityHashAndText)
{
    StockPositionCycle a{.id = "c", .walletId = "w", .secid = "s"};
    StockPositionCycle b = a;
    b.openingShares = -0.0;
    EXPECT_NE(a, b);
    b.openingShares = 0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<StockPositionCycle>{}(a), std::hash<StockPositionCycle>{}(b));

    const std::string text = fullCycle().toString();
    EXPECT_EQ(text.rfind("StockPositionCycle(id=c1, walletId=w1, secid=1.510300, stockId=s1, openingType=CALIBRATED, "
                         "openingShares=100.5,",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("deletedAt=null"), std::string::npos);
    EXPECT_EQ(fullDividend().toString().rfind("StockTransaction(id=t1, operationId=op1,", 0), 0u);
    EXPECT_NE(fullDividend().toString().find("quantity=null"), std::string::npos);
}
