#include "app/models/ObservationRegistrar.h"

#include <algorithm>

namespace larkspur::models {

ObservationRegistrar::Token ObservationRegistrar::track(const std::function<void()>& read,
                                                        std::function<void()> onChange)
{
    std::vector<Property> reads;
    auto* outer = std::exchange(recording_, &reads);
    try {
        read();
    } catch (...) {
        recording_ = outer;
        throw;
    }
    recording_ = outer;

    std::sort(reads.begin(), reads.end());
    reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
    if (reads.empty())
        return 0;
    for (const auto& p : reads)
        ++watchedRows_[{p.className, p.rowKey}];
    const Token token = nextToken_++;
    armed_.emplace(token, Armed{std::move(reads), std::move(onChange)});
    return token;
}

void ObservationRegistrar::cancel(Token token)
{
    const auto it = armed_.find(token);
    if (it == armed_.end())
        return;
    for (const auto& p : it->second.properties) {
        const auto row = watchedRows_.find(std::pair{p.className, p.rowKey});
        if (--row->second == 0)
            watchedRows_.erase(row);
    }
    armed_.erase(it);
}

void ObservationRegistrar::access(Property property)
{
    if (recording_)
        recording_->push_back(std::move(property));
}

bool ObservationRegistrar::observesRow(std::string_view className, std::string_view rowKey) const
{
    return watchedRows_.contains(std::pair{std::string(className), std::string(rowKey)});
}

void ObservationRegistrar::fire(const std::function<bool(const Property&)>& hits)
{
    std::vector<Token> due;
    for (const auto& [token, armed] : armed_)
        if (std::any_of(armed.properties.begin(), armed.properties.end(), hits))
            due.push_back(token);
    // Disarm all first: a callback may read again and arm a new tracking, or change more rows.
    std::vector<std::function<void()>> callbacks;
    for (const auto token : due) {
        callbacks.push_back(std::move(armed_.at(token).onChange));
        cancel(token);
    }
    for (const auto& callback : callbacks)
        if (callback)
            callback();
}

void ObservationRegistrar::changed(const Property& property)
{
    fire([&](const Property& p) { return p == property; });
}

void ObservationRegistrar::changedRow(std::string_view className, std::string_view rowKey)
{
    fire([&](const Property& p) { return p.className == className && p.rowKey == rowKey; });
}

void ObservationRegistrar::changedClass(std::string_view className)
{
    fire([&](const Property& p) { return p.className == className; });
}

void ObservationRegistrar::changedAll()
{
    fire([](const Property&) { return true; });
}

} // namespace larkspur::models
