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
        return lkx::common::FieldList{field("period", &Row::period), field("day", &Row::day),
                                      codecField<DashNumber>("price", &Row::price), field("change", &Row::change),
                                      field("volume", &Row::volume)};
    }
    LKX_RECORD(Row)
};

struct Named {
    std::string name{};
    static constexpr std::string_view kTypeName = "Named";
    static constexpr auto fields() { return lkx::common::FieldList{lkx::common::field("name", &Named::name)}; }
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
    // An overflowing literal reads as an infinity: it leaves an optional number absent, fails a
    // plain number and is skipped under a key nobody reads, instead of failing the whole text.
    EXPECT_FALSE(fromJsonText<ext::Row>(R"({"change":1e999})").change);
    EXPECT_FALSE(fromJsonText<ext::Row>(R"({"change":-6e668,"price":2})").change);
    EXPECT_THROW(fromJsonText<ext::Row>(R"({"volume":1e999})"), JsonDecodeError);
    EXPECT_THROW(fromJsonText<ext::Row>(R"({"day":1e999})"), JsonDecodeError);
    EXPECT_EQ(fromJsonText<ext::Row>(R"({"":6e668,"x":[1E+400,{"y":-0.5e999}],"volume":2,"z":"6e668"})",
                                     {.ignoreUnknownKeys = true})
                  .volume,
              2.0);
    EXPECT_THROW(fromJsonText<ext::Row>(R"({"":6e668})"), JsonDecodeError); // an unknown key still fails
    Json withNan = Json::object();
    withNan["change"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(decodeRecord<ext::Row>(withNan).change);
    Json badVolume = Json::object();
    badVolume["volume"] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(decodeRecord<ext::Row>(badVolume), JsonDecodeError);
}

TEST(JsonExtensions, OverflowingNumbersKeepTheirSignAndTheRestOfTheText)
{
    const Json j = parseJson(R"({"a":[6e668,-6e668,1e-999,0.0001e400,"\"1e999\"",1.5],"b":{"c":1e309}})");
    const Json& a = j.at("a");
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[0].get<double>(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(a[1].get<double>(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(a[2].get<double>(), 0.0); // too small reads as zero, as before
    EXPECT_EQ(a[3].get<double>(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(a[4].get<std::string>(), "\"1e999\"");
    EXPECT_EQ(a[5].get<double>(), 1.5);
    EXPECT_EQ(j.at("b").at("c").get<double>(), std::numeric_limits<double>::infinity());

    // Text that is not JSON stays malformed, a number in the place of a member name included.
    for (const char* text : {R"({6e668:1})", R"([6e668,])", R"([6e668 1])", R"([06e668])", R"([6e668)"})
        EXPECT_ANY_THROW(parseJson(text)) << text;
}

TEST(JsonExtensions, InvalidUtf8IsAnEncodeError)
{
    ext::Row r{};
    r.day = ext::Day{1};
    EXPECT_NO_THROW(toJsonText(r));
    EXPECT_THROW(toJsonText(ext::Named{"\xff\xfe"}), JsonEncodeError);
}
