#include "app/models/FifoAllocationCodable.h"

#include "app/models/RowColumns.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace larkspur::models {

namespace {

using Json = nlohmann::ordered_json;

const Json& requiredMember(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw std::runtime_error(std::string("FIFO allocation without \"") + key + "\"");
    return *it;
}

std::string requiredText(const Json& object, const char* key)
{
    const Json& v = requiredMember(object, key);
    if (!v.is_string())
        throw std::runtime_error(std::string("FIFO allocation \"") + key + "\" is not text");
    return v.get<std::string>();
}

double requiredNumber(const Json& object, const char* key)
{
    const Json& v = requiredMember(object, key);
    if (!v.is_number())
        throw std::runtime_error(std::string("FIFO allocation \"") + key + "\" is not a number");
    return v.get<double>();
}

// Missing or null reads as absent; any other value must be of the member's type.
std::optional<std::int64_t> optionalInteger(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer())
        throw std::runtime_error(std::string("FIFO allocation \"") + key + "\" is not an integer");
    return it->get<std::int64_t>();
}

std::optional<std::string> optionalText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::runtime_error(std::string("FIFO allocation \"") + key + "\" is not text");
    return it->get<std::string>();
}

} // namespace

std::string FifoAllocationCoding::encode(const std::vector<FifoAllocationCodable>& list)
{
    Json array = Json::array();
    for (const auto& a : list) {
        Json object = Json::object();
        object["sourceType"] = a.sourceType;
        object["sourceId"] = a.sourceId;
        object["shares"] = a.shares;
        if (a.confirmationDate)
            object["confirmationDate"] = *a.confirmationDate;
        if (a.holdingDays)
            object["holdingDays"] = *a.holdingDays;
        if (a.feeRule)
            object["feeRule"] = *a.feeRule;
        object["fee"] = a.fee;
        array.push_back(std::move(object));
    }
    return array.dump();
}

std::vector<FifoAllocationCodable> FifoAllocationCoding::decode(std::string_view text)
{
    // Most facts have no allocations; their list needs no parser.
    if (text == "[]")
        return {};
    const Json array = Json::parse(text.begin(), text.end());
    if (!array.is_array())
        throw std::runtime_error("FIFO allocations are not a list");
    std::vector<FifoAllocationCodable> list;
    list.reserve(array.size());
    for (const Json& object : array) {
        if (!object.is_object())
            throw std::runtime_error("FIFO allocation is not an object");
        list.push_back(FifoAllocationCodable{.sourceType = requiredText(object, "sourceType"),
                                             .sourceId = requiredText(object, "sourceId"),
                                             .shares = requiredNumber(object, "shares"),
                                             .confirmationDate = optionalInteger(object, "confirmationDate"),
                                             .holdingDays = optionalInteger(object, "holdingDays"),
                                             .feeRule = optionalText(object, "feeRule"),
                                             .fee = requiredNumber(object, "fee")});
    }
    return list;
}

std::string StringListColumn::encode(const std::vector<std::string>& list)
{
    return Json(list).dump();
}

std::vector<std::string> StringListColumn::decode(std::string_view text)
{
    if (text == "[]")
        return {};
    const Json array = Json::parse(text.begin(), text.end());
    if (!array.is_array())
        throw std::runtime_error("not a list");
    std::vector<std::string> list;
    for (const Json& v : array) {
        if (!v.is_string())
            throw std::runtime_error("list element is not text");
        list.push_back(v.get<std::string>());
    }
    return list;
}

} // namespace larkspur::models
