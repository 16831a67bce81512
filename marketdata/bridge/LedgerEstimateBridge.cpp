#include "marketdata/bridge/LedgerEstimateBridge.h"

#include "core/ledger/LedgerError.h"

namespace lkx::marketdata::bridge {

const LedgerEstimateBridge& LedgerEstimateBridge::shared()
{
    static const LedgerEstimateBridge instance;
    return instance;
}

std::optional<ledger::LedgerSystemEstimate>
LedgerEstimateBridge::purchaseEstimate(double grossAmount, double nav, const FeeSchedulePayload& schedule) const
{
    return ledger::LedgerSystemEstimator::purchaseEstimate(grossAmount, nav, toDomain(schedule));
}

std::optional<ledger::LedgerSystemEstimate>
LedgerEstimateBridge::sellEstimate(const ledger::FundPositionCycle& cycle,
                                   const std::vector<ledger::FundTransaction>& transactions, double shares, double nav,
                                   std::optional<std::int64_t> sellConfirmationDate,
                                   const std::optional<FeeSchedulePayload>& schedule) const
{
    std::optional<ledger::FeeSchedule> converted;
    if (schedule)
        converted = toDomain(*schedule);
    try {
        return ledger::LedgerSystemEstimator::sellEstimate(cycle, transactions, shares, nav, sellConfirmationDate,
                                                           converted);
    } catch (const ledger::LedgerError&) {
        return std::nullopt;
    }
}

} // namespace lkx::marketdata::bridge
