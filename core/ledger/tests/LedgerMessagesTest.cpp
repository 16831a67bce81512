#include "core/ledger/LedgerMessages.h"

#include "core/common/Text.h"
#include "core/ledger/LedgerCommandPlanner.h"
#include "core/ledger/LedgerValidator.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>
#include <vector>

using namespace lkx::ledger;

namespace {

const std::string kInvalid(LedgerError::kInvalidInput);
const std::string kInvalidText = "提交的信息未通过校验，请检查后重试";

std::string invalidText(std::optional<std::string_view> message)
{
    return LedgerMessages::userText(kInvalid, message);
}

} // namespace

TEST(LedgerMessages, DecodesEveryMessageShape)
{
    struct Case {
        std::string message;
        std::string text;
    } cases[] = {
        // 1 to 5: a labelled field.
        {"orderDate is required", "「下单日」不能为空"},
        {"shares must be > 0", "「份额」必须大于 0"},
        {"openingShares must be >= 0", "「期初份额」不能为负"},
        {"reservedShares must be >= 0 with <= 4 decimals", "「预留份额」不能为负，最多保留 4 位小数"},
        {"grossAmount exceeds 2 decimals", "「买入金额」最多保留 2 位小数"},
        {"openingCostPrice exceeds 4 decimals", "「期初成本价」最多保留 4 位小数"},
        // 6: the type's label, or a plain "该".
        {"shares must be empty for CASH_DIVIDEND", "现金分红记录无需填写「份额」"},
        {"realizedProfit must be empty for BUY", "买入记录无需填写「已实现盈亏」"},
        {"fee must be empty for CALIBRATION", "校准记录无需填写「费用」"},
        {"fee must be empty for TRANSFER", "该记录无需填写「费用」"},
        // 7 and 8: fixed texts.
        {"BUY draft reservedShares must be 0", "该记录的预留份额必须为 0"},
        {"CASH_DIVIDEND draft reservedShares must be 0", "该记录的预留份额必须为 0"},
        {"transaction businessDay(19990) before cycle openingDate(20000)",
         "交易日不能早于持有起始日；更早的成交请先修正记录日期或调整期初"},
        {"transaction businessDay(-3) before cycle openingDate(-1)",
         "交易日不能早于持有起始日；更早的成交请先修正记录日期或调整期初"},
        // 9: pairs of days, with or without spaces around the sign.
        {"orderDate(20001) > navDate(20000)", "下单日不能晚于定价日"},
        {"navDate(5) > confirmationDate(4)", "定价日不能晚于确认日"},
        {"navDate(5)>confirmationDate(4)", "定价日不能晚于确认日"},
        {"orderDate(-5) > confirmationDate(-6)", "下单日不能晚于确认日"},
        {"recordDate(20001) > exDividendDate(20000)", "权益登记日不能晚于除息日"},
        {"exDividendDate(20000) > navDate(19999)", "除息日不能晚于定价日"},
        {"paymentDate(19999) < exDividendDate(20000)", "到账日不能早于除息日"},
        // Blank ids and unconfirmed shares when nothing matched.
        {"transaction id/operationId must not be blank", "记录数据异常，请重新进入后重试"},
        {"draft walletId/fundCode must not be blank", "记录数据异常，请重新进入后重试"},
        {"BUY sharesSource must be USER_CONFIRMED", "记录数据异常，请重新进入后重试"},
        // Non-finite and out-of-range figures, with a plain sentence when the field has no label.
        {"fee must be a finite number", "「费用」不是有效的数字"},
        {"netProceeds must be a finite number", "「到账金额」不是有效的数字"},
        {"grossAmount is out of range", "「买入金额」超出合理范围，请检查后重试"},
        {"sellShares must be >= 0", "「卖出份额」不能为负"},
        {"quantity is out of range", "「数量」超出合理范围，请检查后重试"},
        {"addedShares is out of range", "有数值超出合理范围，请检查后重试"},
        {"addedShares must be a finite number", "有数值无效，请检查后重试"},
        // Surrounding white space is ignored.
        {"  orderDate is required\n", "「下单日」不能为空"},
        {"\u3000fee must be > 0\r\n", "「费用」必须大于 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(invalidText(c.message), c.text) << c.message;
}

TEST(LedgerMessages, FallsBackToTheCodeText)
{
    const char* undecoded[] = {
        "",
        "   ",
        "something else went wrong",
        "addedShares is required",                // matches the first shape, but has no label
        "fifoAllocations must be empty for SELL", // no label for the field
        "confirmationDate(4) < navDate(5)",       // shape of a day pair, but no such pair
        "navDate(5) >= confirmationDate(4)",
        "orderDate is required.", // the whole message must match
        "orderDate is required\nnavDate is required",
        "order date is required",
        "shares must be > 0 with <= 4 decimals",
        "fee must be empty for BUY extra",
        "\xff\xfe orderDate is required", // stray bytes are no white space
    };
    for (const char* message : undecoded)
        EXPECT_EQ(invalidText(message), kInvalidText) << message;
    EXPECT_EQ(invalidText(std::nullopt), kInvalidText);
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
    EXPECT_EQ(LedgerMessages::userText("SOMETHING_ELSE", "orderDate is required"), "操作失败，请稍后重试");
    EXPECT_EQ(LedgerMessages::userText("", std::nullopt), LedgerMessages::GENERIC_ERROR);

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
        const std::string text = LedgerMessages::userText(code, std::nullopt);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, LedgerMessages::GENERIC_ERROR) << code;
    }
}

TEST(LedgerMessages, ReadsThePlannersIdChecks)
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
    EXPECT_EQ(invalidText("sourceDraftId d2 does not match draft d1"), "确认的交易与待确认记录不一致，请刷新后重试");
    EXPECT_EQ(invalidText("sourceDraftId null does not match draft d1"), "确认的交易与待确认记录不一致，请刷新后重试");
    // Only the whole shape decodes.
    EXPECT_EQ(invalidText("newCycleId already used"), kInvalidText);
}

TEST(LedgerMessages, ReadsTheValidatorsOwnMessages)
{
    FundTransaction buy{.id = "t1",
                        .operationId = "op1",
                        .walletId = "w1",
                        .fundCode = "000001",
                        .positionCycleId = "c1",
                        .type = LedgerTransactionType::BUY};
    buy.orderDate = 20001;
    buy.navDate = 20000;
    EXPECT_EQ(LedgerMessages::userText(*LedgerValidator::validateTransaction(buy)), "下单日不能晚于定价日");
    buy.orderDate = 20000;
    buy.confirmationDate = 20001;
    buy.confirmedNav = 1.23456;
    EXPECT_EQ(LedgerMessages::userText(*LedgerValidator::validateTransaction(buy)), "「确认净值」最多保留 4 位小数");
    EXPECT_EQ(LedgerMessages::userText(*LedgerValidator::validateOpeningBaseline(-1, std::nullopt)),
              "「期初份额」不能为负");

    FundTransactionDraft sell{
        .id = "d1", .operationId = "op1", .walletId = "w1", .fundCode = "000001", .type = LedgerTransactionType::SELL};
    sell.shares = 10.0;
    sell.reservedShares = -1.0;
    EXPECT_EQ(LedgerMessages::userText(*LedgerValidator::validateDraft(sell)),
              "「预留份额」不能为负，最多保留 4 位小数");
}

TEST(LedgerMessages, TextComesFromTheCarriedReasonNotTheMessage)
{
    using R = InvalidInputReason;
    struct Case {
        R reason;
        std::string text;
    } cases[] = {
        {R::of(InvalidInputRule::REQUIRED, "orderDate"), "「下单日」不能为空"},
        {R::of(InvalidInputRule::NOT_NEGATIVE_WITH_DECIMALS, "reservedShares", 4),
         "「预留份额」不能为负，最多保留 4 位小数"},
        {R::emptyForType("fee", "TRANSFER"), "该记录无需填写「费用」"},
        {R::dayOrder("paymentDate", '<', "exDividendDate"), "到账日不能早于除息日"},
        {R::dayOrder("exDividendDate", '<', "paymentDate"), kInvalidText}, // no such pair
        {R::of(InvalidInputRule::OUT_OF_RANGE, "addedShares"), "有数值超出合理范围，请检查后重试"},
        {R::of(InvalidInputRule::REQUIRED, "addedShares"), kInvalidText}, // no label
        {R::of(InvalidInputRule::MALFORMED_RECORD), "记录数据异常，请重新进入后重试"},
        {R{}, kInvalidText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LedgerMessages::userText(LedgerError::invalidInput("orderDate is required", c.reason)), c.text)
            << c.reason.field;
    // The reason counts for invalid input only.
    EXPECT_EQ(LedgerMessages::userText(LedgerError::oversold("x")), "可卖份额不足，请核对后重试");
}

TEST(LedgerMessages, EveryValidatorFailureCarriesTheReasonItsMessageStates)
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
    const std::function<void(FundTransaction&)> breaks[] = {
        [](FundTransaction& t) { t.id = "\u3000"; },
        [](FundTransaction& t) { t.orderDate.reset(); },
        [](FundTransaction& t) { t.orderDate = 20002; },
        [](FundTransaction& t) { t.navDate = 20002; },
        [](FundTransaction& t) { t.confirmedNav = 0.0; },
        [](FundTransaction& t) { t.grossAmount = 1.001; },
        [](FundTransaction& t) { t.netProceeds = 1.0; },
        [](FundTransaction& t) { t.addedShares = 1.0; },
        [](FundTransaction& t) { t.fee = -1.0; },
        [](FundTransaction& t) { t.feeRate = std::numeric_limits<double>::infinity(); },
        [](FundTransaction& t) { t.shares = 1e14; },
        [](FundTransaction& t) { t.sharesSource = SharesSource::NONE; },
        [](FundTransaction& t) {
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
    };
    for (std::size_t i = 0; i < std::size(breaks); ++i) {
        FundTransaction tx = buy;
        breaks[i](tx);
        const auto error = LedgerValidator::validateTransaction(tx);
        ASSERT_TRUE(error) << i;
        EXPECT_NE(error->reason().rule, InvalidInputRule::UNSPECIFIED) << error->message();
        EXPECT_EQ(LedgerMessages::userText(*error), LedgerMessages::userText(error->code(), error->message()))
            << error->message();
    }
}

TEST(LedgerMessages, SafeFromManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i)
                if (invalidText("navDate(5) > confirmationDate(" + std::to_string(i) + ")") != "定价日不能晚于确认日")
                    ++wrong[t];
        });
    for (auto& th : threads)
        th.join();
    for (int w : wrong)
        EXPECT_EQ(w, 0);
}
