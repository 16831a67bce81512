#include "core/holdings/SnapshotBasisFingerprint.h"

#include "core/common/Text.h"
#include "core/ledger/testsupport/LedgerBuilders.h"
#include "core/ledger/testsupport/StockBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <stdexcept>

using namespace lkx::holdings;
using lkx::ledger::FifoAllocation;
using lkx::ledger::FundPositionCycle;
using lkx::ledger::FundTransaction;
using lkx::ledger::stock::StockPositionCycle;
using lkx::ledger::stock::StockTransaction;
namespace ledger = lkx::ledger;
namespace stock = lkx::ledger::stock;

namespace {

const auto& fingerprint = SnapshotBasisFingerprint::shared();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every list of the basis, so that a test names only what it sets.
struct Basis {
    std::vector<FundPositionCycle> cycles;
    std::vector<FundTransaction> transactions;
    std::optional<double> cash = 0.0;
    std::optional<std::int64_t> cashUpdatedAtMs;
    std::int32_t version = 6;
    std::vector<StockBasisInput> stocks;
    std::vector<StockPositionCycle> stockCycles;
    std::vector<StockTransaction> stockFacts;

    std::string text() const
    {
        return fingerprint.canonicalText(cycles, transactions, cash, cashUpdatedAtMs, version, stocks, stockCycles,
                                         stockFacts);
    }
    std::string digest() const
    {
        return fingerprint.compute(cycles, transactions, cash, cashUpdatedAtMs, version, stocks, stockCycles,
                                   stockFacts);
    }
    std::string failure() const
    {
        try {
            digest();
        } catch (const std::logic_error& e) {
            return e.what();
        }
        return "no failure";
    }
};

FundPositionCycle fundCycle(std::string id)
{
    FundPositionCycle c = lkx::ledger::fixtures::cycle(std::move(id));
    c.openedAt = 0;
    return c;
}

StockBasisInput legacyStock(std::string id)
{
    StockBasisInput s;
    s.id = std::move(id);
    s.normalizedSecid = "1.600000";
    s.shares = 100.0;
    s.createdAtMs = 1700000000000;
    return s;
}

StockPositionCycle stockCycle(std::string id)
{
    StockPositionCycle c = stock::fixtures::noneCycle(std::move(id), "0.000001");
    c.openedAt = 1700000000000;
    return c;
}

StockTransaction fact(std::string id, std::string cycleId, std::int64_t day, std::int64_t sequence)
{
    return stock::fixtures::buy(std::move(id), day, sequence, 100.0, 10.5, std::move(cycleId));
}

TEST(SnapshotBasisFingerprint, EmptyBasisIsTwoLines)
{
    Basis b;
    EXPECT_EQ(b.text(), "calculatorVersion=6\ncash=0.0@null");
    // printf 'calculatorVersion=6\ncash=0.0@null' | sha256sum
    EXPECT_EQ(b.digest(), "facacba13348c2deb856efebd5d7b03a4ff460f064bb0a33b43c43958c5996fb");
}

TEST(SnapshotBasisFingerprint, CashLine)
{
    struct Case {
        std::optional<double> cash;
        std::optional<std::int64_t> updatedAt;
        const char* line;
    } cases[] = {
        {std::nullopt, 1700000000000, "cash=null@1700000000000"},
        {12345678.9, std::nullopt, "cash=1.23456789E7@null"},
        {-0.0, std::nullopt, "cash=-0.0@null"},
        {0.1 + 0.2, -1, "cash=0.30000000000000004@-1"},
        {kNaN, std::nullopt, "cash=NaN@null"},
    };
    for (const auto& c : cases) {
        Basis b;
        b.cash = c.cash;
        b.cashUpdatedAtMs = c.updatedAt;
        EXPECT_EQ(b.text(), std::string("calculatorVersion=6\n") + c.line);
    }
}

TEST(SnapshotBasisFingerprint, FundRecordsAreWrittenWhole)
{
    Basis b;
    auto cycle = fundCycle("c1");
    cycle.openingType = ledger::LedgerOpeningType::EXISTING_HOLDING;
    cycle.openingShares = 1.0E7;
    cycle.openingCostPrice = 0.001;
    cycle.openingCostAmount = 0.000999;
    cycle.openingDate = -1;
    cycle.openedAt = 1700000000000;
    cycle.historyCompleteness = ledger::LedgerHistoryCompleteness::PARTIAL;
    cycle.pricingVenue = ledger::HoldingPricingVenue::OTC;
    b.cycles = {cycle};

    FundTransaction tx;
    tx.id = "t1";
    tx.operationId = "op1";
    tx.walletId = "w1";
    tx.fundCode = "000001";
    tx.fundId = "F-1";
    tx.positionCycleId = "c1";
    tx.type = ledger::LedgerTransactionType::SELL;
    tx.orderDate = 19800;
    tx.before1500 = true;
    tx.navDate = 19800;
    tx.confirmationDate = 19801;
    tx.confirmedNav = 1.2345;
    tx.referenceOfficialNav = kNaN;
    tx.shares = 100.0;
    tx.grossRedemptionAmount = 123.45;
    tx.netProceeds = 122.83;
    tx.fee = 0.62;
    tx.feeRate = 0.005;
    tx.navSource = ledger::NavSource::OFFICIAL_NAV;
    tx.sharesSource = ledger::SharesSource::USER_CONFIRMED;
    tx.feeSource = ledger::FeeSource::SYSTEM_ACCEPTED;
    tx.netProceedsSource = ledger::NetProceedsSource::SYSTEM_CALCULATED;
    tx.fifoAllocations = {
        FifoAllocation{ledger::FifoSourceType::OPENING, "c1", 60.0, 19700, 101, std::nullopt, 0.37},
        FifoAllocation{ledger::FifoSourceType::BUY, "t0", 40.0, std::nullopt, std::nullopt, "lt7", -0.0}};
    tx.realizedProfit = std::numeric_limits<double>::denorm_min();
    tx.memo = "备注";
    tx.createdAt = 1700000000000;
    tx.updatedAt = 1700000000001;
    tx.syncRevision = 3;
    tx.syncDirty = true;
    b.transactions = {tx};

    const std::string expected =
        "calculatorVersion=6\n"
        "cash=0.0@null\n"
        "cycle:FundPositionCycle(id=c1, walletId=w1, fundCode=000001, fundId=null, openingType=EXISTING_HOLDING, "
        "openingShares=1.0E7, openingCostPrice=0.001, openingCostAmount=9.99E-4, openingDate=-1, "
        "approximationStartEpochDay=null, openedAt=1700000000000, closedAt=null, closeReason=null, "
        "historyCompleteness=PARTIAL, pricingVenue=OTC, deletedAt=null, syncRevision=0, syncDirty=false, "
        "lastSyncedAt=null) \n"
        "tx:FundTransaction(id=t1, operationId=op1, sourceDraftId=null, walletId=w1, fundCode=000001, "
        "settlementAccountId=null, fundId=F-1, positionCycleId=c1, type=SELL, orderDate=19800, before1500=true, "
        "navDate=19800, confirmationDate=19801, confirmedNav=1.2345, referenceOfficialNav=NaN, shares=100.0, "
        "grossAmount=null, grossRedemptionAmount=123.45, netProceeds=122.83, fee=0.62, feeRate=0.005, "
        "navSource=OFFICIAL_NAV, sharesSource=USER_CONFIRMED, feeSource=SYSTEM_ACCEPTED, "
        "netProceedsSource=SYSTEM_CALCULATED, fifoAllocations=[FifoAllocation(sourceType=OPENING, sourceId=c1, "
        "shares=60.0, confirmationDate=19700, holdingDays=101, feeRule=null, fee=0.37), "
        "FifoAllocation(sourceType=BUY, sourceId=t0, shares=40.0, confirmationDate=null, holdingDays=null, "
        "feeRule=lt7, fee=-0.0)], realizedProfit=4.9E-324, recordDate=null, cashDividendAmount=null, "
        "exDividendDate=null, paymentDate=null, perShareAmount=null, addedShares=null, dividendAmount=null, "
        "reinvestNav=null, supersedesTransactionId=null, memo=备注, createdAt=1700000000000, "
        "updatedAt=1700000000001, deletedAt=null, syncRevision=3, syncDirty=true, lastSyncedAt=null) ";
    EXPECT_EQ(b.text(), expected);
    // The digest of the text above, taken with another SHA-256 tool.
    EXPECT_EQ(b.digest(), "6ed5733cb084f80717aaf8487ca17739e8af8f8ad44849562fdaf1e961e2a456");
}

TEST(SnapshotBasisFingerprint, IdsSortByUtf16Stably)
{
    Basis b;
    auto first = fundCycle("a");
    first.syncRevision = 1;
    auto second = fundCycle("a");
    second.syncRevision = 2;
    // U+1F600 (a surrogate pair) sorts before U+FF21 in UTF-16, after it in UTF-8 bytes.
    b.cycles = {fundCycle("b"), first, fundCycle("\xEF\xBC\xA1"), fundCycle("A"), second, fundCycle("\xF0\x9F\x98\x80"),
                fundCycle("ab")};
    std::vector<std::string> order;
    const std::string text = b.text();
    for (std::size_t pos = text.find("cycle:FundPositionCycle(id="); pos != std::string::npos;
         pos = text.find("cycle:FundPositionCycle(id=", pos + 1)) {
        const std::size_t start = pos + 27;
        const std::size_t end = text.find(", walletId", start);
        const std::size_t revision = text.find("syncRevision=", start) + 13;
        order.push_back(text.substr(start, end - start) + "#" + text.substr(revision, 1));
    }
    const std::vector<std::string> expected = {"A#0",           "a#1", "a#2", "ab#0", "b#0", "\xF0\x9F\x98\x80#0",
                                               "\xEF\xBC\xA1#0"};
    EXPECT_EQ(order, expected);
}

// Long ledgers are sorted with a shortcut on the ids' first bytes; it must give the order of the
// UTF-16 comparator itself for ids that share prefixes, end early, or hold multi-byte characters
// anywhere in the first eight bytes.
TEST(SnapshotBasisFingerprint, IdOrderOfManyIdsIsTheUtf16Order)
{
    const std::vector<std::string> pieces = {"a",
                                             "b",
                                             "A",
                                             "0",
                                             "-",
                                             "~",
                                             "\xC3\xA9",
                                             "\xE4\xB8\xAD",
                                             "\xEF\xBC\xA1",
                                             "\xF0\x9F\x98\x80",
                                             "\xEE\x80\x80",
                                             std::string(1, '\0')};
    std::mt19937 rng(1108);
    Basis b;
    for (int i = 0; i < 3'000; ++i) {
        std::string id;
        const int length = static_cast<int>(rng() % 12);
        for (int j = 0; j < length; ++j)
            id += pieces[rng() % pieces.size()];
        auto cycle = fundCycle(id);
        cycle.syncRevision = i;
        b.cycles.push_back(cycle);
    }
    std::vector<std::pair<std::string, std::int64_t>> expected;
    for (const auto& c : b.cycles)
        expected.emplace_back(c.id, c.syncRevision);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& x, const auto& y) { return lkx::common::utf16Less(x.first, y.first); });

    std::vector<std::pair<std::string, std::int64_t>> order;
    const std::string text = b.text();
    for (std::size_t pos = text.find("cycle:FundPositionCycle(id="); pos != std::string::npos;
         pos = text.find("cycle:FundPositionCycle(id=", pos + 1)) {
        const std::size_t start = pos + 27;
        const std::size_t end = text.find(", walletId=w1", start);
        const std::size_t revision = text.find("syncRevision=", end) + 13;
        order.emplace_back(text.substr(start, end - start),
                           std::stoll(text.substr(revision, text.find(',', revision) - revision)));
    }
    EXPECT_EQ(order, expected);
}

TEST(SnapshotBasisFingerprint, LastLineHasNoLineFeedAndDeletedRecordsCount)
{
    Basis b;
    FundTransaction tx;
    tx.id = "t";
    tx.deletedAt = 1700000000005;
    b.transactions = {tx};
    const std::string text = b.text();
    EXPECT_EQ(text.back(), ' ');
    EXPECT_NE(text.find(", deletedAt=1700000000005, "), std::string::npos);
    EXPECT_EQ(text.find("\ntx:"), text.rfind('\n'));
}

TEST(SnapshotBasisFingerprint, LegacyStockLines)
{
    Basis b;
    auto plain = legacyStock("s2");
    plain.shares = -0.0;
    auto full = legacyStock("s1");
    full.shares = 1.0E7;
    full.costPrice = 12.5;
    full.openingDateEpochDay = 19000;
    full.approximationStartEpochDay = -3;
    full.deletedAtMs = 1700000000009;
    b.stocks = {plain, full};
    EXPECT_EQ(b.text(), "calculatorVersion=6\ncash=0.0@null\n"
                        "stock:s1\x1F"
                        "1.600000\x1F"
                        "1.0E7\x1F"
                        "12.5\x1F"
                        "1700000000000\x1F"
                        "19000\x1F"
                        "-3\x1F"
                        "1700000000009\n"
                        "stock:s2\x1F"
                        "1.600000\x1F"
                        "0.0\x1F-\x1F"
                        "1700000000000\x1F-\x1F-\x1F-");
}

TEST(SnapshotBasisFingerprint, StockLedgerSegment)
{
    Basis b;
    auto cycle = stockCycle("k1");
    cycle.stockId = "stk";
    cycle.openingType = ledger::LedgerOpeningType::CALIBRATED;
    cycle.openingShares = 200.0;
    cycle.openingCostPrice = 3.25;
    cycle.openingCostAmount = 650.0;
    cycle.openingDate = 19990;
    cycle.closedAt = 1700000000100;
    cycle.closeReason = ledger::LedgerCloseReason::CLEARED;
    cycle.syncRevision = 7;
    auto dividend = fact("f3", "k1", 20000, 2);
    dividend.type = stock::StockTransactionType::CASH_DIVIDEND;
    dividend.quantity.reset();
    dividend.price.reset();
    dividend.priceBasis = stock::StockPriceBasis::QFQ_NORMALIZED;
    dividend.cashAmount = 12.0;
    dividend.perShare = 0.06;
    dividend.recordDate = 19998;
    dividend.paymentDate = 20001;
    dividend.deletedAt = 1700000000200;
    b.stockCycles = {stockCycle("k2"), cycle};
    b.stockFacts = {dividend, fact("f1", "k1", 19999, 5), fact("f2", "k1", 20000, 1)};
    EXPECT_EQ(b.text(), "calculatorVersion=6\ncash=0.0@null\n"
                        "stockCycle:k1\x1Fw1\x1F"
                        "0.000001\x1Fstk\x1F"
                        "CALIBRATED\x1F"
                        "200.0\x1F"
                        "3.25\x1F"
                        "650.0\x1F"
                        "19990\x1F-\x1F"
                        "1700000000000\x1F"
                        "1700000000100\x1F"
                        "CLEARED\x1F"
                        "COMPLETE\x1F-\n"
                        "stockFact:k1\x1F"
                        "19999\x1F"
                        "5\x1F"
                        "BUY\x1F"
                        "100.0\x1F"
                        "10.5\x1F"
                        "RAW_EXECUTION\x1F-\x1F-"
                        "\x1F-\x1F-\x1F-\n"
                        "stockFact:k1\x1F"
                        "20000\x1F"
                        "1\x1F"
                        "BUY\x1F"
                        "100.0\x1F"
                        "10.5\x1F"
                        "RAW_EXECUTION\x1F-\x1F-"
                        "\x1F-\x1F-\x1F-\n"
                        "stockFact:k1\x1F"
                        "20000\x1F"
                        "2\x1F"
                        "CASH_DIVIDEND\x1F-\x1F-\x1F"
                        "QFQ_NORMALIZED\x1F"
                        "12.0\x1F"
                        "0.06\x1F"
                        "19998\x1F"
                        "20001\x1F"
                        "1700000000200\n"
                        "stockCycle:k2\x1Fw1\x1F"
                        "0.000001\x1F-\x1FNONE\x1F"
                        "0.0\x1F-\x1F-\x1F-\x1F-\x1F"
                        "1700000000000\x1F-\x1F-\x1F"
                        "COMPLETE\x1F-");
}

TEST(SnapshotBasisFingerprint, FactsDifferingOnlyInIdGiveEqualLinesInIdOrder)
{
    Basis b;
    b.stockCycles = {stockCycle("k")};
    auto late = fact("f2", "k", 20000, 1);
    late.memo = "second";
    b.stockFacts = {late, fact("f1", "k", 20000, 1)};
    const std::string text = b.text();
    const std::string line = "stockFact:k\x1F"
                             "20000\x1F"
                             "1\x1F"
                             "BUY\x1F"
                             "100.0\x1F"
                             "10.5\x1F"
                             "RAW_EXECUTION"
                             "\x1F-\x1F-\x1F-\x1F-\x1F-";
    EXPECT_EQ(text.substr(text.find("\nstockFact:") + 1), line + "\n" + line);
}

TEST(SnapshotBasisFingerprint, OnlyFieldsThatAreWrittenChangeTheDigest)
{
    Basis b;
    b.cycles = {fundCycle("c")};
    b.stockCycles = {stockCycle("k")};
    b.stockFacts = {fact("f", "k", 20000, 1)};
    const std::string before = b.digest();
    b.stockCycles[0].syncRevision = 9;
    b.stockFacts[0].memo = "changed";
    b.stockFacts[0].createdAt = 5;
    EXPECT_EQ(b.digest(), before);
    b.cycles[0].syncRevision = 1;
    EXPECT_NE(b.digest(), before);
}

TEST(SnapshotBasisFingerprint, Failures)
{
    const std::string nonFinite = "Stock fingerprint 输入含非有限 Double（shares/costPrice）";
    {
        Basis b;
        b.stocks = {legacyStock("s")};
        b.stocks[0].shares = kNaN;
        // Reported before the segment's own failure.
        b.stockFacts = {fact("f", "nowhere", 1, 1)};
        EXPECT_EQ(b.failure(), nonFinite);
    }
    {
        Basis b;
        b.stockCycles = {stockCycle("k")};
        b.stockCycles[0].openingCostAmount = -std::numeric_limits<double>::infinity();
        EXPECT_EQ(b.failure(), nonFinite);
    }
    {
        Basis b;
        b.stockCycles = {stockCycle("k")};
        b.stockFacts = {fact("f", "k", 1, 1)};
        b.stockFacts[0].perShare = kNaN;
        EXPECT_EQ(b.failure(), nonFinite);
    }
    {
        Basis b;
        b.stocks = {legacyStock("dup")};
        auto c = stockCycle("dup");
        c.secid = "1.600000";
        b.stockCycles = {stockCycle("k"), c};
        EXPECT_EQ(b.failure(), "stock 1.600000 同时出现在 legacy 与事实账本指纹段: dup");
    }
    {
        Basis b;
        b.stockFacts = {fact("f9", "k9", 1, 1), fact("f8", "k8", 1, 1)};
        EXPECT_EQ(b.failure(), "stock fact f9 归属不存在的账本周期: k9");
    }
    {
        // Without stock-ledger lists there is no segment and no check.
        Basis b;
        b.stocks = {legacyStock("s")};
        EXPECT_EQ(b.failure(), "no failure");
        EXPECT_EQ(b.text().find("stockCycle:"), std::string::npos);
    }
}

TEST(SnapshotBasisFingerprint, CanonicalDouble)
{
    EXPECT_EQ(fingerprint.canonicalDouble(-0.0), "0.0");
    EXPECT_EQ(fingerprint.canonicalDouble(0.0), "0.0");
    EXPECT_EQ(fingerprint.canonicalDouble(1.0E7), "1.0E7");
    EXPECT_EQ(fingerprint.canonicalDouble(-2.5), "-2.5");
    EXPECT_EQ(fingerprint.canonicalDouble(std::numeric_limits<double>::denorm_min()), "4.9E-324");
    EXPECT_THROW(fingerprint.canonicalDouble(kNaN), std::logic_error);
    EXPECT_THROW(fingerprint.canonicalDouble(std::numeric_limits<double>::infinity()), std::logic_error);
}

} // namespace
