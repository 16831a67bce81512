#include "marketdata/repository/FundDataRepositoryState.h"

#include <stdexcept>

namespace lkx::marketdata::repository {

namespace {
[[noreturn]] void notBuilt(const char* what)
{
    throw std::logic_error(std::string("FundDataRepository::") + what + " is not built yet");
}
} // namespace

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
std::optional<std::string> FundDataRepository::normalizeIndexText(const std::optional<std::string>&)
{
    notBuilt("normalizeIndexText");
}

} // namespace lkx::marketdata::repository
