#include "app/models/StoredLedgerConversion.h"

#include "StoreTestSupport.h"
#include "core/ledger/LedgerError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace larkspur::models;
using namespace larkspur::models::testing;
namespace ledger = lkx::ledger;
namespace stock = lkx::ledger::stock;
using Convert = StoredLedgerConversion;

namespace {

const std::string kUpper = "ABCDEF00-0000-4000-8000-00000000000A";
const std::string kLower = "abcdef00-0000-4000-8000-00000000000a";

void expectInvalidInput(const std::function<void()>& convert, const std::string& what)
{
    try {
        convert();
        ADD_FAILURE() << what << ": a text that is not a UUID was accepted";
    } catch (const ledger::LedgerError& e) {
        EXPECT_EQ(e.code(), ledger::LedgerError::kInvalidInput) << what;
    }
}

} // namespace

// Row -> record -> row gives the row back for every field of the five ledger classes.
TEST(StoredLedgerConversion, FullRowsSurviveTheWayThroughTheCore)
{
    const auto cycle = fundCycle(1, 2);
    EXPECT_EQ(Convert::storedCycle(Convert::coreCycle(cycle)), cycle);
    const auto transaction = fundTransaction(3, 2, 1);
    EXPECT_EQ(Convert::storedTransaction(Convert::coreTransaction(transaction)), transaction);
    const auto d = draft(4, 2);
    EXPECT_EQ(Convert::storedDraft(Convert::coreDraft(d)), d);
    const auto sc = stockCycle(5, 2);
    EXPECT_EQ(Convert::storedStockCycle(Convert::coreStockCycle(sc)), sc);
    const auto fact = stockFact(6, 2, 5);
    EXPECT_EQ(Convert::storedStockTransaction(Convert::coreStockTransaction(fact)), fact);
    const auto task = rebuildTask(7);
    EXPECT_EQ(Convert::storedRebuildTask(Convert::coreRebuildTask(task)), task);
}

TEST(StoredLedgerConversion, UnknownRawTextReadsAsTheVocabularysFallback)
{
    auto cycle = fundCycle(1, 2);
    cycle.openingTypeRaw = "calibrated";
    cycle.closeReasonRaw = "";
    cycle.historyCompletenessRaw = "partial";
    cycle.pricingVenueRaw = "otc";
    auto core = Convert::coreCycle(cycle);
    EXPECT_EQ(core.openingType, ledger::LedgerOpeningType::NONE);
    EXPECT_EQ(core.closeReason, ledger::LedgerCloseReason::CLEARED);
    EXPECT_EQ(core.historyCompleteness, ledger::LedgerHistoryCompleteness::COMPLETE);
    EXPECT_EQ(core.pricingVenue, ledger::HoldingPricingVenue::UNKNOWN);
    cycle.closeReasonRaw.reset();
    EXPECT_EQ(Convert::coreCycle(cycle).closeReason, std::nullopt);

    auto t = fundTransaction(3, 2, 1);
    t.typeRaw = "";
    t.navSourceRaw = "official_nav";
    t.sharesSourceRaw = "SYSTEM_ACCEPTED";
    t.feeSourceRaw = "?";
    t.netProceedsSourceRaw = "";
    t.fifoAllocations = {allocation("opening"), allocation("buy"), allocation("OPENING"), allocation("BUY")};
    const auto coreT = Convert::coreTransaction(t);
    EXPECT_EQ(coreT.type, ledger::LedgerTransactionType::BUY);
    EXPECT_EQ(coreT.navSource, ledger::NavSource::NONE);
    EXPECT_EQ(coreT.sharesSource, ledger::SharesSource::NONE);
    EXPECT_EQ(coreT.feeSource, ledger::FeeSource::NONE);
    EXPECT_EQ(coreT.netProceedsSource, ledger::NetProceedsSource::NONE);
    ASSERT_EQ(coreT.fifoAllocations.size(), 4u);
    EXPECT_EQ(coreT.fifoAllocations[0].sourceType, ledger::FifoSourceType::REINVEST);
    EXPECT_EQ(coreT.fifoAllocations[1].sourceType, ledger::FifoSourceType::REINVEST);
    EXPECT_EQ(coreT.fifoAllocations[2].sourceType, ledger::FifoSourceType::OPENING);
    EXPECT_EQ(coreT.fifoAllocations[3].sourceType, ledger::FifoSourceType::BUY);

    auto d = draft(4, 2);
    d.statusRaw = "";
    d.replayStatusRaw = "Done";
    d.positionCycleId.reset();
    const auto coreD = Convert::coreDraft(d);
    EXPECT_EQ(coreD.status, ledger::LedgerDraftStatus::PENDING_NAV);
    EXPECT_EQ(coreD.replayStatus, ledger::LedgerReplayStatus::NONE);
    EXPECT_EQ(coreD.positionCycleId, std::nullopt);

    auto sc = stockCycle(5, 2);
    sc.openingTypeRaw = "calibrated";
    sc.closeReasonRaw = "cleared";
    sc.historyCompletenessRaw = "partial";
    const auto coreSc = Convert::coreStockCycle(sc);
    EXPECT_EQ(coreSc.openingType, ledger::LedgerOpeningType::NONE);
    EXPECT_EQ(coreSc.closeReason, ledger::LedgerCloseReason::CLEARED);
    EXPECT_EQ(coreSc.historyCompleteness, ledger::LedgerHistoryCompleteness::COMPLETE);

    auto fact = stockFact(6, 2, 5);
    fact.typeRaw = "sell";
    fact.priceBasisRaw = "";
    const auto coreF = Convert::coreStockTransaction(fact);
    EXPECT_EQ(coreF.type, stock::StockTransactionType::BUY);
    EXPECT_EQ(coreF.priceBasis, stock::StockPriceBasis::RAW_EXECUTION);

    auto task = rebuildTask(7);
    task.statusRaw = "Running";
    EXPECT_EQ(Convert::coreRebuildTask(task).status, ledger::LedgerRebuildStatus::PENDING);
}

TEST(StoredLedgerConversion, UpperCaseUuidTextIsStoredAndReadInLowerCase)
{
    auto core = Convert::coreStockTransaction(stockFact(6, 2, 5));
    core.id = kUpper;
    core.stockId = kUpper;
    const auto row = Convert::storedStockTransaction(core);
    EXPECT_EQ(row.id, kLower);
    EXPECT_EQ(row.stockId, kLower);
    EXPECT_EQ(Convert::coreStockTransaction(row).id, kLower);

    auto stored = stockCycle(5, 2);
    stored.id = kUpper;
    EXPECT_EQ(Convert::coreStockCycle(stored).id, kLower);
}

// A required id that is not a UUID is refused instead of being replaced by a random one, which
// would orphan every row that points to it.
TEST(StoredLedgerConversion, ARequiredIdThatIsNoUuidIsRefused)
{
    const auto cycle = Convert::coreCycle(fundCycle(1, 2));
    const auto transaction = Convert::coreTransaction(fundTransaction(3, 2, 1));
    const auto d = Convert::coreDraft(draft(4, 2));
    const auto sc = Convert::coreStockCycle(stockCycle(5, 2));
    const auto fact = Convert::coreStockTransaction(stockFact(6, 2, 5));
    const auto task = Convert::coreRebuildTask(rebuildTask(7));

    struct Case {
        std::string what;
        std::function<void()> convert;
    };
    auto broken = [](auto record, auto member) {
        record.*member = "cycle-1";
        return record;
    };
    using FC = ledger::FundPositionCycle;
    using FT = ledger::FundTransaction;
    using FD = ledger::FundTransactionDraft;
    using SC = stock::StockPositionCycle;
    using ST = stock::StockTransaction;
    using RT = ledger::LedgerRebuildTask;
    const Case cases[] = {
        {"cycle id", [&] { Convert::storedCycle(broken(cycle, &FC::id)); }},
        {"cycle walletId", [&] { Convert::storedCycle(broken(cycle, &FC::walletId)); }},
        {"transaction id", [&] { Convert::storedTransaction(broken(transaction, &FT::id)); }},
        {"transaction operationId", [&] { Convert::storedTransaction(broken(transaction, &FT::operationId)); }},
        {"transaction walletId", [&] { Convert::storedTransaction(broken(transaction, &FT::walletId)); }},
        {"transaction positionCycleId", [&] { Convert::storedTransaction(broken(transaction, &FT::positionCycleId)); }},
        {"draft id", [&] { Convert::storedDraft(broken(d, &FD::id)); }},
        {"draft operationId", [&] { Convert::storedDraft(broken(d, &FD::operationId)); }},
        {"draft walletId", [&] { Convert::storedDraft(broken(d, &FD::walletId)); }},
        {"stock cycle id", [&] { Convert::storedStockCycle(broken(sc, &SC::id)); }},
        {"stock cycle walletId", [&] { Convert::storedStockCycle(broken(sc, &SC::walletId)); }},
        {"fact id", [&] { Convert::storedStockTransaction(broken(fact, &ST::id)); }},
        {"fact operationId", [&] { Convert::storedStockTransaction(broken(fact, &ST::operationId)); }},
        {"fact walletId", [&] { Convert::storedStockTransaction(broken(fact, &ST::walletId)); }},
        {"fact positionCycleId", [&] { Convert::storedStockTransaction(broken(fact, &ST::positionCycleId)); }},
        {"task taskId", [&] { Convert::storedRebuildTask(broken(task, &RT::taskId)); }},
        {"task walletId", [&] { Convert::storedRebuildTask(broken(task, &RT::walletId)); }},
        {"empty id",
         [&] {
             auto empty = cycle;
             empty.id.clear();
             Convert::storedCycle(empty);
         }},
    };
    for (const auto& c : cases)
        expectInvalidInput(c.convert, c.what);
}

TEST(StoredLedgerConversion, AnOptionalIdThatIsNoUuidIsLeftOut)
{
    auto transaction = Convert::coreTransaction(fundTransaction(3, 2, 1));
    transaction.supersedesTransactionId = "tx-1";
    transaction.sourceDraftId = "";
    transaction.fundId = std::nullopt;
    const auto row = Convert::storedTransaction(transaction);
    EXPECT_FALSE(row.supersedesTransactionId);
    EXPECT_FALSE(row.sourceDraftId);
    EXPECT_FALSE(row.fundId);

    auto sc = Convert::coreStockCycle(stockCycle(5, 2));
    sc.stockId = "stock-1";
    EXPECT_FALSE(Convert::storedStockCycle(sc).stockId);
}

TEST(StoredLedgerConversion, EnumerationsAreWrittenByEntryName)
{
    auto task = Convert::coreRebuildTask(rebuildTask(7));
    task.status = ledger::LedgerRebuildStatus::COMPLETED;
    task.fromEpochDay = -1;
    const auto row = Convert::storedRebuildTask(task);
    EXPECT_EQ(row.statusRaw, "COMPLETED");
    EXPECT_EQ(row.dedupKey, task.dedupKey());
    EXPECT_EQ(row.dedupKey, uuid(1) + "|-1|19010|ledger-rebuild");

    auto c = Convert::coreCycle(fundCycle(1, 2));
    c.closeReason.reset();
    c.pricingVenue = ledger::HoldingPricingVenue::EXCHANGE;
    const auto stored = Convert::storedCycle(c);
    EXPECT_FALSE(stored.closeReasonRaw);
    EXPECT_EQ(stored.pricingVenueRaw, "EXCHANGE");
    EXPECT_EQ(stored.pricingVenue(), FundPricingVenue::EXCHANGE);
}

// A write refuses what a read would only guess at; every entry name, upper-case UUIDs and absent
// optional texts pass.
TEST(StoredLedgerConversion, RowFaultNamesTheFirstUnknownTextOrBadId)
{
    EXPECT_FALSE(Convert::rowFault(fundCycle(1, 2)));
    EXPECT_FALSE(Convert::rowFault(fundTransaction(3, 2, 1)));
    EXPECT_FALSE(Convert::rowFault(draft(4, 2)));
    EXPECT_FALSE(Convert::rowFault(stockCycle(5, 2)));
    EXPECT_FALSE(Convert::rowFault(stockFact(6, 2, 5)));
    auto open = fundCycle(1, 2);
    open.closeReasonRaw.reset();
    open.walletId = kUpper;
    EXPECT_FALSE(Convert::rowFault(open));

    auto cycle = fundCycle(1, 2);
    cycle.pricingVenueRaw = "otc";
    auto transaction = fundTransaction(3, 2, 1);
    transaction.typeRaw = "sell";
    auto badOperation = fundTransaction(3, 2, 1);
    badOperation.operationId = "op-1";
    auto badDraft = draft(4, 2);
    badDraft.replayStatusRaw = "DONE";
    auto badStockCycle = stockCycle(5, 2);
    badStockCycle.historyCompletenessRaw = "partial";
    auto badFact = stockFact(6, 2, 5);
    badFact.priceBasisRaw = "raw";
    const std::vector<std::pair<std::optional<ledger::LedgerError>, std::string>> faults{
        {Convert::rowFault(cycle), "pricingVenueRaw“otc”"},
        {Convert::rowFault(transaction), "typeRaw“sell”"},
        {Convert::rowFault(badOperation), "operationId“op-1”"},
        {Convert::rowFault(badDraft), "replayStatusRaw“DONE”"},
        {Convert::rowFault(badStockCycle), "historyCompletenessRaw“partial”"},
        {Convert::rowFault(badFact), "priceBasisRaw“raw”"},
    };
    for (const auto& [fault, part] : faults) {
        ASSERT_TRUE(fault) << part;
        EXPECT_EQ(fault->code(), ledger::LedgerError::kInvalidInput);
        EXPECT_NE(fault->message().find(part), std::string::npos) << fault->message();
    }
}
