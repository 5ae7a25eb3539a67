// The five report formats. Each operation builds the whole report and returns it, or writes
// it to a stream while it is made.
#pragma once

#include <cstddef>
#include <cstring>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "rules/rules.h"

namespace mendwise {

/// HTML escaping: & < > and the double quotation mark, in that order; the apostrophe stays.
std::string escape(std::string_view text);

/// A report written while it is made: the bytes gather in a buffer that goes to `write`
/// each time it fills (a large piece goes straight through), and at finish. After a write
/// failed nothing more is written, and finish answers its error.
class ReportStream {
 public:
  using Write = std::function<std::expected<void, Error>(std::string_view)>;
  explicit ReportStream(Write write, std::size_t capacity = 64 * 1024);
  void append(const char* data, std::size_t size) {
    if (size <= capacity_ - used_) {
      std::memcpy(buffer_.get() + used_, data, size);
      used_ += size;
    } else {
      append_large(data, size);
    }
  }
  ReportStream& operator+=(std::string_view text) {
    append(text.data(), text.size());
    return *this;
  }
  ReportStream& operator+=(char c) {
    if (used_ == capacity_) flush();
    buffer_[used_++] = c;
    return *this;
  }
  /// Writes what is left in the buffer; the error of the first failed write, if any.
  std::expected<void, Error> finish();

 private:
  void append_large(const char* data, std::size_t size);
  void flush();
  void send(std::string_view text);

  Write write_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::optional<Error> error_;
};

/// Stateless report builder. Every operation takes the input text as read, the corrected
/// text and the severity-filtered findings, and returns the report without a final line feed,
/// or writes the same bytes to a stream.
struct OutputFormatter {
  static std::string format_text(std::string_view original, std::string_view corrected,
                                 std::span<const Finding> findings);
  static void format_text(ReportStream& out, std::string_view original, std::string_view corrected,
                          std::span<const Finding> findings);
  static std::string format_color(std::string_view original, std::string_view corrected,
                                  std::span<const Finding> findings);
  static void format_color(ReportStream& out, std::string_view original, std::string_view corrected,
                           std::span<const Finding> findings);
  static std::string format_diff(std::string_view original, std::string_view corrected,
                                 std::span<const Finding> findings);
  static void format_diff(ReportStream& out, std::string_view original, std::string_view corrected,
                          std::span<const Finding> findings);
  static std::string format_json(std::string_view original, std::string_view corrected,
                                 std::span<const Finding> findings);
  static void format_json(ReportStream& out, std::string_view original, std::string_view corrected,
                          std::span<const Finding> findings);
  static std::string format_html(std::string_view original, std::string_view corrected,
                                 std::span<const Finding> findings);
  static void format_html(ReportStream& out, std::string_view original, std::string_view corrected,
                          std::span<const Finding> findings);
};

/// One input of a code-scanning report: its path as the user gave it (none for standard
/// input), its text, and the severity-filtered findings whose offsets are bytes of that text.
struct AnnotatedInput {
  std::optional<std::string_view> path;
  std::string_view text;
  std::span<const Finding> findings;
};

/// A SARIF 2.1.0 log of one run, built input by input (batch mode adds every file). Lines are
/// 1-based and end at each line feed; columns are 1-based and count Unicode code points, and
/// the log declares so. Each input's text is read while it is added and not kept.
class SarifReport {
 public:
  /// `rules` are the loaded rules, listed as the tool's rules with the program's own checks.
  explicit SarifReport(std::span<const Rule> rules);
  void add(const AnnotatedInput& input);
  /// The whole log as one compact JSON document, without a final line feed.
  std::string finish() const;
  /// The same log, written to `out`.
  void finish(ReportStream& out) const;
  /// Adds `input` and writes the log to `out` as finish would, with the input's results
  /// written while they are made instead of being kept.
  void write_one(ReportStream& out, const AnnotatedInput& input);

 private:
  /// Lists the input as an artifact; its location as the results name it.
  std::string add_artifact(const AnnotatedInput& input);
  template <typename Out>
  void write_results(Out& out, std::string_view location, const AnnotatedInput& input,
                     bool first) const;
  /// The log up to its results, the results by `results()`, and the rest.
  template <typename Out, typename Results>
  void write(Out& out, Results results) const;

  std::vector<std::string> rules_;  // each rule descriptor, already written as JSON
  std::vector<std::string> rule_ids_;
  std::vector<std::string> artifacts_;
  std::string results_;  // the results so far, separated by commas
};

/// GitHub Actions workflow commands, one line (ending in a line feed) per finding:
/// "::error file=…,line=…,col=…,endLine=…,endColumn=…,title=<rule>::<description>", with
/// warning and notice for the other severities. Positions as in SarifReport; endColumn is one
/// past the last character, and both columns are left out when a finding spans lines.
std::string format_github(const AnnotatedInput& input);
void format_github(ReportStream& out, const AnnotatedInput& input);

/// The severity symbol shared by the reports and the review: ✗, ⚠ or ℹ.
std::string_view severity_symbol(RuleSeverity severity);

}  // namespace mendwise

namespace mendwise {

/// One line of JSON Lines input, taken apart for the record mode. The other members are kept
/// as their raw bytes, in input order; the names that the output line writes itself
/// ("changes", "corrected", "error") are dropped from them.
struct JsonlRecord {
  /// The decoded value of the text field; meaningful only without `error`.
  std::string text;
  /// The members that pass through, raw and joined by commas ("" when none).
  std::string members;
  /// Why the line cannot be corrected.
  std::optional<std::string> error;
  /// Whether the line was a JSON object, so that its members can pass through.
  bool object = false;
};

/// Takes one input line (without its line feed) apart; `field` names the text member.
JsonlRecord parse_jsonl_line(std::string_view line, std::string_view field);

/// The output line of a corrected record, without a line feed: the passed-through members,
/// then "changes" and "corrected" as the JSON report writes them.
std::string format_jsonl_record(const JsonlRecord& record, std::string_view corrected,
                                std::span<const Finding> findings);

/// The output line of a record that failed: its members (when it was an object) and "error",
/// or, when nothing can pass through, "error" and the 1-based "line" number.
std::string format_jsonl_error(const JsonlRecord& record, std::size_t line_number);

}  // namespace mendwise
