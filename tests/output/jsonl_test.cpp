// JSON Lines records: taking input lines apart (good and bad ones) and writing output lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "output/output.h"
#include "output/test_findings.h"

namespace mendwise {
namespace {

using test::finding;

// One row of the parse table. field is the member name handed to parse_jsonl_line. object records
// whether the line turned out to be a JSON object at all: it is true even for objects that carry
// an error, and false whenever members must stay empty.
struct LineCase {
  const char* name;
  std::string line;
  std::string field;
  // Expected result: the decoded text (when no error), or the error; and the members that
  // pass through, raw.
  std::optional<std::string> text;
  std::optional<std::string> error;
  std::string members;
  // False for every non-object, invalid JSON, invalid UTF-8 and unrepresentable number; in each of
  // those rows members is "", so nothing passes through.
  bool object;
};

// In the members column, each value is copied from the source text rather than re-serialised. That
// is why 1.50, the 24-digit integer, the escapes and the inner spacing survive. Only white space
// between the top-level tokens goes, so the members join with no spaces around ':' and ','.
// Members named "error", "changes" and "corrected" are dropped from members but kept in the
// lookup.
const LineCase kLines[] = {
    // Good records.
    {"text only", R"({"text":"Teh cat."})", "text", "Teh cat.", {}, R"("text":"Teh cat.")", true},
    {"other members keep their order and spelling",
     R"({"z":1.50,"text":"a","a":[1,{"y":2,"b":3}],"n":null,"big":123456789012345678901234})",
     "text",
     "a",
     {},
     R"("z":1.50,"text":"a","a":[1,{"y":2,"b":3}],"n":null,"big":123456789012345678901234)",
     true},
    {"white space between tokens goes, inside values it stays",
     "  { \"id\" : { \"k\" : [ 1 , 2 ] } ,\t\"text\" : \"x\" }  ",
     "text",
     "x",
     {},
     R"("id":{ "k" : [ 1 , 2 ] },"text":"x")",
     true},
    {"escapes in the text are decoded, in the members kept",
     R"({"text":"a\"b\\c\nd\u00e9\ud83d\ude00\/"})",
     "text",
     "a\"b\\c\nd\u00e9\U0001F600/",
     {},
     R"("text":"a\"b\\c\nd\u00e9\ud83d\ude00\/")",
     true},
    {"a key written with escapes is the same name",
     R"({"t\u0065xt":"hi"})",
     "text",
     "hi",
     {},
     R"("t\u0065xt":"hi")",
     true},
    {"strings holding braces, brackets and commas",
     R"({"meta":"},{[\"","text":"]}","tail":{"s":"}"}})",
     "text",
     "]}",
     {},
     R"("meta":"},{[\"","text":"]}","tail":{"s":"}"})",
     true},
    {"another field name",
     R"({"text":"no","body":"yes"})",
     "body",
     "yes",
     {},
     R"("text":"no","body":"yes")",
     true},
    {"empty text", R"({"text":""})", "text", "", {}, R"("text":"")", true},
    {"byte order mark before the object",
     "\xEF\xBB\xBF{\"text\":\"a\"}",
     "text",
     "a",
     {},
     R"("text":"a")",
     true},
    {"line ending in a carriage return",
     "{\"text\":\"a\"}\r",
     "text",
     "a",
     {},
     R"("text":"a")",
     true},
    {"the program's own member names do not pass through",
     R"({"error":"old","text":"a","changes":[1],"corrected":"x","keep":true})",
     "text",
     "a",
     {},
     R"("text":"a","keep":true)",
     true},

    // Objects that cannot be corrected: their members pass through.
    {"no text field", R"({"id":7})", "text", {}, "no field 'text'", R"("id":7)", true},
    {"empty object", "{}", "text", {}, "no field 'text'", "", true},
    {"field of another name only",
     R"({"Text":"a"})",
     "text",
     {},
     "no field 'text'",
     R"("Text":"a")",
     true},
    {"text is a number",
     R"({"text":5,"id":1})",
     "text",
     {},
     "field 'text' is not a string",
     R"("text":5,"id":1)",
     true},
    {"text is null",
     R"({"text":null})",
     "text",
     {},
     "field 'text' is not a string",
     R"("text":null)",
     true},
    {"text is an object",
     R"({"text":{"text":"a"}})",
     "text",
     {},
     "field 'text' is not a string",
     R"("text":{"text":"a"})",
     true},
    {"text twice",
     R"({"text":"a","text":"b"})",
     "text",
     {},
     "field 'text' appears more than once",
     R"("text":"a","text":"b")",
     true},
    {"named field missing",
     R"({"text":"a"})",
     "body",
     {},
     "no field 'body'",
     R"("text":"a")",
     true},

    // Lines that are no object: nothing passes through.
    {"empty line", "", "text", {}, "empty line; expected a JSON object", "", false},
    {"blank line", " \t\r", "text", {}, "empty line; expected a JSON object", "", false},
    {"array", R"([{"text":"a"}])", "text", {}, "line is not a JSON object", "", false},
    {"string", R"("text")", "text", {}, "line is not a JSON object", "", false},
    {"number", "42", "text", {}, "line is not a JSON object", "", false},
    {"not JSON",
     "text: a",
     "text",
     {},
     "line is not valid JSON: column 2: syntax error while parsing value - invalid literal; last "
     "read: 'te'",
     "",
     false},
    {"object cut short",
     R"({"text":"a")",
     "text",
     {},
     "line is not valid JSON: column 12: syntax error while parsing object - unexpected end of "
     "input; expected '}'",
     "",
     false},
    {"two objects on one line",
     R"({"text":"a"}{"text":"b"})",
     "text",
     {},
     "line is not valid JSON: column 13: syntax error while parsing value - unexpected '{'; "
     "expected end of input",
     "",
     false},
    {"trailing comma",
     R"({"text":"a",})",
     "text",
     {},
     "line is not valid JSON: column 13: syntax error while parsing object key - unexpected '}'; "
     "expected string literal",
     "",
     false},
    {"lone surrogate escape",
     R"({"text":"\ud800"})",
     "text",
     {},
     "line is not valid JSON: column 16: syntax error while parsing value - invalid string: "
     "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: '\"\\ud800\"'",
     "",
     false},
    {"raw control character in a string",
     "{\"text\":\"a\tb\"}",
     "text",
     {},
     "line is not valid JSON: column 11: syntax error while parsing value - invalid string: "
     "control character U+0009 (HT) must be escaped to \\u0009 or \\t; last read: '\"a<U+0009>'",
     "",
     false},
    {"invalid UTF-8", "{\"text\":\"caf\xE9\"}", "text", {}, "line is not valid UTF-8", "", false},
    {"overlong UTF-8", "{\"text\":\"\xC0\xAF\"}", "text", {}, "line is not valid UTF-8", "", false},

    // Former bugs: a number too large for a double is valid JSON that the validating parser
    // reports with an exception of another kind, which escaped and ended the run.
    {"a number too large",
     R"({"text":"a","n":1e400})",
     "text",
     {},
     "line holds JSON that cannot be represented: number overflow parsing '1e400'",
     "",
     false},
    {"a number too large as the text",
     R"({"text":-1e400})",
     "text",
     {},
     "line holds JSON that cannot be represented: number overflow parsing '-1e400'",
     "",
     false},
    {"a number too large in an array",
     "[1e400]",
     "text",
     {},
     "line holds JSON that cannot be represented: number overflow parsing '1e400'",
     "",
     false},
};

// The error is compared as an optional, so a good row also proves that no error was set. members
// and object are checked on every row, which pins down the pass-through for error rows too.
TEST(ParseJsonlLine, GoodAndBadLines) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.name);
    const JsonlRecord record = parse_jsonl_line(c.line, c.field);
    EXPECT_EQ(record.error, c.error);
    // Rows with an error give no text, and for them record.text is left unchecked.
    if (c.text) {
      EXPECT_EQ(record.text, *c.text);
    }
    EXPECT_EQ(record.members, c.members);
    EXPECT_EQ(record.object, c.object);
  }
}

// The expected line puts the record's members first, in their original order and including the
// untouched "text", then "changes" and "corrected". Inside each change the keys come in
// alphabetical order, and a finding with no suggestion is written as null.
TEST(FormatJsonlRecord, PassThroughThenTheReportsMembers) {
  const std::vector<Finding> findings = {
      finding("teh-the", RuleCategory::Spelling, RuleSeverity::Warning, "Common \"misspelling\"", 0,
              3, "Teh", "The"),
      finding("no-fix", RuleCategory::Style, RuleSeverity::Error, "d", 4, 3, "cat", std::nullopt),
  };
  const JsonlRecord record = parse_jsonl_line(R"({"id":3,"text":"Teh cat."})", "text");
  const std::string line = format_jsonl_record(record, "The cat.", findings);
  EXPECT_EQ(
      line,
      R"({"id":3,"text":"Teh cat.","changes":[)"
      R"({"category":"spelling","description":"Common \"misspelling\"","length":3,)"
      R"("offset":0,"original":"Teh","rule":"teh-the","severity":"warning","suggestion":"The"},)"
      R"({"category":"style","description":"d","length":3,"offset":4,"original":"cat",)"
      R"("rule":"no-fix","severity":"error","suggestion":null}],"corrected":"The cat."})");

  // The two members are the JSON report's, whatever the report holds.
  const nlohmann::json report =
      nlohmann::json::parse(OutputFormatter::format_json("Teh cat.", "The cat.", findings));
  // Both sides are compared as parsed JSON values, so this ties the content to format_json's
  // report. Only the exact string check above pins down the bytes.
  const nlohmann::json parsed = nlohmann::json::parse(line);
  EXPECT_EQ(parsed.at("changes"), report.at("changes"));
  EXPECT_EQ(parsed.at("corrected"), report.at("corrected"));

  // A record whose members all belong to the program keeps none of them.
  const JsonlRecord only = parse_jsonl_line(R"({"corrected":"x"})", "corrected");
  // The formatting below only makes sense for a record that parsed without error, so the test
  // stops here if it did not.
  ASSERT_FALSE(only.error);
  EXPECT_EQ(format_jsonl_record(only, "x\n", {}), R"({"changes":[],"corrected":"x\n"})");
}

// If the line was an object, its members pass through and "error" follows, and the line number is
// not written (rows 4 and 1). If the line was not an object, the output is "error" plus "line"
// holding the given number, for example [1] with 12 gives "line":12.
TEST(FormatJsonlError, MembersOrLineNumber) {
  struct Case {
    std::string line;
    std::size_t number;
    std::string expected;
  };
  const Case kCases[] = {
      {R"({"id":1,"text":2})", 4, R"({"id":1,"text":2,"error":"field 'text' is not a string"})"},
      {"{}", 1, R"({"error":"no field 'text'"})"},
      {"[1]", 12, R"({"error":"line is not a JSON object","line":12})"},
      {"\xFF", 3, R"({"error":"line is not valid UTF-8","line":3})"},
      // The error text is a JSON string, whatever the line held.
      {R"(")", 2,
       R"({"error":"line is not valid JSON: column 2: syntax error while parsing value - )"
       R"(invalid string: missing closing quote; last read: '\"'","line":2})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const JsonlRecord record = parse_jsonl_line(c.line, "text");
    // Every row must fail to parse, since format_jsonl_error is only exercised here on error
    // records.
    ASSERT_TRUE(record.error);
    const std::string line = format_jsonl_error(record, c.number);
    EXPECT_EQ(line, c.expected);
    // accept proves the line is valid JSON. In the last row the quote character inside the
    // parser's message must come out escaped as \" for this to pass.
    EXPECT_TRUE(nlohmann::json::accept(line));
  }
}

}  // namespace
}  // namespace mendwise
