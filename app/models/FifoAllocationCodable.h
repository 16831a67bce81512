#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::models {

// The stored form of one FIFO allocation of a sell. Coded as a JSON object with the keys
// "sourceType", "sourceId", "shares", "confirmationDate", "holdingDays", "feeRule", "fee";
// the three optional keys are left out when absent.
struct FifoAllocationCodable {
    // "OPENING", "BUY" or "REINVEST".
    std::string sourceType{};
    std::string sourceId{};
    double shares = 0.0;
    std::optional<std::int64_t> confirmationDate{};
    std::optional<std::int64_t> holdingDays{};
    std::optional<std::string> feeRule{};
    double fee = 0.0;

    static constexpr std::string_view kTypeName = "FifoAllocationCodable";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = FifoAllocationCodable;
        return lkx::common::FieldList{required("sourceType", &R::sourceType),
                                      required("sourceId", &R::sourceId),
                                      required("shares", &R::shares),
                                      field("confirmationDate", &R::confirmationDate),
                                      field("holdingDays", &R::holdingDays),
                                      field("feeRule", &R::feeRule),
                                      required("fee", &R::fee)};
    }
    LKX_RECORD(FifoAllocationCodable)
};

// The coded list as stored: one JSON array. Decoding throws std::runtime_error on a record
// without a required key or with a value of the wrong type; unknown keys are ignored.
struct FifoAllocationCoding {
    static std::string encode(const std::vector<FifoAllocationCodable>& list);
    static std::vector<FifoAllocationCodable> decode(std::string_view text);
};

struct FifoListColumn;

} // namespace larkspur::models
