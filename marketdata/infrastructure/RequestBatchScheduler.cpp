#include "marketdata/infrastructure/RequestBatchScheduler.h"

#include <algorithm>

namespace lkx::marketdata::infrastructure {

std::vector<std::string> RequestBatchScheduler::normalize(const std::vector<std::string>& items)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::vector<std::string> out;
    for (const auto& item : items) {
        std::size_t b = 0;
        std::size_t e = item.size();
        while (b < e && isSpace(item[b]))
            ++b;
        while (e > b && isSpace(item[e - 1]))
            --e;
        if (b == e)
            continue;
        std::string code = item.substr(b, e - b);
        if (std::find(out.begin(), out.end(), code) == out.end())
            out.push_back(std::move(code));
    }
    return out;
}

} // namespace lkx::marketdata::infrastructure
