#pragma once

#include "core/common/Enum.h"
#include "core/common/Record.h"
#include "marketdata/funddividend/FundDividendRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::funddividend {

LKX_ENUM(FundDividendFetchStatus, SUCCESS, SUCCESS_EMPTY, STALE_CACHE, FAILED)

// The answer of one dividend request; every outcome, failures included, is one of these.
struct FundDividendFetchResult {
    // Newest ex-dividend day first; empty for SUCCESS_EMPTY and FAILED.
    std::vector<FundDividendRecord> records{};
    FundDividendFetchStatus status{};
    // "eastmoney-fhsp" on answers that carry data or the empty notice, none on failures.
    std::optional<std::string> source{};
    // When the records were fetched from the page, epoch milliseconds.
    std::optional<std::int64_t> fetchedAtEpochMillis{};
    bool isStale = false;
    // The readable failure text, despite the name.
    std::optional<std::string> errorCode{};

    static constexpr std::string_view kTypeName = "FundDividendFetchResult";
    static constexpr auto fields()
    {
        using common::required;
        using R = FundDividendFetchResult;
        return lkx::common::FieldList{
            required("records", &R::records), required("status", &R::status),
            required("source", &R::source),   required("fetchedAtEpochMillis", &R::fetchedAtEpochMillis),
            required("isStale", &R::isStale), required("errorCode", &R::errorCode)};
    }
    LKX_RECORD(FundDividendFetchResult)
};

} // namespace lkx::marketdata::funddividend
