#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Tree reading shared by the two Hong Kong fund sources: JSON null counts as missing, and a
// primitive's text is what the service wrote (a number's literal, a string's content).
namespace lkx::marketdata::provider::hkjson {

using Json = nlohmann::ordered_json;

// The answer as a JSON object; anything else fails with ParseFailed "响应不是 JSON 对象".
Json parseObject(std::string_view body);

// The member's text when it is a primitive other than null; nothing for a missing member, null,
// an object or an array.
std::optional<std::string> text(const Json& object, std::string_view key);

// The member's text as a 32-bit decimal integer; nothing when missing or not such an integer.
std::optional<std::int32_t> int32(const Json& object, std::string_view key);

// The member when it is an object / an array, else nothing.
const Json* objectMember(const Json& object, std::string_view key);
const Json* arrayMember(const Json& object, std::string_view key);

// A decimal number written the usual way ("1.0234", "-0.5", "1e3"); nothing for anything else.
std::optional<double> decimal(std::string_view text);

// The epoch day of a strict "yyyy-MM-dd" date that exists.
std::optional<std::int64_t> isoEpochDay(std::string_view text);

// The error a Data or items element that is not an object fails with (the JSON reader's type error).
[[noreturn]] void throwNotAnObject(std::string_view arrayKey);

} // namespace lkx::marketdata::provider::hkjson
