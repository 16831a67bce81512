#pragma once

#include "core/regularinvestment/RiEnums.h"
#include "core/regularinvestment/RiPlanValidator.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lkx::regularinvestment {

// The feature's user-visible texts outside the form and the detail captions: labels, schedule
// summaries, dates, progress and counts, backfill notes, the fee-data line and error texts.
// Numbers are written in plain decimal without grouping.
struct RiMessages {
    static constexpr std::string_view EXPAND = "展开";
    static constexpr std::string_view COLLAPSE = "收起";
    static constexpr std::string_view PAUSED_NOTE = "恢复后只生成恢复日之后的新期";
    static constexpr std::string_view ENDED_NOTE = "历史期与交易记录全部保留";
    static constexpr std::string_view NO_DUE_PERIODS = "还没有到期期";
    static constexpr std::string_view DUE_SCOPE_NOTE = "只统计已到期的期；暂停期与未纳入追溯的期不计入";
    static constexpr std::array<RiFrequency, 4> FREQUENCY_ORDER{RiFrequency::DAILY, RiFrequency::WEEKLY,
                                                                RiFrequency::BIWEEKLY, RiFrequency::MONTHLY};
    static constexpr std::array<RiCancelReason, 3> CANCEL_REASON_ORDER{
        RiCancelReason::PAYMENT_FAILED, RiCancelReason::USER_SKIPPED, RiCancelReason::USER_CANCELLED};
    static constexpr std::string_view GENERIC_ERROR = "操作失败，请稍后重试";

    static std::string planStatus(RiPlanStatus status);
    static std::string periodStatus(RiPeriodStatus status);
    static std::optional<std::string> attention(RiPeriodAttentionStatus attention);
    static std::string cancelReason(RiCancelReason reason);
    static std::string frequency(RiFrequency frequency);
    static std::string frequencyShort(RiFrequency frequency);
    static std::string feeDataStatus(RiFeeDataStatus status);
    static std::optional<std::string> healthNote(RiPlanHealthStatus status);
    static std::string invalidReason(RiPlanInvalidReason reason);
    // The text of a command error by its code; codes without a text of their own show the
    // message, or GENERIC_ERROR when it is blank.
    static std::string commandErrorText(std::string_view code, std::string_view message,
                                        std::optional<std::int64_t> expectedNavDate = std::nullopt);

    static std::string scheduleSummary(RiFrequency frequency, std::optional<std::int32_t> deductionDay);
    // 1 to 5 give Monday to Friday; any other day its number.
    static std::string weekdayLabel(std::int32_t day);

    // yyyy-MM-dd.
    static std::string dayOf(std::int64_t epochDay);
    // yyyy-MM-dd, "--" when absent.
    static std::string day(std::optional<std::int64_t> epochDay);
    // MM-dd, "--" when absent.
    static std::string shortDay(std::optional<std::int64_t> epochDay);
    // The UTC+8 day of an instant as yyyy-MM-dd.
    static std::optional<std::string> fetchDay(std::optional<std::int64_t> epochMillis);
    static std::string countdown(std::int64_t days);

    static std::string confirmedProgress(std::int32_t confirmedCount, std::int32_t dueCount);
    static std::string ringA11y(std::int32_t confirmedCount, std::int32_t dueCount);
    static std::optional<std::string> dueBreakdown(std::int32_t confirmedCount, std::int32_t pendingCount,
                                                   std::int32_t cancelledCount);
    // A fraction 0..1 shown as a percentage with one decimal at most.
    static std::string executionRate(std::optional<double> rate);
    static std::optional<std::string> pendingDetail(std::int32_t awaitingConfirmCount, std::int32_t pendingDraftCount);
    static std::string pendingHeadline(std::int32_t count);
    static std::string overdueNote(std::int32_t count);
    static std::string olderPeriodsCollapsed(std::int32_t count);

    static std::string awaitingLimitNote();
    static std::optional<std::string> backfillBlockNote(RiPlanStatus planStatus, std::int32_t awaitingConfirmCount);
    static bool canContinueBackfill(RiPlanStatus planStatus, std::int32_t awaitingConfirmCount);
    static std::string backfillResult(RiPlanStatus planStatus, std::int32_t draftsCreated,
                                      std::int32_t pendingDraftCount, std::int32_t awaitingConfirmCount);
    static std::string feeLine(RiFeeDataStatus status, std::optional<std::int64_t> fetchedAtEpochMillis,
                               bool hasPeriods);
    static std::string walletLine(std::string_view walletName);
};

} // namespace lkx::regularinvestment
