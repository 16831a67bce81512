#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/FundDetail.h"
#include "marketdata/provider/FundDetailProviding.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace lkx::marketdata::provider {

// Reads a fund's detail script file (a script of "var name = value;" declarations) into a
// FundDetail. Each variable is read on its own: one that is missing or unreadable only leaves
// its part empty. An answer with no declaration at all (an error page) is no script.
class EastMoneyFundDetailProvider final : public FundDetailProviding {
  public:
    explicit EastMoneyFundDetailProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                         config::MarketDataConfig config);

    // Fails with the transport's failure, or ParseFailed when the answer declares nothing.
    model::FundDetail fetchFundDetail(const std::string& code, std::stop_token stop = {}) const override;

    // The file rules on text already fetched.
    static model::FundDetail parseFundDetail(const std::string& code, std::string_view script);

    // The text of the first declaration of `name`: a quoted text with its quotes, or a bracketed
    // value through its closing bracket. Nothing when the declaration or its end is not found.
    static std::optional<std::string_view> extractValue(std::string_view script, std::string_view name);

    // A number written in double quotes ("1.23"); nothing otherwise.
    static std::optional<double> extractQuotedDouble(std::string_view script, std::string_view name);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::provider
