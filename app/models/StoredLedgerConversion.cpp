#include "app/models/StoredLedgerConversion.h"

#include "app/models/RowCheck.h"
#include "core/common/Text.h"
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

std::string requiredUuid(std::string_view text, std::string_view what)
{
    std::string id = lkx::common::asciiLower(text);
    if (!lkx::common::isUuid(id))
        throw ledger::LedgerError::invalidInput(std::string(what) + " is not a UUID: \"" + std::string(text) + "\"");
    return id;
}

std::optional<std::string> optionalUuid(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string id = lkx::common::asciiLower(*text);
    if (!lkx::common::isUuid(id))
        return std::nullopt;
    return id;
}

std::optional<std::string> lowerOptional(const std::optional<std::string>& text)
{
    return text ? std::optional<std::string>(lkx::common::asciiLower(*text)) : std::nullopt;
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
        .id = lkx::common::asciiLower(r.id),
        .walletId = lkx::common::asciiLower(r.walletId),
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

namespace {

// The fields a transaction and a draft share, converted the same way for both: the fund, the
// trade's days, figures and their sources, the dividend figures, the memo and the sync stamps.
template <class Core, class Row> void readSharedFields(Core& c, const Row& r)
{
    c.fundCode = r.fundCode;
    c.settlementAccountId = r.settlementAccountId;
    c.type = entryOr(r.typeRaw, ledger::LedgerTransactionType::BUY);
    c.orderDate = r.orderDate;
    c.before1500 = r.before1500;
    c.navDate = r.navDate;
    c.confirmationDate = r.confirmationDate;
    c.confirmedNav = r.confirmedNav;
    c.referenceOfficialNav = r.referenceOfficialNav;
    c.shares = r.shares;
    c.grossAmount = r.grossAmount;
    c.grossRedemptionAmount = r.grossRedemptionAmount;
    c.netProceeds = r.netProceeds;
    c.fee = r.fee;
    c.feeRate = r.feeRate;
    c.navSource = entryOr(r.navSourceRaw, ledger::NavSource::NONE);
    c.sharesSource = sharesSourceOf(r.sharesSourceRaw);
    c.feeSource = entryOr(r.feeSourceRaw, ledger::FeeSource::NONE);
    c.netProceedsSource = entryOr(r.netProceedsSourceRaw, ledger::NetProceedsSource::NONE);
    c.fifoAllocations = coreAllocations(r.fifoAllocations);
    c.realizedProfit = r.realizedProfit;
    c.cashDividendAmount = r.cashDividendAmount;
    c.exDividendDate = r.exDividendDate;
    c.paymentDate = r.paymentDate;
    c.perShareAmount = r.perShareAmount;
    c.addedShares = r.addedShares;
    c.dividendAmount = r.dividendAmount;
    c.reinvestNav = r.reinvestNav;
    c.memo = r.memo;
    c.createdAt = r.createdAt;
    c.updatedAt = r.updatedAt;
    c.deletedAt = r.deletedAt;
    c.syncRevision = r.syncRevision;
    c.syncDirty = r.syncDirty;
    c.lastSyncedAt = r.lastSyncedAt;
}

template <class Row, class Core> void writeSharedFields(Row& r, const Core& c)
{
    r.fundCode = c.fundCode;
    r.settlementAccountId = c.settlementAccountId;
    r.typeRaw = raw(c.type);
    r.orderDate = c.orderDate;
    r.before1500 = c.before1500;
    r.navDate = c.navDate;
    r.confirmationDate = c.confirmationDate;
    r.confirmedNav = c.confirmedNav;
    r.referenceOfficialNav = c.referenceOfficialNav;
    r.shares = c.shares;
    r.grossAmount = c.grossAmount;
    r.grossRedemptionAmount = c.grossRedemptionAmount;
    r.netProceeds = c.netProceeds;
    r.fee = c.fee;
    r.feeRate = c.feeRate;
    r.navSourceRaw = raw(c.navSource);
    r.sharesSourceRaw = raw(c.sharesSource);
    r.feeSourceRaw = raw(c.feeSource);
    r.netProceedsSourceRaw = raw(c.netProceedsSource);
    r.fifoAllocations = storedAllocations(c.fifoAllocations);
    r.realizedProfit = c.realizedProfit;
    r.cashDividendAmount = c.cashDividendAmount;
    r.exDividendDate = c.exDividendDate;
    r.paymentDate = c.paymentDate;
    r.perShareAmount = c.perShareAmount;
    r.addedShares = c.addedShares;
    r.dividendAmount = c.dividendAmount;
    r.reinvestNav = c.reinvestNav;
    r.memo = c.memo;
    r.createdAt = c.createdAt;
    r.updatedAt = c.updatedAt;
    r.deletedAt = c.deletedAt;
    r.syncRevision = c.syncRevision;
    r.syncDirty = c.syncDirty;
    r.lastSyncedAt = c.lastSyncedAt;
}

} // namespace

ledger::FundTransaction StoredLedgerConversion::coreTransaction(const FundTransaction& r)
{
    ledger::FundTransaction t{
        .id = lkx::common::asciiLower(r.id),
        .operationId = lkx::common::asciiLower(r.operationId),
        .sourceDraftId = lowerOptional(r.sourceDraftId),
        .walletId = lkx::common::asciiLower(r.walletId),
    };
    readSharedFields(t, r);
    t.fundId = lowerOptional(r.fundId);
    t.positionCycleId = lkx::common::asciiLower(r.positionCycleId);
    t.recordDate = r.recordDate;
    t.supersedesTransactionId = lowerOptional(r.supersedesTransactionId);
    return t;
}

FundTransaction StoredLedgerConversion::storedTransaction(const ledger::FundTransaction& t)
{
    FundTransaction r{
        .id = requiredUuid(t.id, "FundTransaction.id"),
        .operationId = requiredUuid(t.operationId, "FundTransaction.operationId"),
        .sourceDraftId = optionalUuid(t.sourceDraftId),
        .walletId = requiredUuid(t.walletId, "FundTransaction.walletId"),
    };
    writeSharedFields(r, t);
    r.fundId = optionalUuid(t.fundId);
    r.positionCycleId = requiredUuid(t.positionCycleId, "FundTransaction.positionCycleId");
    r.recordDate = t.recordDate;
    r.supersedesTransactionId = optionalUuid(t.supersedesTransactionId);
    return r;
}

ledger::FundTransactionDraft StoredLedgerConversion::coreDraft(const FundTransactionDraft& r)
{
    ledger::FundTransactionDraft d{
        .id = lkx::common::asciiLower(r.id),
        .operationId = lkx::common::asciiLower(r.operationId),
        .walletId = lkx::common::asciiLower(r.walletId),
    };
    readSharedFields(d, r);
    d.fundName = r.fundName;
    d.positionCycleId = lowerOptional(r.positionCycleId);
    d.status = entryOr(r.statusRaw, ledger::LedgerDraftStatus::PENDING_NAV);
    d.reservedShares = r.reservedShares;
    d.readyAt = r.readyAt;
    d.notifiedAt = r.notifiedAt;
    d.cancelledAt = r.cancelledAt;
    d.replayStatus = entryOr(r.replayStatusRaw, ledger::LedgerReplayStatus::NONE);
    d.replayErrorCode = r.replayErrorCode;
    return d;
}

FundTransactionDraft StoredLedgerConversion::storedDraft(const ledger::FundTransactionDraft& d)
{
    FundTransactionDraft r{
        .id = requiredUuid(d.id, "FundTransactionDraft.id"),
        .operationId = requiredUuid(d.operationId, "FundTransactionDraft.operationId"),
        .walletId = requiredUuid(d.walletId, "FundTransactionDraft.walletId"),
    };
    writeSharedFields(r, d);
    r.fundName = d.fundName;
    r.positionCycleId = optionalUuid(d.positionCycleId);
    r.statusRaw = raw(d.status);
    r.reservedShares = d.reservedShares;
    r.readyAt = d.readyAt;
    r.notifiedAt = d.notifiedAt;
    r.cancelledAt = d.cancelledAt;
    r.replayStatusRaw = raw(d.replayStatus);
    r.replayErrorCode = d.replayErrorCode;
    return r;
}

stock::StockPositionCycle StoredLedgerConversion::coreStockCycle(const StockPositionCycleDO& r)
{
    return stock::StockPositionCycle{
        .id = lkx::common::asciiLower(r.id),
        .walletId = lkx::common::asciiLower(r.walletId),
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
        .id = lkx::common::asciiLower(r.id),
        .operationId = lkx::common::asciiLower(r.operationId),
        .walletId = lkx::common::asciiLower(r.walletId),
        .secid = r.secid,
        .stockId = lowerOptional(r.stockId),
        .positionCycleId = lkx::common::asciiLower(r.positionCycleId),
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
        .taskId = lkx::common::asciiLower(r.taskId),
        .walletId = lkx::common::asciiLower(r.walletId),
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

// The FIFO sources of a transaction's allocations, each a known entry.
RowCheck& checkAllocations(RowCheck& check, const std::vector<FifoAllocationCodable>& list)
{
    for (const auto& a : list)
        check.entry<ledger::FifoSourceType>("fifoAllocations.sourceType", a.sourceType);
    return check;
}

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
    RowCheck check("FundTransaction", r.id);
    check.id("id", r.id)
        .id("operationId", r.operationId)
        .id("walletId", r.walletId)
        .id("positionCycleId", r.positionCycleId)
        .entry<ledger::LedgerTransactionType>("typeRaw", r.typeRaw)
        .entry<ledger::NavSource>("navSourceRaw", r.navSourceRaw)
        .entry<ledger::SharesSource>("sharesSourceRaw", r.sharesSourceRaw)
        .entry<ledger::FeeSource>("feeSourceRaw", r.feeSourceRaw)
        .entry<ledger::NetProceedsSource>("netProceedsSourceRaw", r.netProceedsSourceRaw);
    return checkAllocations(check, r.fifoAllocations).result();
}

std::optional<ledger::LedgerError> StoredLedgerConversion::rowFault(const FundTransactionDraft& r)
{
    RowCheck check("FundTransactionDraft", r.id);
    check.id("id", r.id)
        .id("operationId", r.operationId)
        .id("walletId", r.walletId)
        .entry<ledger::LedgerTransactionType>("typeRaw", r.typeRaw)
        .entry<ledger::LedgerDraftStatus>("statusRaw", r.statusRaw)
        .entry<ledger::NavSource>("navSourceRaw", r.navSourceRaw)
        .entry<ledger::SharesSource>("sharesSourceRaw", r.sharesSourceRaw)
        .entry<ledger::FeeSource>("feeSourceRaw", r.feeSourceRaw)
        .entry<ledger::NetProceedsSource>("netProceedsSourceRaw", r.netProceedsSourceRaw)
        .entry<ledger::LedgerReplayStatus>("replayStatusRaw", r.replayStatusRaw);
    return checkAllocations(check, r.fifoAllocations).result();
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
