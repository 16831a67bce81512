#include "app/models/RegularInvestmentRows.h"

#include "app/models/RegularInvestmentPeriodDO.h"
#include "app/models/RegularInvestmentScheduleRevisionDO.h"
#include "core/common/DoubleText.h"
#include "core/common/Text.h"

#include <cctype>

namespace larkspur::models {

namespace {

std::string planKey(std::string_view planId, std::int64_t number)
{
    std::string key = lkx::common::asciiLower(planId);
    key += '|';
    key += lkx::common::formatInt(number);
    return key;
}

} // namespace

std::string RegularInvestmentScheduleRevisionDO::makeNaturalKey(std::string_view planId, std::int64_t scheduleVersion)
{
    return planKey(planId, scheduleVersion);
}

RegularInvestmentScheduleRevisionDO& RegularInvestmentScheduleRevisionDO::withNaturalKey()
{
    naturalKey = makeNaturalKey(planId, scheduleVersion);
    return *this;
}

std::string RegularInvestmentPeriodDO::makeNaturalKey(std::string_view planId, std::int64_t periodIndex)
{
    return planKey(planId, periodIndex);
}

RegularInvestmentPeriodDO& RegularInvestmentPeriodDO::withNaturalKey()
{
    naturalKey = makeNaturalKey(planId, periodIndex);
    return *this;
}

void RegularInvestmentRows::stagePlan(const RegularInvestmentPlanDO& plan)
{
    context_.upsert(plan);
}

void RegularInvestmentRows::stageRevision(RegularInvestmentScheduleRevisionDO revision)
{
    if (const auto found = context_.fetchOne<RegularInvestmentScheduleRevisionDO>(
            {.where = "naturalKey = ?", .params = {revision.naturalKey}})) {
        revision.id = found->id;
        context_.update(revision);
    } else {
        context_.insert(revision);
    }
}

void RegularInvestmentRows::stagePeriod(RegularInvestmentPeriodDO period)
{
    if (const auto found =
            context_.fetchOne<RegularInvestmentPeriodDO>({.where = "naturalKey = ?", .params = {period.naturalKey}})) {
        period.id = found->id;
        context_.update(period);
    } else {
        context_.insert(period);
    }
}

void RegularInvestmentRows::deletePlanRows(const std::string& planId)
{
    context_.removeWhere<RegularInvestmentPeriodDO>({.where = "planId = ?", .params = {planId}});
    context_.removeWhere<RegularInvestmentScheduleRevisionDO>({.where = "planId = ?", .params = {planId}});
    context_.removeWhere<RegularInvestmentPlanDO>({.where = "id = ?", .params = {planId}});
}

std::optional<RegularInvestmentPlanDO> RegularInvestmentRows::plan(const std::string& id)
{
    return context_.fetchOne<RegularInvestmentPlanDO>({.where = "id = ?", .params = {id}});
}

std::vector<RegularInvestmentScheduleRevisionDO> RegularInvestmentRows::revisions(const std::string& planId)
{
    return context_.fetch<RegularInvestmentScheduleRevisionDO>(
        {.where = "planId = ?", .params = {planId}, .orderBy = "scheduleVersion"});
}

std::vector<RegularInvestmentPeriodDO> RegularInvestmentRows::periods(const std::string& planId)
{
    return context_.fetch<RegularInvestmentPeriodDO>(
        {.where = "planId = ?", .params = {planId}, .orderBy = "periodIndex"});
}

std::optional<RegularInvestmentPeriodDO> RegularInvestmentRows::periodByDraftId(const std::string& draftId)
{
    return context_.fetchOne<RegularInvestmentPeriodDO>({.where = "draftId = ?", .params = {draftId}});
}

} // namespace larkspur::models
