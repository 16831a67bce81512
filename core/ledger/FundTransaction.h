#pragma once

#include "core/common/Record.h"
#include "core/ledger/FifoAllocation.h"
#include "core/ledger/LedgerEnums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::ledger {

// One confirmed fact of the fund ledger. Never edited in place: a correction records a
// replacement that names this one in supersedesTransactionId and soft-deletes it.
struct FundTransaction {
    std::string id{};
    std::string operationId{};
    std::optional<std::string> sourceDraftId{};
    std::string walletId{};
    std::string fundCode{};
    std::optional<std::string> settlementAccountId{};
    std::optional<std::string> fundId{};
    std::string positionCycleId{};
    LedgerTransactionType type{};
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
    std::optional<std::int64_t> recordDate{};
    std::optional<double> cashDividendAmount{};
    std::optional<std::int64_t> exDividendDate{};
    std::optional<std::int64_t> paymentDate{};
    std::optional<double> perShareAmount{};
    std::optional<double> addedShares{};
    std::optional<double> dividendAmount{};
    std::optional<double> reinvestNav{};
    std::optional<std::string> supersedesTransactionId{};
    std::optional<std::string> memo{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::int64_t> deletedAt{};
    std::int64_t syncRevision = 0;
    bool syncDirty = false;
    std::optional<std::int64_t> lastSyncedAt{};

    bool isDeleted() const { return deletedAt.has_value(); }

    static constexpr std::string_view kTypeName = "FundTransaction";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = FundTransaction;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("operationId", &R::operationId),
                                      field("sourceDraftId", &R::sourceDraftId),
                                      required("walletId", &R::walletId),
                                      required("fundCode", &R::fundCode),
                                      field("settlementAccountId", &R::settlementAccountId),
                                      field("fundId", &R::fundId),
                                      required("positionCycleId", &R::positionCycleId),
                                      required("type", &R::type),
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
                                      field("recordDate", &R::recordDate),
                                      field("cashDividendAmount", &R::cashDividendAmount),
                                      field("exDividendDate", &R::exDividendDate),
                                      field("paymentDate", &R::paymentDate),
                                      field("perShareAmount", &R::perShareAmount),
                                      field("addedShares", &R::addedShares),
                                      field("dividendAmount", &R::dividendAmount),
                                      field("reinvestNav", &R::reinvestNav),
                                      field("supersedesTransactionId", &R::supersedesTransactionId),
                                      field("memo", &R::memo),
                                      field("createdAt", &R::createdAt),
                                      field("updatedAt", &R::updatedAt),
                                      field("deletedAt", &R::deletedAt),
                                      field("syncRevision", &R::syncRevision),
                                      field("syncDirty", &R::syncDirty),
                                      field("lastSyncedAt", &R::lastSyncedAt)};
    }
    LKX_RECORD(FundTransaction)
};

} // namespace lkx::ledger
