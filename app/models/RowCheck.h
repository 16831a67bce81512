#pragma once

#include "core/common/Enum.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/ledger/LedgerError.h"

#include <optional>
#include <string>
#include <string_view>

namespace larkspur::models {

// Collects the first fault of one stored row: an id that is no UUID, or a text that names no
// entry. The conversions read such a text as a fallback, so the core would judge another record
// than the one to be written. Later checks do nothing once one is found.
class RowCheck {
  public:
    RowCheck(std::string_view kind, std::string_view id) : kind_(kind), id_(id) {}

    RowCheck& id(std::string_view field, std::string_view text)
    {
        if (!fault_ && !lkx::common::isUuid(lkx::common::asciiLower(text)))
            fault(field, text, "不是有效的 UUID");
        return *this;
    }
    RowCheck& optionalId(std::string_view field, const std::optional<std::string>& text)
    {
        return text ? id(field, *text) : *this;
    }
    template <class E> RowCheck& entry(std::string_view field, std::string_view text)
    {
        if (!fault_ && !lkx::common::enumFromName<E>(text))
            fault(field, text, "不是可识别的取值");
        return *this;
    }
    template <class E> RowCheck& optionalEntry(std::string_view field, const std::optional<std::string>& text)
    {
        return text ? entry<E>(field, *text) : *this;
    }
    std::optional<lkx::ledger::LedgerError> result() const { return fault_; }

  private:
    void fault(std::string_view field, std::string_view text, std::string_view why)
    {
        fault_ = lkx::ledger::LedgerError::invalidInput(std::string(kind_) + " " + std::string(id_) + " 的 " +
                                                        std::string(field) + "“" + std::string(text) + "”" +
                                                        std::string(why));
    }

    std::string_view kind_;
    std::string_view id_;
    std::optional<lkx::ledger::LedgerError> fault_;
};

} // namespace larkspur::models
