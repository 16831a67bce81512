#pragma once

#include "core/common/Record.h"
#include "core/ledger/FeeSchedule.h"
#include "core/ledger/FifoAllocation.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/LedgerEnums.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lkx::ledger {

// Shares of one source (the opening, a purchase, a reinvestment) still available to sells.
struct FifoSourceBatch {
    // The transaction's id, or the cycle's id for the opening shares; slices name the batch by it.
    std::string sourceId{};
    FifoSourceType sourceType{};
    double shares = 0.0;
    std::optional<std::int64_t> confirmationDate{};
    // A tie-break only.
    std::int64_t createdAt = 0;
    // The last tie-break; the source's id for the batches built here.
    std::string id{};

    static constexpr std::string_view kTypeName = "FifoSourceBatch";
    static constexpr auto fields()
    {
        using common::required;
        using R = FifoSourceBatch;
        return lkx::common::FieldList{
            required("sourceId", &R::sourceId),   required("sourceType", &R::sourceType),
            required("shares", &R::shares),       required("confirmationDate", &R::confirmationDate),
            required("createdAt", &R::createdAt), required("id", &R::id)};
    }
    LKX_RECORD(FifoSourceBatch)
};

// One sell to split over the batches.
struct FifoAllocationInput {
    // In any order.
    std::vector<FifoSourceBatch> batches{};
    double sellShares = 0.0;
    double nav = 0.0;
    // Without it no holding period, hence no band, is known.
    std::optional<std::int64_t> sellConfirmationDate{};
    std::vector<RedemptionFeeRule> feeRules{};
    // The fee the user confirmed for the whole sell, yuan.
    std::optional<double> userConfirmedFee{};
    // Take the suggested total fee as the sell's fee when the user confirmed none.
    bool acceptSystemEstimate = false;

    static constexpr std::string_view kTypeName = "FifoAllocationInput";
    static constexpr auto fields()
    {
        using common::required;
        using R = FifoAllocationInput;
        return lkx::common::FieldList{required("batches", &R::batches),
                                      required("sellShares", &R::sellShares),
                                      required("nav", &R::nav),
                                      required("sellConfirmationDate", &R::sellConfirmationDate),
                                      required("feeRules", &R::feeRules),
                                      required("userConfirmedFee", &R::userConfirmedFee),
                                      required("acceptSystemEstimate", &R::acceptSystemEstimate)};
    }
    LKX_RECORD(FifoAllocationInput)
};

struct SellAllocationResult {
    // In the order the batches were drawn on.
    std::vector<FifoAllocation> allocations{};
    // The user's fee, the accepted suggestion, or absent.
    std::optional<double> totalFee{};
    FeeSource feeSource = FeeSource::NONE;
    // Bands were given and every slice found its holding days and band.
    bool canReliablyEstimateFee = false;
    // Sum of the slices' band fees; present exactly when the estimate is reliable.
    std::optional<double> suggestedTotalFee{};
    double totalGrossRedemption = 0.0;

    static constexpr std::string_view kTypeName = "SellAllocationResult";
    static constexpr auto fields()
    {
        using common::required;
        using R = SellAllocationResult;
        return lkx::common::FieldList{required("allocations", &R::allocations),
                                      required("totalFee", &R::totalFee),
                                      required("feeSource", &R::feeSource),
                                      required("canReliablyEstimateFee", &R::canReliablyEstimateFee),
                                      required("suggestedTotalFee", &R::suggestedTotalFee),
                                      required("totalGrossRedemption", &R::totalGrossRedemption)};
    }
    LKX_RECORD(SellAllocationResult)
};

// First in, first out over a cycle's share batches: the opening shares, then each purchase and
// reinvestment by confirmation day. Stateless; every failure is LEDGER_OVERSOLD.
struct FifoAllocator {
    // The cycle's batches less what its sells already took. Takes every transaction it is given
    // (the caller picks the cycle's); deleted ones are skipped. Stored slices that take more than
    // is left of their batch, or that name a batch that is used up or unknown, are refused, so a
    // batch can never be spent twice.
    static std::vector<FifoSourceBatch> availableBatches(const FundPositionCycle& cycle,
                                                         const std::vector<FundTransaction>& transactions);

    // The batches less the consumed slices, in the given order, without the emptied ones.
    // Slices naming no batch are refused like slices that take too much.
    static std::vector<FifoSourceBatch> remainingBatches(const std::vector<FifoSourceBatch>& batches,
                                                         const std::vector<FifoAllocation>& consumedAllocations);

    static SellAllocationResult allocate(const FifoAllocationInput& input);

    // The band as a slice shows it, e.g. "≥7d <365d 0.5%".
    static std::string feeRuleText(const RedemptionFeeRule& rule);
};

// The FIFO batches of one cycle kept up to date along a walk over its transactions, so that a
// run of sales is split in one pass over the cycle: after each append, allocate gives what
// allocate over availableBatches(cycle, transactions appended so far) gives, bit for bit.
//
// A history whose batches the walk cannot keep that way (sells out of the batch build's order, a
// batch arriving after a sell drew past it, a refused earlier sell, repeated ids, hostile
// figures) ends the walk with Declined; the caller then splits each sale with availableBatches.
// The walk copies the ids it needs; nothing appended has to outlive it.
class FifoCycleWalk {
  public:
    struct Declined {};

    explicit FifoCycleWalk(const FundPositionCycle& cycle);
    ~FifoCycleWalk();
    FifoCycleWalk(const FifoCycleWalk&) = delete;
    FifoCycleWalk& operator=(const FifoCycleWalk&) = delete;

    // The next transaction of the walk; deleted ones are skipped.
    void append(const FundTransaction& tx);

    // allocate with the batches of the walk so far. Fails with LEDGER_OVERSOLD like allocate.
    SellAllocationResult allocate(double sellShares, double nav, std::optional<std::int64_t> sellConfirmationDate,
                                  const std::vector<RedemptionFeeRule>& feeRules,
                                  std::optional<double> userConfirmedFee, bool acceptSystemEstimate) const;

    // availableBatches of the transactions appended so far.
    std::vector<FifoSourceBatch> batches() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace lkx::ledger
