#pragma once

// Value records: a plain aggregate plus one declared field list that drives equality,
// hash, text form and JSON, so the four never drift apart.
//
//   struct FifoAllocation {
//       FifoSourceType sourceType{};
//       double fee = 0.0;   // the member initializer is the default; give every member one ({})
//       static constexpr std::string_view kTypeName = "FifoAllocation";
//       static constexpr auto fields() {
//           return lkx::common::FieldList{lkx::common::required("sourceType", &FifoAllocation::sourceType),
//                                         lkx::common::field("fee", &FifoAllocation::fee)};
//       }
//       LKX_RECORD(FifoAllocation)
//   };
//
// Doubles compare by bit pattern (0.0 and -0.0 differ, every NaN equals every NaN).

#include "core/common/DoubleText.h"
#include "core/common/Enum.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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

namespace detail {

template <std::size_t I, class F> struct FieldSlot {
    F field;
};

template <class Indices, class... Fs> struct FieldSlots;
template <std::size_t... I, class... Fs> struct FieldSlots<std::index_sequence<I...>, Fs...> : FieldSlot<I, Fs>... {
    constexpr explicit FieldSlots(Fs... fs) : FieldSlot<I, Fs>{fs}... {}
};

template <class Fn, std::size_t... I, class... Fs>
constexpr decltype(auto) applyFieldSlots(Fn&& fn, const FieldSlots<std::index_sequence<I...>, Fs...>& list)
{
    return std::forward<Fn>(fn)(static_cast<const FieldSlot<I, Fs>&>(list).field...);
}

} // namespace detail

// A record's field list. Not a std::tuple: its constructor constraints cost every file that
// includes a record header more than the rest of the header together.
template <class... Fs> struct FieldList : detail::FieldSlots<std::index_sequence_for<Fs...>, Fs...> {
    static constexpr std::size_t kSize = sizeof...(Fs);
    constexpr FieldList(Fs... fs) : detail::FieldSlots<std::index_sequence_for<Fs...>, Fs...>(fs...) {}
};

// fn(field...) over a field list, as std::apply over a tuple.
template <class Fn, class... Fs> constexpr decltype(auto) applyFields(Fn&& fn, const FieldList<Fs...>& fields)
{
    return detail::applyFieldSlots(std::forward<Fn>(fn), fields);
}

template <std::size_t I, class F> constexpr const F& fieldAt(const detail::FieldSlot<I, F>& slot)
{
    return slot.field;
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
    return ::lkx::common::applyFields(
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
    ::lkx::common::applyFields(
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

// Where a text form goes: a std::string, or any buffer with the same append and push_back.
template <class Out>
concept TextOut = requires(Out& out, const char* text, std::size_t size, char c)
{
    out.append(text, size);
    out.push_back(c);
};

namespace detail {

// "Type(" and the ", name=" before every field of a record type, laid out at compile time so that
// each is one copy of a known length.
template <class R> struct RecordTextLayout {
    static constexpr auto kFields = R::fields();
    static constexpr std::size_t kCount = decltype(kFields)::kSize;

    static constexpr std::size_t prefixSize(std::size_t index, std::string_view name)
    {
        return (index == 0 ? R::kTypeName.size() + 1 : 2) + name.size() + 1;
    }
    static constexpr auto kSizes = ::lkx::common::applyFields(
        [](const auto&... f) {
            std::array<std::size_t, sizeof...(f)> sizes{};
            std::size_t i = 0;
            ((sizes[i] = prefixSize(i, f.name), ++i), ...);
            return sizes;
        },
        kFields);
    static constexpr auto kOffsets = [] {
        std::array<std::size_t, kCount + 1> offsets{};
        for (std::size_t i = 0; i < kCount; ++i)
            offsets[i + 1] = offsets[i] + kSizes[i];
        return offsets;
    }();
    static constexpr auto kChars = ::lkx::common::applyFields(
        [](const auto&... f) {
            std::array<char, kOffsets[kCount]> chars{};
            std::size_t at = 0;
            auto put = [&](std::string_view text) {
                for (char c : text)
                    chars[at++] = c;
            };
            std::size_t i = 0;
            (
                [&] {
                    if (i++ == 0) {
                        put(R::kTypeName);
                        put("(");
                    } else {
                        put(", ");
                    }
                    put(f.name);
                    put("=");
                }(),
                ...);
            return chars;
        },
        kFields);
};

template <TextOut Out, std::size_t N> void appendLiteral(Out& out, const char (&text)[N])
{
    out.append(text, N - 1);
}

} // namespace detail

template <class T, TextOut Out> void appendValueText(Out& out, const T& v);

// The text form appended to `out`, so that nested records and long texts build no strings of their own.
template <Record R, TextOut Out> void appendRecordText(Out& out, const R& r)
{
    using Layout = detail::RecordTextLayout<R>;
    if constexpr (Layout::kCount == 0) {
        out.append(R::kTypeName.data(), R::kTypeName.size());
        out.push_back('(');
    } else {
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            ((out.append(Layout::kChars.data() + Layout::kOffsets[I], Layout::kSizes[I]),
              ::lkx::common::appendValueText(out, r.*(::lkx::common::fieldAt<I>(Layout::kFields).member))),
             ...);
        }
        (std::make_index_sequence<Layout::kCount>{});
    }
    out.push_back(')');
}

template <Record R> std::string recordText(const R& r)
{
    std::string out;
    ::lkx::common::appendRecordText(out, r);
    return out;
}

template <class T, TextOut Out> void appendValueText(Out& out, const T& v)
{
    if constexpr (std::is_same_v<T, double>) {
        char buf[kDoubleTextCapacity];
        out.append(buf, static_cast<std::size_t>(writeDouble(buf, v) - buf));
    } else if constexpr (std::is_same_v<T, bool>) {
        if (v)
            detail::appendLiteral(out, "true");
        else
            detail::appendLiteral(out, "false");
    } else if constexpr (std::is_same_v<T, std::string>) {
        out.append(v.data(), v.size());
    } else if constexpr (IsOptional<T>::value) {
        if (v)
            ::lkx::common::appendValueText(out, *v);
        else
            detail::appendLiteral(out, "null");
    } else if constexpr (IsVector<T>::value) {
        out.push_back('[');
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i)
                detail::appendLiteral(out, ", ");
            ::lkx::common::appendValueText(out, v[i]);
        }
        out.push_back(']');
    } else if constexpr (IsMap<T>::value) {
        out.push_back('{');
        bool first = true;
        for (const auto& [k, e] : v) {
            if (!first)
                detail::appendLiteral(out, ", ");
            first = false;
            ::lkx::common::appendValueText(out, k);
            out.push_back('=');
            ::lkx::common::appendValueText(out, e);
        }
        out.push_back('}');
    } else if constexpr (Record<T>) {
        ::lkx::common::appendRecordText(out, v);
    } else if constexpr (NamedEnum<T>) {
        const std::string_view name = enumName(v);
        out.append(name.data(), name.size());
    } else if constexpr (std::is_integral_v<T>) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
        out.append(buf, static_cast<std::size_t>(res.ptr - buf));
    } else if constexpr (requires {
                             {
                                 v.toString()
                                 } -> std::convertible_to<std::string>;
                         }) {
        // Value types of their own (calendar dates, instants) print their text form.
        const std::string text = v.toString();
        out.append(text.data(), text.size());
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

// Equality, text form and stream output (for test failure messages) from the field list. They are
// templates so that a file instantiates them only for the records it compares or prints.
#define LKX_RECORD(Type)                                                                                               \
    template <std::same_as<Type> LkxSelf> [[maybe_unused]] friend bool operator==(const LkxSelf& a, const LkxSelf& b)  \
    {                                                                                                                  \
        return ::lkx::common::recordEquals(a, b);                                                                      \
    }                                                                                                                  \
    template <class LkxSelf = Type> std::string toString() const                                                       \
    {                                                                                                                  \
        return ::lkx::common::recordText(static_cast<const LkxSelf&>(*this));                                          \
    }                                                                                                                  \
    template <std::same_as<Type> LkxSelf>                                                                              \
    [[maybe_unused]] friend std::ostream& operator<<(std::ostream& os, const LkxSelf& r)                               \
    {                                                                                                                  \
        return os << r.toString();                                                                                     \
    }
