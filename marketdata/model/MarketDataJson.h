#pragma once

// JSON forms of the market-data records: the shared rules of core/common/Json.h (keys in
// declaration order, defaults left out unless written, missing keys read as defaults, null only
// for optional fields, strict names, unknown keys per reader setting, the same error texts) plus:
// - LocalDate as "yyyy-MM-dd" and Instant as ISO 8601 UTC text, both read strictly;
// - enumerations with LKX_SERIAL_NAMES by their serial names, others by entry name;
// - CodecField fields through their codec: `static T decode(const Json&, std::string_view field)`
//   sees the element (null included); `static Json encode(const T&)` sees only present values;
// - a non-finite number is never written (JsonEncodeError); one met while reading leaves an
//   optional number absent and fails any other field.
// Include only in .cpp files.

#include "core/common/Json.h"
#include "marketdata/model/SerialForm.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::model {

using common::Json;
using common::JsonDecodeError;
using common::JsonEncodeError;
using common::JsonReadOptions;
using common::JsonWriteOptions;

template <class T> Json encodeJsonValue(const T& v, const JsonWriteOptions& opts);

template <class T> void decodeJsonValue(const Json& j, T& out, const JsonReadOptions& opts, std::string_view fieldName);

template <class F>
concept HasCodec = requires
{
    typename F::codec;
};

template <common::Record R> Json writeJson(const R& r, const JsonWriteOptions& opts = {})
{
    static const R defaults{};
    Json obj = Json::object();
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    using F = std::remove_cvref_t<decltype(f)>;
                    const auto& value = r.*(f.member);
                    using T = std::remove_cvref_t<decltype(value)>;
                    if (!(f.required || opts.encodeDefaults || !common::valueEquals(value, defaults.*(f.member))))
                        return;
                    if constexpr (common::IsOptional<T>::value) {
                        if (!value) {
                            obj[std::string(f.name)] = Json(nullptr);
                            return;
                        }
                    }
                    if constexpr (HasCodec<F>)
                        obj[std::string(f.name)] = F::codec::encode(value);
                    else
                        obj[std::string(f.name)] = encodeJsonValue(value, opts);
                }(),
                ...);
        },
        R::fields());
    return obj;
}

template <common::Record R> void readJsonInto(const Json& j, R& out, const JsonReadOptions& opts = {})
{
    if (!j.is_object())
        throw JsonDecodeError(std::string("Expected a JSON object for '") + std::string(R::kTypeName) + "'");
    out = R{};
    std::vector<std::string_view> missing;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    using F = std::remove_cvref_t<decltype(f)>;
                    auto& slot = out.*(f.member);
                    using T = std::remove_cvref_t<decltype(slot)>;
                    auto it = j.find(std::string(f.name));
                    if (it == j.end()) {
                        if (f.required)
                            missing.push_back(f.name);
                        return;
                    }
                    if constexpr (HasCodec<F>) {
                        slot = F::codec::decode(*it, f.name);
                        return;
                    }
                    if (it->is_null()) {
                        if constexpr (common::IsOptional<T>::value) {
                            slot.reset();
                            return;
                        } else {
                            if (opts.coerceInputValues && !f.required)
                                return;
                            throw JsonDecodeError("Unexpected null for non-optional field '" + std::string(f.name) +
                                                  "' of '" + std::string(R::kTypeName) + "'");
                        }
                    }
                    try {
                        decodeJsonValue(*it, slot, opts, f.name);
                    } catch (const JsonDecodeError&) {
                        if constexpr (common::NamedEnum<T>) {
                            if (opts.coerceInputValues && !f.required) {
                                static const R defaults{};
                                slot = defaults.*(f.member);
                                return;
                            }
                        }
                        throw;
                    }
                }(),
                ...);
        },
        R::fields());
    if (!missing.empty()) {
        std::string names;
        for (std::size_t i = 0; i < missing.size(); ++i) {
            if (i)
                names += ", ";
            names += missing[i];
        }
        const char* verb = missing.size() == 1 ? "Field '" : "Fields [";
        const char* close = missing.size() == 1 ? "' is" : "] are";
        throw JsonDecodeError(std::string(verb) + names + close + " required for type with serial name '" +
                              std::string(R::kTypeName) + "', but " + (missing.size() == 1 ? "it was" : "they were") +
                              " missing");
    }
    if (!opts.ignoreUnknownKeys) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            std::apply([&](const auto&... f) { ((known = known || f.name == it.key()), ...); }, R::fields());
            if (!known)
                throw JsonDecodeError("Encountered an unknown key '" + it.key() + "' in '" + std::string(R::kTypeName) +
                                      "'");
        }
    }
}

template <common::Record R> R readJson(const Json& j, const JsonReadOptions& opts = {})
{
    R out{};
    readJsonInto(j, out, opts);
    return out;
}

template <class T> Json encodeJsonValue(const T& v, const JsonWriteOptions& opts)
{
    if constexpr (std::is_same_v<T, LocalDate>) {
        if (!v.hasIsoText())
            throw JsonEncodeError("Date " + v.toString() + " has no yyyy-MM-dd form");
        return Json(v.toString());
    } else if constexpr (std::is_same_v<T, Instant>) {
        if (!v.hasIsoText())
            throw JsonEncodeError("Instant " + v.toString() + " has no ISO 8601 form");
        return Json(v.toString());
    } else if constexpr (SerialNamedEnum<T>) {
        return Json(std::string(serialName(v)));
    } else if constexpr (common::IsOptional<T>::value) {
        return v ? encodeJsonValue(*v, opts) : Json(nullptr);
    } else if constexpr (common::IsVector<T>::value) {
        Json arr = Json::array();
        for (const auto& e : v)
            arr.push_back(encodeJsonValue(e, opts));
        return arr;
    } else if constexpr (common::IsMap<T>::value) {
        Json obj = Json::object();
        for (const auto& [k, e] : v)
            obj[std::string(k)] = encodeJsonValue(e, opts);
        return obj;
    } else if constexpr (common::Record<T>) {
        return writeJson(v, opts);
    } else {
        return common::encodeValue(v, opts);
    }
}

template <class T> void decodeJsonValue(const Json& j, T& out, const JsonReadOptions& opts, std::string_view fieldName)
{
    auto fail = [&](std::string_view expected) {
        throw JsonDecodeError("Field '" + std::string(fieldName) + "' expects " + std::string(expected) + ", got " +
                              j.dump(-1, ' ', false, Json::error_handler_t::replace));
    };
    if constexpr (std::is_same_v<T, double>) {
        if (!j.is_number())
            fail("a number");
        out = j.get<double>();
        if (!std::isfinite(out))
            fail("a finite number");
    } else if constexpr (std::is_same_v<T, LocalDate>) {
        if (!j.is_string())
            fail("a date yyyy-MM-dd");
        auto d = LocalDate::parse(j.get_ref<const std::string&>());
        if (!d)
            fail("a date yyyy-MM-dd");
        out = *d;
    } else if constexpr (std::is_same_v<T, Instant>) {
        if (!j.is_string())
            fail("an ISO 8601 instant");
        auto t = Instant::parse(j.get_ref<const std::string&>());
        if (!t)
            fail("an ISO 8601 instant");
        out = *t;
    } else if constexpr (SerialNamedEnum<T>) {
        if (!j.is_string())
            fail(std::string("a serial name of ") + std::string(common::enumTypeName<T>()));
        auto e = fromSerialName<T>(j.get_ref<const std::string&>());
        if (!e)
            throw JsonDecodeError(std::string(common::enumTypeName<T>()) + " does not contain element with name '" +
                                  j.get<std::string>() + "' (field '" + std::string(fieldName) + "')");
        out = *e;
    } else if constexpr (common::IsOptional<T>::value) {
        using V = typename T::value_type;
        if (j.is_null()) {
            out.reset();
        } else if constexpr (std::is_same_v<V, double>) {
            // Outside data is hostile: a number without a JSON form reads as no number at all.
            if (j.is_number() && !std::isfinite(j.get<double>())) {
                out.reset();
                return;
            }
            double inner = 0;
            decodeJsonValue(j, inner, opts, fieldName);
            out = inner;
        } else {
            V inner{};
            decodeJsonValue(j, inner, opts, fieldName);
            out = std::move(inner);
        }
    } else if constexpr (common::IsVector<T>::value) {
        if (!j.is_array())
            fail("an array");
        out.clear();
        out.reserve(j.size());
        for (const auto& e : j) {
            typename T::value_type item{};
            if (e.is_null()) {
                if constexpr (common::IsOptional<typename T::value_type>::value) {
                    out.push_back(std::nullopt);
                    continue;
                } else {
                    fail("no null elements");
                }
            }
            decodeJsonValue(e, item, opts, fieldName);
            out.push_back(std::move(item));
        }
    } else if constexpr (common::IsMap<T>::value) {
        if (!j.is_object())
            fail("an object");
        out.clear();
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type item{};
            decodeJsonValue(it.value(), item, opts, fieldName);
            out.emplace(it.key(), std::move(item));
        }
    } else if constexpr (common::Record<T>) {
        readJsonInto(j, out, opts);
    } else {
        common::decodeValue(j, out, opts, fieldName);
    }
}

// Text form of one record. A value that cannot be written (a non-finite number, a date or
// instant without ISO text, text that is not UTF-8) is a JsonEncodeError.
template <common::Record R> std::string writeJsonText(const R& r, const JsonWriteOptions& opts = {})
{
    Json j = writeJson(r, opts);
    try {
        return j.dump();
    } catch (const nlohmann::json::exception& e) {
        throw JsonEncodeError(std::string("Text cannot be written as JSON: ") + e.what());
    }
}

// Parses text and reads one record; malformed JSON is a JsonDecodeError too.
template <common::Record R> R readJsonText(std::string_view text, const JsonReadOptions& opts = {})
{
    Json j;
    try {
        j = Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw JsonDecodeError(std::string("Malformed JSON: ") + e.what());
    }
    return readJson<R>(j, opts);
}

} // namespace lkx::marketdata::model
