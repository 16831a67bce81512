#pragma once

#include "core/common/Enum.h"
#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lkx::marketdata::funddividend {

// Whether the cash amount of a dividend row could be read from its plan text.
LKX_ENUM(FundDividendParseStatus, PARSED, FAILED)

// One dividend row of a fund's dividend page. Days are epoch days. A PARSED record has `perShare`
// and `dividendPlan`; a FAILED one keeps the plan text in `rawPlanText` and has neither.
struct FundDividendRecord {
    std::string fundCode{};
    std::optional<std::int64_t> recordDate{};
    std::int64_t exDividendDate = 0;
    // Cash per one fund share, yuan.
    std::optional<double> perShare{};
    std::optional<std::string> dividendPlan{};
    std::optional<std::int64_t> paymentDate{};
    std::optional<std::string> source{};
    std::optional<std::string> sourceRecordId{};
    std::optional<std::string> rawPlanText{};
    FundDividendParseStatus parseStatus{};

    static constexpr std::string_view kTypeName = "FundDividendRecord";
    static constexpr auto fields()
    {
        using common::required;
        using R = FundDividendRecord;
        return lkx::common::FieldList{required("fundCode", &R::fundCode),
                                      required("recordDate", &R::recordDate),
                                      required("exDividendDate", &R::exDividendDate),
                                      required("perShare", &R::perShare),
                                      required("dividendPlan", &R::dividendPlan),
                                      required("paymentDate", &R::paymentDate),
                                      required("source", &R::source),
                                      required("sourceRecordId", &R::sourceRecordId),
                                      required("rawPlanText", &R::rawPlanText),
                                      required("parseStatus", &R::parseStatus)};
    }
    LKX_RECORD(FundDividendRecord)
};

} // namespace lkx::marketdata::funddividend
