#pragma once

#include "core/common/Enum.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace lkx::quotes {

// The entry of exactly this name; any other text is an error (std::invalid_argument).
template <common::NamedEnum E> E enumValueOf(std::string_view name)
{
    if (auto e = common::enumFromName<E>(name))
        return *e;
    throw std::invalid_argument("No enum constant " + std::string(common::enumTypeName<E>()) + "." + std::string(name));
}

} // namespace lkx::quotes
