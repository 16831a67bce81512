#pragma once

#include "core/common/Record.h"
#include "core/ledger/LedgerEnums.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::ledger {

// One slice of one sell, taken from one share batch of the cycle.
struct FifoAllocation {
    FifoSourceType sourceType{};
    // The cycle's id for an OPENING batch, the transaction's id for BUY and REINVEST.
    std::string sourceId{};
    double shares = 0.0;
    std::optional<std::int64_t> confirmationDate{};
    // Held days on the sell's confirmation day, counted inclusively; selects the fee band.
    std::optional<std::int64_t> holdingDays{};
    std::optional<std::string> feeRule{};
    double fee = 0.0;

    static constexpr std::string_view kTypeName = "FifoAllocation";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = FifoAllocation;
        return lkx::common::FieldList{required("sourceType", &R::sourceType),
                                      required("sourceId", &R::sourceId),
                                      required("shares", &R::shares),
                                      field("confirmationDate", &R::confirmationDate),
                                      field("holdingDays", &R::holdingDays),
                                      field("feeRule", &R::feeRule),
                                      field("fee", &R::fee)};
    }
    LKX_RECORD(FifoAllocation)
};

} // namespace lkx::ledger
