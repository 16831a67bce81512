#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::model {

// Forward-adjusted prices, the only adjustment mode the system uses.
inline constexpr std::string_view ADJUSTMENT_MODE_QFQ = "qfq";

struct StockDailyPoint {
    std::int64_t epochDay = 0;
    double close = 0.0;

    static constexpr std::string_view kTypeName = "StockDailyPoint";
    static constexpr auto fields()
    {
        using common::required;
        return lkx::common::FieldList{required("epochDay", &StockDailyPoint::epochDay),
                                      required("close", &StockDailyPoint::close)};
    }
    LKX_RECORD(StockDailyPoint)
};

// Per day, the linear map from a raw execution price to the adjusted basis of the closes.
struct StockExecutionNormalization {
    // p -> p * multiplier + offset; valid when the multiplier is finite and positive and the offset finite.
    struct PriceTransform {
        double multiplier = 0.0;
        double offset = 0.0;

        bool isValid() const;

        static constexpr std::string_view kTypeName = "PriceTransform";
        static constexpr auto fields()
        {
            using common::required;
            return lkx::common::FieldList{required("multiplier", &PriceTransform::multiplier),
                                          required("offset", &PriceTransform::offset)};
        }
        LKX_RECORD(PriceTransform)
    };

    std::map<std::int64_t, PriceTransform> transforms{};

    // factor = adjusted close / raw close; nothing is checked here.
    static StockExecutionNormalization ofFactors(const std::map<std::int64_t, double>& factors);
    // offset = adjusted close - raw close; nothing when an offset is not finite or falls by more
    // than 0.001 below the day before.
    static std::optional<StockExecutionNormalization> ofOffsets(const std::map<std::int64_t, double>& offsets);

    // The raw price on the adjusted basis, or nothing (no transform, invalid input or result).
    std::optional<double> normalizeExecutionPrice(std::int64_t tradeDate, double rawPrice) const;

    static constexpr std::string_view kTypeName = "StockExecutionNormalization";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::required("transforms", &StockExecutionNormalization::transforms)};
    }
    LKX_RECORD(StockExecutionNormalization)
};

// The daily closes of one secid over a requested range of epoch days, with what they prove.
struct StockDailyHistoryRangeResult {
    std::vector<StockDailyPoint> points{};
    std::vector<std::int64_t> marketDays{};
    std::int64_t requestedFrom = 0;
    std::int64_t requestedTo = 0;
    std::optional<std::int64_t> completeFrom{};
    std::optional<std::int64_t> completeThrough{};
    std::optional<std::int64_t> lastPricedEpochDay{};
    std::optional<double> leadingAnchorClose{};
    bool isAuthoritativeComplete = false;
    std::string priceSeriesFingerprint{};
    std::string source{};
    std::int64_t fetchedAt = 0;
    std::optional<StockExecutionNormalization> executionNormalization{};

    static constexpr std::string_view kTypeName = "StockDailyHistoryRangeResult";
    static constexpr auto fields()
    {
        using common::required;
        using R = StockDailyHistoryRangeResult;
        return lkx::common::FieldList{required("points", &R::points),
                                      required("marketDays", &R::marketDays),
                                      required("requestedFrom", &R::requestedFrom),
                                      required("requestedTo", &R::requestedTo),
                                      required("completeFrom", &R::completeFrom),
                                      required("completeThrough", &R::completeThrough),
                                      required("lastPricedEpochDay", &R::lastPricedEpochDay),
                                      required("leadingAnchorClose", &R::leadingAnchorClose),
                                      required("isAuthoritativeComplete", &R::isAuthoritativeComplete),
                                      required("priceSeriesFingerprint", &R::priceSeriesFingerprint),
                                      required("source", &R::source),
                                      required("fetchedAt", &R::fetchedAt),
                                      required("executionNormalization", &R::executionNormalization)};
    }
    LKX_RECORD(StockDailyHistoryRangeResult)
};

// SHA-256 (64 lower-case hex digits) of the canonical text of a close series with its adjustment
// mode, source and transforms. A non-finite close or an invalid transform is a std::logic_error.
std::string computeStockPriceSeriesFingerprint(const std::vector<StockDailyPoint>& points,
                                               std::string_view adjustmentMode, std::string_view source,
                                               const std::optional<StockExecutionNormalization>& normalization);

// The number text used in the fingerprint: shortest round-trip digits, "0.0" for either zero.
std::string canonicalPriceText(double value);

// The secid under which the stock ledger keys a Shanghai or Shenzhen security typed as "600000",
// "sh600000", "600000.SH", "1.600000" and the like; nothing for anything else.
std::optional<std::string> normalizeReplayStockSecid(std::string_view raw);

} // namespace lkx::marketdata::model
