#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace larkspur::services {

// Why a ledger commit saved nothing. The description is the Chinese prefix and the reason joined.
class LedgerStoreError : public std::runtime_error {
  public:
    enum class Kind { validation, saveFailed };

    static LedgerStoreError validation(std::string reason) { return {Kind::validation, std::move(reason)}; }
    static LedgerStoreError saveFailed(std::string reason) { return {Kind::saveFailed, std::move(reason)}; }

    Kind kind() const { return kind_; }
    const std::string& reason() const { return reason_; }

    static constexpr std::string_view kValidationPrefix = "账本校验失败：";
    static constexpr std::string_view kSaveFailedPrefix = "账本保存失败：";

  private:
    LedgerStoreError(Kind kind, std::string reason)
        : std::runtime_error(std::string(kind == Kind::validation ? kValidationPrefix : kSaveFailedPrefix) + reason),
          kind_(kind), reason_(std::move(reason))
    {
    }

    Kind kind_;
    std::string reason_;
};

} // namespace larkspur::services
