#include "app/models/HistoricalBackfillState.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace larkspur::models {

namespace {

using Json = nlohmann::ordered_json;

std::string requiredText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw std::runtime_error(key);
    return it->get<std::string>();
}

} // namespace

std::vector<BackfillFailureIssue> HistoricalBackfillState::lastFailureIssues() const
{
    if (!lastFailureIssuesJSON || lastFailureIssuesJSON->empty())
        return {};
    // One element that does not decode drops the whole list, as the issues are only shown together.
    try {
        const Json array = Json::parse(*lastFailureIssuesJSON);
        if (!array.is_array())
            return {};
        std::vector<BackfillFailureIssue> issues;
        for (const Json& object : array) {
            if (!object.is_object())
                return {};
            BackfillFailureIssue issue{.failureCode = requiredText(object, "failureCode")};
            const auto target = object.find("target");
            if (target != object.end() && !target->is_null()) {
                if (!target->is_object())
                    return {};
                issue.target = BackfillFailureTarget{.assetType = requiredText(*target, "assetType"),
                                                     .assetKey = requiredText(*target, "assetKey")};
            }
            issues.push_back(std::move(issue));
        }
        return issues;
    } catch (const std::exception&) {
        return {};
    }
}

void HistoricalBackfillState::setLastFailureIssues(const std::vector<BackfillFailureIssue>& issues)
{
    if (issues.empty()) {
        lastFailureIssuesJSON.reset();
        return;
    }
    Json array = Json::array();
    for (const auto& issue : issues) {
        Json object = Json::object();
        object["failureCode"] = issue.failureCode;
        if (issue.target)
            object["target"] = Json{{"assetType", issue.target->assetType}, {"assetKey", issue.target->assetKey}};
        array.push_back(std::move(object));
    }
    lastFailureIssuesJSON = array.dump();
}

void HistoricalBackfillState::raiseStockPriceCheckedThrough(std::int64_t epochDay)
{
    stockPriceCheckedThroughEpochDay =
        std::max(stockPriceCheckedThroughEpochDay.value_or(std::numeric_limits<std::int64_t>::min()), epochDay);
}

} // namespace larkspur::models
