#pragma once

// Value records: a plain aggregate plus one declared field list that drives equality,
// hash, text form and JSON, so the four never drift apart.
//
//   struct FifoAllocation {
//       FifoSourceType sourceType{};
//       double fee = 0.0;   // the member initializer is the default; give every member one ({})
//       static constexpr std::string_view kTypeName = "FifoAllocation";
//       static constexpr auto fields() {
//           return std::tuple{lkx::common::required("sourceType", &FifoAllocation::sourceType),
//                             lkx::common::field("fee", &FifoAllocation::fee)};
//       }
//       LKX_RECORD(FifoAllocation)
//   };
//
// Doubles compare by bit pattern (0.0 and -0.0 differ, every NaN equals every NaN).

#include "core/common/DoubleText.h"
#include "core/common/Enum.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lkx::common {

template <class R, class T> struct Field {
    std::string_view name;
    T R::*member;
    bool required;
};

// A field that has no default: always written, must be present when read.
template <class R, class T> constexpr Field<R, T> required(std::string_view name, T R::*member)
{
    return {name, member, true};
}

// A field whose default is the member initializer of the record.
template <class R, class T> constexpr Field<R, T> field(std::string_view name, T R::*member)
{
    return {name, member, false};
}

// A field whose JSON value is read and written by Codec instead of the default rules:
//   static Json encode(const T&);                                  // sees present values only
//   static T decode(const Json& element, std::string_view field);  // sees the element, null included
template <class R, class T, class Codec> struct CodecField : Field<R, T> {
    using codec = Codec;
};

template <class Codec, class R, class T>
constexpr CodecField<R, T, Codec> codecField(std::string_view name, T R::*member)
{
    return {{name, member, false}};
}

template <class R>
concept Record = requires
{
    {
        R::kTypeName
        } -> std::convertible_to<std::string_view>;
    R::fields();
};

template <class T> struct IsOptional : std::false_type {
};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {
};

template <class T> struct IsVector : std::false_type {
};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {
};

template <class T> struct IsMap : std::false_type {
};
template <class K, class V, class C, class A> struct IsMap<std::map<K, V, C, A>> : std::true_type {
};

// ---- equality --------------------------------------------------------------

inline std::uint64_t doubleBits(double v)
{
    // One pattern for every NaN so that NaN equals NaN and hashes alike.
    if (std::isnan(v))
        return 0x7ff8000000000000ULL;
    return std::bit_cast<std::uint64_t>(v);
}

template <class T> bool valueEquals(const T& a, const T& b);

template <Record R> bool recordEquals(const R& a, const R& b)
{
    return std::apply(
        [&](const auto&... f) { return (::lkx::common::valueEquals(a.*(f.member), b.*(f.member)) && ...); },
        R::fields());
}

template <class T> bool valueEquals(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, double>) {
        return doubleBits(a) == doubleBits(b);
    } else if constexpr (IsOptional<T>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a.has_value() || ::lkx::common::valueEquals(*a, *b);
    } else if constexpr (IsVector<T>::value) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!::lkx::common::valueEquals(a[i], b[i]))
                return false;
        return true;
    } else if constexpr (IsMap<T>::value) {
        if (a.size() != b.size())
            return false;
        auto ib = b.begin();
        for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib)
            if (!(ia->first == ib->first) || !::lkx::common::valueEquals(ia->second, ib->second))
                return false;
        return true;
    } else if constexpr (Record<T>) {
        return ::lkx::common::recordEquals(a, b);
    } else {
        return a == b;
    }
}

// ---- hash ------------------------------------------------------------------

inline std::size_t hashCombine(std::size_t seed, std::size_t h)
{
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <class T> std::size_t valueHash(const T& v);

template <Record R> std::size_t recordHash(const R& r)
{
    std::size_t seed = std::hash<std::string_view>{}(R::kTypeName);
    std::apply(
        [&](const auto&... f) {
            ((seed = ::lkx::common::hashCombine(seed, ::lkx::common::valueHash(r.*(f.member)))), ...);
        },
        R::fields());
    return seed;
}

template <class T> std::size_t valueHash(const T& v)
{
    if constexpr (std::is_same_v<T, double>) {
        return std::hash<std::uint64_t>{}(doubleBits(v));
    } else if constexpr (IsOptional<T>::value) {
        return v.has_value() ? ::lkx::common::hashCombine(1, ::lkx::common::valueHash(*v)) : 0x51ed27ULL;
    } else if constexpr (IsVector<T>::value) {
        std::size_t seed = v.size();
        for (const auto& e : v)
            seed = ::lkx::common::hashCombine(seed, ::lkx::common::valueHash(e));
        return seed;
    } else if constexpr (IsMap<T>::value) {
        std::size_t seed = v.size();
        for (const auto& [k, e] : v)
            seed = ::lkx::common::hashCombine(::lkx::common::hashCombine(seed, ::lkx::common::valueHash(k)),
                                              ::lkx::common::valueHash(e));
        return seed;
    } else if constexpr (Record<T>) {
        return ::lkx::common::recordHash(v);
    } else if constexpr (std::is_enum_v<T>) {
        return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(v));
    } else {
        return std::hash<T>{}(v);
    }
}

// ---- text form -------------------------------------------------------------

template <class T> void appendValueText(std::string& out, const T& v);

// The text form appended to `out`, so that nested records and long texts build no strings of their own.
template <Record R> void appendRecordText(std::string& out, const R& r)
{
    // ", name=" of every field, built once per record type: one append per field instead of three.
    static const auto prefixes = std::apply(
        [](const auto&... f) {
            std::array<std::string, sizeof...(f)> texts;
            std::size_t i = 0;
            ((texts[i] = std::string(i == 0 ? "" : ", ") + std::string(f.name) + "=", ++i), ...);
            return texts;
        },
        R::fields());
    out += R::kTypeName;
    out.push_back('(');
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    out += prefixes[index++];
                    ::lkx::common::appendValueText(out, r.*(f.member));
                }(),
                ...);
        },
        R::fields());
    out.push_back(')');
}

template <Record R> std::string recordText(const R& r)
{
    std::string out;
    ::lkx::common::appendRecordText(out, r);
    return out;
}

template <class T> void appendValueText(std::string& out, const T& v)
{
    if constexpr (std::is_same_v<T, double>) {
        appendDouble(out, v);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::string>) {
        out += v;
    } else if constexpr (IsOptional<T>::value) {
        if (v)
            ::lkx::common::appendValueText(out, *v);
        else
            out.append("null", 4);
    } else if constexpr (IsVector<T>::value) {
        out.push_back('[');
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i)
                out += ", ";
            ::lkx::common::appendValueText(out, v[i]);
        }
        out.push_back(']');
    } else if constexpr (IsMap<T>::value) {
        out.push_back('{');
        bool first = true;
        for (const auto& [k, e] : v) {
            if (!first)
                out += ", ";
            first = false;
            ::lkx::common::appendValueText(out, k);
            out.push_back('=');
            ::lkx::common::appendValueText(out, e);
        }
        out.push_back('}');
    } else if constexpr (Record<T>) {
        ::lkx::common::appendRecordText(out, v);
    } else if constexpr (NamedEnum<T>) {
        out += enumName(v);
    } else if constexpr (std::is_integral_v<T>) {
        appendInt(out, static_cast<long long>(v));
    } else if constexpr (requires {
                             {
                                 v.toString()
                                 } -> std::convertible_to<std::string>;
                         }) {
        // Value types of their own (calendar dates, instants) print their text form.
        out += v.toString();
    } else {
        static_assert(sizeof(T) == 0, "no text form for this field type");
    }
}

template <class T> std::string valueText(const T& v)
{
    std::string out;
    ::lkx::common::appendValueText(out, v);
    return out;
}

struct RecordHash {
    template <Record R> std::size_t operator()(const R& r) const { return ::lkx::common::recordHash(r); }
};

} // namespace lkx::common

template <lkx::common::Record R> struct std::hash<R> {
    std::size_t operator()(const R& r) const { return lkx::common::recordHash(r); }
};

// Equality, text form and stream output (for test failure messages) from the field list.
#define LKX_RECORD(Type)                                                                                               \
    [[maybe_unused]] friend bool operator==(const Type& a, const Type& b)                                              \
    {                                                                                                                  \
        return ::lkx::common::recordEquals(a, b);                                                                      \
    }                                                                                                                  \
    std::string toString() const                                                                                       \
    {                                                                                                                  \
        return ::lkx::common::recordText(*this);                                                                       \
    }                                                                                                                  \
    [[maybe_unused]] friend std::ostream& operator<<(std::ostream& os, const Type& r)                                  \
    {                                                                                                                  \
        return os << r.toString();                                                                                     \
    }
