#pragma once

#include "core/common/Record.h"
#include "core/ledger/FeeSchedule.h"
#include "core/regularinvestment/RegularInvestmentRecords.h"
#include "core/regularinvestment/RiEnums.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::regularinvestment {

// The fee data frozen into a period when it is stored, so that a later change of the fund's fee
// schedule never alters a period that exists.
struct RiFeeSnapshot {
    RiFeeDataStatus feeDataStatus = RiFeeDataStatus::UNKNOWN;
    std::optional<RiResolvedFeeRule> resolvedFeeRule{};
    // Identifies the fee schedule version: 64 lower-case hexadecimal digits.
    std::optional<std::string> fingerprint{};
    std::optional<std::int64_t> fetchedAtEpochMillis{};
    std::optional<std::string> source{};

    static constexpr std::string_view kTypeName = "RiFeeSnapshot";
    static constexpr auto fields()
    {
        using common::field;
        using R = RiFeeSnapshot;
        return lkx::common::FieldList{
            field("feeDataStatus", &R::feeDataStatus), field("resolvedFeeRule", &R::resolvedFeeRule),
            field("fingerprint", &R::fingerprint), field("fetchedAtEpochMillis", &R::fetchedAtEpochMillis),
            field("source", &R::source)};
    }
    LKX_RECORD(RiFeeSnapshot)

    // No fee data at all.
    static const RiFeeSnapshot UNKNOWN;

    std::optional<ledger::PurchaseFeeRule> asPurchaseFeeRule() const;

    // The snapshot for one period's amount under the revision's fee policy. The manual rate stays
    // with the period itself; under USER_OVERRIDE the fetch result is not looked at.
    static RiFeeSnapshot resolve(const ledger::FeeScheduleFetchResult& result, double amount, RiFeePolicy feePolicy,
                                 std::optional<double> manualFeeRate);
    // Absent for an unavailable result. The cache state and fetch time do not enter it.
    static std::optional<std::string> fingerprintOf(const ledger::FeeScheduleFetchResult& result);
};

} // namespace lkx::regularinvestment
