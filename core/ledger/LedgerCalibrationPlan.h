#pragma once

#include "core/common/Record.h"
#include "core/ledger/FundPositionCycle.h"

namespace lkx::ledger {

// A calibration ends the calibrated cycle and starts its successor from the stated baseline.
struct LedgerCalibrationPlan {
    FundPositionCycle closedCycle{};
    FundPositionCycle newCycle{};

    static constexpr std::string_view kTypeName = "LedgerCalibrationPlan";
    static constexpr auto fields()
    {
        using common::required;
        using R = LedgerCalibrationPlan;
        return lkx::common::FieldList{required("closedCycle", &R::closedCycle), required("newCycle", &R::newCycle)};
    }
    LKX_RECORD(LedgerCalibrationPlan)
};

} // namespace lkx::ledger
