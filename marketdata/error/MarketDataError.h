#pragma once

#include <stdexcept>
#include <string>

namespace lkx::marketdata::error {

// The failures of the market-data stack; each composes its Chinese message once, with the
// full-width colon, and carries no cause. The family is closed: only the three cases below exist.
class MarketDataError : public std::runtime_error {
  public:
    class ParseFailed;
    class CachedQuoteFailure;
    class HkFund;

  private:
    explicit MarketDataError(const std::string& message) : std::runtime_error(message) {}
};

// An outside source answered, but the answer lacks what is needed or has an unexpected shape.
class MarketDataError::ParseFailed : public MarketDataError {
  public:
    // What callers branch on; the context stays text for the user.
    enum class Reason {
        Unreadable,
        // A well-formed answer that carries no usable NAV for the fund.
        NavMissing,
    };

    explicit ParseFailed(std::string context, Reason reason = Reason::Unreadable)
        : MarketDataError("数据解析失败：" + context), context_(std::move(context)), reason_(reason)
    {
    }
    const std::string& context() const { return context_; }
    Reason reason() const { return reason_; }

  private:
    std::string context_;
    Reason reason_;
};

// The quote is in its failure cool-down, so the sources are not asked again yet.
class MarketDataError::CachedQuoteFailure : public MarketDataError {
  public:
    explicit CachedQuoteFailure(std::string providerKey)
        : MarketDataError("行情暂不可用（冷却中）：" + providerKey), providerKey_(std::move(providerKey))
    {
    }
    const std::string& providerKey() const { return providerKey_; }

  private:
    std::string providerKey_;
};

// A Hong Kong mutual-recognition fund route refuses the request; `code` is an HK_FUND_ code and
// the context is part of the message only.
class MarketDataError::HkFund : public MarketDataError {
  public:
    HkFund(std::string code, const std::string& context)
        : MarketDataError(code + "：" + context), code_(std::move(code))
    {
    }
    const std::string& code() const { return code_; }

  private:
    std::string code_;
};

} // namespace lkx::marketdata::error
