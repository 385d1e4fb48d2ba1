// o3save's JSON writer against nlohmann-json, the reference its output was first made with: the
// same text for the same document, the same U+FFFD for the same bytes that are not UTF-8, and
// numbers exact at every length.
#include "json_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// Two spaces of indent, text outside ASCII left as UTF-8, and U+FFFD for bad bytes, where the
// default handler would throw. `dump` ends without a newline, so one is added to match what the
// writer puts after a whole document.
std::string Reference(const Json& document)
{
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

// The inner block destroys the writer before the stream is read, so what it puts out only on
// destruction is in the returned text too.
std::string Written(const std::function<void(JsonWriter&)>& write)
{
    std::ostringstream out;
    {
        JsonWriter json(out);
        write(json);
    }
    return out.str();
}

// The reference is an ordered_json, so its members stay in the order they are added; the writer
// must be called in that same order for the texts to match.
TEST(JsonWriter, LaysOutADocumentAsTheReferenceDoes)
{
    Json document;
    document["file"] = "a.sav";
    document["empty_list"] = Json::array();
    document["empty_object"] = Json::object();
    document["none"] = nullptr;
    document["yes"] = true;
    document["list"] = Json::array({1, Json{{"inner", false}, {"deeper", Json::array({-2, "x"})}}, Json::array()});
    const std::string written = Written([](JsonWriter& json) {
        json.object().key("file").text("a.sav").key("empty_list").array().end();
        json.key("empty_object").object().end().key("none").null().key("yes").boolean(true);
        // The closing calls run from the inside out: "deeper", the object around it, then the
        // empty array opened and closed, then "list", then the document.
        json.key("list").array().number(1).object().key("inner").boolean(false).key("deeper").array();
        json.number(-2).text("x").end().end().array().end().end().end();
    });
    EXPECT_EQ(written, Reference(document));
}

// The inline layout passes down to the array under "b", while the outer array still gives each
// element its own line. With record keys the values come without `key` calls and take their names
// by position: 7 is "index", "Rome" is "name".
TEST(JsonWriter, PutsAnInlineObjectAndAllItHoldsOnOneLine)
{
    const JsonRecordKeys keys({"index", "name"});
    const std::string written = Written([&](JsonWriter& json) {
        json.array().object(JsonLayout::Inline).key("a").number(1).key("b").array().number(2).number(3).end().end();
        json.object(keys).number(7).text("Rome").end().end();
    });
    EXPECT_EQ(written, "[\n  {\"a\": 1, \"b\": [2, 3]},\n  {\"index\": 7, \"name\": \"Rome\"}\n]\n");
}

TEST(JsonWriter, WritesNumbersOfEveryLengthExactly)
{
    // The smallest value is listed by hand because its magnitude does not fit in a signed 64-bit
    // integer, so it cannot be made by negating a positive one.
    std::vector<std::int64_t> signedValues{0, -1, std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::max()};
    std::vector<std::uint64_t> unsignedValues{std::numeric_limits<std::uint64_t>::max()};
    // The last step takes `power` to 10^19, which still fits in 64 unsigned bits, so the loop ends
    // without wrapping round.
    for (std::uint64_t power = 1; power <= 1'000'000'000'000'000'000u; power *= 10) {
        // Both sides of each change of length: for 1000 these are 999, 1000, 1001 and 1500.
        for (const std::uint64_t value : {power - 1, power, power + 1, power * 3 / 2}) {
            unsignedValues.push_back(value);
            // Cast before negating, so that the value is signed; the largest here is 1.5 * 10^18,
            // well within range.
            signedValues.push_back(-static_cast<std::int64_t>(value));
        }
    }
    for (const std::int64_t value : signedValues)
        EXPECT_EQ(Written([&](JsonWriter& json) { json.array().number(value).end(); }),
                  "[\n  " + std::to_string(value) + "\n]\n");
    for (const std::uint64_t value : unsignedValues)
        EXPECT_EQ(Written([&](JsonWriter& json) { json.array().number(value).end(); }),
                  "[\n  " + std::to_string(value) + "\n]\n");
}

// Every control character, quotes, backslashes, characters of every length, and what is no
// character: bytes cut off, overlong forms, surrogates, beyond U+10FFFF, stray continuations.
TEST(JsonWriter, EscapesTextAndReplacesWhatIsNotUtf8AsTheReferenceDoes)
{
    // The literal "a\xC3" "b" is in two parts because a hex escape would otherwise take the b as
    // one more digit.
    std::vector<std::string> texts{
        "plain",
        "\"quoted\" \\ back",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F\x98",
        "a\xC3"
        "b",
        "\xE0\x80\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xC0\xAF",
        "\x80\xBF",
        "\xF8\x88\x80\x80\x80",
        "\x7F\xC2\x80"};
    // Built byte by byte because the first control character is NUL, which would end a plain
    // literal.
    std::string controls;
    for (int c = 0; c < 0x20; ++c)
        controls += static_cast<char>(c);
    texts.push_back(controls);
    // A fixed seed and a plain remainder instead of a distribution give the same texts on each run
    // and with each standard library, so a failure can be repeated.
    std::mt19937 random(25);
    const std::string pieces[] = {"\xC3", "\xA9", "\xE2", "\x82", "\xF0", "\x9F", "\xED", "\xA0", "\xF4",
                                  "\x90", "\x80", "\xBF", "\xFF", "a",    "\"",   "\\",   "\n",   "\x01"};
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        // The length is drawn once, from 0 to 11 pieces, so empty text is among the cases.
        for (int length = static_cast<int>(random() % 12); length > 0; --length)
            text += pieces[random() % std::size(pieces)];
        texts.push_back(text);
    }
    // The 8000 newlines double in length when escaped, and the lone last byte starts a character
    // that the text ends without finishing.
    texts.push_back(std::string(20000, 'x') + "\xE2\x82\xAC" + std::string(8000, '\n') + "\xE2");  // past a piece
    for (const std::string& text : texts) {
        const std::string written = Written([&](JsonWriter& json) { json.object().key("text").text(text).end(); });
        EXPECT_EQ(written, Reference(Json{{"text", text}})) << testing::PrintToString(text);
    }
}

// The byte F6 cannot stand in JSON text and becomes U+FFFD in "file", which loses it. "file_bytes"
// keeps it as %F6 and the space as %20, with the slash and the dot left as they are, so the exact
// name can be recovered.
TEST(JsonWriter, GivesAPathAsTextAndAsItsExactBytes)
{
    const std::string path = "saves/r\xF6me 1.sav";
    const std::string written = Written([&](JsonWriter& json) { json.object().path("file", path).end(); });
    EXPECT_EQ(written, Reference(Json{{"file", path}, {"file_bytes", "saves/r%F6me%201.sav"}}));
}

// At a depth of 1 the opening brace is not indented, since it follows text already on the line;
// the members stand at four spaces and the closing brace at two. No newline follows, as the outer
// document goes on.
TEST(JsonWriter, IndentsADocumentThatStandsInsideAnother)
{
    std::ostringstream out;
    {
        JsonWriter json(out, 1);
        json.object().key("a").array().number(1).end().end();
    }
    EXPECT_EQ(out.str(), "{\n    \"a\": [\n      1\n    ]\n  }");
}

}  // namespace
