#pragma once

#include "app/models/FifoAllocationCodable.h"
#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace larkspur::models {

// The stored form of the core's fund trade draft, field for field. Its days (order, NAV,
// confirmation) are China market epoch days, as the core computes them.
struct FundTransactionDraft {
    std::string id{};
    std::string operationId{};
    std::string walletId{};
    std::string fundCode{};
    std::optional<std::string> settlementAccountId{};
    std::optional<std::string> fundName{};
    std::optional<std::string> positionCycleId{};
    std::string typeRaw{};
    std::string statusRaw{};
    std::optional<std::int64_t> orderDate{};
    std::optional<bool> before1500{};
    std::optional<std::int64_t> navDate{};
    std::optional<std::int64_t> confirmationDate{};
    std::optional<double> confirmedNav{};
    std::optional<double> referenceOfficialNav{};
    std::optional<double> shares{};
    std::optional<double> grossAmount{};
    std::optional<double> grossRedemptionAmount{};
    std::optional<double> netProceeds{};
    std::optional<double> fee{};
    std::optional<double> feeRate{};
    std::string navSourceRaw{};
    std::string sharesSourceRaw{};
    std::string feeSourceRaw{};
    std::string netProceedsSourceRaw{};
    std::vector<FifoAllocationCodable> fifoAllocations{};
    std::optional<double> realizedProfit{};
    double reservedShares = 0.0;
    std::optional<double> cashDividendAmount{};
    std::optional<std::int64_t> exDividendDate{};
    std::optional<std::int64_t> paymentDate{};
    std::optional<double> perShareAmount{};
    std::optional<double> addedShares{};
    std::optional<double> dividendAmount{};
    std::optional<double> reinvestNav{};
    std::optional<std::string> memo{};
    std::optional<std::int64_t> readyAt{};
    std::optional<std::int64_t> notifiedAt{};
    std::optional<std::int64_t> cancelledAt{};
    std::string replayStatusRaw = "NONE";
    std::optional<std::string> replayErrorCode{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::int64_t> deletedAt{};
    std::int64_t syncRevision = 0;
    bool syncDirty = false;
    std::optional<std::int64_t> lastSyncedAt{};

    static constexpr std::string_view kTypeName = "FundTransactionDraft";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = FundTransactionDraft;
        // Required: every fact stores its list, an empty one included.
        using FifoList = lkx::common::CodecField<R, std::vector<FifoAllocationCodable>, FifoListColumn>;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("operationId", &R::operationId),
                                      required("walletId", &R::walletId),
                                      required("fundCode", &R::fundCode),
                                      field("settlementAccountId", &R::settlementAccountId),
                                      field("fundName", &R::fundName),
                                      field("positionCycleId", &R::positionCycleId),
                                      required("typeRaw", &R::typeRaw),
                                      required("statusRaw", &R::statusRaw),
                                      field("orderDate", &R::orderDate),
                                      field("before1500", &R::before1500),
                                      field("navDate", &R::navDate),
                                      field("confirmationDate", &R::confirmationDate),
                                      field("confirmedNav", &R::confirmedNav),
                                      field("referenceOfficialNav", &R::referenceOfficialNav),
                                      field("shares", &R::shares),
                                      field("grossAmount", &R::grossAmount),
                                      field("grossRedemptionAmount", &R::grossRedemptionAmount),
                                      field("netProceeds", &R::netProceeds),
                                      field("fee", &R::fee),
                                      field("feeRate", &R::feeRate),
                                      required("navSourceRaw", &R::navSourceRaw),
                                      required("sharesSourceRaw", &R::sharesSourceRaw),
                                      required("feeSourceRaw", &R::feeSourceRaw),
                                      required("netProceedsSourceRaw", &R::netProceedsSourceRaw),
                                      FifoList{{"fifoAllocations", &R::fifoAllocations, true}},
                                      field("realizedProfit", &R::realizedProfit),
                                      required("reservedShares", &R::reservedShares),
                                      field("cashDividendAmount", &R::cashDividendAmount),
                                      field("exDividendDate", &R::exDividendDate),
                                      field("paymentDate", &R::paymentDate),
                                      field("perShareAmount", &R::perShareAmount),
                                      field("addedShares", &R::addedShares),
                                      field("dividendAmount", &R::dividendAmount),
                                      field("reinvestNav", &R::reinvestNav),
                                      field("memo", &R::memo),
                                      field("readyAt", &R::readyAt),
                                      field("notifiedAt", &R::notifiedAt),
                                      field("cancelledAt", &R::cancelledAt),
                                      field("replayStatusRaw", &R::replayStatusRaw),
                                      field("replayErrorCode", &R::replayErrorCode),
                                      required("createdAt", &R::createdAt),
                                      required("updatedAt", &R::updatedAt),
                                      field("deletedAt", &R::deletedAt),
                                      required("syncRevision", &R::syncRevision),
                                      required("syncDirty", &R::syncDirty),
                                      field("lastSyncedAt", &R::lastSyncedAt)};
    }
    LKX_RECORD(FundTransactionDraft)
};

} // namespace larkspur::models
