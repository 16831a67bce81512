#pragma once

// The market-data records use the shared record mechanism (core/common/Record.h) as it is:
// serial names for enumerations (LKX_SERIAL_NAMES), codec fields and value types of their own
// (LocalDate and Instant print and travel through their own text forms).

#include "core/common/Record.h"
#include "marketdata/model/Temporal.h"

namespace lkx::marketdata::model {

using common::codecField;
using common::CodecField;
using common::fromSerialName;
using common::serialName;
using common::SerialNamedEnum;

template <common::Record R> std::string recordText(const R& r)
{
    return common::recordText(r);
}

} // namespace lkx::marketdata::model
