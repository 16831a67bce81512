#pragma once

// How the fields of a row map onto the columns of its table: one column per field, named after
// it, in declaration order; keyless classes add "storeId" (the stable rowid) in front. Included
// only by the store's own .cpp files.

#include "app/models/FifoAllocationCodable.h"
#include "app/models/Sqlite.h"
#include "app/models/StoreErrors.h"
#include "core/common/Enum.h"
#include "core/common/Record.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace larkspur::models {

// Lists kept as one JSON text column.
struct FifoListColumn {
    static std::string encode(const std::vector<FifoAllocationCodable>& list)
    {
        return FifoAllocationCoding::encode(list);
    }
    static std::vector<FifoAllocationCodable> decode(std::string_view text)
    {
        return FifoAllocationCoding::decode(text);
    }
};

struct StringListColumn {
    static std::string encode(const std::vector<std::string>& list);
    static std::vector<std::string> decode(std::string_view text);
};

template <class R>
concept KeylessRow = requires(R r)
{
    {
        r.storeId
        } -> std::convertible_to<std::int64_t>;
};

template <class R> constexpr std::string_view tableName()
{
    return R::kTypeName;
}

template <class R> constexpr std::string_view keyColumn()
{
    if constexpr (KeylessRow<R>)
        return "storeId";
    else
        return "id";
}

template <class R> std::vector<std::string_view> fieldNames()
{
    std::vector<std::string_view> names;
    lkx::common::applyFields([&](const auto&... f) { (names.push_back(f.name), ...); }, R::fields());
    return names;
}

// "storeId, a, b" for keyless rows, "a, b" otherwise.
template <class R> std::string selectColumns()
{
    std::string out = KeylessRow<R> ? "storeId" : "";
    for (auto name : fieldNames<R>()) {
        if (!out.empty())
            out += ", ";
        out += name;
    }
    return out;
}

namespace detail {

template <class T> void bindValue(SqliteStatement& stmt, int index, const T& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        stmt.bindText(index, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        stmt.bindInt(index, value ? 1 : 0);
    } else if constexpr (std::is_integral_v<T>) {
        stmt.bindInt(index, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_same_v<T, double>) {
        stmt.bindDouble(index, value);
    } else if constexpr (lkx::common::NamedEnum<T>) {
        stmt.bindText(index, lkx::common::enumName(value));
    } else if constexpr (lkx::common::IsOptional<T>::value) {
        if (value)
            bindValue(stmt, index, *value);
        else
            stmt.bindNull(index);
    } else {
        static_assert(sizeof(T) == 0, "no column form for this field type");
    }
}

template <class T> T readValue(const SqliteStatement& stmt, int column, std::string_view field)
{
    if constexpr (lkx::common::IsOptional<T>::value) {
        if (stmt.isNull(column))
            return std::nullopt;
        return readValue<typename T::value_type>(stmt, column, field);
    } else {
        if (stmt.isNull(column))
            throw RowDecodeError(std::string(field) + " is missing");
        if constexpr (std::is_same_v<T, std::string>) {
            return stmt.columnText(column);
        } else if constexpr (std::is_same_v<T, bool>) {
            return stmt.columnInt(column) != 0;
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(stmt.columnInt(column));
        } else if constexpr (std::is_same_v<T, double>) {
            return stmt.columnDouble(column);
        } else if constexpr (lkx::common::NamedEnum<T>) {
            const std::string text = stmt.columnText(column);
            if (auto value = lkx::common::enumFromName<T>(text))
                return *value;
            throw RowDecodeError(std::string(field) + " names no " + std::string(lkx::common::enumTypeName<T>()) +
                                 ": \"" + text + "\"");
        } else {
            static_assert(sizeof(T) == 0, "no column form for this field type");
        }
    }
}

template <class F> constexpr bool hasColumnCodec = requires
{
    typename F::codec;
};

} // namespace detail

// Binds every field from `first` on; answers the next free parameter index.
template <class R> int bindFields(SqliteStatement& stmt, const R& row, int first)
{
    int index = first;
    lkx::common::applyFields(
        [&](const auto&... f) {
            (
                [&] {
                    using F = std::decay_t<decltype(f)>;
                    if constexpr (detail::hasColumnCodec<F>)
                        stmt.bindText(index, F::codec::encode(row.*(f.member)));
                    else
                        detail::bindValue(stmt, index, row.*(f.member));
                    ++index;
                }(),
                ...);
        },
        R::fields());
    return index;
}

// Reads a row selected with selectColumns<R>() into `row`; throws RowDecodeError for a row it
// cannot read.
template <class R> void readRowInto(const SqliteStatement& stmt, R& row)
{
    int column = 0;
    if constexpr (KeylessRow<R>)
        row.storeId = stmt.columnInt(column++);
    lkx::common::applyFields(
        [&](const auto&... f) {
            (
                [&] {
                    using F = std::decay_t<decltype(f)>;
                    using T = std::decay_t<decltype(row.*(f.member))>;
                    if constexpr (detail::hasColumnCodec<F>) {
                        try {
                            row.*(f.member) = F::codec::decode(stmt.columnText(column));
                        } catch (const std::exception& e) {
                            throw RowDecodeError(std::string(f.name) + " does not decode: " + e.what());
                        }
                    } else {
                        row.*(f.member) = detail::readValue<T>(stmt, column, f.name);
                    }
                    ++column;
                }(),
                ...);
        },
        R::fields());
}

template <class R> R readRow(const SqliteStatement& stmt)
{
    R row{};
    readRowInto(stmt, row);
    return row;
}

// The row's identity for messages: its id, or its store id.
template <class R> std::string rowKeyText(const R& row)
{
    if constexpr (KeylessRow<R>)
        return std::to_string(row.storeId);
    else
        return row.id;
}

} // namespace larkspur::models
