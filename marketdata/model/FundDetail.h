#pragma once

#include "marketdata/model/NavHistory.h"
#include "marketdata/model/SerialForm.h"
#include "marketdata/model/WebAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lkx::marketdata::model {

// Interval returns, per cent.
struct ReturnRates {
    std::optional<double> m1{};
    std::optional<double> m3{};
    std::optional<double> m6{};
    std::optional<double> y1{};

    static constexpr std::string_view kTypeName = "ReturnRates";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("m1", &ReturnRates::m1), field("m3", &ReturnRates::m3),
                                      field("m6", &ReturnRates::m6), field("y1", &ReturnRates::y1)};
    }
    LKX_RECORD(ReturnRates)
};

// The split of net assets at the latest report (shares per cent, net assets in 亿元).
struct AssetAllocation {
    std::optional<double> stockRatio{};
    std::optional<double> bondRatio{};
    std::optional<double> cashRatio{};
    std::optional<double> netAsset{};
    std::optional<std::string> quarter{};

    static constexpr std::string_view kTypeName = "AssetAllocation";
    static constexpr auto fields()
    {
        using common::field;
        using A = AssetAllocation;
        return lkx::common::FieldList{field("stockRatio", &A::stockRatio), field("bondRatio", &A::bondRatio),
                                      field("cashRatio", &A::cashRatio), field("netAsset", &A::netAsset),
                                      field("quarter", &A::quarter)};
    }
    LKX_RECORD(AssetAllocation)
};

// The fund's size at one report date (亿元); `mom` is the source's own wording of the change.
struct ScalePoint {
    std::string quarter{};
    double scale = 0.0;
    std::optional<std::string> mom{};

    static constexpr std::string_view kTypeName = "ScalePoint";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("quarter", &ScalePoint::quarter), field("scale", &ScalePoint::scale),
                                      field("mom", &ScalePoint::mom)};
    }
    LKX_RECORD(ScalePoint)
};

struct FundManager {
    std::string name{};
    std::optional<std::string> workTime{};
    std::optional<std::string> fundSize{};
    // Photo address; only http(s) addresses are read back from JSON.
    std::optional<std::string> pic{};

    static constexpr std::string_view kTypeName = "FundManager";
    static constexpr auto fields()
    {
        using common::field;
        using M = FundManager;
        return lkx::common::FieldList{field("name", &M::name), field("workTime", &M::workTime),
                                      field("fundSize", &M::fundSize), codecField<WebAddressCodec>("pic", &M::pic)};
    }
    LKX_RECORD(FundManager)
};

// The fund's rank among funds of the same type on one day.
struct RankPoint {
    std::optional<LocalDate> date{};
    std::int32_t rank = 0;
    std::int32_t total = 0;

    static constexpr std::string_view kTypeName = "RankPoint";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("date", &RankPoint::date), field("rank", &RankPoint::rank),
                                      field("total", &RankPoint::total)};
    }
    LKX_RECORD(RankPoint)
};

// Everything the fund page shows beyond the quote. Its JSON form is the detail cache's file format
// (written without defaults, read with unknown keys skipped).
struct FundDetail {
    std::string code{};
    std::optional<std::string> name{};
    std::vector<NavPoint> navTrend{};
    ReturnRates returns{};
    std::optional<AssetAllocation> assetAllocation{};
    std::vector<ScalePoint> scaleTrend{};
    std::vector<FundManager> fundManagers{};
    std::vector<RankPoint> rateInSimilar{};

    static constexpr std::string_view kTypeName = "FundDetail";
    static constexpr auto fields()
    {
        using common::field;
        using D = FundDetail;
        return lkx::common::FieldList{field("code", &D::code),
                                      field("name", &D::name),
                                      field("navTrend", &D::navTrend),
                                      field("returns", &D::returns),
                                      field("assetAllocation", &D::assetAllocation),
                                      field("scaleTrend", &D::scaleTrend),
                                      field("fundManagers", &D::fundManagers),
                                      field("rateInSimilar", &D::rateInSimilar)};
    }
    LKX_RECORD(FundDetail)
};

// The exchange-traded fund a feeder fund invests in; `code` has no default and may be empty.
struct LinkedEtf {
    std::string code{};
    std::optional<std::string> name{};

    static constexpr std::string_view kTypeName = "LinkedEtf";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        return lkx::common::FieldList{required("code", &LinkedEtf::code), field("name", &LinkedEtf::name)};
    }
    LKX_RECORD(LinkedEtf)
};

} // namespace lkx::marketdata::model
