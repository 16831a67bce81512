#pragma once

#include "core/common/Text.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>
#include <type_traits>

// Closed vocabularies that travel by entry name. LKX_ENUM(Name, A, B, C) declares
// `enum class Name { A, B, C }` and makes its entry names known to the helpers below
// (declaration order is the natural order; names are case-sensitive).
#define LKX_ENUM(Name, ...)                                                                                            \
    enum class Name { __VA_ARGS__ };                                                                                   \
    [[maybe_unused]] constexpr std::string_view lkxEnumSpelling(Name*)                                                 \
    {                                                                                                                  \
        return #__VA_ARGS__;                                                                                           \
    }                                                                                                                  \
    [[maybe_unused]] constexpr std::string_view lkxEnumTypeName(Name*)                                                 \
    {                                                                                                                  \
        return #Name;                                                                                                  \
    }                                                                                                                  \
    inline std::ostream& operator<<(std::ostream& os, Name v)                                                          \
    {                                                                                                                  \
        return os << ::lkx::common::enumName(v);                                                                       \
    }

// Entries whose wire names differ from their entry names:
//   LKX_ENUM(TrendPeriod, INTRADAY, DAY_K)
//   LKX_SERIAL_NAMES(TrendPeriod, "INTRADAY", "dayK")
// JSON then reads and writes exactly the serial names; the text form keeps the entry names.
#define LKX_SERIAL_NAMES(Name, ...)                                                                                    \
    [[maybe_unused]] constexpr auto lkxSerialNames(Name*)                                                              \
    {                                                                                                                  \
        return std::to_array<std::string_view>({__VA_ARGS__});                                                         \
    }                                                                                                                  \
    static_assert(lkxSerialNames(static_cast<Name*>(nullptr)).size() == ::lkx::common::enumValues<Name>().size(),      \
                  "one serial name per entry");

namespace lkx::common {

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E* e)
{
    {
        lkxEnumSpelling(e)
        } -> std::convertible_to<std::string_view>;
};

namespace detail {

constexpr std::size_t countEntries(std::string_view s)
{
    std::size_t n = 1;
    for (char c : s)
        if (c == ',')
            ++n;
    return n;
}

template <class E> constexpr auto splitNames()
{
    constexpr std::string_view spelling = lkxEnumSpelling(static_cast<E*>(nullptr));
    std::array<std::string_view, countEntries(spelling)> names{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::size_t end = spelling.find(',', start);
        if (end == std::string_view::npos)
            end = spelling.size();
        std::size_t b = start;
        std::size_t e = end;
        while (b < e && isAsciiSpace(spelling[b]))
            ++b;
        while (e > b && isAsciiSpace(spelling[e - 1]))
            --e;
        names[i] = spelling.substr(b, e - b);
        start = end + 1;
    }
    return names;
}

template <class E> inline constexpr auto kEnumNames = splitNames<E>();

} // namespace detail

// All entries in declaration order.
template <NamedEnum E> constexpr auto enumValues()
{
    constexpr auto& names = detail::kEnumNames<E>;
    std::array<E, names.size()> values{};
    for (std::size_t i = 0; i < names.size(); ++i)
        values[i] = static_cast<E>(i);
    return values;
}

template <NamedEnum E> constexpr std::string_view enumName(E value)
{
    const auto index = static_cast<std::size_t>(value);
    const auto& names = detail::kEnumNames<E>;
    return index < names.size() ? names[index] : std::string_view("?");
}

template <NamedEnum E> constexpr std::optional<E> enumFromName(std::string_view name)
{
    const auto& names = detail::kEnumNames<E>;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<E>(i);
    return std::nullopt;
}

template <NamedEnum E> constexpr std::string_view enumTypeName()
{
    return lkxEnumTypeName(static_cast<E*>(nullptr));
}

template <class E>
concept SerialNamedEnum = NamedEnum<E> && requires(E* e)
{
    lkxSerialNames(e);
};

// The wire name of an entry: its serial name when the enumeration declares them, else its entry name.
template <NamedEnum E> constexpr std::string_view serialName(E value)
{
    if constexpr (SerialNamedEnum<E>) {
        constexpr auto names = lkxSerialNames(static_cast<E*>(nullptr));
        const auto index = static_cast<std::size_t>(value);
        return index < names.size() ? names[index] : std::string_view("?");
    } else {
        return enumName(value);
    }
}

// Exact match of the wire name only.
template <NamedEnum E> constexpr std::optional<E> fromSerialName(std::string_view name)
{
    if constexpr (SerialNamedEnum<E>) {
        constexpr auto names = lkxSerialNames(static_cast<E*>(nullptr));
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<E>(i);
        return std::nullopt;
    } else {
        return enumFromName<E>(name);
    }
}

} // namespace lkx::common
