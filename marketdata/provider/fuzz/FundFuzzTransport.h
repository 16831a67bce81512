#pragma once

#include "marketdata/infrastructure/HttpTransport.h"

#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider::fuzzing {

// Answers request n with the n-th part of the fuzz input (parts split at a form feed) and fails
// like the network once the parts or the request budget run out, so no walk can run forever.
class FuzzTransport final : public infrastructure::HttpTransport {
  public:
    explicit FuzzTransport(std::string_view input, std::size_t budget = 64)
    {
        std::size_t start = 0;
        while (true) {
            const auto cut = input.find('\f', start);
            parts_.emplace_back(input.substr(start, cut == std::string_view::npos ? cut : cut - start));
            if (cut == std::string_view::npos)
                break;
            start = cut + 1;
        }
        budget_ = budget;
    }

    std::string getText(const std::string&, const infrastructure::HttpHeaders&, std::stop_token) override
    {
        if (next_ >= parts_.size() || next_ >= budget_)
            throw infrastructure::TransportError(infrastructure::TransportError::Kind::Network, "no more answers");
        return parts_[next_++];
    }
    infrastructure::Bytes getBytes(const std::string& url, const infrastructure::HttpHeaders& headers,
                                   std::stop_token stop) override
    {
        const std::string text = getText(url, headers, stop);
        return infrastructure::Bytes(text.begin(), text.end());
    }
    void close() override {}

  private:
    std::vector<std::string> parts_;
    std::size_t next_ = 0;
    std::size_t budget_ = 0;
};

} // namespace lkx::marketdata::provider::fuzzing
