#include "core/ledger/LedgerError.h"

#include <cstring>

namespace lkx::ledger {

LedgerError::LedgerError(std::string code, std::string message)
    : std::runtime_error(message), code_(std::move(code)), message_(std::move(message))
{
}

std::string LedgerError::toString() const
{
    return "LedgerError(" + code_ + "): " + message_;
}

namespace {
LedgerError make(std::string_view code, std::string message)
{
    return LedgerError(std::string(code), std::move(message));
}
} // namespace

LedgerError LedgerError::invalidInput(std::string d, InvalidInputReason reason)
{
    LedgerError error = make(kInvalidInput, std::move(d));
    error.reason_ = std::move(reason);
    return error;
}
LedgerError LedgerError::oversold(std::string d)
{
    return make(kOversold, std::move(d));
}
LedgerError LedgerError::duplicateOperation(const std::string& operationId)
{
    return make(kDuplicateOperation, "operationId=" + operationId + " already recorded");
}
LedgerError LedgerError::activeCycleConflict(std::string d)
{
    return make(kActiveCycleConflict, std::move(d));
}
LedgerError LedgerError::cycleClosed(std::string d)
{
    return make(kCycleClosed, std::move(d));
}
LedgerError LedgerError::cycleNotFound(std::string d)
{
    return make(kCycleNotFound, std::move(d));
}
LedgerError LedgerError::crossCycle(std::string d)
{
    return make(kCrossCycle, std::move(d));
}
LedgerError LedgerError::illegalCorrection(std::string d)
{
    return make(kIllegalCorrection, std::move(d));
}
LedgerError LedgerError::correctionReplayUnavailable(std::string d)
{
    return make(kCorrectionReplayUnavailable, std::move(d));
}
LedgerError LedgerError::unknownCost(std::string d)
{
    return make(kUnknownCost, std::move(d));
}
LedgerError LedgerError::completeOpeningViolation(std::string d)
{
    return make(kCompleteOpeningViolation, std::move(d));
}
LedgerError LedgerError::draftConflict(std::string d)
{
    return make(kDraftConflict, std::move(d));
}
LedgerError LedgerError::accountMoveDenied(std::string d)
{
    return make(kAccountMoveDenied, std::move(d));
}
LedgerError LedgerError::accountDeleteDenied(std::string d)
{
    return make(kAccountDeleteDenied, std::move(d));
}
LedgerError LedgerError::deleteDenied(std::string d)
{
    return make(kDeleteDenied, std::move(d));
}

LedgerError LedgerError::venueLockedByEvidence(const std::string& cycleId)
{
    return make(kVenueLockedByEvidence,
                "FUND_PRICING_VENUE_LOCKED_BY_EVIDENCE：周期已被官方净值事实锁定为场外（OTC），不能改为其他渠道：" +
                    cycleId);
}

LedgerError LedgerError::venueLockedByRiPlan(const std::string& cycleId)
{
    return make(kVenueLockedByRiPlan,
                "FUND_PRICING_VENUE_LOCKED_BY_RI_PLAN：该基金存在进行中的定投计划，渠道不能变更；请先终止定投计划：" +
                    cycleId);
}

LedgerError LedgerError::venueRevisionConflict(const std::exception* cause)
{
    const char* what = cause ? cause->what() : nullptr;
    std::string reason = (what && std::strlen(what) > 0) ? std::string(what) : std::string("未知原因");
    return make(kVenueRevisionConflict,
                "FUND_PRICING_VENUE_REVISION_CONFLICT：渠道写入并发冲突，重试后仍未成功，请刷新后重试：" + reason);
}

LedgerError LedgerError::replayIncomplete(std::string d)
{
    return make(kReplayIncomplete, std::move(d));
}
LedgerError LedgerError::replayWindowExceeded(std::string d)
{
    return make(kReplayWindowExceeded, std::move(d));
}
LedgerError LedgerError::notImplemented(std::string d)
{
    return make(kNotImplemented, std::move(d));
}

LedgerError LedgerError::cycleStartUnknown()
{
    return make(kCycleStartUnknown,
                "无法确定该持仓的收益重算起点：缺少建仓日期或交易记录。请先在持仓详情补全建仓日期，再设置购买渠道");
}

} // namespace lkx::ledger
