#pragma once

#include "core/common/Record.h"
#include "marketdata/model/StockDailyHistory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::repository::dailyhistory {

// The file form of one finished daily range: compact JSON, keys in field order, numbers in the
// one shortest round-trip form (common::formatDouble, "1.0E-5" included). Keys 1 to 11 are
// required on reading (3 to 6 may be null); `normalizationTransforms` is written only for a range
// with an execution normalisation. Unknown keys are skipped on reading. No version field.
struct DailyRangeDiskV1 {
    struct PointRow {
        std::int64_t epochDay = 0;
        double close = 0.0;

        static constexpr std::string_view kTypeName = "PointRow";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::required("epochDay", &PointRow::epochDay),
                                          common::required("close", &PointRow::close)};
        }
        LKX_RECORD(PointRow)
    };

    struct TransformRow {
        std::int64_t epochDay = 0;
        double multiplier = 0.0;
        double offset = 0.0;

        static constexpr std::string_view kTypeName = "TransformRow";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::required("epochDay", &TransformRow::epochDay),
                                          common::required("multiplier", &TransformRow::multiplier),
                                          common::required("offset", &TransformRow::offset)};
        }
        LKX_RECORD(TransformRow)
    };

    std::int64_t requestedFrom = 0;
    std::int64_t requestedTo = 0;
    std::optional<std::int64_t> completeFrom{};
    std::optional<std::int64_t> completeThrough{};
    std::optional<std::int64_t> lastPricedEpochDay{};
    std::optional<double> leadingAnchorClose{};
    bool isAuthoritativeComplete = false;
    std::string source{};
    std::int64_t fetchedAt = 0;
    std::vector<std::int64_t> marketDays{};
    std::vector<PointRow> points{};
    std::optional<std::vector<TransformRow>> normalizationTransforms{};

    static constexpr std::string_view kTypeName = "DailyRangeDiskV1";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using D = DailyRangeDiskV1;
        return lkx::common::FieldList{required("requestedFrom", &D::requestedFrom),
                                      required("requestedTo", &D::requestedTo),
                                      required("completeFrom", &D::completeFrom),
                                      required("completeThrough", &D::completeThrough),
                                      required("lastPricedEpochDay", &D::lastPricedEpochDay),
                                      required("leadingAnchorClose", &D::leadingAnchorClose),
                                      required("isAuthoritativeComplete", &D::isAuthoritativeComplete),
                                      required("source", &D::source),
                                      required("fetchedAt", &D::fetchedAt),
                                      required("marketDays", &D::marketDays),
                                      required("points", &D::points),
                                      field("normalizationTransforms", &D::normalizationTransforms)};
    }
    LKX_RECORD(DailyRangeDiskV1)

    // The record of a result; transforms sorted by day, the fingerprint not kept.
    static DailyRangeDiskV1 from(const model::StockDailyHistoryRangeResult& result);
    // The result it describes, with the fingerprint computed afresh (std::logic_error for a
    // non-finite close or an invalid transform).
    model::StockDailyHistoryRangeResult toResult() const;

    // The file text; std::invalid_argument for a value without a JSON form (a non-finite number).
    std::string toJsonText() const;
    // Reads a file text; std::runtime_error (JsonDecodeError) for anything that is not such a record.
    static DailyRangeDiskV1 fromJsonText(std::string_view text);
};

} // namespace lkx::marketdata::repository::dailyhistory
