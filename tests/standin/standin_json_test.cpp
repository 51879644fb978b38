// The stand-in's own JSON reading and writing: the reader (RapidJSON's,
// narrowed as standin_json_read.h says) accepts what nlohmann_json accepts
// but for the numbers RapidJSON takes for too large, whatever the nesting
// without recursing; and the printer lays text out as nlohmann_json's
// dump(2) does while keeping every token as written.
#include "standin/standin_json.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "standin/standin_json_print.h"

namespace limesifter::standin {
namespace {

using Json = nlohmann::ordered_json;

// Whether the reader takes `text` as one whole JSON value.
bool Accepts(const std::string& text, int depth = 0, std::string* why = nullptr) {
  // depth stands for brackets already open around the text, so the text itself may nest only
  // kMaxJsonDepth - depth levels.
  return IsJson(text, depth, why);
}

// The sink is read only after Finish, because the printer buffers its output. The result ends in a
// newline, which the comparisons with dump add on their side.
std::string Printed(const std::string& text) {
  StringSink sink;
  JsonPrinter printer(sink);
  printer.Tokens(text);
  printer.Finish();
  return sink.text;
}

TEST(StandinJsonReadingTest, AcceptsWhatNlohmannJsonAccepts) {
  const std::string digits308(308, '9');
  const std::vector<std::string> texts = {
      // Numbers, and where a double ends.
      "0", "-0", "-0.0", "12", "1.5", "1.5e10", "1E+2", "1e-2",
      "1e-400", "1e308", "1.7976931348623157e308", "1.7976931348623159e308",
      "1.8e308", "-1e309", "1e400", "10e307", "0.1e309", "9223372036854775808",
      "18446744073709551616", digits308, "1" + std::string(308, '0'),
      "2" + std::string(308, '0'), "1" + std::string(400, '0'),
      "01", "1.", ".5", "-", "+1", "1e", "1e+", "0x10", "1.5.5",
      "0.1e-309", "123e-400", "0.0001e-305", "-1e-400", "0e308", "0.0e308",
      // Strings: escapes, surrogates, UTF-8.
      "\"\"", "\"plain\"", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\u00e9\"",
      "\"\\uD83D\\uDE00\"", "\"\\uD800\"", "\"\\uDC00\"", "\"\\uD800\\u0041\"",
      "\"\\uD800\\\"\"", "\"\\u00\"", "\"\\u00G0\"", "\"\\x\"", "\"tab\there\"",
      "\"\\uDBFF\\uDFFF\"", "\"\\udc00\\ud800\"", "\"\\u0000\"", "[\"\\uDC00\"]",
      "{\"\\uDC00\": 1}",
      "\"\x01\"", "\"\x7F\"", "\"\xC3\xA9\"", "\"\xE3\x81\x82\"",
      "\"\xF0\x9F\x98\x80\"", "\"\xC0\x80\"", "\"\xC1\xBF\"", "\"\xE0\x9F\xBF\"",
      "\"\xED\x9F\xBF\"", "\"\xED\xA0\x80\"", "\"\xF0\x8F\xBF\xBF\"",
      "\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"",
      "\"\xFF\"", "\"\xC3\"", "\"\xE3\x81\"", "\"\x80\"", "\"unterminated",
      "\"an eight-byte run, then \xC3\xA9 past it\"",
      // Control characters from 0x1A within a run of sixteen bytes and
      // more, which RapidJSON 1.1.0's SSE2 steps let through.
      "\"sixteen bytes and more \x1A of text\"", "[\"sixteen bytes and more \x1F\"]",
      "{\"sixteen bytes and more \x1C\": 1}", "\"\x1E sixteen bytes and more of text\"",
      // Words, containers, blanks, what follows.
      "true", "false", "null", "tru", "nul", "True", "true false", "  [ ]  ",
      "{}", "[[]]", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}",
      "[1 2]", "{\"a\":1 \"b\":2}", "[1]]", "[[1]", "{\"a\":{\"b\":[true]}}",
      "\t\r\n[\t1\r,\n2 ]", "[1]x", "", "   ", "[\f]",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    std::string why;
    bool accepted = Accepts(text, 0, &why);
    EXPECT_EQ(accepted, Json::accept(text)) << why;
    if (!accepted) {
      EXPECT_FALSE(why.empty());
    }
  }
}

// Where the reader and nlohmann_json part: numbers that RapidJSON's reader
// takes for too large though they are not (a zero with a large exponent,
// more than 308 digits before a negative one), which it refuses; and a zero
// byte after the value, where nlohmann_json takes the text to end.
TEST(StandinJsonReadingTest, RefusesWhatRapidJsonTakesForTooLargeAndZeroBytes) {
  // The long number is 1e400 times 1e-300, so 1e100, which a double holds easily. The lengths are
  // given because a string built from the bare literal would end at the zero byte: 4 takes in the
  // zero after "[1]", and 11 also covers the literal's own closing zero.
  const std::string texts[] = {
      "0.0e999999", "0e400", "[-0.000e312]", "1" + std::string(400, '0') + "e-300",
      std::string("[1]\0", 4), std::string("{\"a\": 1}\0x", 11),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_TRUE(Json::accept(text));
    std::string why;
    EXPECT_FALSE(Accepts(text, 0, &why));
    EXPECT_FALSE(why.empty());
  }
}

TEST(StandinJsonReadingTest, CountsBracketsUpToTheLimitWithoutRecursing) {
  auto arrays = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  auto objects = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"a\":";
    text += "1";
    for (int i = 0; i < depth; ++i) text += "}";
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    int depth;  // brackets open around it
    bool accepted;
  };
  // Outer and inner brackets add up: 502 inside 10 makes 512 and passes, 503 makes 513 and does
  // not. A scalar opens no bracket, so it still fits inside 512, while "[]" there would be the
  // 513th level.
  const Case cases[] = {
      {"512 arrays", arrays(kMaxJsonDepth), 0, true},
      {"513 arrays", arrays(kMaxJsonDepth + 1), 0, false},
      {"512 objects", objects(kMaxJsonDepth), 0, true},
      {"513 objects", objects(kMaxJsonDepth + 1), 0, false},
      {"502 inside 10", arrays(kMaxJsonDepth - 10), 10, true},
      {"503 inside 10", arrays(kMaxJsonDepth - 9), 10, false},
      {"a scalar inside 512", "1", kMaxJsonDepth, true},
      {"an empty array inside 512", "[]", kMaxJsonDepth, false},
      // Deep enough to overflow any stack that followed it.
      {"a million arrays", arrays(1000000), 0, false},
      {"a million unclosed", std::string(1000000, '['), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(Accepts(c.text, c.depth, &why), c.accepted);
    // The wording is asked only of refused texts that end in ']', which leaves out the objects and
    // the unclosed run. back() needs a text that is not empty, so a new case must not have an
    // empty one.
    if (!c.accepted && c.text.back() == ']') {
      EXPECT_NE(why.find("nested deeper than 512"), std::string::npos) << why;
    }
  }
}

// The members of an object as the library looks them up: names decoded,
// values as their text.
class Collected final : public MemberVisitor {
 public:
  void Member(std::string_view name, std::string_view value) override {
    members.emplace_back(std::string(name), std::string(value));
  }
  // A list of pairs and not a map, so that the order of the members and a name that comes twice
  // both stay visible.
  std::vector<std::pair<std::string, std::string>> members;
};

TEST(StandinJsonReadingTest, DecodesStringsAndIntegers) {
  EXPECT_EQ(JsonString("\"a\\\"b\\\\c\\/d\\n\""), "a\"b\\c/d\n");
  // The last two escapes are one character: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200
  // = 0x1F600, four bytes in UTF-8.
  EXPECT_EQ(JsonString("\"\\u00e9\\u3042\\uD83D\\uDE00\""),
            "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
  EXPECT_EQ(JsonString("\"\\u0000\""), std::string(1, '\0'));
  EXPECT_EQ(JsonString("12"), std::nullopt);
  EXPECT_EQ(JsonString("[\"a\"]"), std::nullopt);

  Collected collected;
  VisitMembers(R"({"type": 1, "\u0074ype": [2, {"x": 3}], "Type" :"\n",)"
               R"("a\\b":{}, "t":true})",
               collected);
  EXPECT_EQ(collected.members,
            (std::vector<std::pair<std::string, std::string>>{
                {"type", "1"},
                {"type", "[2, {\"x\": 3}]"},  // escaped, the same name
                {"Type", "\"\\n\""},
                {"a\\b", "{}"},
                {"t", "true"}}));

  // The spelling decides, not the value: 1.0 and 1e3 are whole numbers but have a fraction or an
  // exponent. The smallest 64-bit value is written as a subtraction because 9223372036854775808
  // does not fit the signed type before the minus applies. Where integer is false, the 0 beside it
  // is not compared.
  const struct {
    const char* raw;
    bool integer;
    std::int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"-0", true, 0},
      {"12779421", true, 12779421},
      {"-2147483648", true, -2147483648LL},
      {"9223372036854775807", true, 9223372036854775807LL},
      {"-9223372036854775808", true, -9223372036854775807LL - 1},
      {"9223372036854775808", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"\"1\"", false, 0},
      {"", false, 0},
      {"-", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    std::optional<std::int64_t> value = JsonInteger(c.raw);
    EXPECT_EQ(value.has_value(), c.integer);
    if (c.integer) {
      EXPECT_EQ(value, c.value);
    }
  }
  // Both bounds belong to the range: 4294967295 is taken, one more is not.
  EXPECT_EQ(IntegerWithin("4294967295", 0, 4294967295LL), 4294967295LL);
  EXPECT_EQ(IntegerWithin("4294967296", 0, 4294967295LL), std::nullopt);
  EXPECT_EQ(IntegerWithin("-1", 0, 4294967295LL), std::nullopt);
}

TEST(StandinJsonReadingTest, QuotesStringsAsJsonWritesThem) {
  const std::string texts[] = {"", "plain", "quote \" and \\", "\b\f\n\r\t",
                               "\xE6\x97\xA5\xE6\x9C\xAC"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(QuotedJson(text), Json(text).dump());
    EXPECT_EQ(JsonString(QuotedJson(text)), text);
  }
  // Other control characters as \u00XX, in RapidJSON's upper-case hex
  // (nlohmann_json and jq write lower case); DEL as it is.
  const std::string controls("\0\x1F\x7F", 3);
  EXPECT_EQ(QuotedJson(controls), "\"\\u0000\\u001F\x7F\"");
  EXPECT_EQ(Json::parse(QuotedJson(controls)), Json(controls));
  EXPECT_EQ(JsonString(QuotedJson(controls)), controls);
}

TEST(StandinJsonPrinterTest, LaysTextOutAsDumpWithTwoBlanks) {
  const std::vector<std::string> texts = {
      R"({"a":1,"b":[1,2,{"c":[]}],"d":{},"e":{"f":null,"g":[[],[[]]]}})",
      R"([ true , false,"x" ,-1.5 ])",
      R"({"quote \" inside":"and \\ before the end \\","": ""})",
      "{\n\t\"spaced\" :\r\n [ 1 ,\n 2 ] }",
      "[[[[[[1]]]]]]",
      R"("just a string")",
      "[]",
      "\"\xE6\x97\xA5\xE6\x9C\xAC\"",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // Json is the ordered variant, which keeps members as they come. The sorted one would put the
    // name ": " before the one that starts with "quote", and the texts would differ.
    EXPECT_EQ(Printed(text), Json::parse(text).dump(2) + "\n");
  }
}

TEST(StandinJsonPrinterTest, KeepsTokensAsWritten) {
  // Compared with a literal because parsing and dumping would rewrite these tokens: 1.50 would
  // become 1.5, and the escapes would turn into plain characters.
  EXPECT_EQ(Printed(R"({"n":1.50,"big":1E2,"s":"\u00e9\/"})"),
            "{\n  \"n\": 1.50,\n  \"big\": 1E2,\n  \"s\": \"\\u00e9\\/\"\n}\n");
}

TEST(StandinJsonPrinterTest, PiecesAndSingleTokensMakeTheSameText) {
  // The nesting lives in the printer and not in one call: an object opened by Tokens can be closed
  // by a later Tokens, with Open, Comma and Close in between.
  const std::string whole = R"({"a":[1,{"b":[]},[2,3]],"z":"end"})";
  StringSink sink;
  JsonPrinter printer(sink);
  printer.Tokens("{\"a\":");
  printer.Open('[');
  printer.Tokens("1");
  printer.Comma();
  printer.Tokens("{\"b\":");
  printer.Open('[');
  printer.Close(']');
  printer.Tokens("}");
  printer.Comma();
  printer.Tokens("[2,3]");
  printer.Close(']');
  printer.Tokens(",\"z\":\"end\"}");
  printer.Finish();
  EXPECT_EQ(sink.text, Printed(whole));
}

TEST(StandinJsonPrinterTest, LongTextIsHandedOnWhole) {
  // More than the printer buffers at once.
  std::string text = "[";
  // Makes about 389,000 characters. The first element takes no comma before it.
  for (int i = 0; i < 50000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
  text += "]";
  EXPECT_EQ(Printed(text), Json::parse(text).dump(2) + "\n");
}

TEST(StandinJsonTest, CompactingKeepsWhatIsJsonAndRefusesWhatIsNot) {
  const std::string text =
      " { \"a b\" : [ 1 , \"x \\\" y\" , \"\\\\\" ] ,\n\t\"c\":true } ";
  std::optional<std::string> compact = CompactJson(text);
  ASSERT_TRUE(compact.has_value());
  EXPECT_EQ(*compact, "{\"a b\":[1,\"x \\\" y\",\"\\\\\"],\"c\":true}");
  EXPECT_EQ(Json::parse(*compact), Json::parse(text));

  // Numbers stay as written; strings are quoted again as the Writer quotes
  // them.
  EXPECT_EQ(CompactJson(R"([1.50, -0, 1E2, "\u00e9\/", "\u0000", null, false])"),
            "[1.50,-0,1E2,\"\xC3\xA9/\",\"\\u0000\",null,false]");

  // A string that never closes is no JSON.
  std::string why;
  EXPECT_EQ(CompactJson("[ \"a \\\" b  ", &why), std::nullopt);
  EXPECT_FALSE(why.empty());

  // Tokens that blanks alone keep apart stay apart: what was no JSON is
  // refused.
  const std::string texts[] = {"[1 2]", "[true false]", "[- 1]", "[1 .5]",
                               "[tru e]", "[1e 5]", "[ 1, 2 ]", "[\"a\" \"b\"]",
                               "{\"a\" :1 }", "[null\tnull]", "12 "};
  for (const std::string& case_text : texts) {
    SCOPED_TRACE(case_text);
    std::optional<std::string> compacted = CompactJson(case_text);
    EXPECT_EQ(compacted.has_value(), Json::accept(case_text));
    if (compacted) {
      EXPECT_EQ(Json::parse(*compacted), Json::parse(case_text));
    }
  }

  // What the reader refuses, compacting refuses.
  const std::string refused[] = {
      std::string(static_cast<std::size_t>(kMaxJsonDepth) + 1, '[') +
          std::string(static_cast<std::size_t>(kMaxJsonDepth) + 1, ']'),
      "[\"\\uDC00\"]", "[1e400]", "[1] x", std::string("[1]\0", 4),
      "[\"\xC0\x80\"]", "[\"\xED\xA0\x80\"]"};
  for (const std::string& case_text : refused) {
    SCOPED_TRACE(testing::PrintToString(case_text));
    EXPECT_FALSE(IsJson(case_text));
    EXPECT_EQ(CompactJson(case_text), std::nullopt);
  }
}

}  // namespace
}  // namespace limesifter::standin
