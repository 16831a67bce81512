#pragma once

// The eighteen stored classes, in the order the application registers them.

#include "app/models/Alert.h"
#include "app/models/Fund.h"
#include "app/models/FundPositionCycle.h"
#include "app/models/FundTransaction.h"
#include "app/models/FundTransactionDraft.h"
#include "app/models/HistoricalBackfillState.h"
#include "app/models/LedgerMigrationState.h"
#include "app/models/LedgerRebuildTaskDO.h"
#include "app/models/PortfolioSnapshot.h"
#include "app/models/RegularInvestmentPeriodDO.h"
#include "app/models/RegularInvestmentPlanDO.h"
#include "app/models/RegularInvestmentScheduleRevisionDO.h"
#include "app/models/SavingsBackupBlobDO.h"
#include "app/models/Stock.h"
#include "app/models/StockPositionCycleDO.h"
#include "app/models/StockTransactionDO.h"
#include "app/models/Wallet.h"
#include "app/models/WatchedFund.h"

#define LARKSPUR_STORED_CLASSES(X)                                                                                     \
    X(Wallet)                                                                                                          \
    X(Fund)                                                                                                            \
    X(Stock)                                                                                                           \
    X(Alert)                                                                                                           \
    X(WatchedFund)                                                                                                     \
    X(PortfolioSnapshot)                                                                                               \
    X(FundPositionCycle)                                                                                               \
    X(FundTransaction)                                                                                                 \
    X(FundTransactionDraft)                                                                                            \
    X(StockPositionCycleDO)                                                                                            \
    X(StockTransactionDO)                                                                                              \
    X(LedgerMigrationState)                                                                                            \
    X(HistoricalBackfillState)                                                                                         \
    X(LedgerRebuildTaskDO)                                                                                             \
    X(RegularInvestmentPlanDO)                                                                                         \
    X(SavingsBackupBlobDO)                                                                                             \
    X(RegularInvestmentScheduleRevisionDO)                                                                             \
    X(RegularInvestmentPeriodDO)
