#include "core/regularinvestment/RiFormText.h"

#include "core/common/Text.h"

namespace lkx::regularinvestment {

namespace {

std::string str(std::string_view text)
{
    return std::string(text);
}

std::string orDash(std::string_view text)
{
    return common::isUnicodeBlank(text) ? str(RiFormText::PLACEHOLDER) : str(text);
}

// The fee cases shared by the confirmation dialog and the plan overview.
std::optional<std::string> feeValue(bool isManual, std::string_view manualRateText,
                                    std::optional<std::string_view> fixedFeeText,
                                    std::optional<std::string_view> discountedText,
                                    std::optional<std::string_view> sourceText)
{
    if (isManual)
        return RiFormText::manualFeeLine(manualRateText);
    if (fixedFeeText)
        return RiFormText::fixedFeeLine(*fixedFeeText);
    if (discountedText)
        return RiFormText::feeRuleLine(*discountedText, sourceText);
    if (sourceText)
        return str(*sourceText) + "%";
    return std::nullopt;
}

} // namespace

std::string RiFormText::title(bool isEditing)
{
    return isEditing ? "编辑定投计划" : "新建定投计划";
}

std::string RiFormText::primaryButton(bool isEditing)
{
    return isEditing ? "保存" : "创建计划";
}

std::string RiFormText::confirmTitle(bool isEditing)
{
    return isEditing ? "保存定投计划" : "创建定投计划";
}

std::string RiFormText::confirmPrimary(bool isEditing)
{
    return isEditing ? "保存" : "创建";
}

std::string RiFormText::confirmNote(bool isEditing)
{
    return isEditing ? "修改只影响尚未生成的未来期；已生成的期保留原配置。"
                     : "创建后到期会生成待确认记录，实际扣款仍由你在基金平台完成。";
}

std::string RiFormText::frequencyHint(RiFrequency frequency)
{
    switch (frequency) {
    case RiFrequency::DAILY:
        return "每个交易日一期";
    case RiFrequency::WEEKLY:
        return "每周固定一天";
    case RiFrequency::BIWEEKLY:
        return "每两周固定一天";
    case RiFrequency::MONTHLY:
        return "每月固定一天";
    }
    return {};
}

std::string RiFormText::amountRange(std::string_view minText, std::optional<std::string_view> maxText)
{
    return maxText ? str(minText) + "~" + str(*maxText) + " 元" : str(minText) + " 元以上";
}

std::string RiFormText::tierPrefix(std::string_view rangeText)
{
    return "档位 " + str(rangeText) + "：";
}

std::string RiFormText::feeRuleLine(std::string_view discountedText, std::optional<std::string_view> sourceText)
{
    if (!sourceText || *sourceText == discountedText)
        return "折后 " + str(discountedText) + "%";
    return "折后 " + str(discountedText) + "%（规定 " + str(*sourceText) + "%）";
}

std::string RiFormText::fixedFeeLine(std::string_view fixedFeeText)
{
    return "每笔 " + str(fixedFeeText) + " 元";
}

std::string RiFormText::manualFeeLine(std::string_view rateText)
{
    return "手动 " + orDash(rateText) + "%";
}

std::string RiFormText::fallbackFeeLine(std::string_view rateText)
{
    return "申购费率 " + str(rateText) + "%";
}

std::string RiFormText::feeRuleRow(std::string_view rangeText, std::string_view discountedText,
                                   std::optional<std::string_view> sourceText)
{
    return tierPrefix(rangeText) + feeRuleLine(discountedText, sourceText);
}

std::string RiFormText::fixedFeeRow(std::string_view rangeText, std::string_view fixedFeeText)
{
    return tierPrefix(rangeText) + fixedFeeLine(fixedFeeText);
}

std::string RiFormText::estimatedFee(std::string_view feeText)
{
    return "参考费用约 " + str(feeText) + " 元（按当前金额试算）";
}

std::string RiFormText::confirmAmountValue(std::string_view amountText)
{
    return orDash(amountText) + " 元";
}

std::string RiFormText::confirmEstimatedFee(std::string_view feeText)
{
    return "约 " + str(feeText) + " 元";
}

std::string RiFormText::confirmFundValue(std::string_view fundName, std::string_view fundCode)
{
    return str(fundName) + " · " + str(fundCode);
}

std::string RiFormText::confirmFeeValue(bool isManual, std::string_view manualRateText,
                                        std::optional<std::string_view> fixedFeeText,
                                        std::optional<std::string_view> discountedText,
                                        std::optional<std::string_view> sourceText,
                                        std::optional<std::string_view> fallbackRateText)
{
    if (auto text = feeValue(isManual, manualRateText, fixedFeeText, discountedText, sourceText))
        return *text;
    if (fallbackRateText)
        return str(*fallbackRateText) + "%";
    return str(FEE_UNKNOWN);
}

std::string RiFormText::planFeeValue(bool hasSnapshot, bool isManual, std::string_view manualRateText,
                                     std::optional<std::string_view> fixedFeeText,
                                     std::optional<std::string_view> discountedText,
                                     std::optional<std::string_view> sourceText)
{
    if (!hasSnapshot && !isManual)
        return str(FEE_AFTER_FIRST_PERIOD);
    return feeValue(isManual, manualRateText, fixedFeeText, discountedText, sourceText).value_or(str(FEE_UNKNOWN));
}

} // namespace lkx::regularinvestment
