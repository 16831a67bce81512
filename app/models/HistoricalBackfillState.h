#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace larkspur::models {

struct BackfillFailureTarget {
    // "fund" or "stock".
    std::string assetType{};
    // The fund code, or the secid of a stock.
    std::string assetKey{};

    static constexpr std::string_view kTypeName = "BackfillFailureTarget";
    static constexpr auto fields()
    {
        using lkx::common::required;
        using R = BackfillFailureTarget;
        return lkx::common::FieldList{required("assetType", &R::assetType), required("assetKey", &R::assetKey)};
    }
    LKX_RECORD(BackfillFailureTarget)
};

struct BackfillFailureIssue {
    std::string failureCode{};
    // Absent for an issue of the whole account.
    std::optional<BackfillFailureTarget> target{};

    static constexpr std::string_view kTypeName = "BackfillFailureIssue";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = BackfillFailureIssue;
        return lkx::common::FieldList{required("failureCode", &R::failureCode), field("target", &R::target)};
    }
    LKX_RECORD(BackfillFailureIssue)
};

// What the history backfill remembers about one account between runs; at most one row per
// scopeID, kept so by its writers.
struct HistoricalBackfillState {
    std::int64_t storeId = 0;
    std::string scopeID{};
    std::optional<std::string> basisFingerprint{};
    std::optional<std::int64_t> autoCheckedThroughEpochDay{};
    std::optional<std::int64_t> lastAttemptAt{};
    std::optional<std::int64_t> retryAfter{};
    std::optional<std::string> lastFailureCode{};
    std::optional<std::string> lastFailureIssuesJSON{};
    std::optional<std::string> lastCompletedRange{};
    std::optional<std::int64_t> compositionReplayVersion{};
    std::optional<std::string> stockPriceBasisFingerprint{};
    std::optional<std::int64_t> stockPriceCheckedThroughEpochDay{};

    // The issues kept as JSON. Text that does not decode as a whole reads as no issues; an
    // empty list is stored as an empty field, never as "[]".
    std::vector<BackfillFailureIssue> lastFailureIssues() const;
    void setLastFailureIssues(const std::vector<BackfillFailureIssue>& issues);

    // Only ever grows: an empty value counts as the smallest day.
    void raiseStockPriceCheckedThrough(std::int64_t epochDay);

    static constexpr std::string_view kTypeName = "HistoricalBackfillState";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = HistoricalBackfillState;
        return lkx::common::FieldList{required("scopeID", &R::scopeID),
                                      field("basisFingerprint", &R::basisFingerprint),
                                      field("autoCheckedThroughEpochDay", &R::autoCheckedThroughEpochDay),
                                      field("lastAttemptAt", &R::lastAttemptAt),
                                      field("retryAfter", &R::retryAfter),
                                      field("lastFailureCode", &R::lastFailureCode),
                                      field("lastFailureIssuesJSON", &R::lastFailureIssuesJSON),
                                      field("lastCompletedRange", &R::lastCompletedRange),
                                      field("compositionReplayVersion", &R::compositionReplayVersion),
                                      field("stockPriceBasisFingerprint", &R::stockPriceBasisFingerprint),
                                      field("stockPriceCheckedThroughEpochDay", &R::stockPriceCheckedThroughEpochDay)};
    }
    LKX_RECORD(HistoricalBackfillState)
};

} // namespace larkspur::models
