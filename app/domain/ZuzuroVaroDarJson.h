#pragma once

#include "app/domain/ZuzuroVaroDar.h"

#include <string>
#include <string_view>

// The JSON forms of the fund-detail values and of HoldingKind: one object per value, keys the
// field names in declaration order, optional fields written only when present, dates as epoch
// milliseconds. Reading requires every non-optional key (lists too), takes a missing or null
// optional key as absent, ignores unknown keys and fails the whole value on any mismatch
// (lkx::common::JsonDecodeError). HoldingKind is its raw text.
//
// Defined for FundDetail, NavPoint, ReturnRates, AssetAllocation, ScalePoint, FundManager,
// RankPoint, HoldingQuote and HoldingKind.
namespace larkspur::domain::ZuzuroVaroDar {

template <class T> std::string encodeJson(const T& value);
template <class T> T decodeJson(std::string_view text);

} // namespace larkspur::domain::ZuzuroVaroDar
