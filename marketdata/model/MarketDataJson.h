#pragma once

// JSON forms of the market-data records: the shared record mechanism of core/common/Json.h.
// Days and instants read and write through their own hooks (Temporal.h); enumerations with
// serial names travel by them. Include only in .cpp files.

#include "core/common/Json.h"
#include "marketdata/model/SerialForm.h"

#include <string>
#include <string_view>

namespace lkx::marketdata::model {

using common::Json;
using common::JsonDecodeError;
using common::JsonEncodeError;
using common::JsonReadOptions;
using common::JsonWriteOptions;

template <common::Record R> Json writeJson(const R& r, const JsonWriteOptions& opts = {})
{
    return common::encodeRecord(r, opts);
}

template <common::Record R> void readJsonInto(const Json& j, R& out, const JsonReadOptions& opts = {})
{
    common::decodeRecordInto(j, out, opts);
}

template <common::Record R> R readJson(const Json& j, const JsonReadOptions& opts = {})
{
    return common::decodeRecord<R>(j, opts);
}

template <common::Record R> std::string writeJsonText(const R& r, const JsonWriteOptions& opts = {})
{
    return common::toJsonText(r, opts);
}

template <common::Record R> R readJsonText(std::string_view text, const JsonReadOptions& opts = {})
{
    return common::fromJsonText<R>(text, opts);
}

template <class T> Json encodeJsonValue(const T& v, const JsonWriteOptions& opts)
{
    return common::encodeValue(v, opts);
}

template <class T> void decodeJsonValue(const Json& j, T& out, const JsonReadOptions& opts, std::string_view fieldName)
{
    common::decodeValue(j, out, opts, fieldName);
}

} // namespace lkx::marketdata::model
