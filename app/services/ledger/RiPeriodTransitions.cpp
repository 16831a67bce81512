#include "app/services/ledger/RiPeriodTransitions.h"

#include "core/common/DoubleText.h"
#include "core/common/Enum.h"
#include "core/regularinvestment/RiEnums.h"

namespace larkspur::services {

namespace {

using lkx::regularinvestment::RiPeriodStatus;

// The stored form of a period status is its entry name.
std::string statusText(RiPeriodStatus status)
{
    return std::string(lkx::common::enumName(status));
}

} // namespace

RiCommandError RiCommandError::cancelReasonRequired()
{
    return {kCancelReasonRequired, "取消定投期必须选择原因", std::nullopt};
}

RiCommandError RiCommandError::refreshRequired(std::int64_t expectedNavDate)
{
    return {kNavRefreshRequired,
            "实际下单日对应的定价日已变为 " + lkx::common::formatInt(expectedNavDate) +
                "，参考净值已重置，请等待新净值后重新确认",
            expectedNavDate};
}

models::RegularInvestmentPeriodDO RiPeriodTransitions::cancel(models::RegularInvestmentPeriodDO period,
                                                              const std::string& reasonRaw, std::int64_t updatedAt)
{
    period.statusRaw = statusText(RiPeriodStatus::CANCELLED);
    period.cancelReasonRaw = reasonRaw;
    period.updatedAt = updatedAt;
    return period;
}

models::RegularInvestmentPeriodDO RiPeriodTransitions::confirm(models::RegularInvestmentPeriodDO period,
                                                               const std::string& transactionId,
                                                               std::int64_t actualOrderDate, bool actualBefore1500,
                                                               std::int64_t updatedAt)
{
    period.statusRaw = statusText(RiPeriodStatus::CONFIRMED);
    // A confirmed period carries no cancel reason or error of an earlier state.
    period.cancelReasonRaw.reset();
    period.lastErrorCode.reset();
    period.transactionId = transactionId;
    period.actualOrderDate = actualOrderDate;
    period.actualBefore1500 = actualBefore1500;
    period.updatedAt = updatedAt;
    return period;
}

models::RegularInvestmentPeriodDO RiPeriodTransitions::rewaitNav(models::RegularInvestmentPeriodDO period,
                                                                 std::int64_t actualOrderDate, bool actualBefore1500,
                                                                 std::int64_t expectedNavDate, std::int64_t updatedAt)
{
    period.statusRaw = statusText(RiPeriodStatus::WAITING_NAV);
    // Waiting again starts over: no transaction, cancel reason or error of the earlier attempt.
    period.transactionId.reset();
    period.cancelReasonRaw.reset();
    period.lastErrorCode.reset();
    period.actualOrderDate = actualOrderDate;
    period.actualBefore1500 = actualBefore1500;
    period.expectedNavDate = expectedNavDate;
    period.updatedAt = updatedAt;
    return period;
}

} // namespace larkspur::services
