#include "core/common/Record.h"

#include "core/common/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace demo {

LKX_ENUM(Color, RED, GREEN, NONE)
LKX_ENUM(Shade, NONE, LIGHT)

struct Inner {
    Color color{};
    std::string label{};
    double weight = 0.0;
    std::optional<std::int64_t> day{};

    static constexpr std::string_view kTypeName = "Inner";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        return lkx::common::FieldList{required("color", &Inner::color), required("label", &Inner::label),
                                      field("weight", &Inner::weight), field("day", &Inner::day)};
    }
    LKX_RECORD(Inner)
};

struct Outer {
    std::string id{};
    Shade shade = Shade::NONE;
    Color color = Color::NONE;
    std::optional<double> price{};
    std::vector<Inner> parts{};
    bool dirty = false;
    std::int64_t createdAt = 0;

    static constexpr std::string_view kTypeName = "Outer";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        return lkx::common::FieldList{required("id", &Outer::id),           field("shade", &Outer::shade),
                                      field("color", &Outer::color),        field("price", &Outer::price),
                                      field("parts", &Outer::parts),        field("dirty", &Outer::dirty),
                                      field("createdAt", &Outer::createdAt)};
    }
    LKX_RECORD(Outer)
};

} // namespace demo

using namespace lkx::common;
using demo::Color;
using demo::Inner;
using demo::Outer;
using demo::Shade;

TEST(Enum, NamesFollowDeclarationOrderAndAreReadPerEnumeration)
{
    constexpr auto values = enumValues<Color>();
    static_assert(values.size() == 3);
    EXPECT_EQ(values[0], Color::RED);
    EXPECT_EQ(enumName(Color::NONE), "NONE");
    EXPECT_EQ(enumFromName<Color>("NONE"), Color::NONE);
    EXPECT_EQ(enumFromName<Shade>("NONE"), Shade::NONE);
    EXPECT_FALSE(enumFromName<Color>("red"));
    EXPECT_FALSE(enumFromName<Shade>("RED"));
    EXPECT_EQ(enumTypeName<Shade>(), "Shade");
}

TEST(Record, EqualityAndHashUseBitPatterns)
{
    Inner a{Color::RED, "x", 0.0, std::nullopt};
    Inner b = a;
    b.weight = -0.0;
    EXPECT_NE(a, b);
    a.weight = std::nan("");
    b.weight = -std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Inner>{}(a), std::hash<Inner>{}(b));
    Inner c = a;
    c.day = 0;
    EXPECT_NE(a, c);

    std::unordered_set<Inner> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Record, TextFormListsFieldsInDeclarationOrder)
{
    Outer o{"o1", Shade::LIGHT, Color::GREEN, 1.0E-4, {{Color::RED, "p", 2.5, 19000}}, true, -3};
    EXPECT_EQ(o.toString(), "Outer(id=o1, shade=LIGHT, color=GREEN, price=1.0E-4, "
                            "parts=[Inner(color=RED, label=p, weight=2.5, day=19000)], dirty=true, createdAt=-3)");
    Outer empty{"o2"};
    EXPECT_EQ(empty.toString(), "Outer(id=o2, shade=NONE, color=NONE, price=null, parts=[], dirty=false, createdAt=0)");
}

TEST(RecordJson, WritesOnlyNonDefaultFieldsInDeclarationOrder)
{
    Outer o{"o1"};
    EXPECT_EQ(toJsonText(o), R"({"id":"o1"})");

    o.createdAt = 5;
    o.price = 0.0;
    o.parts.push_back(Inner{Color::GREEN, "", -0.0, std::nullopt});
    EXPECT_EQ(toJsonText(o),
              R"({"id":"o1","price":0.0,"parts":[{"color":"GREEN","label":"","weight":-0.0}],"createdAt":5})");
    EXPECT_EQ(
        toJsonText(o, {.encodeDefaults = true}),
        R"({"id":"o1","shade":"NONE","color":"NONE","price":0.0,"parts":[{"color":"GREEN","label":"","weight":-0.0,"day":null}],"dirty":false,"createdAt":5})");

    auto withDefaults = encodeRecord(Outer{"o3"}, {.encodeDefaults = true});
    EXPECT_TRUE(withDefaults["price"].is_null());
    EXPECT_EQ(withDefaults["shade"], "NONE");
    EXPECT_EQ(decodeRecord<Outer>(withDefaults), Outer{"o3"});
}

TEST(RecordJson, RoundTripsIncludingNegativeZero)
{
    Outer o{"o1", Shade::LIGHT, Color::RED, -0.0, {{Color::GREEN, "≥0d <7d 1.5%", -0.0, -1}}, true, 99};
    for (bool defaults : {false, true}) {
        auto back = fromJsonText<Outer>(toJsonText(o, {.encodeDefaults = defaults}));
        EXPECT_EQ(back, o);
    }
}

TEST(RecordJson, StrictReadingFailures)
{
    struct Case {
        const char* json;
        const char* messagePart;
    } cases[] = {
        {R"({"shade":"LIGHT"})", "Field 'id' is required for type with serial name 'Outer'"},
        {R"({"id":"a","parts":[{"color":"RED"}]})", "Field 'label' is required"},
        {R"({"id":"a","parts":[{}]})", "Fields [color, label] are required"},
        {R"({"id":"a","shade":"light"})", "does not contain element with name 'light'"},
        {R"({"id":"a","shade":null})", "Unexpected null for non-optional field 'shade'"},
        {R"({"id":"a","dirty":1})", "expects a boolean"},
        {R"({"id":"a","createdAt":1.5})", "expects an integer"},
        {R"({"id":"a","bogus":1})", "unknown key 'bogus'"},
        {R"({"id":)", "Malformed JSON"},
        {R"([1])", "Expected a JSON object"},
    };
    for (const auto& c : cases) {
        try {
            (void)fromJsonText<Outer>(c.json);
            ADD_FAILURE() << "decoded " << c.json;
        } catch (const JsonDecodeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

TEST(RecordJson, LenientReadingCoercesAndSkips)
{
    JsonReadOptions lenient{.ignoreUnknownKeys = true, .coerceInputValues = true};
    auto o = fromJsonText<Outer>(R"({"id":"a","shade":"DARK","color":null,"bogus":[1],"price":null})", lenient);
    EXPECT_EQ(o, Outer{"a"});
    EXPECT_THROW(fromJsonText<Outer>(R"({"id":null})", lenient), JsonDecodeError);
}

TEST(RecordJson, RefusesNonFiniteNumbers)
{
    Outer o{"o1"};
    o.price = std::numeric_limits<double>::infinity();
    EXPECT_THROW(encodeRecord(o), JsonEncodeError);
    o.price = std::nan("");
    EXPECT_THROW(encodeRecord(o), JsonEncodeError);
}
