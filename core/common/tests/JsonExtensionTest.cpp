#include "core/common/Json.h"
#include "core/common/Record.h"

#include <gtest/gtest.h>

#include <limits>

namespace ext {

LKX_ENUM(Period, INTRADAY, DAY_K)
LKX_SERIAL_NAMES(Period, "INTRADAY", "dayK")

// A value type of its own, written as text.
struct Day {
    int value = 0;
    std::string toString() const { return "D" + lkx::common::formatInt(value); }
    friend bool operator==(const Day&, const Day&) = default;
};

lkx::common::Json lkxToJson(const Day& d)
{
    return d.toString();
}

void lkxFromJson(const lkx::common::Json& j, Day& out, std::string_view field)
{
    if (!j.is_string() || j.get_ref<const std::string&>().size() < 2 || j.get_ref<const std::string&>()[0] != 'D')
        throw lkx::common::JsonDecodeError("Field '" + std::string(field) + "' expects a day");
    out.value = static_cast<int>(*lkx::common::parseInt(j.get_ref<const std::string&>().substr(1)));
}

// Reads "--" as absent, the way some outside answers write a missing number.
struct DashNumber {
    static lkx::common::Json encode(const std::optional<double>& v) { return *v; }
    static std::optional<double> decode(const lkx::common::Json& j, std::string_view)
    {
        if (j.is_number())
            return j.get<double>();
        return std::nullopt;
    }
};

struct Row {
    Period period = Period::INTRADAY;
    std::optional<Day> day{};
    std::optional<double> price{};
    std::optional<double> change{};
    double volume = 0.0;

    static constexpr std::string_view kTypeName = "Row";
    static constexpr auto fields()
    {
        using namespace lkx::common;
        return std::tuple{field("period", &Row::period), field("day", &Row::day),
                          codecField<DashNumber>("price", &Row::price), field("change", &Row::change),
                          field("volume", &Row::volume)};
    }
    LKX_RECORD(Row)
};

struct Named {
    std::string name{};
    static constexpr std::string_view kTypeName = "Named";
    static constexpr auto fields() { return std::tuple{lkx::common::field("name", &Named::name)}; }
    LKX_RECORD(Named)
};

} // namespace ext

using namespace lkx::common;

TEST(JsonExtensions, SerialNamesValueTypesAndCodecs)
{
    ext::Row r{ext::Period::DAY_K, ext::Day{7}, 1.5, std::nullopt, 2.0};
    EXPECT_EQ(toJsonText(r), R"({"period":"dayK","day":"D7","price":1.5,"volume":2.0})");
    EXPECT_EQ(r.toString(), "Row(period=DAY_K, day=D7, price=1.5, change=null, volume=2.0)");
    EXPECT_EQ(fromJsonText<ext::Row>(toJsonText(r)), r);

    auto dashed = fromJsonText<ext::Row>(R"({"price":"--"})");
    EXPECT_FALSE(dashed.price);
    EXPECT_THROW(fromJsonText<ext::Row>(R"({"period":"DAY_K"})"), JsonDecodeError);
    EXPECT_THROW(fromJsonText<ext::Row>(R"({"day":"x"})"), JsonDecodeError);
}

TEST(JsonExtensions, NonFiniteNumbersWhileReading)
{
    // The parser refuses overflowing literals; trees built in code can still hold them.
    EXPECT_THROW(fromJsonText<ext::Row>(R"({"change":1e999})"), JsonDecodeError);
    Json withNan = Json::object();
    withNan["change"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(decodeRecord<ext::Row>(withNan).change);
    Json badVolume = Json::object();
    badVolume["volume"] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(decodeRecord<ext::Row>(badVolume), JsonDecodeError);
}

TEST(JsonExtensions, InvalidUtf8IsAnEncodeError)
{
    ext::Row r{};
    r.day = ext::Day{1};
    EXPECT_NO_THROW(toJsonText(r));
    EXPECT_THROW(toJsonText(ext::Named{"\xff\xfe"}), JsonEncodeError);
}
