#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/FundHoldings.h"
#include "marketdata/provider/FundHoldingsProviding.h"

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// A fund's top stock holdings from the fund archive's holdings document: script text carrying an
// HTML fragment with the holdings table and the list of the stocks' security ids. Read with
// substring searches and regular expressions only. Stateless.
class EastMoneyHoldingsProvider final : public FundHoldingsProviding {
  public:
    explicit EastMoneyHoldingsProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                       config::MarketDataConfig config);

    // Fails with ParseFailed ("jjcc content 提取失败", "jjcc 字段数量不匹配: ...", "jjcc 权重解析失败")
    // when the answer cannot be read; transport failures pass out unchanged.
    model::FundHoldings fetchHoldings(const std::string& code, std::stop_token stop = {}) const override;

    // The reader of an answer already fetched.
    static model::FundHoldings parseHoldings(const std::string& code, std::string_view body);

    // The first capture group of every match of `pattern` in `text`, in order.
    static std::vector<std::string> matches(std::string_view text, std::string_view pattern);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::provider
