#pragma once

// JSON forms of value records, driven by the record's field list (see Record.h):
// keys in declaration order; a field is written only when it differs from its default
// (a double only when it is not +0.0, so -0.0 is written) unless defaults are written;
// missing keys read as defaults; null only for optional fields; enums by exact entry name.
//
// Extension points: enumerations with LKX_SERIAL_NAMES travel by their serial names; a field
// declared with codecField<Codec> goes through its codec; a value type of its own provides
//   Json lkxToJson(const T&);                                       // found by ADL
//   void lkxFromJson(const Json&, T&, std::string_view fieldName);  // throws JsonDecodeError
// A non-finite number met while reading (1e999) leaves an optional number absent and fails any
// other field; one met while writing is a JsonEncodeError.
//
// Include this only in .cpp files: nlohmann/json.hpp is heavy to compile.

#include "core/common/Record.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace lkx::common {

// Insertion-ordered, so records keep their declaration order on the wire.
using Json = nlohmann::ordered_json;

struct JsonWriteOptions {
    // Write every field; absent optionals as null (the backup document does this).
    bool encodeDefaults = false;
};

struct JsonReadOptions {
    // Keys the record does not know are skipped instead of failing the read.
    bool ignoreUnknownKeys = false;
    // A null for a non-optional field, or an unknown enum name, reads as the field's default.
    bool coerceInputValues = false;
};

class JsonDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class JsonEncodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

template <class F>
concept HasCodec = requires
{
    typename F::codec;
};

template <class T>
concept JsonValueType = requires(const T& v, T& out, const Json& j)
{
    {
        lkxToJson(v)
        } -> std::convertible_to<Json>;
    lkxFromJson(j, out, std::string_view());
};

template <class T> Json encodeValue(const T& v, const JsonWriteOptions& opts);

template <class T> void decodeValue(const Json& j, T& out, const JsonReadOptions& opts, std::string_view fieldName);

template <Record R> Json encodeRecord(const R& r, const JsonWriteOptions& opts = {})
{
    static const R defaults{};
    Json obj = Json::object();
    lkx::common::applyFields(
        [&](const auto&... f) {
            (
                [&] {
                    const auto& value = r.*(f.member);
                    using T = std::remove_cvref_t<decltype(value)>;
                    using F = std::remove_cvref_t<decltype(f)>;
                    if (f.required || opts.encodeDefaults || !::lkx::common::valueEquals(value, defaults.*(f.member))) {
                        if constexpr (IsOptional<T>::value) {
                            if (!value) {
                                obj[std::string(f.name)] = Json(nullptr);
                                return;
                            }
                        }
                        if constexpr (HasCodec<F>)
                            obj[std::string(f.name)] = F::codec::encode(value);
                        else
                            obj[std::string(f.name)] = ::lkx::common::encodeValue(value, opts);
                    }
                }(),
                ...);
        },
        R::fields());
    return obj;
}

template <Record R> void decodeRecordInto(const Json& j, R& out, const JsonReadOptions& opts = {})
{
    if (!j.is_object())
        throw JsonDecodeError(std::string("Expected a JSON object for '") + std::string(R::kTypeName) + "'");
    out = R{};
    std::vector<std::string_view> missing;
    lkx::common::applyFields(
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
                        if constexpr (IsOptional<T>::value) {
                            slot.reset();
                            return;
                        } else {
                            if (opts.coerceInputValues && !f.required)
                                return;
                            throw JsonDecodeError("Unexpected null for non-optional field '" + std::string(f.name) +
                                                  "' of '" + std::string(R::kTypeName) + "'");
                        }
                    }
                    if constexpr (IsOptional<T>::value) {
                        ::lkx::common::decodeValue(*it, slot, opts, f.name);
                    } else {
                        try {
                            ::lkx::common::decodeValue(*it, slot, opts, f.name);
                        } catch (const JsonDecodeError&) {
                            if constexpr (NamedEnum<T>) {
                                if (opts.coerceInputValues && !f.required) {
                                    static const R defaults{};
                                    slot = defaults.*(f.member);
                                    return;
                                }
                            }
                            throw;
                        }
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
            lkx::common::applyFields([&](const auto&... f) { ((known = known || f.name == it.key()), ...); },
                                     R::fields());
            if (!known)
                throw JsonDecodeError("Encountered an unknown key '" + it.key() + "' in '" + std::string(R::kTypeName) +
                                      "'");
        }
    }
}

template <Record R> R decodeRecord(const Json& j, const JsonReadOptions& opts = {})
{
    R out{};
    ::lkx::common::decodeRecordInto(j, out, opts);
    return out;
}

template <class T> Json encodeValue(const T& v, const JsonWriteOptions& opts)
{
    if constexpr (std::is_same_v<T, double>) {
        if (!std::isfinite(v))
            throw JsonEncodeError("Non-finite number " + formatDouble(v) + " cannot be written as JSON");
        return Json(v);
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_integral_v<T>) {
        return Json(v);
    } else if constexpr (NamedEnum<T>) {
        return Json(std::string(serialName(v)));
    } else if constexpr (JsonValueType<T>) {
        return lkxToJson(v);
    } else if constexpr (IsOptional<T>::value) {
        return v ? ::lkx::common::encodeValue(*v, opts) : Json(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Json arr = Json::array();
        for (const auto& e : v)
            arr.push_back(::lkx::common::encodeValue(e, opts));
        return arr;
    } else if constexpr (IsMap<T>::value) {
        Json obj = Json::object();
        for (const auto& [k, e] : v)
            obj[std::string(k)] = ::lkx::common::encodeValue(e, opts);
        return obj;
    } else if constexpr (Record<T>) {
        return ::lkx::common::encodeRecord(v, opts);
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this field type");
    }
}

template <class T> void decodeValue(const Json& j, T& out, const JsonReadOptions& opts, std::string_view fieldName)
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
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean())
            fail("a boolean");
        out = j.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string())
            fail("a string");
        out = j.get<std::string>();
    } else if constexpr (std::is_integral_v<T>) {
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                fail("an integer in range");
            out = static_cast<T>(u);
        } else if (j.is_number_integer()) {
            auto s = j.get<std::int64_t>();
            if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                s > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                fail("an integer in range");
            out = static_cast<T>(s);
        } else {
            fail("an integer");
        }
    } else if constexpr (NamedEnum<T>) {
        if (!j.is_string())
            fail(std::string("an entry name of ") + std::string(enumTypeName<T>()));
        auto e = fromSerialName<T>(j.get_ref<const std::string&>());
        if (!e)
            throw JsonDecodeError(std::string(enumTypeName<T>()) + " does not contain element with name '" +
                                  j.get<std::string>() + "' (field '" + std::string(fieldName) + "')");
        out = *e;
    } else if constexpr (JsonValueType<T>) {
        lkxFromJson(j, out, fieldName);
    } else if constexpr (IsOptional<T>::value) {
        using V = typename T::value_type;
        if (j.is_null()) {
            out.reset();
        } else if (std::is_same_v<V, double> && j.is_number() && !std::isfinite(j.get<double>())) {
            // Outside data is hostile: a number without a JSON form reads as no number at all.
            out.reset();
        } else {
            V inner{};
            ::lkx::common::decodeValue(j, inner, opts, fieldName);
            out = std::move(inner);
        }
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array())
            fail("an array");
        out.clear();
        out.reserve(j.size());
        for (const auto& e : j) {
            typename T::value_type item{};
            if (e.is_null()) {
                if constexpr (IsOptional<typename T::value_type>::value) {
                    out.push_back(std::nullopt);
                    continue;
                } else {
                    fail("no null elements");
                }
            }
            ::lkx::common::decodeValue(e, item, opts, fieldName);
            out.push_back(std::move(item));
        }
    } else if constexpr (IsMap<T>::value) {
        if (!j.is_object())
            fail("an object");
        out.clear();
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type item{};
            ::lkx::common::decodeValue(it.value(), item, opts, fieldName);
            out.emplace(it.key(), std::move(item));
        }
    } else if constexpr (Record<T>) {
        ::lkx::common::decodeRecordInto(j, out, opts);
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this field type");
    }
}

// A value that cannot be written (a non-finite number, text that is not UTF-8) is a JsonEncodeError.
template <Record R> std::string toJsonText(const R& r, const JsonWriteOptions& opts = {})
{
    Json j = ::lkx::common::encodeRecord(r, opts);
    try {
        return j.dump();
    } catch (const nlohmann::json::exception& e) {
        throw JsonEncodeError(std::string("Text cannot be written as JSON: ") + e.what());
    }
}

// Parses JSON text. A number beyond the range of a double reads as an infinity of its sign
// instead of failing the whole text, so it fails only a field that reads it (and leaves an
// optional number absent); an unknown key holding one is skipped like any other. Malformed text
// throws the library's exceptions or a JsonDecodeError.
Json parseJson(std::string_view text);

// Parses text and decodes a record; malformed JSON is a JsonDecodeError too.
template <Record R> R fromJsonText(std::string_view text, const JsonReadOptions& opts = {})
{
    Json j;
    try {
        j = parseJson(text);
    } catch (const nlohmann::json::exception& e) {
        throw JsonDecodeError(std::string("Malformed JSON: ") + e.what());
    }
    return decodeRecord<R>(j, opts);
}

} // namespace lkx::common
