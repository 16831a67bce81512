#include "marketdata/repository/FundDataRepository.h"

#include <stdexcept>

namespace lkx::marketdata::repository {

struct FundDataRepository::State {};

namespace {
[[noreturn]] void notBuilt(const char* what)
{
    throw std::logic_error(std::string("FundDataRepository::") + what + " is not built yet");
}
} // namespace

FundDataRepository::FundDataRepository(std::shared_ptr<infrastructure::HttpTransport>,
                                       std::shared_ptr<cache::MarketDataCache>,
                                       std::shared_ptr<HkFundCapabilityRepository>,
                                       std::shared_ptr<infrastructure::FileStore>, Clock, config::MarketDataConfig)
    : state_(std::make_unique<State>())
{
}

FundDataRepository::~FundDataRepository() = default;

model::FundQuote FundDataRepository::fetchFundQuote(const std::string&, std::stop_token) { notBuilt("fetchFundQuote"); }
model::FundQuoteFetchResult FundDataRepository::fetchFundQuoteResult(const std::string&, bool, std::stop_token)
{
    notBuilt("fetchFundQuoteResult");
}
model::FundQuoteFetchResult FundDataRepository::hkLatestResult(const std::string&,
                                                               const model::HkFundCapabilityResult&, bool,
                                                               std::stop_token)
{
    notBuilt("hkLatestResult");
}
model::FundDetail FundDataRepository::fetchFundDetail(const std::string&, std::stop_token) { notBuilt("fetchFundDetail"); }
std::optional<model::FundTypeReference> FundDataRepository::fundTypeReference(const std::string&, std::stop_token)
{
    notBuilt("fundTypeReference");
}
std::optional<model::FundTypeReference> FundDataRepository::fundConfirmationReference(const std::string&,
                                                                                      std::stop_token)
{
    notBuilt("fundConfirmationReference");
}
std::optional<model::FundTypeReference> FundDataRepository::listedFundType(const std::string&, std::stop_token)
{
    notBuilt("listedFundType");
}
model::ListedFundTypeResolution FundDataRepository::resolveListedFundType(const std::string&, std::stop_token)
{
    notBuilt("resolveListedFundType");
}
std::vector<model::SearchResult> FundDataRepository::search(const std::string&, std::stop_token) { notBuilt("search"); }
std::optional<model::LinkedEtf> FundDataRepository::fetchLinkedEtf(const std::string&, std::stop_token)
{
    notBuilt("fetchLinkedEtf");
}
std::optional<std::string> FundDataRepository::resolveTrackingIndexSecid(const std::optional<std::string>&,
                                                                         const std::optional<std::string>&,
                                                                         const std::optional<std::string>&,
                                                                         std::stop_token)
{
    notBuilt("resolveTrackingIndexSecid");
}
std::string FundDataRepository::cacheKeyPart(const std::optional<model::LocalDate>&) { notBuilt("cacheKeyPart"); }

} // namespace lkx::marketdata::repository
