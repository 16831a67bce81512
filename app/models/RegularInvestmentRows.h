#pragma once

#include "app/models/RegularInvestmentPeriodDO.h"
#include "app/models/RegularInvestmentPlanDO.h"
#include "app/models/RegularInvestmentScheduleRevisionDO.h"
#include "app/models/StoreContext.h"

#include <optional>
#include <string>
#include <vector>

namespace larkspur::models {

// Plan, revision and period rows: plans matched by id, revisions and periods by natural key.
// Writes stay pending until the caller saves.
class RegularInvestmentRows {
  public:
    explicit RegularInvestmentRows(StoreContext& context) : context_(context) {}

    void stagePlan(const RegularInvestmentPlanDO& plan);
    // A row with the same natural key keeps its id and takes every other field.
    void stageRevision(RegularInvestmentScheduleRevisionDO revision);
    void stagePeriod(RegularInvestmentPeriodDO period);
    // The plan's periods, then its revisions, then the plan.
    void deletePlanRows(const std::string& planId);

    std::optional<RegularInvestmentPlanDO> plan(const std::string& id);
    std::vector<RegularInvestmentScheduleRevisionDO> revisions(const std::string& planId);
    std::vector<RegularInvestmentPeriodDO> periods(const std::string& planId);
    std::optional<RegularInvestmentPeriodDO> periodByDraftId(const std::string& draftId);

  private:
    StoreContext& context_;
};

} // namespace larkspur::models
