#include "core/ledger/LedgerValidator.h"

#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace lkx::ledger;

namespace {

using Type = LedgerTransactionType;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

FundTransaction base(Type type)
{
    FundTransaction t = fixtures::tx("t1", "c1", type);
    switch (type) {
    case Type::BUY:
        t.orderDate = 20000;
        t.navDate = 20000;
        t.confirmationDate = 20001;
        t.confirmedNav = 1.2345;
        t.grossAmount = 1000.0;
        t.shares = 808.9;
        t.fee = 1.5;
        t.feeRate = 0.15;
        t.sharesSource = SharesSource::USER_CONFIRMED;
        break;
    case Type::SELL:
        t.orderDate = 20000;
        t.navDate = 20000;
        t.confirmationDate = 20002;
        t.confirmedNav = 1.2345;
        t.shares = 100.0;
        t.grossRedemptionAmount = 123.45;
        t.netProceeds = 122.95;
        t.fee = 0.5;
        t.realizedProfit = 12.95;
        t.fifoAllocations = {FifoAllocation{.sourceType = FifoSourceType::BUY, .sourceId = "b1", .shares = 100.0}};
        t.sharesSource = SharesSource::USER_CONFIRMED;
        break;
    case Type::DIVIDEND_REINVEST:
        t.recordDate = 19999;
        t.exDividendDate = 20000;
        t.navDate = 20000;
        t.confirmationDate = 20001;
        t.addedShares = 12.3456;
        t.dividendAmount = 15.0;
        t.reinvestNav = 1.215;
        t.sharesSource = SharesSource::USER_CONFIRMED;
        break;
    case Type::CASH_DIVIDEND:
        t.recordDate = 19999;
        t.exDividendDate = 20000;
        t.paymentDate = 20002;
        t.cashDividendAmount = 15.0;
        t.perShareAmount = 0.015;
        break;
    }
    return t;
}

std::string messageOf(const std::optional<LedgerError>& e)
{
    if (!e)
        return "";
    EXPECT_EQ(e->code(), LedgerError::kInvalidInput);
    return e->message();
}

} // namespace

TEST(LedgerValidator, FullRecordsOfEveryTypePass)
{
    for (Type type : lkx::common::enumValues<Type>())
        EXPECT_EQ(messageOf(LedgerValidator::validateTransaction(base(type))), "") << type;
}

TEST(LedgerValidator, TransactionRulesAndMessages)
{
    struct Case {
        const char* what;
        Type type;
        std::function<void(FundTransaction&)> change;
        std::string message;
    } cases[] = {
        // Identity fields.
        {"blank id", Type::BUY, [](auto& t) { t.id = " \t"; }, "transaction id/operationId must not be blank"},
        {"empty operationId", Type::CASH_DIVIDEND, [](auto& t) { t.operationId.clear(); },
         "transaction id/operationId must not be blank"},
        {"ideographic-space fund code", Type::SELL, [](auto& t) { t.fundCode = "\u3000"; },
         "transaction walletId/fundCode/positionCycleId must not be blank"},
        {"blank cycle", Type::BUY, [](auto& t) { t.positionCycleId = "\n"; },
         "transaction walletId/fundCode/positionCycleId must not be blank"},
        {"blank id wins over blank wallet", Type::BUY,
         [](auto& t) {
             t.id = "";
             t.walletId = "";
         },
         "transaction id/operationId must not be blank"},
        // Date order, checked before the required values.
        {"order after nav", Type::BUY, [](auto& t) { t.orderDate = 20001; }, "orderDate(20001) > navDate(20000)"},
        {"confirmation before nav, order missing", Type::BUY,
         [](auto& t) {
             t.orderDate.reset();
             t.confirmationDate = 19999;
         },
         "navDate(20000) > confirmationDate(19999)"},
        {"order after confirmation without nav", Type::SELL,
         [](auto& t) {
             t.navDate.reset();
             t.orderDate = 20003;
         },
         "orderDate(20003) > confirmationDate(20002)"},
        {"negative days keep their sign", Type::BUY,
         [](auto& t) {
             t.orderDate = -5;
             t.navDate = -6;
         },
         "orderDate(-5) > navDate(-6)"},
        {"equal days pass", Type::BUY, [](auto& t) { t.confirmationDate = 20000; }, ""},
        // Required values by type.
        {"buy without order date", Type::BUY, [](auto& t) { t.orderDate.reset(); }, "orderDate is required"},
        {"buy without nav", Type::BUY, [](auto& t) { t.confirmedNav.reset(); }, "confirmedNav is required"},
        {"nav of zero", Type::SELL, [](auto& t) { t.confirmedNav = 0.0; }, "confirmedNav must be > 0"},
        {"nav of five decimals", Type::BUY, [](auto& t) { t.confirmedNav = 1.23456; },
         "confirmedNav exceeds 4 decimals"},
        {"gross amount of three decimals", Type::BUY, [](auto& t) { t.grossAmount = 100.005; },
         "grossAmount exceeds 2 decimals"},
        {"negative gross amount", Type::BUY, [](auto& t) { t.grossAmount = -1.0; }, "grossAmount must be > 0"},
        {"zero shares", Type::BUY, [](auto& t) { t.shares = 0.0; }, "shares must be > 0"},
        {"NaN shares", Type::SELL, [](auto& t) { t.shares = kNaN; }, "shares must be > 0"},
        {"infinite shares", Type::SELL, [](auto& t) { t.shares = kInf; }, "shares must be > 0"},
        {"sell without shares", Type::SELL, [](auto& t) { t.shares.reset(); }, "shares is required"},
        {"sell needs no gross amount", Type::SELL,
         [](auto& t) {
             t.netProceeds.reset();
             t.realizedProfit.reset();
         },
         ""},
        {"reinvest without ex-dividend day", Type::DIVIDEND_REINVEST, [](auto& t) { t.exDividendDate.reset(); },
         "exDividendDate is required"},
        {"reinvest without confirmation day", Type::DIVIDEND_REINVEST, [](auto& t) { t.confirmationDate.reset(); },
         "confirmationDate is required"},
        {"reinvest with five-decimal shares", Type::DIVIDEND_REINVEST, [](auto& t) { t.addedShares = 1.00001; },
         "addedShares exceeds 4 decimals"},
        {"cash dividend without amount", Type::CASH_DIVIDEND, [](auto& t) { t.cashDividendAmount.reset(); },
         "cashDividendAmount is required"},
        {"cash dividend of a tenth of a fen", Type::CASH_DIVIDEND, [](auto& t) { t.cashDividendAmount = 0.001; },
         "cashDividendAmount exceeds 2 decimals"},
        // Shares source.
        {"buy shares not confirmed", Type::BUY, [](auto& t) { t.sharesSource = SharesSource::NONE; },
         "BUY sharesSource must be USER_CONFIRMED"},
        {"sell shares not confirmed", Type::SELL, [](auto& t) { t.sharesSource = SharesSource::NONE; },
         "SELL sharesSource must be USER_CONFIRMED"},
        {"reinvest shares not confirmed", Type::DIVIDEND_REINVEST, [](auto& t) { t.sharesSource = SharesSource::NONE; },
         "DIVIDEND_REINVEST sharesSource must be USER_CONFIRMED"},
        {"cash dividend has no shares source", Type::CASH_DIVIDEND,
         [](auto& t) { t.sharesSource = SharesSource::NONE; }, ""},
        // Fields the type does not use.
        {"buy with realised profit of zero", Type::BUY, [](auto& t) { t.realizedProfit = 0.0; },
         "realizedProfit must be empty for BUY"},
        {"sell with gross amount", Type::SELL, [](auto& t) { t.grossAmount = 123.45; },
         "grossAmount must be empty for SELL"},
        {"buy with slices", Type::BUY,
         [](auto& t) { t.fifoAllocations = {FifoAllocation{.sourceId = "c1", .shares = 1.0}}; }, ""},
        {"cash dividend carrying shares", Type::CASH_DIVIDEND, [](auto& t) { t.shares = 10.0; },
         "shares must be empty for CASH_DIVIDEND"},
        {"first forbidden field in table order", Type::CASH_DIVIDEND,
         [](auto& t) {
             t.fifoAllocations = {FifoAllocation{}};
             t.addedShares = 1.0;
             t.confirmedNav = 1.0;
         },
         "confirmedNav must be empty for CASH_DIVIDEND"},
        {"reinvest with slices", Type::DIVIDEND_REINVEST, [](auto& t) { t.fifoAllocations = {FifoAllocation{}}; },
         "fifoAllocations must be empty for DIVIDEND_REINVEST"},
        {"reinvest with order date", Type::DIVIDEND_REINVEST, [](auto& t) { t.orderDate = 20000; },
         "orderDate must be empty for DIVIDEND_REINVEST"},
        {"cash dividend with nav day", Type::CASH_DIVIDEND, [](auto& t) { t.navDate = 20000; },
         "navDate must be empty for CASH_DIVIDEND"},
        {"buy with record day", Type::BUY, [](auto& t) { t.recordDate = 1; }, "recordDate must be empty for BUY"},
        {"sell with reinvest nav", Type::SELL, [](auto& t) { t.reinvestNav = 1.0; },
         "reinvestNav must be empty for SELL"},
        // Dividend day chain.
        {"record after ex-dividend", Type::CASH_DIVIDEND, [](auto& t) { t.recordDate = 20001; },
         "recordDate(20001) > exDividendDate(20000)"},
        {"payment before ex-dividend", Type::CASH_DIVIDEND, [](auto& t) { t.paymentDate = 19999; },
         "paymentDate(19999) < exDividendDate(20000)"},
        {"payment on the ex-dividend day", Type::CASH_DIVIDEND, [](auto& t) { t.paymentDate = 20000; }, ""},
        {"reinvest priced before ex-dividend", Type::DIVIDEND_REINVEST,
         [](auto& t) {
             t.recordDate.reset();
             t.navDate = 19999;
             t.confirmationDate = 19999;
         },
         "exDividendDate(20000) > navDate(19999)"},
        {"reinvest record after ex-dividend", Type::DIVIDEND_REINVEST, [](auto& t) { t.recordDate = 20005; },
         "recordDate(20005) > exDividendDate(20000)"},
        {"other fields are not examined", Type::SELL,
         [](auto& t) {
             t.memo = "";
             t.supersedesTransactionId = " ";
             t.before1500 = false;
             t.referenceOfficialNav = kNaN;
             t.navSource = NavSource::NONE;
         },
         ""},
    };
    for (const auto& c : cases) {
        FundTransaction t = base(c.type);
        c.change(t);
        EXPECT_EQ(messageOf(LedgerValidator::validateTransaction(t)), c.message) << c.what;
    }
}

TEST(LedgerValidator, DraftRulesAndMessages)
{
    const auto draft = [](Type type) {
        FundTransactionDraft d{.id = "d1", .operationId = "op1", .walletId = "w1", .fundCode = "000001", .type = type};
        d.orderDate = 20000;
        d.grossAmount = 1000.0;
        d.shares = 100.0;
        d.addedShares = 1.5;
        d.cashDividendAmount = 2.5;
        return d;
    };
    struct Case {
        const char* what;
        Type type;
        std::function<void(FundTransactionDraft&)> change;
        std::string message;
    } cases[] = {
        {"buy without cycle", Type::BUY, [](auto&) {}, ""},
        {"blank operation", Type::BUY, [](auto& d) { d.operationId = "  "; }, "draft id/operationId must not be blank"},
        {"blank wallet", Type::SELL, [](auto& d) { d.walletId = ""; }, "draft walletId/fundCode must not be blank"},
        {"date order", Type::BUY,
         [](auto& d) {
             d.navDate = 20002;
             d.confirmationDate = 20001;
         },
         "navDate(20002) > confirmationDate(20001)"},
        {"buy reserving shares", Type::BUY, [](auto& d) { d.reservedShares = 1.0; },
         "BUY draft reservedShares must be 0"},
        {"buy with negative zero reserved", Type::BUY, [](auto& d) { d.reservedShares = -0.0; }, ""},
        {"buy with NaN reserved", Type::BUY, [](auto& d) { d.reservedShares = kNaN; },
         "BUY draft reservedShares must be 0"},
        {"buy amount of three decimals", Type::BUY, [](auto& d) { d.grossAmount = 10.001; },
         "grossAmount exceeds 2 decimals"},
        {"buy draft without amount", Type::BUY, [](auto& d) { d.grossAmount.reset(); }, "grossAmount is required"},
        {"sell reserving its shares", Type::SELL, [](auto& d) { d.reservedShares = 100.0; }, ""},
        {"sell without shares", Type::SELL, [](auto& d) { d.shares.reset(); }, "shares is required"},
        {"sell shares checked before reserved", Type::SELL,
         [](auto& d) {
             d.shares = 0.0;
             d.reservedShares = -1.0;
         },
         "shares must be > 0"},
        {"sell reserving negative", Type::SELL, [](auto& d) { d.reservedShares = -0.5; },
         "reservedShares must be >= 0 with <= 4 decimals"},
        {"sell reserving five decimals", Type::SELL, [](auto& d) { d.reservedShares = 1.23456; },
         "reservedShares must be >= 0 with <= 4 decimals"},
        {"sell reserving NaN", Type::SELL, [](auto& d) { d.reservedShares = kNaN; },
         "reservedShares must be >= 0 with <= 4 decimals"},
        {"sell reserving infinity", Type::SELL, [](auto& d) { d.reservedShares = kInf; },
         "reservedShares must be >= 0 with <= 4 decimals"},
        {"reinvest reserving", Type::DIVIDEND_REINVEST, [](auto& d) { d.reservedShares = 0.1; },
         "DIVIDEND_REINVEST draft reservedShares must be 0"},
        {"reinvest without shares", Type::DIVIDEND_REINVEST, [](auto& d) { d.addedShares.reset(); },
         "addedShares is required"},
        {"cash dividend reserving", Type::CASH_DIVIDEND, [](auto& d) { d.reservedShares = 2.0; },
         "CASH_DIVIDEND draft reservedShares must be 0"},
        {"cash dividend of zero", Type::CASH_DIVIDEND, [](auto& d) { d.cashDividendAmount = 0.0; },
         "cashDividendAmount must be > 0"},
    };
    for (const auto& c : cases) {
        FundTransactionDraft d = draft(c.type);
        c.change(d);
        EXPECT_EQ(messageOf(LedgerValidator::validateDraft(d)), c.message) << c.what;
    }
}

TEST(LedgerValidator, OpeningBaseline)
{
    struct Case {
        double shares;
        std::optional<double> costPrice;
        std::string message;
    } cases[] = {
        {0.0, std::nullopt, ""},
        {-0.0, 0.0, ""},
        {1000.1234, 1.2345, ""},
        {-1.0, std::nullopt, "openingShares must be >= 0"},
        {kNaN, std::nullopt, "openingShares must be >= 0"},
        {kInf, 1.0, "openingShares must be >= 0"},
        {1.00001, std::nullopt, "openingShares exceeds 4 decimals"},
        {10.0, -0.01, "openingCostPrice must be >= 0"},
        {10.0, kNaN, "openingCostPrice must be >= 0"},
        {10.0, 1.23456, "openingCostPrice exceeds 4 decimals"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(LedgerValidator::validateOpeningBaseline(c.shares, c.costPrice)), c.message) << c.shares;
}

TEST(LedgerValidator, RefusesNonFiniteNegativeAndAbsurdFigures)
{
    // Each of these once reached the replay: a NaN or negative fee made the realised profit NaN
    // or 500 too high, an infinite net amount an infinite profit, two buys of 1e306 an infinite cost.
    struct Case {
        const char* what;
        Type type;
        std::function<void(FundTransaction&)> change;
        std::string message;
    } cases[] = {
        {"NaN sell fee", Type::SELL, [](auto& t) { t.fee = kNaN; }, "fee must be a finite number"},
        {"negative sell fee", Type::SELL, [](auto& t) { t.fee = -500.0; }, "fee must be >= 0"},
        {"infinite net proceeds", Type::SELL, [](auto& t) { t.netProceeds = kInf; },
         "netProceeds must be a finite number"},
        {"negative net proceeds", Type::SELL, [](auto& t) { t.netProceeds = -1.0; }, "netProceeds must be >= 0"},
        {"NaN gross redemption", Type::SELL, [](auto& t) { t.grossRedemptionAmount = kNaN; },
         "grossRedemptionAmount must be a finite number"},
        {"absurd gross redemption", Type::SELL, [](auto& t) { t.grossRedemptionAmount = 2e13; },
         "grossRedemptionAmount is out of range"},
        {"infinite realised profit", Type::SELL, [](auto& t) { t.realizedProfit = -kInf; },
         "realizedProfit must be a finite number"},
        {"absurd realised loss", Type::SELL, [](auto& t) { t.realizedProfit = -2e13; },
         "realizedProfit is out of range"},
        {"NaN slice shares", Type::SELL, [](auto& t) { t.fifoAllocations[0].shares = kNaN; },
         "allocationShares must be a finite number"},
        {"negative slice fee", Type::SELL, [](auto& t) { t.fifoAllocations[0].fee = -1.0; },
         "allocationFee must be >= 0"},
        {"NaN buy fee", Type::BUY, [](auto& t) { t.fee = kNaN; }, "fee must be a finite number"},
        {"negative buy fee", Type::BUY, [](auto& t) { t.fee = -500.0; }, "fee must be >= 0"},
        {"infinite fee rate", Type::BUY, [](auto& t) { t.feeRate = kInf; }, "feeRate must be a finite number"},
        {"negative fee rate", Type::BUY, [](auto& t) { t.feeRate = -0.15; }, "feeRate must be >= 0"},
        {"buy of 1e306", Type::BUY, [](auto& t) { t.grossAmount = 1e306; }, "grossAmount is out of range"},
        {"shares beyond any account", Type::BUY, [](auto& t) { t.shares = 1e14; }, "shares is out of range"},
        {"NAV beyond any fund", Type::SELL, [](auto& t) { t.confirmedNav = 1e15; }, "confirmedNav is out of range"},
        {"NaN dividend amount", Type::DIVIDEND_REINVEST, [](auto& t) { t.dividendAmount = kNaN; },
         "dividendAmount must be a finite number"},
        {"negative reinvest NAV", Type::DIVIDEND_REINVEST, [](auto& t) { t.reinvestNav = -1.0; },
         "reinvestNav must be >= 0"},
        {"absurd added shares", Type::DIVIDEND_REINVEST, [](auto& t) { t.addedShares = 1e14; },
         "addedShares is out of range"},
        {"negative per-share amount", Type::CASH_DIVIDEND, [](auto& t) { t.perShareAmount = -0.01; },
         "perShareAmount must be >= 0"},
        {"absurd cash dividend", Type::CASH_DIVIDEND, [](auto& t) { t.cashDividendAmount = 1e20; },
         "cashDividendAmount is out of range"},
        // The bound itself, zero and a realised loss are sound.
        {"fee of zero", Type::SELL, [](auto& t) { t.fee = 0.0; }, ""},
        {"realised loss", Type::SELL, [](auto& t) { t.realizedProfit = -12.95; }, ""},
        {"the largest amount", Type::BUY, [](auto& t) { t.grossAmount = LedgerValidator::kMaxAmount; }, ""},
    };
    for (const auto& c : cases) {
        FundTransaction t = base(c.type);
        c.change(t);
        EXPECT_EQ(messageOf(LedgerValidator::validateTransaction(t)), c.message) << c.what;
    }

    // Drafts carry the same figures into confirmation.
    FundTransactionDraft draft{
        .id = "d1", .operationId = "op1", .walletId = "w1", .fundCode = "000001", .type = Type::SELL};
    draft.shares = 100.0;
    EXPECT_EQ(messageOf(LedgerValidator::validateDraft(draft)), "");
    draft.fee = kNaN;
    EXPECT_EQ(messageOf(LedgerValidator::validateDraft(draft)), "fee must be a finite number");
    draft.fee = -500.0;
    EXPECT_EQ(messageOf(LedgerValidator::validateDraft(draft)), "fee must be >= 0");
    draft.fee = 0.5;
    draft.netProceeds = kInf;
    EXPECT_EQ(messageOf(LedgerValidator::validateDraft(draft)), "netProceeds must be a finite number");
    draft.netProceeds = std::nullopt;
    draft.shares = 1e306;
    EXPECT_EQ(messageOf(LedgerValidator::validateDraft(draft)), "shares is out of range");
}

TEST(LedgerValidator, CycleOpeningFigures)
{
    const auto cycle = [](double shares, std::optional<double> price, std::optional<double> amount) {
        return FundPositionCycle{.id = "c1",
                                 .walletId = "w1",
                                 .fundCode = "000001",
                                 .openingShares = shares,
                                 .openingCostPrice = price,
                                 .openingCostAmount = amount};
    };
    struct Case {
        FundPositionCycle cycle;
        std::string message;
    } cases[] = {
        {cycle(1000.0, 1.2345, 1234.5), ""},
        {cycle(0.0, std::nullopt, std::nullopt), ""},
        {cycle(kNaN, std::nullopt, std::nullopt), "openingShares must be >= 0"},
        {cycle(1e14, std::nullopt, std::nullopt), "openingShares is out of range"},
        {cycle(1000.0, 1e14, std::nullopt), "openingCostPrice is out of range"},
        {cycle(1000.0, 1.2345, kNaN), "openingCostAmount must be a finite number"},
        {cycle(1000.0, 1.2345, -1.0), "openingCostAmount must be >= 0"},
        {cycle(1000.0, 1.2345, 1e300), "openingCostAmount is out of range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(LedgerValidator::validateCycleOpening(c.cycle)), c.message) << c.cycle;
    EXPECT_EQ(messageOf(LedgerValidator::validateOpeningBaseline(2e13, std::nullopt)), "openingShares is out of range");
}

TEST(LedgerValidator, SellMonetaryFactsAndOpeningCost)
{
    EXPECT_EQ(LedgerValidator::sellMonetaryFacts(100, 1.2345, 0.5, 1.1, std::nullopt),
              (SellMonetaryFacts{.grossRedemptionAmount = 123.45, .netProceeds = 122.95, .realizedProfit = 12.95}));
    EXPECT_EQ(LedgerValidator::sellMonetaryFacts(100, 1.2345, 0.5, 1.1, 122.951),
              (SellMonetaryFacts{.grossRedemptionAmount = 123.45, .netProceeds = 122.95, .realizedProfit = 12.95}));
    EXPECT_EQ(LedgerValidator::sellMonetaryFacts(100, 1.2345, std::nullopt, 1.1, std::nullopt),
              (SellMonetaryFacts{.grossRedemptionAmount = 123.45}));
    EXPECT_EQ(LedgerValidator::sellMonetaryFacts(100, 1.2345, 0.5, std::nullopt, std::nullopt),
              (SellMonetaryFacts{.grossRedemptionAmount = 123.45, .netProceeds = 122.95}));
    // A NaN NAV is not hidden behind a rounded zero.
    const auto broken = LedgerValidator::sellMonetaryFacts(100, kNaN, 0.5, 1.1, std::nullopt);
    EXPECT_TRUE(std::isnan(broken.grossRedemptionAmount));
    EXPECT_TRUE(std::isnan(broken.netProceeds.value()));
    EXPECT_EQ(LedgerValidator::sellMonetaryFacts(1, 2, std::nullopt, std::nullopt, 1).toString(),
              "SellMonetaryFacts(grossRedemptionAmount=2.0, netProceeds=1.0, realizedProfit=null)");

    EXPECT_EQ(LedgerValidator::openingCostAmount(1000, 1.23456), 1234.56);
    EXPECT_EQ(LedgerValidator::openingCostAmount(1000, std::nullopt), std::nullopt);
}

TEST(LedgerValidator, ToleranceVerdicts)
{
    using L = ToleranceLevel;
    EXPECT_EQ(LedgerValidator::classifyTolerance(0.02), L::INFO);
    EXPECT_EQ(LedgerValidator::classifyTolerance(-0.02), L::INFO);
    EXPECT_EQ(LedgerValidator::classifyTolerance(0.0), L::INFO);
    EXPECT_EQ(LedgerValidator::classifyTolerance(0.0201), L::CONFIRM_REQUIRED);
    EXPECT_EQ(LedgerValidator::classifyTolerance(-kInf), L::CONFIRM_REQUIRED);
    EXPECT_EQ(LedgerValidator::classifyTolerance(kNaN), L::CONFIRM_REQUIRED);

    EXPECT_EQ(LedgerValidator::classifySystemVsUser(10.00, 10.02),
              (ToleranceVerdict{L::INFO, 10.00, 10.02, 0.019999999999999574}));
    EXPECT_EQ(LedgerValidator::classifySystemVsUser(1.00, 1.02),
              (ToleranceVerdict{L::CONFIRM_REQUIRED, 1.00, 1.02, 0.020000000000000018}));
    EXPECT_EQ(LedgerValidator::classifySystemVsUser(std::nullopt, 5.0),
              (ToleranceVerdict{L::CONFIRM_REQUIRED, std::nullopt, 5.0, 0.0}));
    EXPECT_EQ(LedgerValidator::classifySystemVsUser(5.0, std::nullopt),
              (ToleranceVerdict{L::CONFIRM_REQUIRED, 5.0, std::nullopt, 0.0}));
    EXPECT_EQ(LedgerValidator::classifySystemVsUser(3.0, 2.99).level, L::INFO);
    EXPECT_EQ(LedgerValidator::classifySystemVsUser(std::nullopt, 5.0).toString(),
              "ToleranceVerdict(level=CONFIRM_REQUIRED, systemValue=null, userValue=5.0, difference=0.0)");

    EXPECT_EQ(LedgerValidator::sharesDifferenceToMoney(100, std::nullopt), 0.0);
    EXPECT_EQ(LedgerValidator::sharesDifferenceToMoney(3, 1.5), 4.5);
    EXPECT_EQ(LedgerValidator::sharesDifferenceToMoney(100.5, 1.2345), 124.06724999999999);
}
