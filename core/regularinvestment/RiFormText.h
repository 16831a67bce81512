#pragma once

#include "core/regularinvestment/RiEnums.h"

#include <optional>
#include <string>
#include <string_view>

namespace lkx::regularinvestment {

// The wording of the plan form (create and edit) and its confirmation and discard dialogs.
// Amounts and rates arrive formatted, without units.
struct RiFormText {
    static constexpr std::string_view PLACEHOLDER = "--";
    static constexpr std::string_view TIP = "定投只是本机跟踪：真实扣款仍在基金平台执行，栖岚不会发起交易。";
    static constexpr std::string_view CANCEL = "取消";
    static constexpr std::string_view SECTION_FUND = "基金";
    static constexpr std::string_view SECTION_FUND_HINT = "每个计划绑定单只基金；有历史后不可更换";
    static constexpr std::string_view SECTION_WALLET = "资产账户";
    static constexpr std::string_view SECTION_WALLET_HINT = "扣款记录归属的账户";
    static constexpr std::string_view SECTION_AMOUNT = "每期金额";
    static constexpr std::string_view SECTION_AMOUNT_HINT = "固定金额申购，费用按外扣法从金额中扣除";
    static constexpr std::string_view SECTION_FREQUENCY = "频率";
    static constexpr std::string_view SECTION_FEE = "费率";
    static constexpr std::string_view SECTION_FEE_HINT = "参考值，不写入权威费用；确认时以平台实际结果为准";
    static constexpr std::string_view SECTION_START_DATE = "起始日";
    static constexpr std::string_view SECTION_START_DATE_HINT =
        "首期日期；可为未来，也可追溯历史（超出追溯上限的部分不会补建）";
    static constexpr std::string_view SECTION_REMINDER = "提醒";
    static constexpr std::string_view SECTION_REMINDER_HINT = "计划执行日当天提醒你去平台操作";
    static constexpr std::string_view LABEL_AMOUNT = "金额";
    static constexpr std::string_view LABEL_FEE_RATE = "费率";
    static constexpr std::string_view LABEL_START_DATE = "起始日";
    static constexpr std::string_view UNIT_AMOUNT = "元";
    static constexpr std::string_view UNIT_PERCENT = "%";
    static constexpr std::string_view WALLET_PLACEHOLDER = "选择账户";
    static constexpr std::string_view WALLET_DEFAULT_BADGE = "默认账户";
    static constexpr std::string_view WALLET_BADGE = "账户";
    static constexpr std::string_view FUND_SEARCH_HINT =
        "只搜索基金（不搜股票）；模糊搜索最多显示 10 条，如未显示要定投的基金请尽量输入更准确的关键字。";
    static constexpr std::string_view FUND_SEARCH_LOADING = "正在搜索…";
    static constexpr std::string_view FUND_SEARCH_EMPTY_QUERY = "输入代码或名称后选择结果";
    static constexpr std::string_view TYPE_UNSUPPORTED = "货币、理财、封闭式与纯场内 ETF 暂不支持定投";
    static constexpr std::string_view TYPE_UNKNOWN = "暂时无法确认该基金类型，请稍后重试或联系客服";
    static constexpr std::string_view FUND_SEARCH_NO_MATCH = "没有匹配的基金";
    static constexpr std::string_view FUND_SEARCH_PLACEHOLDER = "搜索基金代码或名称";
    static constexpr std::string_view CHANGE_FUND = "更换";
    static constexpr std::string_view FREQUENCY_HINT_DAILY = "每个基金交易日一期；周末与节假日不生成期，也不计漏投。";
    static constexpr std::string_view FREQUENCY_HINT_SPREAD =
        "遇非交易日在下一个交易日扣款；两期顺延撞日时不会合并，会继续顺延。";
    static constexpr std::string_view FREQUENCY_HINT_MONTHLY =
        "选 29/30/31 时短月自动钳制到当月最后一天；遇非交易日在下一个交易日扣款。";
    static constexpr std::string_view MONTH_DAY_SCROLL_HINT = "← 左右滑动可选 1-31 日 →";
    static constexpr std::string_view FEE_POLICY_PLATFORM = "平台费率表";
    static constexpr std::string_view FEE_POLICY_MANUAL = "手动费率";
    static constexpr std::string_view MANUAL_FEE_HINT = "按你填写的费率生成参考费用，来源标注为手动费率。";
    static constexpr std::string_view FEE_NEEDS_FUND = "选择基金后显示费率参考";
    static constexpr std::string_view FEE_UNKNOWN = "费率未知，确认时请核对平台实际费用";
    static constexpr std::string_view FEE_AFTER_FIRST_PERIOD = "首期生成后显示";
    static constexpr std::string_view TIER_LABEL = "档位";
    static constexpr std::string_view REMINDER_TITLE = "定投提醒";
    static constexpr std::string_view REMINDER_HINT = "默认 09:30；系统限制下可能延迟送达";
    static constexpr std::string_view SECTION_AUTO_CONFIRM = "免确认";
    static constexpr std::string_view SECTION_AUTO_CONFIRM_HINT =
        "每期净值到达后按该期记录的下单日、时点和金额自动入账；需要核对时仍会留在确认中心";
    static constexpr std::string_view AUTO_CONFIRM_TITLE = "免确认自动入账";
    static constexpr std::string_view CONFIRM_AUTO_CONFIRM_ON = "开启（净值到达后自动确认）";
    static constexpr std::string_view CONFIRM_AUTO_CONFIRM_OFF = "关闭";
    static constexpr std::string_view HINT_REQUIRED_AMOUNT = "填写每期金额";
    static constexpr std::string_view HINT_REQUIRED_FEE_RATE = "填写有效费率";
    static constexpr std::string_view HINT_REQUIRED_FUND = "选择基金";
    static constexpr std::string_view HINT_REQUIRED_WALLET = "选择账户";
    static constexpr std::string_view ROW_FUND = "基金";
    static constexpr std::string_view ROW_WALLET = "账户";
    static constexpr std::string_view ROW_AMOUNT = "每期金额";
    static constexpr std::string_view ROW_FREQUENCY = "频率";
    static constexpr std::string_view ROW_START_DATE = "起始日";
    static constexpr std::string_view ROW_FEE = "费率";
    static constexpr std::string_view ROW_ESTIMATED_FEE = "参考费用";
    static constexpr std::string_view ROW_AUTO_CONFIRM = "免确认";
    static constexpr std::string_view DISCARD_TITLE = "放弃修改";
    static constexpr std::string_view DISCARD_MESSAGE = "当前表单尚未保存，返回将丢弃已填写的内容。";
    static constexpr std::string_view DISCARD_KEEP_EDITING = "继续编辑";
    static constexpr std::string_view DISCARD_CONFIRM = "放弃";
    static constexpr std::string_view ERROR_TITLE = "操作失败";
    static constexpr std::string_view OK = "好";

    static std::string title(bool isEditing);
    static std::string primaryButton(bool isEditing);
    static std::string confirmTitle(bool isEditing);
    static std::string confirmPrimary(bool isEditing);
    static std::string confirmNote(bool isEditing);
    static std::string frequencyHint(RiFrequency frequency);
    static std::string amountRange(std::string_view minText, std::optional<std::string_view> maxText);
    static std::string tierPrefix(std::string_view rangeText);
    // The discounted rate, with the regulated one in brackets when it differs.
    static std::string feeRuleLine(std::string_view discountedText, std::optional<std::string_view> sourceText);
    static std::string fixedFeeLine(std::string_view fixedFeeText);
    static std::string manualFeeLine(std::string_view rateText);
    static std::string fallbackFeeLine(std::string_view rateText);
    static std::string feeRuleRow(std::string_view rangeText, std::string_view discountedText,
                                  std::optional<std::string_view> sourceText);
    static std::string fixedFeeRow(std::string_view rangeText, std::string_view fixedFeeText);
    static std::string estimatedFee(std::string_view feeText);
    static std::string confirmAmountValue(std::string_view amountText);
    static std::string confirmEstimatedFee(std::string_view feeText);
    static std::string confirmFundValue(std::string_view fundName, std::string_view fundCode);
    // The first that applies: manual rate, fixed fee, discounted rate, source rate, fallback rate.
    static std::string confirmFeeValue(bool isManual, std::string_view manualRateText,
                                       std::optional<std::string_view> fixedFeeText,
                                       std::optional<std::string_view> discountedText,
                                       std::optional<std::string_view> sourceText,
                                       std::optional<std::string_view> fallbackRateText);
    // As confirmFeeValue without a fallback rate; before the first period only a manual rate shows.
    static std::string planFeeValue(bool hasSnapshot, bool isManual, std::string_view manualRateText,
                                    std::optional<std::string_view> fixedFeeText,
                                    std::optional<std::string_view> discountedText,
                                    std::optional<std::string_view> sourceText);
};

} // namespace lkx::regularinvestment
