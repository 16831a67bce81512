#pragma once

#include "core/common/Record.h"
#include "core/ledger/FifoAllocation.h"
#include "core/ledger/LedgerEnums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::ledger {

// A fund trade entered but not yet confirmed: it waits for the official NAV of its pricing day.
// A confirmed draft is retired by soft deletion and named by the transaction's sourceDraftId.
struct FundTransactionDraft {
    std::string id{};
    std::string operationId{};
    std::string walletId{};
    std::string fundCode{};
    std::optional<std::string> settlementAccountId{};
    std::optional<std::string> fundName{};
    std::optional<std::string> positionCycleId{};
    LedgerTransactionType type{};
    LedgerDraftStatus status = LedgerDraftStatus::PENDING_NAV;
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
    NavSource navSource = NavSource::NONE;
    SharesSource sharesSource = SharesSource::NONE;
    FeeSource feeSource = FeeSource::NONE;
    NetProceedsSource netProceedsSource = NetProceedsSource::NONE;
    std::vector<FifoAllocation> fifoAllocations{};
    std::optional<double> realizedProfit{};
    // Shares a pending sale holds back from its cycle's sellable shares; 0 for other types.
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
    LedgerReplayStatus replayStatus = LedgerReplayStatus::NONE;
    std::optional<std::string> replayErrorCode{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::int64_t> deletedAt{};
    std::int64_t syncRevision = 0;
    bool syncDirty = false;
    std::optional<std::int64_t> lastSyncedAt{};

    bool isDeleted() const { return deletedAt.has_value(); }
    bool isCancelled() const { return status == LedgerDraftStatus::CANCELLED; }
    // Neither cancelled nor deleted: blocks calibration and reserves shares for its sale.
    bool isOpen() const { return !isCancelled() && !isDeleted(); }

    static constexpr std::string_view kTypeName = "FundTransactionDraft";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = FundTransactionDraft;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("operationId", &R::operationId),
                                      required("walletId", &R::walletId),
                                      required("fundCode", &R::fundCode),
                                      field("settlementAccountId", &R::settlementAccountId),
                                      field("fundName", &R::fundName),
                                      field("positionCycleId", &R::positionCycleId),
                                      required("type", &R::type),
                                      field("status", &R::status),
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
                                      field("navSource", &R::navSource),
                                      field("sharesSource", &R::sharesSource),
                                      field("feeSource", &R::feeSource),
                                      field("netProceedsSource", &R::netProceedsSource),
                                      field("fifoAllocations", &R::fifoAllocations),
                                      field("realizedProfit", &R::realizedProfit),
                                      field("reservedShares", &R::reservedShares),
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
                                      field("replayStatus", &R::replayStatus),
                                      field("replayErrorCode", &R::replayErrorCode),
                                      field("createdAt", &R::createdAt),
                                      field("updatedAt", &R::updatedAt),
                                      field("deletedAt", &R::deletedAt),
                                      field("syncRevision", &R::syncRevision),
                                      field("syncDirty", &R::syncDirty),
                                      field("lastSyncedAt", &R::lastSyncedAt)};
    }
    LKX_RECORD(FundTransactionDraft)
};

} // namespace lkx::ledger
