#pragma once

#include "core/common/Record.h"
#include "core/performance/ValuationEnums.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::marketdata::model {

using performance::ReferenceBasis;
using performance::ValuationFetchState;

// One reference reading used to value a fund whose official NAV of today is not yet known.
struct FundReferenceObservation {
    std::string code{};
    ReferenceBasis basis{};
    double referenceNAV = 0.0;
    double referenceChangeRate = 0.0; // per cent
    std::int64_t dataEpochDay = 0;
    std::optional<std::int64_t> quoteTimeMillis{};
    std::optional<std::string> referenceCode{};
    std::optional<std::string> referenceName{};
    ValuationFetchState fetchState{};

    static constexpr std::string_view kTypeName = "FundReferenceObservation";
    static constexpr auto fields()
    {
        using common::required;
        using O = FundReferenceObservation;
        return lkx::common::FieldList{required("code", &O::code),
                                      required("basis", &O::basis),
                                      required("referenceNAV", &O::referenceNAV),
                                      required("referenceChangeRate", &O::referenceChangeRate),
                                      required("dataEpochDay", &O::dataEpochDay),
                                      required("quoteTimeMillis", &O::quoteTimeMillis),
                                      required("referenceCode", &O::referenceCode),
                                      required("referenceName", &O::referenceName),
                                      required("fetchState", &O::fetchState)};
    }
    LKX_RECORD(FundReferenceObservation)
};

} // namespace lkx::marketdata::model
