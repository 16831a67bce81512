#pragma once

#include "app/models/RegularInvestmentPeriodDO.h"
#include "app/models/RegularInvestmentPlanDO.h"
#include "app/models/RegularInvestmentScheduleRevisionDO.h"
#include "core/ledger/LedgerError.h"
#include "core/regularinvestment/RegularInvestmentRecords.h"

#include <optional>
#include <string>
#include <string_view>

namespace larkspur::models {

// Stored regular-investment rows to core records and back; the only place the two meet.
//
// Row to record never fails: ids become lower-case UUID text, and a raw text that names no entry
// (exact, case-sensitive) reads as the field's fallback (ACTIVE, READY, MONTHLY,
// PLATFORM_SCHEDULE, PENDING_DRAFT, UNKNOWN, no cancel reason). Record to row never fails either:
// an id that is not UUID text is stored under a UUID derived from the text, the same one every
// time, so staging the same record again finds its row; natural keys are computed here.
struct RegularInvestmentConversion {
    static lkx::regularinvestment::RegularInvestmentPlan corePlan(const RegularInvestmentPlanDO& row);
    static RegularInvestmentPlanDO doPlan(const lkx::regularinvestment::RegularInvestmentPlan& plan);

    static lkx::regularinvestment::RegularInvestmentScheduleRevision
    coreRevision(const RegularInvestmentScheduleRevisionDO& row);
    static RegularInvestmentScheduleRevisionDO
    doRevision(const lkx::regularinvestment::RegularInvestmentScheduleRevision& revision);

    static lkx::regularinvestment::RegularInvestmentPeriod corePeriod(const RegularInvestmentPeriodDO& row);
    // The flattened fee rule; none without a minimum amount, whatever the other four hold.
    static std::optional<lkx::regularinvestment::RiResolvedFeeRule> coreFeeRule(const RegularInvestmentPeriodDO& row);
    static RegularInvestmentPeriodDO doPeriod(const lkx::regularinvestment::RegularInvestmentPeriod& period);

    // The first id that is no UUID or raw text that names no entry; the row-to-record direction
    // would read such a text as a fallback.
    static std::optional<lkx::ledger::LedgerError> rowFault(const RegularInvestmentPlanDO& row);
    static std::optional<lkx::ledger::LedgerError> rowFault(const RegularInvestmentScheduleRevisionDO& row);
    static std::optional<lkx::ledger::LedgerError> rowFault(const RegularInvestmentPeriodDO& row);

    // UUID text (either letter case) in lower case; any other text, the empty one included, a
    // name-based UUID derived from its UTF-8 bytes (two 64-bit FNV-1a passes, version 5 bits).
    static std::string entityUuid(std::string_view text);
};

} // namespace larkspur::models
