#pragma once

// What the market-data records add to the shared record mechanism (core/common/Record.h):
// calendar days and instants as field types, enumerations whose JSON names differ from their
// entry names, and fields with a reader/writer of their own. The records still declare one
// field list; equality and hash come from the shared mechanism, the text form from here.
//
//   LKX_ENUM(TrendPeriod, INTRADAY, DAY_K, WEEK_K, MONTH_K)
//   LKX_SERIAL_NAMES(TrendPeriod, "INTRADAY", "dayK", "weekK", "monthK")
//
// Records with a LocalDate or Instant anywhere inside use LKX_MARKETDATA_RECORD instead of
// LKX_RECORD (the shared text form knows neither type). JSON: MarketDataJson.h.

#include "core/common/Record.h"
#include "marketdata/model/Temporal.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#define LKX_SERIAL_NAMES(Name, ...)                                                                                    \
    [[maybe_unused]] constexpr auto lkxSerialNames(Name*)                                                              \
    {                                                                                                                  \
        return std::to_array<std::string_view>({__VA_ARGS__});                                                         \
    }                                                                                                                  \
    static_assert(lkxSerialNames(static_cast<Name*>(nullptr)).size() == ::lkx::common::enumValues<Name>().size(),      \
                  "one serial name per entry");

#define LKX_MARKETDATA_RECORD(Type)                                                                                    \
    friend bool operator==(const Type& a, const Type& b)                                                               \
    {                                                                                                                  \
        return ::lkx::common::recordEquals(a, b);                                                                      \
    }                                                                                                                  \
    std::string toString() const                                                                                       \
    {                                                                                                                  \
        return ::lkx::marketdata::model::textForm(*this);                                                              \
    }                                                                                                                  \
    friend std::ostream& operator<<(std::ostream& os, const Type& r)                                                   \
    {                                                                                                                  \
        return os << r.toString();                                                                                     \
    }

namespace lkx::marketdata::model {

template <class E>
concept SerialNamedEnum = common::NamedEnum<E> && requires(E* e)
{
    lkxSerialNames(e);
};

template <SerialNamedEnum E> constexpr std::string_view serialName(E value)
{
    constexpr auto names = lkxSerialNames(static_cast<E*>(nullptr));
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? names[index] : std::string_view("?");
}

// Exact match only; an entry name that differs from its serial name is not accepted.
template <SerialNamedEnum E> constexpr std::optional<E> fromSerialName(std::string_view name)
{
    constexpr auto names = lkxSerialNames(static_cast<E*>(nullptr));
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<E>(i);
    return std::nullopt;
}

// A field whose JSON value is read and written by Codec (see MarketDataJson.h for its shape).
template <class R, class T, class Codec> struct CodecField : common::Field<R, T> {
    using codec = Codec;
};

template <class Codec, class R, class T>
constexpr CodecField<R, T, Codec> codecField(std::string_view name, T R::*member)
{
    return {{name, member, false}};
}

// ---- text form ------------------------------------------------------------------------------

template <class T> void appendText(std::string& out, const T& v);

template <common::Record R> std::string textForm(const R& r)
{
    std::string out(R::kTypeName);
    out.push_back('(');
    bool first = true;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    if (!first)
                        out += ", ";
                    first = false;
                    out += f.name;
                    out.push_back('=');
                    appendText(out, r.*(f.member));
                }(),
                ...);
        },
        R::fields());
    out.push_back(')');
    return out;
}

template <class T> void appendText(std::string& out, const T& v)
{
    if constexpr (std::is_same_v<T, LocalDate> || std::is_same_v<T, Instant>) {
        out += v.toString();
    } else if constexpr (common::IsOptional<T>::value) {
        if (v)
            appendText(out, *v);
        else
            out += "null";
    } else if constexpr (common::IsVector<T>::value) {
        out.push_back('[');
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i)
                out += ", ";
            appendText(out, v[i]);
        }
        out.push_back(']');
    } else if constexpr (common::IsMap<T>::value) {
        out.push_back('{');
        bool first = true;
        for (const auto& [k, e] : v) {
            if (!first)
                out += ", ";
            first = false;
            appendText(out, k);
            out.push_back('=');
            appendText(out, e);
        }
        out.push_back('}');
    } else if constexpr (common::Record<T>) {
        out += textForm(v);
    } else {
        common::appendValueText(out, v);
    }
}

} // namespace lkx::marketdata::model
