#include "marketdata/repository/HkFundCapabilityRepository.h"

#include <stdexcept>

namespace lkx::marketdata::repository {

struct HkFundCapabilityRepository::State {};

HkFundCapabilityRepository::HkFundCapabilityRepository(std::shared_ptr<infrastructure::HttpTransport>,
                                                       std::shared_ptr<cache::MarketDataCache>,
                                                       std::shared_ptr<infrastructure::FileStore>, Clock,
                                                       config::MarketDataConfig)
    : state_(std::make_unique<State>())
{
}

HkFundCapabilityRepository::~HkFundCapabilityRepository() = default;

model::HkFundCapabilityResult HkFundCapabilityRepository::capability(const std::string&, bool, std::stop_token)
{
    throw std::logic_error("HkFundCapabilityRepository::capability is not built yet");
}

std::optional<model::HkFundCapabilityResult> HkFundCapabilityRepository::cachedCapability(const std::string&)
{
    throw std::logic_error("HkFundCapabilityRepository::cachedCapability is not built yet");
}

} // namespace lkx::marketdata::repository
