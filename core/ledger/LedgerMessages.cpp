#include "core/ledger/LedgerMessages.h"

#include "core/common/DoubleText.h"

#include <optional>
#include <span>
#include <utility>

namespace lkx::ledger {

namespace {

using Entry = std::pair<std::string_view, std::string_view>;

std::optional<std::string_view> lookup(std::span<const Entry> table, std::string_view key)
{
    for (const auto& [k, v] : table)
        if (k == key)
            return v;
    return std::nullopt;
}

constexpr Entry kCodeTexts[] = {
    {"LEDGER_INVALID_INPUT", "提交的信息未通过校验，请检查后重试"},
    {"LEDGER_OVERSOLD", "可卖份额不足，请核对后重试"},
    {"LEDGER_DUPLICATE_OPERATION", "请勿重复提交"},
    {"LEDGER_ACTIVE_CYCLE_CONFLICT", "持仓状态冲突，请刷新后重试"},
    {"LEDGER_CYCLE_CLOSED", "该持仓周期已结束，无法继续记账"},
    {"LEDGER_CYCLE_NOT_FOUND", "未找到对应持仓周期，请刷新后重试"},
    {"LEDGER_CROSS_CYCLE", "该操作跨持仓周期，请分开记录"},
    {"LEDGER_ILLEGAL_CORRECTION", "本次修正会与后续记录冲突，已拒绝"},
    {"LEDGER_CORRECTION_REPLAY_UNAVAILABLE", "该记录缺少原始信息，无法安全修正；请改用持仓校准"},
    {"LEDGER_UNKNOWN_COST", "持仓成本未知，无法按此方式记账"},
    {"LEDGER_COMPLETE_OPENING_VIOLATION", "期初信息只能补全空缺项；修改已有值请走校准"},
    {"LEDGER_DRAFT_CONFLICT", "存在冲突的待确认记录，请刷新后重试"},
    {"LEDGER_ACCOUNT_MOVE_DENIED", "该持仓存在交易或待确认记录，暂不能移动到其他账户"},
    {"LEDGER_ACCOUNT_DELETE_DENIED", "账户仍有持仓或待确认记录，不能删除"},
    {"LEDGER_DELETE_DENIED", "该基金已形成交易事实，不能直接删除；请记录减仓"},
    {"LEDGER_FUND_PRICING_VENUE_LOCKED_BY_EVIDENCE", "该基金渠道已被官方净值事实锁定为场外，不能修改"},
    {"LEDGER_FUND_PRICING_VENUE_LOCKED_BY_RI_PLAN", "该基金存在进行中的定投计划，请先终止定投再修改渠道"},
    {"LEDGER_FUND_PRICING_VENUE_REVISION_CONFLICT", "渠道保存冲突，请刷新后重试"},
    {"LEDGER_REPLAY_INCOMPLETE", "历史数据暂不完整，请稍后重试"},
    {"LEDGER_REPLAY_WINDOW_EXCEEDED", "超出可重建的历史范围；请改用取消记录或持仓校准"},
    {"LEDGER_NOT_IMPLEMENTED", "该操作暂未支持"},
};

constexpr Entry kFieldLabels[] = {
    {"confirmedNav", "确认净值"},
    {"navDate", "定价日"},
    {"orderDate", "下单日"},
    {"confirmationDate", "确认日"},
    {"shares", "份额"},
    {"grossAmount", "买入金额"},
    {"grossRedemptionAmount", "卖出金额"},
    {"netProceeds", "到账金额"},
    {"fee", "费用"},
    {"feeRate", "费率"},
    {"realizedProfit", "已实现盈亏"},
    {"cashDividendAmount", "现金分红金额"},
    {"exDividendDate", "除息日"},
    {"recordDate", "权益登记日"},
    {"paymentDate", "到账日"},
    {"openingShares", "期初份额"},
    {"openingCostPrice", "期初成本价"},
    {"reservedShares", "预留份额"},
    // Figures named only by the range checks of amounts, the allocator's inputs and stock facts.
    {"perShareAmount", "每份分红"},
    {"dividendAmount", "分红金额"},
    {"reinvestNav", "再投净值"},
    {"allocationShares", "分摊份额"},
    {"allocationFee", "分摊费用"},
    {"openingCostAmount", "期初成本金额"},
    {"sellShares", "卖出份额"},
    {"nav", "净值"},
    {"batchShares", "批次份额"},
    {"quantity", "数量"},
    {"price", "成交价"},
    {"cashAmount", "现金分红金额"},
    {"perShare", "每股分红"},
};

constexpr Entry kTypeLabels[] = {
    {"BUY", "买入"},         {"SELL", "卖出"}, {"DIVIDEND_REINVEST", "红利再投"}, {"CASH_DIVIDEND", "现金分红"},
    {"CALIBRATION", "校准"},
};

constexpr Entry kDateOrderTexts[] = {
    {"orderDate>navDate", "下单日不能晚于定价日"},          {"navDate>confirmationDate", "定价日不能晚于确认日"},
    {"orderDate>confirmationDate", "下单日不能晚于确认日"}, {"recordDate>exDividendDate", "权益登记日不能晚于除息日"},
    {"exDividendDate>navDate", "除息日不能晚于定价日"},     {"paymentDate<exDividendDate", "到账日不能早于除息日"},
};

constexpr std::string_view kMalformedRecordText = "记录数据异常，请重新进入后重试";

using Rule = InvalidInputRule;
using Reason = InvalidInputReason;

std::optional<std::string> withFieldLabel(const Reason& r, std::string_view before, std::string_view after)
{
    const auto label = lookup(kFieldLabels, r.field);
    if (!label)
        return std::nullopt;
    return std::string(before) + std::string(*label) + std::string(after);
}

// A figure refused for its range still gets a clear sentence when its field has no label.
std::optional<std::string> withFieldLabelOr(const Reason& r, std::string_view before, std::string_view after,
                                            std::string_view unlabelled)
{
    if (auto text = withFieldLabel(r, before, after))
        return text;
    return std::string(unlabelled);
}

// The user's text for the rule an input broke; nothing when a name in it has no label, and the
// code's general text applies.
std::optional<std::string> reasonText(const Reason& r)
{
    switch (r.rule) {
    case Rule::UNSPECIFIED:
        return std::nullopt;
    case Rule::REQUIRED:
        return withFieldLabel(r, "「", "」不能为空");
    case Rule::MUST_BE_POSITIVE:
        return withFieldLabel(r, "「", "」必须大于 0");
    case Rule::MUST_NOT_BE_NEGATIVE:
        return withFieldLabel(r, "「", "」不能为负");
    case Rule::NOT_NEGATIVE_WITH_DECIMALS:
        return withFieldLabel(r, "「", "」不能为负，最多保留 " + common::formatInt(r.decimals) + " 位小数");
    case Rule::TOO_MANY_DECIMALS:
        return withFieldLabel(r, "「", "」最多保留 " + common::formatInt(r.decimals) + " 位小数");
    case Rule::MUST_BE_EMPTY_FOR_TYPE: {
        const std::string_view type = lookup(kTypeLabels, r.other).value_or("该");
        return withFieldLabel(r, std::string(type) + "记录无需填写「", "」");
    }
    case Rule::DRAFT_RESERVED_SHARES_NOT_ZERO:
        return "该记录的预留份额必须为 0";
    case Rule::BEFORE_CYCLE_OPENING:
        return "交易日不能早于持有起始日；更早的成交请先修正记录日期或调整期初";
    case Rule::DAY_ORDER: {
        const std::string key = r.field + r.relation + r.other;
        if (auto text = lookup(kDateOrderTexts, key))
            return std::string(*text);
        return std::nullopt;
    }
    case Rule::NEW_CYCLE_ID_TAKEN:
        return "新持仓周期的编号已被占用，请重试";
    case Rule::SOURCE_DRAFT_MISMATCH:
        return "确认的交易与待确认记录不一致，请刷新后重试";
    case Rule::NOT_FINITE:
        return withFieldLabelOr(r, "「", "」不是有效的数字", "有数值无效，请检查后重试");
    case Rule::OUT_OF_RANGE:
        return withFieldLabelOr(r, "「", "」超出合理范围，请检查后重试", "有数值超出合理范围，请检查后重试");
    case Rule::MALFORMED_RECORD:
        return std::string(kMalformedRecordText);
    }
    return std::nullopt;
}

std::string codeText(std::string_view code)
{
    return std::string(lookup(kCodeTexts, code).value_or(LedgerMessages::GENERIC_ERROR));
}

} // namespace

std::string LedgerMessages::userText(const LedgerError& error)
{
    return userText(error.code(), error.reason());
}

std::string LedgerMessages::userText(std::string_view code, const InvalidInputReason& reason)
{
    if (code == LedgerError::kInvalidInput)
        if (auto text = reasonText(reason))
            return *text;
    return codeText(code);
}

} // namespace lkx::ledger
