#pragma once

#include "core/common/DoubleText.h"
#include "core/common/Record.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace larkspur::models {

// Tells a view that read properties of stored rows when one of them changes. A view reads inside
// track(): every property read through read() there is recorded, and onChange runs once, at the
// first later change of any of them; the view then reads again inside a new track(). The store
// context reports changes: the properties an update or upsert changed, every property of a
// removed row (and of the rows a removal cascades to), and everything on a rollback.
// GUI thread only, like the store context.
class ObservationRegistrar {
  public:
    // One stored property of one row: class name, the row's id (or store id), property name.
    struct Property {
        std::string className;
        std::string rowKey;
        std::string name;

        friend auto operator<=>(const Property&, const Property&) = default;
    };

    using Token = std::uint64_t;

    // Runs `read`, then arms `onChange` for the properties it read. Nothing read, nothing armed.
    Token track(const std::function<void()>& read, std::function<void()> onChange);
    // Disarms a tracking that has not fired yet.
    void cancel(Token token);

    // Records a read of the property in the running track(); nothing outside one.
    void access(Property property);

    // The member's value, its read recorded first.
    template <class R, class T> const T& read(const R& row, T R::*member)
    {
        access({std::string(R::kTypeName), keyOf(row), std::string(nameOf(member))});
        return row.*member;
    }

    // Whether any armed tracking read a property of this row (so the context need not look up
    // old values of rows nobody watches).
    bool observesRow(std::string_view className, std::string_view rowKey) const;

    void changed(const Property& property);
    void changedRow(std::string_view className, std::string_view rowKey);
    void changedClass(std::string_view className);
    void changedAll();

    template <class R> static std::string keyOf(const R& row)
    {
        if constexpr (requires { row.storeId; })
            return lkx::common::formatInt(row.storeId);
        else
            return row.id;
    }

  private:
    template <class R, class T> static std::string_view nameOf(T R::*member)
    {
        std::string_view name;
        lkx::common::applyFields(
            [&](const auto&... f) {
                (
                    [&] {
                        if constexpr (std::is_same_v<decltype(f.member), T R::*>)
                            if (f.member == member)
                                name = f.name;
                    }(),
                    ...);
            },
            R::fields());
        return name;
    }

    struct Armed {
        std::vector<Property> properties;
        std::function<void()> onChange;
    };

    // Fires and disarms every tracking that read a property `hits` accepts.
    void fire(const std::function<bool(const Property&)>& hits);

    std::map<Token, Armed> armed_;
    std::map<std::pair<std::string, std::string>, int, std::less<>> watchedRows_;
    std::vector<Property>* recording_ = nullptr;
    Token nextToken_ = 1;
};

} // namespace larkspur::models
