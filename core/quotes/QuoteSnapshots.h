#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::quotes {

// Flat quote of an over-the-counter fund for hosts that do not use the market-data records.
struct FundQuoteSnapshot {
    std::string code{};
    std::string name{};
    std::optional<double> unitNAV{};
    std::optional<double> navChangeRate{};
    std::optional<std::int64_t> navEpochDay{};
    std::optional<double> estimateNAV{};
    std::optional<double> estimateChangeRate{};
    std::optional<std::int64_t> estimateTimeMillis{};
    bool isEstimated = false;

    static constexpr std::string_view kTypeName = "FundQuoteSnapshot";
    static constexpr auto fields()
    {
        using common::required;
        using S = FundQuoteSnapshot;
        return lkx::common::FieldList{required("code", &S::code),
                                      required("name", &S::name),
                                      required("unitNAV", &S::unitNAV),
                                      required("navChangeRate", &S::navChangeRate),
                                      required("navEpochDay", &S::navEpochDay),
                                      required("estimateNAV", &S::estimateNAV),
                                      required("estimateChangeRate", &S::estimateChangeRate),
                                      required("estimateTimeMillis", &S::estimateTimeMillis),
                                      required("isEstimated", &S::isEstimated)};
    }
    LKX_RECORD(FundQuoteSnapshot)
};

// Flat quote of an exchange-traded security.
struct StockQuoteSnapshot {
    std::string secid{};
    std::string name{};
    std::optional<double> latest{};
    std::optional<double> previousClose{};
    std::optional<double> changeRate{};
    std::optional<std::int64_t> quoteTimeMillis{};

    static constexpr std::string_view kTypeName = "StockQuoteSnapshot";
    static constexpr auto fields()
    {
        using common::required;
        using S = StockQuoteSnapshot;
        return lkx::common::FieldList{
            required("secid", &S::secid),           required("name", &S::name),
            required("latest", &S::latest),         required("previousClose", &S::previousClose),
            required("changeRate", &S::changeRate), required("quoteTimeMillis", &S::quoteTimeMillis)};
    }
    LKX_RECORD(StockQuoteSnapshot)
};

} // namespace lkx::quotes
