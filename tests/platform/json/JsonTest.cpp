/*
 * Checks the mapping between C++ values and JSON text: member tables, enums, presence rules,
 * polymorphic records, custom converters, error messages and parse limits. The record types in the
 * shapes namespace list their members in a static JsonMembers table, and the reader and writer
 * work from it, so a record needs no conversion code of its own. Failures surface as JsonError,
 * whose message carries the path to the value or the line of a syntax error. The last two tests
 * cover the enum name helpers and the insertion-ordered map.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/Json.h"
#include "json/JsonDateTimeOffset.h"

using namespace platform;

namespace shapes {

// The gap between 1 and 5 leaves numbers such as 3 that have no name, which the tests use for
// unnamed values.
enum class Color { Red = 0, Green = 1, DeepBlue = 5 };
// The parameter only selects the overload for Color, and its value is not read. Plain has no such
// overload, and so has no names.
constexpr auto EnumMembers(Color) {
    using enum Color;
    return std::to_array<EnumMember<Color>>({{Red, "Red"}, {Green, "Green"}, {DeepBlue, "DeepBlue"}});
}

enum class Plain { A = 0, B = 1 };  // no names: numbers only

// The table pairs a JSON name with a member pointer, and its order is the order in which members
// are written.
struct Point {
    int x = 0;
    int y = 0;
    static constexpr auto JsonMembers() {
        return std::tuple{JsonMember("x", &Point::x), JsonMember("y", &Point::y)};
    }
};

// Collects the member kinds that the converter has to handle. Defaults that differ from zero, such
// as "none" and 0.5, let a test tell a member that was left alone from one that was reset.
struct Sample {
    std::string name = "none";
    // An empty optional is written as null here, while hidden below is left out of the text
    // altogether, as its OmitWhenNull entry asks.
    std::optional<std::string> note;
    std::optional<std::string> hidden;
    // Travels as text through JsonInt64AsString, because readers that hold numbers as doubles are
    // exact only up to 2^53.
    std::int64_t big = 0;
    std::optional<std::int64_t> maybeBig;
    Color byNumber = Color::Red;
    Color byName = Color::Red;
    std::vector<Color> names;
    // Asks for names in the table although its enum has none, so it falls back to numbers.
    Plain plain = Plain::A;
    Point origin;
    std::optional<Point> corner;
    std::vector<Point> path;
    OrderedMap<std::string, std::string> params;
    // Enum keys are written by name, since JSON keys have to be text.
    std::map<Color, int> counts;
    std::optional<std::vector<std::string>> tags;
    Guid id;
    double ratio = 0.5;
    bool on = false;

    // The optional third entry is either a presence rule or a converter. A converter also reaches
    // into containers: on names it applies to the elements of the vector.
    static constexpr auto JsonMembers() {
        return std::tuple{
            JsonMember("name", &Sample::name),
            JsonMember("note", &Sample::note),
            JsonMember("hidden", &Sample::hidden, JsonPresence::OmitWhenNull),
            JsonMember("big", &Sample::big, JsonInt64AsString{}),
            JsonMember("maybeBig", &Sample::maybeBig, JsonInt64AsString{}),
            JsonMember("byNumber", &Sample::byNumber),
            JsonMember("byName", &Sample::byName, JsonEnumByName{}),
            JsonMember("names", &Sample::names, JsonEnumByName{}),
            JsonMember("plain", &Sample::plain, JsonEnumByName{}),
            JsonMember("origin", &Sample::origin),
            JsonMember("corner", &Sample::corner),
            JsonMember("path", &Sample::path),
            JsonMember("params", &Sample::params),
            JsonMember("counts", &Sample::counts),
            JsonMember("tags", &Sample::tags),
            JsonMember("id", &Sample::id),
            JsonMember("ratio", &Sample::ratio),
            JsonMember("on", &Sample::on),
        };
    }
};

// Sets two rules side by side. A Required member has to appear in the text, though an optional one
// may be null there, while a NeverNull member may be absent but must not be null.
struct Strict {
    int must = 0;
    std::optional<std::string> present;
    std::optional<std::string> notNull;
    static constexpr auto JsonMembers() {
        return std::tuple{JsonMember("must", &Strict::must, JsonPresence::Required),
                          JsonMember("present", &Strict::present, JsonPresence::Required),
                          JsonMember("notNull", &Strict::notNull, JsonPresence::NeverNull)};
    }
};

// With Always, the writer refuses a record whose optional has no value instead of writing null.
struct Stamped {
    std::optional<std::string> code;
    DateTimeOffset since;
    std::optional<DateTimeOffset> until;
    static constexpr auto JsonMembers() {
        return std::tuple{JsonMember("code", &Stamped::code, JsonPresence::Always),
                          JsonMember("since", &Stamped::since, JsonPresence::NeverNull),
                          JsonMember("until", &Stamped::until, JsonPresence::OmitWhenNull)};
    }
};

struct Loose {
    std::string userName;
    // Switches on case-insensitive name matching for this record alone; other types need the read
    // option.
    static constexpr bool JsonIgnoreCase = true;
    static constexpr auto JsonMembers() { return std::tuple{JsonMember("userName", &Loose::userName)}; }
};

// Being abstract, it cannot be created while reading unless a "$type" member names a registered
// subclass.
struct Shape {
    virtual ~Shape() = default;
    virtual double Area() const = 0;
};
struct Square : Shape {
    double side = 0;
    double Area() const override { return side * side; }
    static constexpr auto JsonMembers() { return std::tuple{JsonMember("side", &Square::side)}; }
};
struct Circle : Shape {
    double radius = 0;
    // The factor 3 keeps the area exact, so the test can compare with ==: a radius of 1 gives 3.
    double Area() const override { return 3 * radius * radius; }
    static constexpr auto JsonMembers() { return std::tuple{JsonMember("radius", &Circle::radius)}; }
};
struct Rogue : Shape {  // a Shape nobody registered
    double Area() const override { return 0; }
    static constexpr auto JsonMembers() { return std::tuple{}; }
};
struct Drawing {
    std::vector<std::shared_ptr<Shape>> shapes;
    // Point is concrete, so this member can also carry a "$type", but Square is refused here as it
    // does not derive from Point.
    std::shared_ptr<Point> pin;
    static constexpr auto JsonMembers() {
        return std::tuple{JsonMember("shapes", &Drawing::shapes), JsonMember("pin", &Drawing::pin)};
    }
};

// The closed list of record types that JSON text may name. Reading looks a type up by name and
// writing by its dynamic C++ type. The pointers handed out refer into types_, which must therefore
// not change after the constructor has filled it.
class Types : public JsonTypeResolver {
public:
    Types() {
        // The second argument declares a base through which the record may be held. Point is
        // registered without one, so it is refused where a Shape is expected.
        types_.push_back(JsonRecordType::Of<Square, Shape>("Shapes.Square"));
        types_.push_back(JsonRecordType::Of<Circle, Shape>("Shapes.Circle"));
        types_.push_back(JsonRecordType::Of<Point>("Shapes.Point"));
    }
    // Null means that the name is unknown, which the reader turns into an error.
    const JsonRecordType* FindJsonType(std::string_view name) const override {
        for (const auto& t : types_)
            if (t.Name() == name) return &t;
        return nullptr;
    }
    const JsonRecordType* FindJsonType(std::type_index type) const override {
        for (const auto& t : types_)
            if (t.Type() == type) return &t;
        return nullptr;
    }

private:
    std::vector<JsonRecordType> types_;
};

// A value type with its own form, as a date-time or decimal would have.
struct Cents {
    // The whole amount in hundredths, so 1999 stands for 19.99 and no rounding takes place.
    long value = 0;
};

// Ids written as "#<n>": a member-level custom converter.
struct HashId {
    // Limits the converter to int. Order applies it to a vector of int, where it handles the
    // elements one by one.
    template <class V>
    static constexpr bool Converts = std::is_same_v<V, int>;
    static void Write(const int& v, JsonValue& out, JsonWriteContext&) { out = "#" + std::to_string(v); }
    static void Read(const JsonValue& in, int& v, JsonReadContext& context) {
        // Fail has to leave by exception, because the next line takes the text apart without a
        // further check. For "#5" it drops the first character and parses 5.
        if (!in.is_string() || in.get<std::string>().rfind('#', 0) != 0) context.Fail("expected #id");
        v = std::stoi(in.get<std::string>().substr(1));
    }
};

// Shows both ways to customise a form: price names no converter and uses the adapter of its type,
// while ids names HashId for this member alone.
struct Order {
    Cents price;
    std::vector<int> ids;
    static constexpr auto JsonMembers() {
        return std::tuple{JsonMember("price", &Order::price), JsonMember("ids", &Order::ids, HashId{})};
    }
};

}  // namespace shapes

// An adapter belongs to the type, so it applies wherever a Cents value occurs and needs no entry
// in the member table.
template <>
struct platform::JsonAdapter<shapes::Cents> {
    static void Write(const shapes::Cents& v, JsonValue& out, JsonWriteContext&) {
        // The padding keeps two digits after the point: 1905 becomes "19.05", not "19.5".
        out = std::to_string(v.value / 100) + "." + (v.value % 100 < 10 ? "0" : "") + std::to_string(v.value % 100);
    }
    static void Read(const JsonValue& in, shapes::Cents& v, JsonReadContext& context) {
        if (!in.is_string()) context.Fail("price must be text");
        const std::string s = in.get<std::string>();
        const auto dot = s.find('.');
        // For "19.99" the part before the point gives 19 * 100 and the part after it adds 99.
        v.value = std::stol(s.substr(0, dot)) * 100 + std::stol(s.substr(dot + 1));
    }
};

using namespace shapes;

// Compares the full text, so order, indentation and the treatment of empty members are all fixed
// at once. A change to the order of Sample's table shows up here.
TEST(Json, WritesTableOrderTwoSpaceIndentAndNulls) {
    Sample s;
    s.big = 9007199254740993;  // not exact as a double: must travel as text
    s.byNumber = Color::DeepBlue;
    s.byName = Color::DeepBlue;
    // The value 9 has no name, so it is written as a number even in a by-name member.
    s.names = {Color::Green, static_cast<Color>(9)};
    s.plain = Plain::B;
    // Inserted against alphabetical order, so sorted output would fail the comparison.
    s.params.insert_or_assign("zeta", "1");
    s.params.insert_or_assign("alpha", "2");
    s.counts[Color::Green] = 3;
    // Parsed from upper case but expected in lower case below.
    s.id = *Guid::Parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
    s.on = true;

    const std::string expected = R"({
  "name": "none",
  "note": null,
  "big": "9007199254740993",
  "maybeBig": null,
  "byNumber": 5,
  "byName": "DeepBlue",
  "names": [
    "Green",
    9
  ],
  "plain": 1,
  "origin": {
    "x": 0,
    "y": 0
  },
  "corner": null,
  "path": [],
  "params": {
    "zeta": "1",
    "alpha": "2"
  },
  "counts": {
    "Green": 3
  },
  "tags": null,
  "id": "0f8fad5b-d9cb-469f-a165-70867728950e",
  "ratio": 0.5,
  "on": true
})";
    EXPECT_EQ(ToJson(s), expected);
    // An indent of -1 selects the compact form without line breaks or spaces.
    EXPECT_EQ(ToJson(Point{1, 2}, {.indent = -1}), R"({"x":1,"y":2})");
}

TEST(Json, ReadsBackWhatItWrites) {
    Sample s;
    s.note = "héllo";
    s.hidden = "shown now";
    s.maybeBig = -42;
    s.corner = Point{3, 4};
    s.path = {{1, 1}, {2, 2}};
    s.tags = std::vector<std::string>{"a", "b"};
    s.counts[Color::DeepBlue] = 7;
    s.id = Guid::NewGuid();
    // Sample has no equality operator, so the round trip is judged by writing both values and
    // comparing the texts, plus two direct checks.
    const Sample back = FromJson<Sample>(ToJson(s));
    EXPECT_EQ(ToJson(back), ToJson(s));
    EXPECT_EQ(back.corner->y, 4);
    EXPECT_EQ(*back.maybeBig, -42);
}

TEST(Json, MissingMembersKeepDefaultsAndUnknownOnesAreSkipped) {
    // Unknown members are skipped whole, nested values included, and so is "$id". The integer 2 is
    // accepted for a double.
    const auto s = FromJson<Sample>(R"({"unknown": {"deep": [1, 2]}, "ratio": 2, "$id": "1"})");
    EXPECT_EQ(s.name, "none");
    EXPECT_EQ(s.ratio, 2.0);
    EXPECT_FALSE(s.tags.has_value());
}

TEST(Json, EnumsReadByNameIgnoringCaseOrByNumber) {
    // The "5" in the list is a number in quotes and gives DeepBlue. Numbers are accepted where
    // names are asked for, and names where the table says nothing.
    const auto s = FromJson<Sample>(R"({"byNumber": "deepblue", "byName": 1, "names": ["GREEN", "5", 0], "plain": "1"})");
    EXPECT_EQ(s.byNumber, Color::DeepBlue);
    EXPECT_EQ(s.byName, Color::Green);
    EXPECT_EQ(s.names, (std::vector<Color>{Color::Green, Color::DeepBlue, Color::Red}));
    EXPECT_EQ(s.plain, Plain::B);
    EXPECT_THROW(FromJson<Sample>(R"({"byName": "Purple"})"), JsonError);
    EXPECT_THROW(FromJson<Sample>(R"({"plain": "B"})"), JsonError);  // a name needs a name table
}

TEST(Json, LenientScalarsAndInt64Text) {
    // Numbers become text, numeric text becomes numbers, and "True" is accepted in spite of its
    // capital letter.
    const auto s = FromJson<Sample>(R"({"name": 12, "big": 77, "maybeBig": "-5", "ratio": "1.25", "on": "True"})");
    EXPECT_EQ(s.name, "12");
    EXPECT_EQ(s.big, 77);
    EXPECT_EQ(*s.maybeBig, -5);
    EXPECT_EQ(s.ratio, 1.25);
    EXPECT_TRUE(s.on);
    // The fraction in 3.0 is zero, so it fits an int; the 1.5 in the next test does not.
    EXPECT_EQ(FromJson<Point>(R"({"x": 3.0, "y": "-4"})").y, -4);
}

// The path gives member names and list indexes from the root down, for example path[1].y for the
// second element's y.
TEST(Json, ValuesThatDoNotFitFailWithThePath) {
    struct Case {
        const char* text;
        const char* fragment;
    };
    // The number 3000000000 is valid JSON but exceeds the int maximum of 2147483647. In the case
    // with two nulls the path names ratio, which shows that a null origin was accepted and a null
    // double was not.
    const Case cases[] = {
        {R"({"origin": {"x": 1.5}})", "Path 'origin.x'"},
        {R"({"origin": {"x": 3000000000}})", "Path 'origin.x'"},
        {R"({"path": [{"x": 1}, {"y": "abc"}]})", "Path 'path[1].y'"},
        {R"({"path": {}})", "Path 'path'"},
        {R"({"counts": {"Purple": 1}})", "Path 'counts.Purple'"},
        {R"({"big": "12x"})", "Path 'big'"},
        {R"({"on": 1})", "Path 'on'"},
        {R"({"id": "not-a-guid"})", "Path 'id'"},
        {R"({"origin": null, "ratio": null})", "Path 'ratio'"},
        {R"({"origin": [1]})", "Path 'origin'"},
        // A null element is no record: the message names the record and where it stood.
        {R"({"path": [{"x": 1}, null]})", "to type 'shapes::Point'. Path 'path[1]'"},
    };
    for (const auto& c : cases) {
        try {
            FromJson<Sample>(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << c.text << " -> " << e.what();
        }
    }
    // The message must not repeat the rejected value, since error texts tend to end up in logs.
    try {
        FromJson<Point>(R"({"x": "secret-token-123"})");
        ADD_FAILURE() << "no error";
    } catch (const JsonError& e) {
        EXPECT_EQ(std::string(e.what()).find("secret-token"), std::string::npos) << e.what();
    }
    // Text that breaks off and empty text both raise the same error type as a value that does not
    // fit, so callers need one catch.
    EXPECT_THROW(FromJson<Sample>("{\"name\": "), JsonError);
    EXPECT_THROW(FromJson<Sample>(""), JsonError);
}

TEST(Json, NullsResetNullableAndTextMembers) {
    Sample s;
    s.note = "x";
    s.tags = std::vector<std::string>{"t"};
    // Fills an existing object, so a null has something to clear: optionals lose their value and
    // text becomes empty, while null for the list and the record raises no error.
    FromJsonValue(ParseJsonDocument(R"({"note": null, "tags": null, "name": null, "path": null, "origin": null})"), s);
    EXPECT_FALSE(s.note.has_value());
    EXPECT_FALSE(s.tags.has_value());
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.origin.x, 0);
}

TEST(Json, PresenceRules) {
    EXPECT_NO_THROW(FromJson<Strict>(R"({"must": 1, "present": null})"));
    EXPECT_THROW(FromJson<Strict>(R"({"present": "x"})"), JsonError);
    EXPECT_THROW(FromJson<Strict>(R"({"must": 1})"), JsonError);
    EXPECT_THROW(FromJson<Strict>(R"({"must": 1, "present": "x", "notNull": null})"), JsonError);
    // Needs no failure branch after the call, because the line above has already shown that this
    // text throws.
    try {
        FromJson<Strict>(R"({"must": 1})");
    } catch (const JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("Required property 'present' not found"), std::string::npos) << e.what();
    }

    Sample s;
    EXPECT_FALSE(ToJsonValue(s).contains("hidden"));
    s.hidden = "h";
    EXPECT_EQ(ToJsonValue(s)["hidden"], "h");
}

TEST(Json, AlwaysMembersAreNotWrittenWithoutAValue) {
    Stamped s;
    // The code member is still empty, and its Always rule forbids writing null for it.
    EXPECT_THROW(ToJson(s), JsonError);
    s.code = "c";
    // An untouched since is written as the first instant of year 1, and the empty until is left
    // out.
    EXPECT_EQ(ToJson(s, {.indent = -1}), R"({"code":"c","since":"0001-01-01T00:00:00+00:00"})");
}

TEST(Json, DateTimesWithOffsetsAsIsoText) {
    const auto s = FromJson<Stamped>(
        R"({"code": "c", "since": "2024-05-01T08:00:00+08:00", "until": "2024-05-01T00:00:00Z"})");
    ASSERT_TRUE(s.until);
    // Equality compares the instant: 08:00 at +08:00 is 00:00 UTC. The offset is kept as well, so
    // the text can be written back as it was read.
    EXPECT_EQ(s.since, *s.until);  // one instant
    EXPECT_EQ(s.since.Offset(), std::chrono::hours(8));
    EXPECT_EQ(ToJsonValue(s)["since"], "2024-05-01T08:00:00+08:00");
    EXPECT_FALSE(FromJson<Stamped>(R"({"code": "c", "until": null})").until);
    // Covers null where NeverNull forbids it, month 13, a number in place of text, and text that
    // is no date.
    for (const char* bad : {R"({"code": "c", "since": null})", R"({"code": "c", "since": "2024-13-01T00:00:00Z"})",
                            R"({"code": "c", "since": 5})", R"({"code": "c", "until": "soon"})"})
        EXPECT_THROW(FromJson<Stamped>(bad), JsonError) << bad;
}

TEST(Json, CaseInsensitiveMatchWhereAsked) {
    EXPECT_EQ(FromJson<Loose>(R"({"USERNAME": "a"})").userName, "a");
    // An exact match wins over a case-insensitive one.
    EXPECT_EQ(FromJson<Loose>(R"({"username": "a", "userName": "b"})").userName, "b");
    // Without a case rule "X" counts as an unknown member and is skipped, so x keeps its default.
    EXPECT_EQ(FromJson<Point>(R"({"X": 5})").x, 0);
    EXPECT_EQ(FromJson<Point>(R"({"X": 5})", {.ignoreCase = true}).x, 5);
}

TEST(Json, EngagedOptionalRecordIsFilledInPlace) {
    struct Holder {
        // Starts engaged with values of its own, so the result tells filling in place (y stays 8)
        // from building a new Point (y would be 0).
        std::optional<Point> p = Point{7, 8};
        static constexpr auto JsonMembers() { return std::tuple{JsonMember("p", &Holder::p)}; }
    };
    const auto h = FromJson<Holder>(R"({"p": {"x": 1}})");
    EXPECT_EQ(h.p->x, 1);
    EXPECT_EQ(h.p->y, 8);
}

TEST(Json, TypeMembersResolveOnlyRegisteredTypes) {
    const Types types;
    // Holds a pointer to types, which therefore has to outlive the reads that use these options.
    const JsonReadOptions options{.types = &types};
    const auto d = FromJson<Drawing>(
        R"({"shapes": [{"$type": "Shapes.Square, Shapes", "side": 2}, {"$type": "Shapes.Circle", "radius": 1}, null],
            "pin": {"$type": "Shapes.Point", "x": 4}})",
        options);
    ASSERT_EQ(d.shapes.size(), 3u);
    EXPECT_EQ(d.shapes[0]->Area(), 4);
    EXPECT_EQ(d.shapes[1]->Area(), 3);
    EXPECT_EQ(d.shapes[2], nullptr);
    EXPECT_EQ(d.pin->x, 4);

    struct Case {
        const char* text;
        const char* fragment;
    };
    // In order: an unregistered name, a registered type that is no Shape, a Shape where a Point is
    // expected, no "$type" for an abstract type, and a "$type" that is not text.
    const Case refused[] = {
        {R"({"shapes": [{"$type": "System.Diagnostics.Process, System", "side": 2}]})", "is not one of the system's"},
        {R"({"shapes": [{"$type": "Shapes.Point"}]})", "is not compatible with"},
        {R"({"pin": {"$type": "Shapes.Square"}})", "is not compatible with"},
        {R"({"shapes": [{"side": 2}]})", "abstract"},
        {R"({"shapes": [{"$type": 5}]})", "must be a text"},
    };
    for (const auto& c : refused) {
        try {
            FromJson<Drawing>(c.text, options);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    // A refused name (200 KB of it) is quoted cut, with its control characters escaped.
    try {
        FromJson<Drawing>(R"({"shapes": [{"$type": "Evil\r\n)" + std::string(200 * 1024, 'x') + R"("}]})", options);
        ADD_FAILURE() << "accepted";
    } catch (const JsonError& e) {
        // The quoted name is cut at 128 characters, counted before escaping: "Evil" is 4, the two
        // control characters are 2, and 122 x's fill the rest.
        EXPECT_EQ(std::string(e.what()), "Type specified in JSON 'Evil\\r\\n" + std::string(122, 'x') +
                                             "...' is not one of the system's record types. Path 'shapes[0]'.");
    }
    // Without a resolver "$type" means nothing, so an abstract member cannot be read at all.
    EXPECT_THROW(FromJson<Drawing>(R"({"shapes": [{"$type": "Shapes.Square"}]})"), JsonError);
    // Point is concrete and can be read without a resolver, so here "$type" is skipped like
    // another unknown member.
    EXPECT_EQ(FromJson<Point>(R"({"$type": "Anything.At.All", "x": 1})").x, 1);
}

TEST(Json, PolymorphicMembersWriteTheirDynamicType) {
    const Types types;
    Drawing d;
    auto square = std::make_shared<Square>();
    square->side = 3;
    d.shapes = {square, nullptr};
    // The member table of Square is found through the dynamic type behind the Shape pointer. No
    // "$type" is written, and the double 3 keeps a fraction as 3.0.
    EXPECT_EQ(ToJson(d, {.indent = -1, .types = &types}), R"({"shapes":[{"side":3.0},null],"pin":null})");
    // Rogue is missing from the resolver, so the writer finds no table for it and has to refuse.
    d.shapes.push_back(std::make_shared<Rogue>());
    EXPECT_THROW(ToJson(d, {.types = &types}), JsonError);
}

TEST(Json, AdaptersAndCustomConverters) {
    Order order{{1999}, {4, 5}};
    const std::string text = ToJson(order, {.indent = -1});
    EXPECT_EQ(text, R"({"price":"19.99","ids":["#4","#5"]})");
    const auto back = FromJson<Order>(text);
    EXPECT_EQ(back.price.value, 1999);
    EXPECT_EQ(back.ids, (std::vector<int>{4, 5}));
    // A bare 4 lacks the "#" form, so the converter's refusal reaches the caller as a JsonError.
    EXPECT_THROW(FromJson<Order>(R"({"ids": [4]})"), JsonError);
}

TEST(Json, DocumentHelpers) {
    // A leading UTF-8 byte order mark is skipped and a comment is tolerated.
    EXPECT_EQ(ParseJsonDocument("\xEF\xBB\xBF{\"a\": 1 /* note */}")["a"], 1);
    // The byte FF cannot occur in UTF-8. It is replaced by U+FFFD, so dumping such a string does
    // not fail.
    EXPECT_EQ(DumpJson(JsonValue("bad \xFF byte"), -1), "\"bad \xEF\xBF\xBD byte\"");
    // A syntax error says where, never what text it read: that text may be a secret.
    for (const char* text : {R"({"secret": "s3cr3t-token" x})", R"({"secret": s3cr3t-token})", R"({"k": "s3cr3t-token)"}) {
        try {
            ParseJsonDocument(text);
            ADD_FAILURE() << text;
        } catch (const JsonError& e) {
            EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos) << e.what();
        }
    }
}

TEST(Json, NestingPastTheLimitIsRefusedAtParseTime) {
    // Repeats the opening part depth times and then the closing part. An empty closing part gives
    // text that is never closed.
    const auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open;
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    // The limit itself is still allowed; one level more is refused below.
    EXPECT_NO_THROW(ParseJsonDocument(nested(kMaxJsonDepth, "[", "]")));
    EXPECT_NO_THROW(ParseJsonDocument(nested(kMaxJsonDepth / 2, "{\"a\": /* c */ [", "]}")));  // two levels each
    const std::string tooDeep = "Invalid JSON text: nested deeper than 64 levels.";
    // Depths this large could exhaust the call stack of a recursive parse, so the limit has to
    // take effect before nesting gets that far. The last text never closes its brackets, yet it is
    // the depth that gets reported.
    for (const std::string& text : {nested(kMaxJsonDepth + 1, "[", "]"), nested(200000, "[", "]"),
                                    nested(100000, "{\"a\":[", "]}"), nested(200000, "[", "")}) {
        try {
            FromJson<Sample>(text);
            ADD_FAILURE() << text.size();
        } catch (const JsonError& e) {
            // tooDeep is a std::string, so this compares the characters and not two pointers.
            EXPECT_EQ(e.what(), tooDeep);
        }
    }
    // Brackets inside texts are no nesting.
    EXPECT_EQ(ParseJsonDocument("[\"" + nested(1000, "[", "") + "\"]")[0].get<std::string>().size(), 1000u);
}

TEST(Json, NumberPastADoublesRangeIsAJsonError) {
    // A double ends near 1.8e308, so both numbers overflow. They are refused at parse time, before
    // a member type is known.
    for (const char* text : {"{\"size\": 1e999}", "[-1e400]"})
        EXPECT_THROW(ParseJsonDocument(text), JsonError) << text;
}

TEST(EnumNames, ParseAndName) {
    EXPECT_EQ(EnumName(Color::DeepBlue), "DeepBlue");
    // An unnamed value answers an empty optional, leaving the caller to fall back to the number.
    EXPECT_FALSE(EnumName(static_cast<Color>(3)).has_value());
    EXPECT_EQ(EnumParse<Color>("DeepBlue"), Color::DeepBlue);
    EXPECT_FALSE(EnumParse<Color>("deepblue").has_value());
    EXPECT_EQ(EnumParse<Color>("deepblue", true), Color::DeepBlue);
    // Surrounding spaces are ignored and a number need not have a name, so 7 passes although Color
    // does not define it. In the last line the trailing "x" makes the whole text invalid.
    EXPECT_EQ(EnumParse<Color>(" 7 "), static_cast<Color>(7));
    EXPECT_FALSE(EnumParse<Color>("").has_value());
    EXPECT_FALSE(EnumParse<Color>("1x").has_value());
}

TEST(OrderedMap, KeepsInsertionOrder) {
    OrderedMap<std::string, int> m{{"b", 1}, {"a", 2}};
    m["c"] = 3;
    // Overwrites in place, so "b" stays first, while insert leaves an existing key alone and
    // answers false. The result is therefore b9, a2, c3 and not a5.
    m.insert_or_assign("b", 9);
    EXPECT_FALSE(m.insert("a", 5));
    std::string keys;
    for (const auto& [k, v] : m) keys += k + std::to_string(v);
    EXPECT_EQ(keys, "b9a2c3");
    EXPECT_TRUE(m.erase("a"));
    EXPECT_FALSE(m.contains("a"));
}
