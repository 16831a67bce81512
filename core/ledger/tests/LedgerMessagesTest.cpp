#include "core/ledger/LedgerMessages.h"

#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerValidator.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace lkx::ledger;

namespace {

const std::string kInvalidText = "提交的信息未通过校验，请检查后重试";

using R = InvalidInputReason;
using Rule = InvalidInputRule;

// The machine message is deliberately misleading: only the reason may choose the text.
std::string invalidText(const R& reason)
{
    return LedgerMessages::userText(LedgerError::invalidInput("orderDate is required", reason));
}

} // namespace

TEST(LedgerMessages, EveryRuleGivesItsText)
{
    struct Case {
        R reason;
        std::string text;
    } cases[] = {
        // A labelled field.
        {R::of(Rule::REQUIRED, "orderDate"), "「下单日」不能为空"},
        {R::of(Rule::MUST_BE_POSITIVE, "shares"), "「份额」必须大于 0"},
        {R::of(Rule::MUST_NOT_BE_NEGATIVE, "openingShares"), "「期初份额」不能为负"},
        {R::of(Rule::NOT_NEGATIVE_WITH_DECIMALS, "reservedShares", 4), "「预留份额」不能为负，最多保留 4 位小数"},
        {R::of(Rule::TOO_MANY_DECIMALS, "grossAmount", 2), "「买入金额」最多保留 2 位小数"},
        {R::of(Rule::TOO_MANY_DECIMALS, "openingCostPrice", 4), "「期初成本价」最多保留 4 位小数"},
        // The type's label, or a plain "该".
        {R::emptyForType("shares", "CASH_DIVIDEND"), "现金分红记录无需填写「份额」"},
        {R::emptyForType("realizedProfit", "BUY"), "买入记录无需填写「已实现盈亏」"},
        {R::emptyForType("fee", "CALIBRATION"), "校准记录无需填写「费用」"},
        {R::emptyForType("fee", "TRANSFER"), "该记录无需填写「费用」"},
        // Fixed texts.
        {R::of(Rule::DRAFT_RESERVED_SHARES_NOT_ZERO), "该记录的预留份额必须为 0"},
        {R::of(Rule::BEFORE_CYCLE_OPENING), "交易日不能早于持有起始日；更早的成交请先修正记录日期或调整期初"},
        {R::of(Rule::NEW_CYCLE_ID_TAKEN), "新持仓周期的编号已被占用，请重试"},
        {R::of(Rule::SOURCE_DRAFT_MISMATCH), "确认的交易与待确认记录不一致，请刷新后重试"},
        {R::of(Rule::MALFORMED_RECORD), "记录数据异常，请重新进入后重试"},
        // Pairs of days.
        {R::dayOrder("orderDate", '>', "navDate"), "下单日不能晚于定价日"},
        {R::dayOrder("navDate", '>', "confirmationDate"), "定价日不能晚于确认日"},
        {R::dayOrder("orderDate", '>', "confirmationDate"), "下单日不能晚于确认日"},
        {R::dayOrder("recordDate", '>', "exDividendDate"), "权益登记日不能晚于除息日"},
        {R::dayOrder("exDividendDate", '>', "navDate"), "除息日不能晚于定价日"},
        {R::dayOrder("paymentDate", '<', "exDividendDate"), "到账日不能早于除息日"},
        // Non-finite and out-of-range figures, with a plain sentence when the field has no label.
        {R::of(Rule::NOT_FINITE, "fee"), "「费用」不是有效的数字"},
        {R::of(Rule::NOT_FINITE, "netProceeds"), "「到账金额」不是有效的数字"},
        {R::of(Rule::OUT_OF_RANGE, "grossAmount"), "「买入金额」超出合理范围，请检查后重试"},
        {R::of(Rule::MUST_NOT_BE_NEGATIVE, "sellShares"), "「卖出份额」不能为负"},
        {R::of(Rule::OUT_OF_RANGE, "quantity"), "「数量」超出合理范围，请检查后重试"},
        {R::of(Rule::OUT_OF_RANGE, "addedShares"), "有数值超出合理范围，请检查后重试"},
        {R::of(Rule::NOT_FINITE, "addedShares"), "有数值无效，请检查后重试"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(invalidText(c.reason), c.text) << c.reason.field << " " << static_cast<int>(c.reason.rule);
}

TEST(LedgerMessages, FallsBackToTheCodeText)
{
    const R unnamed[] = {
        R{},
        R::of(Rule::REQUIRED, "addedShares"),              // no label for the field
        R::emptyForType("fifoAllocations", "SELL"),        // no label for the field
        R::dayOrder("confirmationDate", '<', "navDate"),   // no such pair of days
        R::dayOrder("exDividendDate", '<', "paymentDate"), // the pair the other way round
        R::of(Rule::MUST_BE_POSITIVE, ""),
    };
    for (const auto& reason : unnamed)
        EXPECT_EQ(invalidText(reason), kInvalidText) << reason.field;
    EXPECT_EQ(LedgerMessages::userText(LedgerError::kInvalidInput), kInvalidText);
}

TEST(LedgerMessages, OtherCodesShowTheirFixedText)
{
    EXPECT_EQ(LedgerMessages::userText(LedgerError::oversold("orderDate is required")), "可卖份额不足，请核对后重试");
    EXPECT_EQ(LedgerMessages::userText(LedgerError::duplicateOperation("op1")), "请勿重复提交");
    EXPECT_EQ(LedgerMessages::userText(LedgerError::replayWindowExceeded("x")),
              "超出可重建的历史范围；请改用取消记录或持仓校准");
    EXPECT_EQ(LedgerMessages::userText(LedgerError::venueRevisionConflict(nullptr)), "渠道保存冲突，请刷新后重试");
    EXPECT_EQ(LedgerMessages::userText(LedgerError::notImplemented("")), "该操作暂未支持");
    EXPECT_EQ(LedgerMessages::userText(LedgerError::cycleStartUnknown()), LedgerMessages::GENERIC_ERROR);
    EXPECT_EQ(LedgerMessages::userText("SOMETHING_ELSE"), "操作失败，请稍后重试");
    EXPECT_EQ(LedgerMessages::userText(""), LedgerMessages::GENERIC_ERROR);
    // The reason counts for invalid input only.
    EXPECT_EQ(LedgerMessages::userText(LedgerError::kOversold, R::of(Rule::REQUIRED, "orderDate")),
              "可卖份额不足，请核对后重试");

    // Every code of the ledger has a non-empty text of its own.
    const std::string_view codes[] = {
        LedgerError::kInvalidInput,
        LedgerError::kOversold,
        LedgerError::kDuplicateOperation,
        LedgerError::kActiveCycleConflict,
        LedgerError::kCycleClosed,
        LedgerError::kCycleNotFound,
        LedgerError::kCrossCycle,
        LedgerError::kIllegalCorrection,
        LedgerError::kCorrectionReplayUnavailable,
        LedgerError::kUnknownCost,
        LedgerError::kCompleteOpeningViolation,
        LedgerError::kDraftConflict,
        LedgerError::kAccountMoveDenied,
        LedgerError::kAccountDeleteDenied,
        LedgerError::kDeleteDenied,
        LedgerError::kVenueLockedByEvidence,
        LedgerError::kVenueLockedByRiPlan,
        LedgerError::kVenueRevisionConflict,
        LedgerError::kReplayIncomplete,
        LedgerError::kReplayWindowExceeded,
        LedgerError::kNotImplemented,
    };
    for (std::string_view code : codes) {
        const std::string text = LedgerMessages::userText(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, LedgerMessages::GENERIC_ERROR) << code;
    }
}

TEST(LedgerMessages, ThePlannersIdCheckCarriesItsRule)
{
    FundPositionCycle taken{.id = "c1", .walletId = "w1", .fundCode = "000002"};
    taken.closedAt = 5;
    try {
        LedgerCommandPlanner::recordExistingHolding("w1", "000001", 10.0, std::nullopt, {taken}, "c1", "f1", 0,
                                                    std::nullopt, std::nullopt, HoldingPricingVenue::OTC);
        FAIL() << "expected a refusal";
    } catch (const LedgerError& e) {
        EXPECT_EQ(LedgerMessages::userText(e), "新持仓周期的编号已被占用，请重试");
    }
}

TEST(LedgerMessages, EveryValidatorFailureGivesItsText)
{
    FundTransaction buy{.id = "t1",
                        .operationId = "op1",
                        .walletId = "w1",
                        .fundCode = "000001",
                        .positionCycleId = "c1",
                        .type = LedgerTransactionType::BUY};
    buy.orderDate = 20000;
    buy.navDate = 20000;
    buy.confirmationDate = 20001;
    buy.confirmedNav = 1.5;
    buy.shares = 100.0;
    buy.grossAmount = 150.0;
    buy.sharesSource = SharesSource::USER_CONFIRMED;
    ASSERT_FALSE(LedgerValidator::validateTransaction(buy));
    struct Case {
        std::function<void(FundTransaction&)> breakIt;
        std::string text;
    } cases[] = {
        {[](FundTransaction& t) { t.id = "\u3000"; }, "记录数据异常，请重新进入后重试"},
        {[](FundTransaction& t) { t.orderDate.reset(); }, "「下单日」不能为空"},
        {[](FundTransaction& t) { t.orderDate = 20002; }, "下单日不能晚于定价日"},
        {[](FundTransaction& t) { t.navDate = 20002; }, "定价日不能晚于确认日"},
        {[](FundTransaction& t) { t.confirmedNav = 0.0; }, "「确认净值」必须大于 0"},
        {[](FundTransaction& t) { t.confirmedNav = 1.23456; }, "「确认净值」最多保留 4 位小数"},
        {[](FundTransaction& t) { t.grossAmount = 1.001; }, "「买入金额」最多保留 2 位小数"},
        {[](FundTransaction& t) { t.netProceeds = 1.0; }, "买入记录无需填写「到账金额」"},
        {[](FundTransaction& t) { t.addedShares = 1.0; }, kInvalidText}, // no label for the field
        {[](FundTransaction& t) { t.fee = -1.0; }, "「费用」不能为负"},
        {[](FundTransaction& t) { t.feeRate = std::numeric_limits<double>::infinity(); }, "「费率」不是有效的数字"},
        {[](FundTransaction& t) { t.shares = 1e14; }, "「份额」超出合理范围，请检查后重试"},
        {[](FundTransaction& t) { t.sharesSource = SharesSource::NONE; }, "记录数据异常，请重新进入后重试"},
        {[](FundTransaction& t) {
             t = FundTransaction{.id = "t2",
                                 .operationId = "op2",
                                 .walletId = "w1",
                                 .fundCode = "000001",
                                 .positionCycleId = "c1",
                                 .type = LedgerTransactionType::CASH_DIVIDEND};
             t.exDividendDate = 20000;
             t.paymentDate = 19999;
             t.cashDividendAmount = 5.0;
         },
         "到账日不能早于除息日"},
    };
    for (const auto& c : cases) {
        FundTransaction tx = buy;
        c.breakIt(tx);
        const auto error = LedgerValidator::validateTransaction(tx);
        ASSERT_TRUE(error) << c.text;
        EXPECT_NE(error->reason().rule, InvalidInputRule::UNSPECIFIED) << error->message();
        EXPECT_EQ(LedgerMessages::userText(*error), c.text) << error->message();
    }
    EXPECT_EQ(LedgerMessages::userText(*LedgerValidator::validateOpeningBaseline(-1, std::nullopt)),
              "「期初份额」不能为负");

    FundTransactionDraft sell{
        .id = "d1", .operationId = "op1", .walletId = "w1", .fundCode = "000001", .type = LedgerTransactionType::SELL};
    sell.shares = 10.0;
    sell.reservedShares = -1.0;
    EXPECT_EQ(LedgerMessages::userText(*LedgerValidator::validateDraft(sell)),
              "「预留份额」不能为负，最多保留 4 位小数");
}
