#include "app/models/StoredLedgerConversion.h"

#include "core/common/Uuid.h"
#include "core/ledger/LedgerError.h"

#include <algorithm>
#include <cctype>

namespace larkspur::models {

namespace ledger = lkx::ledger;
namespace stock = lkx::ledger::stock;
using lkx::common::enumFromName;
using lkx::common::enumName;

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string requiredUuid(std::string_view text, std::string_view what)
{
    std::string id = lower(text);
    if (!lkx::common::isUuid(id))
        throw ledger::LedgerError::invalidInput(std::string(what) + " is not a UUID: \"" + std::string(text) + "\"");
    return id;
}

std::optional<std::string> optionalUuid(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string id = lower(*text);
    if (!lkx::common::isUuid(id))
        return std::nullopt;
    return id;
}

std::optional<std::string> lowerOptional(const std::optional<std::string>& text)
{
    return text ? std::optional<std::string>(lower(*text)) : std::nullopt;
}

template <class E> E entryOr(std::string_view raw, E fallback)
{
    return enumFromName<E>(raw).value_or(fallback);
}

template <class E> std::string raw(E value)
{
    return std::string(enumName(value));
}

std::optional<ledger::LedgerCloseReason> closeReasonOf(const std::optional<std::string>& rawText)
{
    if (!rawText)
        return std::nullopt;
    return entryOr(*rawText, ledger::LedgerCloseReason::CLEARED);
}

ledger::LedgerHistoryCompleteness completenessOf(std::string_view rawText)
{
    return rawText == "PARTIAL" ? ledger::LedgerHistoryCompleteness::PARTIAL
                                : ledger::LedgerHistoryCompleteness::COMPLETE;
}

ledger::SharesSource sharesSourceOf(std::string_view rawText)
{
    return rawText == "USER_CONFIRMED" ? ledger::SharesSource::USER_CONFIRMED : ledger::SharesSource::NONE;
}

std::vector<ledger::FifoAllocation> coreAllocations(const std::vector<FifoAllocationCodable>& list)
{
    std::vector<ledger::FifoAllocation> out;
    out.reserve(list.size());
    for (const auto& a : list)
        out.push_back(StoredLedgerConversion::coreAllocation(a));
    return out;
}

std::vector<FifoAllocationCodable> storedAllocations(const std::vector<ledger::FifoAllocation>& list)
{
    std::vector<FifoAllocationCodable> out;
    out.reserve(list.size());
    for (const auto& a : list)
        out.push_back(StoredLedgerConversion::storedAllocation(a));
    return out;
}

} // namespace

ledger::FifoAllocation StoredLedgerConversion::coreAllocation(const FifoAllocationCodable& a)
{
    ledger::FifoSourceType type = ledger::FifoSourceType::REINVEST;
    if (a.sourceType == "OPENING")
        type = ledger::FifoSourceType::OPENING;
    else if (a.sourceType == "BUY")
        type = ledger::FifoSourceType::BUY;
    return ledger::FifoAllocation{.sourceType = type,
                                  .sourceId = a.sourceId,
                                  .shares = a.shares,
                                  .confirmationDate = a.confirmationDate,
                                  .holdingDays = a.holdingDays,
                                  .feeRule = a.feeRule,
                                  .fee = a.fee};
}

FifoAllocationCodable StoredLedgerConversion::storedAllocation(const ledger::FifoAllocation& a)
{
    return FifoAllocationCodable{.sourceType = raw(a.sourceType),
                                 .sourceId = a.sourceId,
                                 .shares = a.shares,
                                 .confirmationDate = a.confirmationDate,
                                 .holdingDays = a.holdingDays,
                                 .feeRule = a.feeRule,
                                 .fee = a.fee};
}

ledger::FundPositionCycle StoredLedgerConversion::coreCycle(const FundPositionCycle& r)
{
    return ledger::FundPositionCycle{
        .id = lower(r.id),
        .walletId = lower(r.walletId),
        .fundCode = r.fundCode,
        .fundId = lowerOptional(r.fundId),
        .openingType = entryOr(r.openingTypeRaw, ledger::LedgerOpeningType::NONE),
        .openingShares = r.openingShares,
        .openingCostPrice = r.openingCostPrice,
        .openingCostAmount = r.openingCostAmount,
        .openingDate = r.openingDate,
        .approximationStartEpochDay = r.approximationStartEpochDay,
        .openedAt = r.openedAt,
        .closedAt = r.closedAt,
        .closeReason = closeReasonOf(r.closeReasonRaw),
        .historyCompleteness = completenessOf(r.historyCompletenessRaw),
        .pricingVenue = entryOr(r.pricingVenueRaw, ledger::HoldingPricingVenue::UNKNOWN),
        .deletedAt = r.deletedAt,
        .syncRevision = r.syncRevision,
        .syncDirty = r.syncDirty,
        .lastSyncedAt = r.lastSyncedAt,
    };
}

FundPositionCycle StoredLedgerConversion::storedCycle(const ledger::FundPositionCycle& c)
{
    return FundPositionCycle{
        .id = requiredUuid(c.id, "FundPositionCycle.id"),
        .walletId = requiredUuid(c.walletId, "FundPositionCycle.walletId"),
        .fundCode = c.fundCode,
        .fundId = optionalUuid(c.fundId),
        .openingTypeRaw = raw(c.openingType),
        .openingShares = c.openingShares,
        .openingCostPrice = c.openingCostPrice,
        .openingCostAmount = c.openingCostAmount,
        .openingDate = c.openingDate,
        .approximationStartEpochDay = c.approximationStartEpochDay,
        .openedAt = c.openedAt,
        .closedAt = c.closedAt,
        .closeReasonRaw = c.closeReason ? std::optional<std::string>(raw(*c.closeReason)) : std::nullopt,
        .historyCompletenessRaw = raw(c.historyCompleteness),
        .pricingVenueRaw = raw(c.pricingVenue),
        .deletedAt = c.deletedAt,
        .syncRevision = c.syncRevision,
        .syncDirty = c.syncDirty,
        .lastSyncedAt = c.lastSyncedAt,
    };
}

ledger::FundTransaction StoredLedgerConversion::coreTransaction(const FundTransaction& r)
{
    return ledger::FundTransaction{
        .id = lower(r.id),
        .operationId = lower(r.operationId),
        .sourceDraftId = lowerOptional(r.sourceDraftId),
        .walletId = lower(r.walletId),
        .fundCode = r.fundCode,
        .settlementAccountId = r.settlementAccountId,
        .fundId = lowerOptional(r.fundId),
        .positionCycleId = lower(r.positionCycleId),
        .type = entryOr(r.typeRaw, ledger::LedgerTransactionType::BUY),
        .orderDate = r.orderDate,
        .before1500 = r.before1500,
        .navDate = r.navDate,
        .confirmationDate = r.confirmationDate,
        .confirmedNav = r.confirmedNav,
        .referenceOfficialNav = r.referenceOfficialNav,
        .shares = r.shares,
        .grossAmount = r.grossAmount,
        .grossRedemptionAmount = r.grossRedemptionAmount,
        .netProceeds = r.netProceeds,
        .fee = r.fee,
        .feeRate = r.feeRate,
        .navSource = entryOr(r.navSourceRaw, ledger::NavSource::NONE),
        .sharesSource = sharesSourceOf(r.sharesSourceRaw),
        .feeSource = entryOr(r.feeSourceRaw, ledger::FeeSource::NONE),
        .netProceedsSource = entryOr(r.netProceedsSourceRaw, ledger::NetProceedsSource::NONE),
        .fifoAllocations = coreAllocations(r.fifoAllocations),
        .realizedProfit = r.realizedProfit,
        .recordDate = r.recordDate,
        .cashDividendAmount = r.cashDividendAmount,
        .exDividendDate = r.exDividendDate,
        .paymentDate = r.paymentDate,
        .perShareAmount = r.perShareAmount,
        .addedShares = r.addedShares,
        .dividendAmount = r.dividendAmount,
        .reinvestNav = r.reinvestNav,
        .supersedesTransactionId = lowerOptional(r.supersedesTransactionId),
        .memo = r.memo,
        .createdAt = r.createdAt,
        .updatedAt = r.updatedAt,
        .deletedAt = r.deletedAt,
        .syncRevision = r.syncRevision,
        .syncDirty = r.syncDirty,
        .lastSyncedAt = r.lastSyncedAt,
    };
}

FundTransaction StoredLedgerConversion::storedTransaction(const ledger::FundTransaction& t)
{
    return FundTransaction{
        .id = requiredUuid(t.id, "FundTransaction.id"),
        .operationId = requiredUuid(t.operationId, "FundTransaction.operationId"),
        .sourceDraftId = optionalUuid(t.sourceDraftId),
        .walletId = requiredUuid(t.walletId, "FundTransaction.walletId"),
        .fundCode = t.fundCode,
        .settlementAccountId = t.settlementAccountId,
        .fundId = optionalUuid(t.fundId),
        .positionCycleId = requiredUuid(t.positionCycleId, "FundTransaction.positionCycleId"),
        .typeRaw = raw(t.type),
        .orderDate = t.orderDate,
        .before1500 = t.before1500,
        .navDate = t.navDate,
        .confirmationDate = t.confirmationDate,
        .confirmedNav = t.confirmedNav,
        .referenceOfficialNav = t.referenceOfficialNav,
        .shares = t.shares,
        .grossAmount = t.grossAmount,
        .grossRedemptionAmount = t.grossRedemptionAmount,
        .netProceeds = t.netProceeds,
        .fee = t.fee,
        .feeRate = t.feeRate,
        .navSourceRaw = raw(t.navSource),
        .sharesSourceRaw = raw(t.sharesSource),
        .feeSourceRaw = raw(t.feeSource),
        .netProceedsSourceRaw = raw(t.netProceedsSource),
        .fifoAllocations = storedAllocations(t.fifoAllocations),
        .realizedProfit = t.realizedProfit,
        .recordDate = t.recordDate,
        .cashDividendAmount = t.cashDividendAmount,
        .exDividendDate = t.exDividendDate,
        .paymentDate = t.paymentDate,
        .perShareAmount = t.perShareAmount,
        .addedShares = t.addedShares,
        .dividendAmount = t.dividendAmount,
        .reinvestNav = t.reinvestNav,
        .supersedesTransactionId = optionalUuid(t.supersedesTransactionId),
        .memo = t.memo,
        .createdAt = t.createdAt,
        .updatedAt = t.updatedAt,
        .deletedAt = t.deletedAt,
        .syncRevision = t.syncRevision,
        .syncDirty = t.syncDirty,
        .lastSyncedAt = t.lastSyncedAt,
    };
}

ledger::FundTransactionDraft StoredLedgerConversion::coreDraft(const FundTransactionDraft& r)
{
    return ledger::FundTransactionDraft{
        .id = lower(r.id),
        .operationId = lower(r.operationId),
        .walletId = lower(r.walletId),
        .fundCode = r.fundCode,
        .settlementAccountId = r.settlementAccountId,
        .fundName = r.fundName,
        .positionCycleId = lowerOptional(r.positionCycleId),
        .type = entryOr(r.typeRaw, ledger::LedgerTransactionType::BUY),
        .status = entryOr(r.statusRaw, ledger::LedgerDraftStatus::PENDING_NAV),
        .orderDate = r.orderDate,
        .before1500 = r.before1500,
        .navDate = r.navDate,
        .confirmationDate = r.confirmationDate,
        .confirmedNav = r.confirmedNav,
        .referenceOfficialNav = r.referenceOfficialNav,
        .shares = r.shares,
        .grossAmount = r.grossAmount,
        .grossRedemptionAmount = r.grossRedemptionAmount,
        .netProceeds = r.netProceeds,
        .fee = r.fee,
        .feeRate = r.feeRate,
        .navSource = entryOr(r.navSourceRaw, ledger::NavSource::NONE),
        .sharesSource = sharesSourceOf(r.sharesSourceRaw),
        .feeSource = entryOr(r.feeSourceRaw, ledger::FeeSource::NONE),
        .netProceedsSource = entryOr(r.netProceedsSourceRaw, ledger::NetProceedsSource::NONE),
        .fifoAllocations = coreAllocations(r.fifoAllocations),
        .realizedProfit = r.realizedProfit,
        .reservedShares = r.reservedShares,
        .cashDividendAmount = r.cashDividendAmount,
        .exDividendDate = r.exDividendDate,
        .paymentDate = r.paymentDate,
        .perShareAmount = r.perShareAmount,
        .addedShares = r.addedShares,
        .dividendAmount = r.dividendAmount,
        .reinvestNav = r.reinvestNav,
        .memo = r.memo,
        .readyAt = r.readyAt,
        .notifiedAt = r.notifiedAt,
        .cancelledAt = r.cancelledAt,
        .replayStatus = entryOr(r.replayStatusRaw, ledger::LedgerReplayStatus::NONE),
        .replayErrorCode = r.replayErrorCode,
        .createdAt = r.createdAt,
        .updatedAt = r.updatedAt,
        .deletedAt = r.deletedAt,
        .syncRevision = r.syncRevision,
        .syncDirty = r.syncDirty,
        .lastSyncedAt = r.lastSyncedAt,
    };
}

FundTransactionDraft StoredLedgerConversion::storedDraft(const ledger::FundTransactionDraft& d)
{
    return FundTransactionDraft{
        .id = requiredUuid(d.id, "FundTransactionDraft.id"),
        .operationId = requiredUuid(d.operationId, "FundTransactionDraft.operationId"),
        .walletId = requiredUuid(d.walletId, "FundTransactionDraft.walletId"),
        .fundCode = d.fundCode,
        .settlementAccountId = d.settlementAccountId,
        .fundName = d.fundName,
        .positionCycleId = optionalUuid(d.positionCycleId),
        .typeRaw = raw(d.type),
        .statusRaw = raw(d.status),
        .orderDate = d.orderDate,
        .before1500 = d.before1500,
        .navDate = d.navDate,
        .confirmationDate = d.confirmationDate,
        .confirmedNav = d.confirmedNav,
        .referenceOfficialNav = d.referenceOfficialNav,
        .shares = d.shares,
        .grossAmount = d.grossAmount,
        .grossRedemptionAmount = d.grossRedemptionAmount,
        .netProceeds = d.netProceeds,
        .fee = d.fee,
        .feeRate = d.feeRate,
        .navSourceRaw = raw(d.navSource),
        .sharesSourceRaw = raw(d.sharesSource),
        .feeSourceRaw = raw(d.feeSource),
        .netProceedsSourceRaw = raw(d.netProceedsSource),
        .fifoAllocations = storedAllocations(d.fifoAllocations),
        .realizedProfit = d.realizedProfit,
        .reservedShares = d.reservedShares,
        .cashDividendAmount = d.cashDividendAmount,
        .exDividendDate = d.exDividendDate,
        .paymentDate = d.paymentDate,
        .perShareAmount = d.perShareAmount,
        .addedShares = d.addedShares,
        .dividendAmount = d.dividendAmount,
        .reinvestNav = d.reinvestNav,
        .memo = d.memo,
        .readyAt = d.readyAt,
        .notifiedAt = d.notifiedAt,
        .cancelledAt = d.cancelledAt,
        .replayStatusRaw = raw(d.replayStatus),
        .replayErrorCode = d.replayErrorCode,
        .createdAt = d.createdAt,
        .updatedAt = d.updatedAt,
        .deletedAt = d.deletedAt,
        .syncRevision = d.syncRevision,
        .syncDirty = d.syncDirty,
        .lastSyncedAt = d.lastSyncedAt,
    };
}

stock::StockPositionCycle StoredLedgerConversion::coreStockCycle(const StockPositionCycleDO& r)
{
    return stock::StockPositionCycle{
        .id = lower(r.id),
        .walletId = lower(r.walletId),
        .secid = r.secid,
        .stockId = lowerOptional(r.stockId),
        .openingType = entryOr(r.openingTypeRaw, ledger::LedgerOpeningType::NONE),
        .openingShares = r.openingShares,
        .openingCostPrice = r.openingCostPrice,
        .openingCostAmount = r.openingCostAmount,
        .openingDate = r.openingDate,
        .approximationStartEpochDay = r.approximationStartEpochDay,
        .openedAt = r.openedAt,
        .closedAt = r.closedAt,
        .closeReason = closeReasonOf(r.closeReasonRaw),
        .historyCompleteness = completenessOf(r.historyCompletenessRaw),
        .deletedAt = r.deletedAt,
        .syncRevision = r.syncRevision,
        .syncDirty = r.syncDirty,
        .lastSyncedAt = r.lastSyncedAt,
    };
}

StockPositionCycleDO StoredLedgerConversion::storedStockCycle(const stock::StockPositionCycle& c)
{
    return StockPositionCycleDO{
        .id = requiredUuid(c.id, "StockPositionCycle.id"),
        .walletId = requiredUuid(c.walletId, "StockPositionCycle.walletId"),
        .secid = c.secid,
        .stockId = optionalUuid(c.stockId),
        .openingTypeRaw = raw(c.openingType),
        .openingShares = c.openingShares,
        .openingCostPrice = c.openingCostPrice,
        .openingCostAmount = c.openingCostAmount,
        .openingDate = c.openingDate,
        .approximationStartEpochDay = c.approximationStartEpochDay,
        .openedAt = c.openedAt,
        .closedAt = c.closedAt,
        .closeReasonRaw = c.closeReason ? std::optional<std::string>(raw(*c.closeReason)) : std::nullopt,
        .historyCompletenessRaw = raw(c.historyCompleteness),
        .deletedAt = c.deletedAt,
        .syncRevision = c.syncRevision,
        .syncDirty = c.syncDirty,
        .lastSyncedAt = c.lastSyncedAt,
    };
}

stock::StockTransaction StoredLedgerConversion::coreStockTransaction(const StockTransactionDO& r)
{
    return stock::StockTransaction{
        .id = lower(r.id),
        .operationId = lower(r.operationId),
        .walletId = lower(r.walletId),
        .secid = r.secid,
        .stockId = lowerOptional(r.stockId),
        .positionCycleId = lower(r.positionCycleId),
        .type = entryOr(r.typeRaw, stock::StockTransactionType::BUY),
        .tradeDate = r.tradeDate,
        .eventSequence = r.eventSequence,
        .quantity = r.quantity,
        .price = r.price,
        .priceBasis = r.priceBasisRaw == "QFQ_NORMALIZED" ? stock::StockPriceBasis::QFQ_NORMALIZED
                                                          : stock::StockPriceBasis::RAW_EXECUTION,
        .cashAmount = r.cashAmount,
        .perShare = r.perShare,
        .recordDate = r.recordDate,
        .paymentDate = r.paymentDate,
        .memo = r.memo,
        .createdAt = r.createdAt,
        .updatedAt = r.updatedAt,
        .deletedAt = r.deletedAt,
        .syncRevision = r.syncRevision,
        .syncDirty = r.syncDirty,
        .lastSyncedAt = r.lastSyncedAt,
    };
}

StockTransactionDO StoredLedgerConversion::storedStockTransaction(const stock::StockTransaction& f)
{
    return StockTransactionDO{
        .id = requiredUuid(f.id, "StockTransaction.id"),
        .operationId = requiredUuid(f.operationId, "StockTransaction.operationId"),
        .walletId = requiredUuid(f.walletId, "StockTransaction.walletId"),
        .secid = f.secid,
        .stockId = optionalUuid(f.stockId),
        .positionCycleId = requiredUuid(f.positionCycleId, "StockTransaction.positionCycleId"),
        .typeRaw = raw(f.type),
        .tradeDate = f.tradeDate,
        .eventSequence = f.eventSequence,
        .quantity = f.quantity,
        .price = f.price,
        .priceBasisRaw = raw(f.priceBasis),
        .cashAmount = f.cashAmount,
        .perShare = f.perShare,
        .recordDate = f.recordDate,
        .paymentDate = f.paymentDate,
        .memo = f.memo,
        .createdAt = f.createdAt,
        .updatedAt = f.updatedAt,
        .deletedAt = f.deletedAt,
        .syncRevision = f.syncRevision,
        .syncDirty = f.syncDirty,
        .lastSyncedAt = f.lastSyncedAt,
    };
}

ledger::LedgerRebuildTask StoredLedgerConversion::coreRebuildTask(const LedgerRebuildTaskDO& r)
{
    return ledger::LedgerRebuildTask{
        .taskId = lower(r.taskId),
        .walletId = lower(r.walletId),
        .fundCode = r.fundCode,
        .fromEpochDay = r.fromEpochDay,
        .throughEpochDay = r.throughEpochDay,
        .basisFingerprint = r.basisFingerprint,
        .status = entryOr(r.statusRaw, ledger::LedgerRebuildStatus::PENDING),
        .errorCode = r.errorCode,
        .createdAt = r.createdAt,
        .updatedAt = r.updatedAt,
    };
}

LedgerRebuildTaskDO StoredLedgerConversion::storedRebuildTask(const ledger::LedgerRebuildTask& t)
{
    LedgerRebuildTaskDO row{
        .taskId = requiredUuid(t.taskId, "LedgerRebuildTask.taskId"),
        .walletId = requiredUuid(t.walletId, "LedgerRebuildTask.walletId"),
        .fundCode = t.fundCode,
        .fromEpochDay = t.fromEpochDay,
        .throughEpochDay = t.throughEpochDay,
        .basisFingerprint = t.basisFingerprint,
        .statusRaw = raw(t.status),
        .errorCode = t.errorCode,
        .createdAt = t.createdAt,
        .updatedAt = t.updatedAt,
    };
    row.dedupKey =
        LedgerRebuildTaskDO::makeDedupKey(row.walletId, row.fromEpochDay, row.throughEpochDay, row.basisFingerprint);
    return row;
}

namespace {

// Collects the first fault of one row; later checks do nothing once one is found.
class RowCheck {
  public:
    RowCheck(std::string_view kind, std::string_view id) : kind_(kind), id_(id) {}

    RowCheck& id(std::string_view field, std::string_view text)
    {
        if (!fault_ && !lkx::common::isUuid(lower(text)))
            fault(field, text, "不是有效的 UUID");
        return *this;
    }
    template <class E> RowCheck& entry(std::string_view field, std::string_view text)
    {
        if (!fault_ && !enumFromName<E>(text))
            fault(field, text, "不是可识别的取值");
        return *this;
    }
    template <class E> RowCheck& optionalEntry(std::string_view field, const std::optional<std::string>& text)
    {
        return text ? entry<E>(field, *text) : *this;
    }
    RowCheck& allocations(const std::vector<FifoAllocationCodable>& list)
    {
        for (const auto& a : list)
            entry<ledger::FifoSourceType>("fifoAllocations.sourceType", a.sourceType);
        return *this;
    }
    std::optional<ledger::LedgerError> result() const { return fault_; }

  private:
    void fault(std::string_view field, std::string_view text, std::string_view why)
    {
        fault_ =
            ledger::LedgerError::invalidInput(std::string(kind_) + " " + std::string(id_) + " 的 " +
                                              std::string(field) + "“" + std::string(text) + "”" + std::string(why));
    }

    std::string_view kind_;
    std::string_view id_;
    std::optional<ledger::LedgerError> fault_;
};

} // namespace

std::optional<ledger::LedgerError> StoredLedgerConversion::rowFault(const FundPositionCycle& r)
{
    return RowCheck("FundPositionCycle", r.id)
        .id("id", r.id)
        .id("walletId", r.walletId)
        .entry<ledger::LedgerOpeningType>("openingTypeRaw", r.openingTypeRaw)
        .optionalEntry<ledger::LedgerCloseReason>("closeReasonRaw", r.closeReasonRaw)
        .entry<ledger::LedgerHistoryCompleteness>("historyCompletenessRaw", r.historyCompletenessRaw)
        .entry<ledger::HoldingPricingVenue>("pricingVenueRaw", r.pricingVenueRaw)
        .result();
}

std::optional<ledger::LedgerError> StoredLedgerConversion::rowFault(const FundTransaction& r)
{
    return RowCheck("FundTransaction", r.id)
        .id("id", r.id)
        .id("operationId", r.operationId)
        .id("walletId", r.walletId)
        .id("positionCycleId", r.positionCycleId)
        .entry<ledger::LedgerTransactionType>("typeRaw", r.typeRaw)
        .entry<ledger::NavSource>("navSourceRaw", r.navSourceRaw)
        .entry<ledger::SharesSource>("sharesSourceRaw", r.sharesSourceRaw)
        .entry<ledger::FeeSource>("feeSourceRaw", r.feeSourceRaw)
        .entry<ledger::NetProceedsSource>("netProceedsSourceRaw", r.netProceedsSourceRaw)
        .allocations(r.fifoAllocations)
        .result();
}

std::optional<ledger::LedgerError> StoredLedgerConversion::rowFault(const FundTransactionDraft& r)
{
    return RowCheck("FundTransactionDraft", r.id)
        .id("id", r.id)
        .id("operationId", r.operationId)
        .id("walletId", r.walletId)
        .entry<ledger::LedgerTransactionType>("typeRaw", r.typeRaw)
        .entry<ledger::LedgerDraftStatus>("statusRaw", r.statusRaw)
        .entry<ledger::NavSource>("navSourceRaw", r.navSourceRaw)
        .entry<ledger::SharesSource>("sharesSourceRaw", r.sharesSourceRaw)
        .entry<ledger::FeeSource>("feeSourceRaw", r.feeSourceRaw)
        .entry<ledger::NetProceedsSource>("netProceedsSourceRaw", r.netProceedsSourceRaw)
        .entry<ledger::LedgerReplayStatus>("replayStatusRaw", r.replayStatusRaw)
        .allocations(r.fifoAllocations)
        .result();
}

std::optional<ledger::LedgerError> StoredLedgerConversion::rowFault(const StockPositionCycleDO& r)
{
    return RowCheck("StockPositionCycle", r.id)
        .id("id", r.id)
        .id("walletId", r.walletId)
        .entry<ledger::LedgerOpeningType>("openingTypeRaw", r.openingTypeRaw)
        .optionalEntry<ledger::LedgerCloseReason>("closeReasonRaw", r.closeReasonRaw)
        .entry<ledger::LedgerHistoryCompleteness>("historyCompletenessRaw", r.historyCompletenessRaw)
        .result();
}

std::optional<ledger::LedgerError> StoredLedgerConversion::rowFault(const StockTransactionDO& r)
{
    return RowCheck("StockTransaction", r.id)
        .id("id", r.id)
        .id("operationId", r.operationId)
        .id("walletId", r.walletId)
        .id("positionCycleId", r.positionCycleId)
        .entry<stock::StockTransactionType>("typeRaw", r.typeRaw)
        .entry<stock::StockPriceBasis>("priceBasisRaw", r.priceBasisRaw)
        .result();
}

} // namespace larkspur::models
