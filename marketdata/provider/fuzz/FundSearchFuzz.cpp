// Search answers are outside JSON: the searches answer hits or nothing, never a failure, and each
// hit's id is its kind and code.
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/provider/EastMoneyIndexSearchProvider.h"
#include "marketdata/provider/EastMoneySearchProvider.h"
#include "marketdata/provider/fuzz/FundFuzzTransport.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata;
    using provider::fuzzing::FuzzTransport;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto check = [](const std::vector<model::SearchResult>& hits) {
        for (const auto& hit : hits)
            if (hit.id != std::string(model::serialName(hit.kind)) + "_" + hit.code)
                std::abort();
    };
    check(provider::EastMoneySearchProvider(std::make_shared<FuzzTransport>(input), config::MarketDataConfig{})
              .search("000001"));
    check(provider::EastMoneyIndexSearchProvider(std::make_shared<FuzzTransport>(input), config::MarketDataConfig{})
              .search("沪深300"));
    const auto type =
        provider::EastMoneySearchProvider(std::make_shared<FuzzTransport>(input), config::MarketDataConfig{})
            .findFundType("000001");
    if (type && type->code != "000001")
        std::abort();
    return 0;
}
