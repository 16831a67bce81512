#pragma once

#include "core/common/Record.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::holdings {

// A stock or exchange-listed fund holding described by its holding figures (no ledger facts).
struct StockBasisInput {
    std::string id{};
    std::string normalizedSecid{};
    double shares = 0.0;
    std::optional<double> costPrice{};
    std::int64_t createdAtMs = 0;
    std::optional<std::int64_t> openingDateEpochDay{};
    std::optional<std::int64_t> approximationStartEpochDay{};
    // Absent while the holding exists.
    std::optional<std::int64_t> deletedAtMs{};

    static constexpr std::string_view kTypeName = "StockBasisInput";
    static constexpr auto fields()
    {
        using common::field;
        using R = StockBasisInput;
        return lkx::common::FieldList{field("id", &R::id),
                                      field("normalizedSecid", &R::normalizedSecid),
                                      field("shares", &R::shares),
                                      field("costPrice", &R::costPrice),
                                      field("createdAtMs", &R::createdAtMs),
                                      field("openingDateEpochDay", &R::openingDateEpochDay),
                                      field("approximationStartEpochDay", &R::approximationStartEpochDay),
                                      field("deletedAtMs", &R::deletedAtMs)};
    }
    LKX_RECORD(StockBasisInput)
};

// The SHA-256 of a canonical text of everything one account's snapshot history is computed from,
// so that a stored history can tell whether its basis changed. Records marked deleted count too.
class SnapshotBasisFingerprint {
  public:
    static const SnapshotBasisFingerprint& shared();

    // 64 lower-case hexadecimal digits. Fails (std::logic_error) on a non-finite stock figure, a
    // stock-ledger cycle that is also a legacy holding, and a stock fact of no given cycle.
    std::string compute(const std::vector<ledger::FundPositionCycle>& cycles,
                        const std::vector<ledger::FundTransaction>& transactions, std::optional<double> cashBalance,
                        std::optional<std::int64_t> cashUpdatedAtMs, std::int32_t calculatorVersion,
                        const std::vector<StockBasisInput>& stocks,
                        const std::vector<ledger::stock::StockPositionCycle>& stockLedgerCycles,
                        const std::vector<ledger::stock::StockTransaction>& stockLedgerFacts) const;

    // The text that compute hashes, with the same failures.
    std::string canonicalText(const std::vector<ledger::FundPositionCycle>& cycles,
                              const std::vector<ledger::FundTransaction>& transactions,
                              std::optional<double> cashBalance, std::optional<std::int64_t> cashUpdatedAtMs,
                              std::int32_t calculatorVersion, const std::vector<StockBasisInput>& stocks,
                              const std::vector<ledger::stock::StockPositionCycle>& stockLedgerCycles,
                              const std::vector<ledger::stock::StockTransaction>& stockLedgerFacts) const;

    // The double text with negative zero as "0.0"; fails on NaN and the infinities.
    std::string canonicalDouble(double value) const;

  private:
    SnapshotBasisFingerprint() = default;
};

} // namespace lkx::holdings
