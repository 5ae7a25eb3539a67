// JSON Lines records: taking one input line apart and writing its output line.
//
// A line is checked once with nlohmann's validating parser (no document is built); the
// members of a valid object are then cut out of the line as raw byte ranges, so every value
// passes through exactly as it was written (numbers keep their spelling, strings their
// escapes, nested objects their own member order) and the members keep their input order.
// Only the text member's value is decoded. The program's own members come last: "changes"
// and "corrected" are the JSON report's, byte for byte, or "error" for a line that failed.
#include <cassert>
#include <nlohmann/json.hpp>

#include "output/output.h"
#include "text/text.h"

namespace mendwise {
namespace {

/// The names the output line writes; an input member of the same name would be taken for
/// the program's answer, so it does not pass through.
constexpr std::string_view kOwnMembers[] = {"changes", "corrected", "error"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view s, std::size_t i) {
  while (i < s.size() && is_space(s[i])) ++i;
  return i;
}

// The scanners below walk text that the validating parser accepted, so they need not check.

/// Index just past the string token that starts at s[i] (a quotation mark).
std::size_t string_end(std::string_view s, std::size_t i) {
  for (++i; s[i] != '"'; ++i) {
    if (s[i] == '\\') ++i;
  }
  return i + 1;
}

/// Index just past the value that starts at s[i].
std::size_t value_end(std::string_view s, std::size_t i) {
  if (s[i] == '"') return string_end(s, i);
  if (s[i] == '{' || s[i] == '[') {
    int depth = 0;
    while (true) {
      const char c = s[i];
      if (c == '"') {
        i = string_end(s, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
  }
  while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && !is_space(s[i])) ++i;
  return i;
}

/// The text of a string token (quotation marks included); escapes are decoded only where
/// there are any.
std::string decode_string(std::string_view token) {
  const std::string_view body = token.substr(1, token.size() - 2);
  if (body.find('\\') == std::string_view::npos) return std::string(body);
  return nlohmann::json::parse(token).get<std::string>();
}

/// A JSON string token for a message of the program.
std::string quote(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

/// Why the validating parser refused the line, as the line's error: the parser's words
/// without the exception's code and the line number (always 1 here), "line is not valid
/// JSON: column 7: syntax error while parsing ...". A number too large for a double (1e400)
/// is valid JSON that cannot be represented; the parser reports it with another kind of
/// exception, which must not escape and end the run.
std::string parse_failure(std::string_view line) {
  try {
    [[maybe_unused]] const nlohmann::json refused = nlohmann::json::parse(line);
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    const std::size_t at = what.find("at line 1, ");
    if (at != std::string::npos) what = what.substr(at + 11);
    return "line is not valid JSON: " + what;
  } catch (const nlohmann::json::exception& e) {
    std::string what = e.what();
    const std::size_t at = what.find("] ");
    if (what.starts_with("[json.exception.") && at != std::string::npos) {
      what = what.substr(at + 2);
    }
    return "line holds JSON that cannot be represented: " + what;
  }
  return "line is not valid JSON";  // Unreachable: the line was refused before.
}

}  // namespace

JsonlRecord parse_jsonl_line(std::string_view line, std::string_view field) {
  JsonlRecord record;
  // A byte order mark (editors on some systems write one at the start of a file) is no
  // part of the object.
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  if (!text::is_valid_utf8(line)) {
    record.error = "line is not valid UTF-8";
    return record;
  }
  std::size_t i = skip_space(line, 0);
  if (i == line.size()) {
    record.error = "empty line; expected a JSON object";
    return record;
  }
  if (!nlohmann::json::accept(line)) {
    record.error = parse_failure(line);
    return record;
  }
  if (line[i] != '{') {
    record.error = "line is not a JSON object";
    return record;
  }
  record.object = true;

  // Members: key, colon, value, then a comma or the closing brace.
  enum class Found { None, String, Other, Twice } found = Found::None;
  i = skip_space(line, i + 1);
  while (line[i] != '}') {
    const std::size_t key_end = string_end(line, i);
    const std::string_view key_token = line.substr(i, key_end - i);
    const std::string key = decode_string(key_token);
    const std::size_t value_begin = skip_space(line, skip_space(line, key_end) + 1);
    const std::size_t end = value_end(line, value_begin);
    const std::string_view value = line.substr(value_begin, end - value_begin);

    if (key == field) {
      if (found != Found::None) {
        found = Found::Twice;
      } else if (value.front() == '"') {
        found = Found::String;
        record.text = decode_string(value);
      } else {
        found = Found::Other;
      }
    }
    if (std::ranges::find(kOwnMembers, key) == std::end(kOwnMembers)) {
      if (!record.members.empty()) record.members += ',';
      record.members += key_token;
      record.members += ':';
      record.members += value;
    }
    i = skip_space(line, end);
    if (line[i] == ',') i = skip_space(line, i + 1);
  }

  const std::string name = "field '" + std::string(field) + "'";
  switch (found) {
    case Found::None:
      record.error = "no " + name;
      break;
    case Found::Other:
      record.error = name + " is not a string";
      break;
    case Found::Twice:
      record.error = name + " appears more than once";
      break;
    case Found::String:
      break;
  }
  return record;
}

std::string format_jsonl_record(const JsonlRecord& record, std::string_view corrected,
                                std::span<const Finding> findings) {
  // The JSON report of an empty original is {"changes":[...],"corrected":"...","original":""};
  // its middle is exactly the two members this line adds.
  const std::string report = OutputFormatter::format_json("", corrected, findings);
  constexpr std::string_view kTail = ",\"original\":\"\"}";
  assert(report.front() == '{' && report.ends_with(kTail));
  const std::string_view own = std::string_view(report).substr(1, report.size() - 1 - kTail.size());

  std::string out;
  out.reserve(record.members.size() + own.size() + 3);
  out += '{';
  out += record.members;
  if (!record.members.empty()) out += ',';
  out += own;
  out += '}';
  return out;
}

std::string format_jsonl_error(const JsonlRecord& record, std::size_t line_number) {
  const std::string error = quote(record.error.value_or(""));
  if (!record.object) {
    return "{\"error\":" + error + ",\"line\":" + std::to_string(line_number) + "}";
  }
  std::string out = "{" + record.members;
  if (!record.members.empty()) out += ',';
  return out + "\"error\":" + error + "}";
}

}  // namespace mendwise
