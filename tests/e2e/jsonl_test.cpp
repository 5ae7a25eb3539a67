// The record mode through the binary: every line answered in order, the answers equal to the
// JSON report of the same text under the same options, bad lines among good ones, the exit
// status, files, long records and lines that arrive one at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

// posix_spawn takes the environment to hand to the child as an argument; declaring this lets the
// streaming test pass on this process's own environment.
extern char** environ;

namespace mendwise::e2e {
namespace {

using nlohmann::json;

// Splits on line feeds. A final line feed adds no empty line, text after the last line feed is a
// line of its own, and empty text gives no lines. For example "x\ny" and "x\ny\n" both give {"x",
// "y"}, while "x\n\ny" gives {"x", "", "y"}. A carriage return stays part of its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // No line feed left: the rest is the last line, even without a line feed to end it.
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

/// The JSON report of one text, run alone with these options.
json report_of(const Sandbox& box, const std::string& text, std::vector<std::string> options) {
  // The options are taken by value, so adding the format here leaves the caller's vector as it was
  // for its next run.
  options.insert(options.end(), {"--format", "json"});
  const RunResult r = box.run(options, text);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions that return
  // void. A failing run is still parsed, and an exception from the parse fails the test.
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(r.out);
}

// Texts of the good records: findings of every kind, none at all, escapes, Markdown.
const std::vector<std::string> kTexts = {
    "I has a apple. Teh cat sat on teh mat.",
    "Fine text.",
    "Line one.\nLine two with \"quotes\", a tab\tand recieve.\n",
    "Caf\u00e9 cr\u00e8me: it\u2019s definately good \U0001F600.",
    "Run `teh --recieve` and see https://exmaple.org/teh first; we will recieve it.",
    "In order to utilize this, it is important to note that we should leverage it.",
};

TEST(Jsonl, EachRecordEqualsTheJsonReportOfItsText) {
  Sandbox box;
  // Each option set is one --jsonl run over all texts, and each record is checked against a lone
  // run of its text under the same set.
  const std::vector<std::vector<std::string>> kOptions = {
      {},
      {"--severity", "suggestion"},
      {"--severity", "error"},
      {"--careful"},
      {"--ignore-words", "teh,recieve"},
  };
  std::string input;
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    // The id is the text's index, so record i can be matched with kTexts[i] below.
    input += json{{"id", i}, {"text", kTexts[i]}}.dump() + "\n";
  }
  for (const auto& options : kOptions) {
    SCOPED_TRACE(joined(options));
    std::vector<std::string> args = options;
    args.push_back("--jsonl");
    const RunResult r = box.run(args, input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), kTexts.size());
    // lines_of drops a final line feed, so whether the last answer ends with one is checked apart.
    ASSERT_TRUE(r.out.ends_with("\n"));
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
      SCOPED_TRACE(kTexts[i]);
      const json record = json::parse(lines[i]);
      const json report = report_of(box, kTexts[i], options);
      EXPECT_EQ(record.at("id"), i);
      EXPECT_EQ(record.at("text"), kTexts[i]);
      EXPECT_EQ(record.at("changes"), report.at("changes"));
      EXPECT_EQ(record.at("corrected"), report.at("corrected"));
      // The record holds exactly the input's two members plus changes and corrected. The report's
      // other members are not copied in.
      EXPECT_EQ(record.size(), 4u);
    }
  }
}

TEST(Jsonl, BadLinesAmongGoodOnesAreAnsweredInPlace) {
  Sandbox box;
  struct Case {
    std::string line;
    std::string expected;  // The whole output line; "" for a good record (checked apart).
  };
  const Case kCases[] = {
      {R"({"id":"a","text":"Teh end."})", ""},
      {"not json", R"({"error":"line is not valid JSON: column 2: syntax error while parsing )"
                   R"(value - invalid literal; last read: 'no'","line":2})"},
      {R"({"id":"c"})", R"({"id":"c","error":"no field 'text'"})"},
      {R"({"id":"d","text":["Teh"]})",
       R"({"id":"d","text":["Teh"],"error":"field 'text' is not a string"})"},
      {"", R"({"error":"empty line; expected a JSON object","line":5})"},
      {"\"Teh end.\"", R"({"error":"line is not a JSON object","line":6})"},
      {"{\"text\":\"Teh \xFF\"}", R"({"error":"line is not valid UTF-8","line":7})"},
      {R"({"text":"Teh end.","id":"h"})", ""},
  };
  std::string input;
  // Every case becomes one line, so the empty case still takes a line number of its own.
  for (const Case& c : kCases) input += c.line + "\n";
  const RunResult r = box.run({"--jsonl"}, input);
  // One bad line makes the status 1, yet every good line is still answered and nothing goes to
  // standard error.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), std::size(kCases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(kCases[i].line);
    if (!kCases[i].expected.empty()) {
      EXPECT_EQ(lines[i], kCases[i].expected);
    } else {
      EXPECT_EQ(json::parse(lines[i]).at("corrected"), "The end.");
    }
  }
  // Input order and the members' own order are kept.
  EXPECT_TRUE(lines[0].starts_with(R"({"id":"a","text":"Teh end.","changes":[)"));
  // The raw text is checked because nlohmann::json keeps members sorted by key, so parsing would
  // hide whether "text" still comes before "id".
  EXPECT_TRUE(lines[7].starts_with(R"({"text":"Teh end.","id":"h","changes":[)"));
}

TEST(Jsonl, ExitStatus) {
  Sandbox box;
  box.write("rules.toml", kRules);
  auto line = [](const std::string& text) { return json{{"text", text}}.dump() + "\n"; };
  struct Case {
    std::string input;
    std::vector<std::string> args;
    int status;
  };
  // In kRules "bad" is an error and "very" a warning. With --ci an error gives 1 and a warning 2.
  // "A very day." then "A bad day." gives 1 because the error outranks the warning. Under
  // --severity error the warning is not reported, so that case gives 0. "[]" and "{}" fail as
  // records and give 1 with or without --ci.
  const Case kCases[] = {
      {line("A bad day.") + line("A very day."), {}, 0},
      {"", {}, 0},
      {line("A plain day.") + "[]\n", {}, 1},
      // With ci: the most severe reported finding of all records.
      {line("A plain day.") + line("A day."), {"--ci"}, 0},
      {line("A plain day.") + line("A very day."), {"--ci"}, 2},
      {line("A bad day.") + line("A very day."), {"--ci"}, 1},
      {line("A very day.") + line("A bad day.") + line("A very day."), {"--ci"}, 1},
      {line("A bad day.") + line("A very day."), {"--ci", "--severity", "error"}, 1},
      {line("A very day."), {"--ci", "--severity", "error"}, 0},
      {line("A plain day.") + line("A very day."), {"--ci", "--severity", "suggestion"}, 2},
      // A failed record outranks every finding.
      {line("A very day.") + "{}\n", {"--ci"}, 1},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = {"--jsonl", "-c", "rules.toml"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.input + joined(args));
    const RunResult r = box.run(args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    // One answer per input line, whatever the status: zero for the empty input, one for the "[]"
    // line.
    EXPECT_EQ(lines_of(r.out).size(), lines_of(c.input).size());
  }
}

TEST(Jsonl, FilesFieldNameLineEndsAndQuiet) {
  Sandbox box;
  // The first line ends in CR LF and the last has no line feed. Both must still give a record.
  const std::string input =
      "{\"body\":\"Teh one.\",\"n\":1}\r\n"
      "{\"body\":\"Teh two.\",\"n\":2}\n"
      "{\"body\":\"Teh three.\",\"n\":3}";  // No line feed at the end.
  box.write("in.jsonl", input);
  const RunResult out = box.run({"--jsonl", "--jsonl-field", "body", "in.jsonl"});
  EXPECT_EQ(out.status, 0) << out.err;
  const std::vector<std::string> lines = lines_of(out.out);
  ASSERT_EQ(lines.size(), 3u);
  // The answer to the last line ends with a line feed although that input line had none.
  EXPECT_TRUE(out.out.ends_with("}\n"));
  const char* kCorrected[] = {"The one.", "The two.", "The three."};
  for (std::size_t i = 0; i < 3; ++i) {
    const json record = json::parse(lines[i]);
    EXPECT_EQ(record.at("corrected"), kCorrected[i]);
    // Members other than the text field pass through unchanged: "n" is 1, 2, 3.
    EXPECT_EQ(record.at("n"), i + 1);
  }

  // -o receives exactly what standard output would; standard output stays empty.
  const RunResult to_file =
      box.run({"--jsonl", "--jsonl-field", "body", "in.jsonl", "-o", "o.jsonl"});
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(box.read("o.jsonl"), out.out);

  // An output file reached through a symbolic link: the link stays, the file it leads to
  // gets the lines and keeps its permission bits.
  box.write("real.jsonl", "old\n");
  // The permissions are set to something other than a fresh file's default, so the check below
  // shows the write kept them.
  std::filesystem::permissions(box.work() / "real.jsonl", std::filesystem::perms(0640));
  // The link's target is relative and resolves against the work folder, where real.jsonl lies.
  std::filesystem::create_symlink("real.jsonl", box.work() / "link.jsonl");
  const RunResult linked =
      box.run({"--jsonl", "--jsonl-field", "body", "in.jsonl", "-o", "link.jsonl"});
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(std::filesystem::is_symlink(box.work() / "link.jsonl"));
  EXPECT_EQ(box.read("real.jsonl"), out.out);
  EXPECT_EQ(std::filesystem::status(box.work() / "real.jsonl").permissions(),
            std::filesystem::perms(0640));

  // Verbose: the count of records and of failed ones.
  const RunResult verbose = box.run({"--jsonl", "-v"}, "{}\n{\"text\":\"a\"}\n[]");
  EXPECT_EQ(verbose.status, 1);
  EXPECT_EQ(verbose.err, "[mendwise] 3 records, 2 failed\n");

  // Quiet: corrected and counted, not printed; a file is still written.
  const RunResult quiet = box.run({"--jsonl", "-q"}, "{}\n");
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  const RunResult quiet_file = box.run({"--jsonl", "-q", "-o", "q.jsonl"}, "{}\n");
  EXPECT_EQ(quiet_file.status, 1);
  // The object had no members to echo, so the line holds only the error; an object gets no line
  // number.
  EXPECT_EQ(box.read("q.jsonl"), "{\"error\":\"no field 'text'\"}\n");
}

// Mistakes in combining options end with status 2 before any input is read. A file that cannot be
// opened ends with 1.
TEST(Jsonl, RunErrors) {
  Sandbox box;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  const Case kCases[] = {
      {{"--jsonl", "missing.jsonl"}, 1, "Error: Cannot read input: No such file or directory\n"},
      {{"--jsonl", "-o", "no/such/folder/out.jsonl"}, 1, "Error: No such file or directory\n"},
      {{"--jsonl-field", "body"}, 2, "error: --jsonl-field requires --jsonl\n"},
      {{"--jsonl", "-i", "a.jsonl"}, 2, "error: --in-place excludes --jsonl\n"},
      {{"--jsonl", "--batch", "."}, 2, "error: --batch excludes --jsonl\n"},
      {{"--jsonl", "--original", "a.txt"}, 2, "error: --original excludes --jsonl\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(joined(c.args));
    // Every run gets one valid record, so any failure must come from the options or files.
    const RunResult r = box.run(c.args, "{\"text\":\"a\"}\n");
    EXPECT_EQ(r.status, c.status);
    // Only the start of the message is compared.
    EXPECT_TRUE(r.err.starts_with(c.err_start)) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The missing folders of the -o path are not created.
  EXPECT_FALSE(box.exists("no"));
}

TEST(Jsonl, LongRecordsAcrossReadBlocks) {
  Sandbox box;
  // Records much longer than one read, and many short ones around them.
  std::string long_text;
  while (long_text.size() < 140 * 1024) long_text += "Teh quick fox recieved a apple. ";
  std::string input;
  // 500 short records numbered by "i" come first, so the long ones start well past the beginning
  // of the input.
  for (int i = 0; i < 500; ++i) input += json{{"i", i}, {"text", "Teh line."}}.dump() + "\n";
  input += json{{"text", long_text}}.dump() + "\n";
  // The second long text differs only by its last character, so echoing the whole text shows the
  // two records stay apart.
  input += json{{"text", long_text + "x"}}.dump() + "\n";
  box.write("in.jsonl", input);
  const RunResult r = box.run({"--jsonl", "in.jsonl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 502u);
  for (int i = 0; i < 500; ++i) {
    const json record = json::parse(lines[i]);
    EXPECT_EQ(record.at("i"), i);
    EXPECT_EQ(record.at("corrected"), "The line.");
  }
  // The long record must equal the report of a lone run of the same text.
  const json report = report_of(box, long_text, {});
  const json record = json::parse(lines[500]);
  EXPECT_EQ(record.at("corrected"), report.at("corrected"));
  EXPECT_EQ(record.at("changes"), report.at("changes"));
  EXPECT_EQ(json::parse(lines[501]).at("text"), long_text + "x");
}

// Reads from `fd` until a line feed arrives or `ms` pass; what was read.
std::string read_line(int fd, int ms) {
  std::string got;
  while (got.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // poll gives 0 when the time runs out and -1 on error; both end the wait.
    if (::poll(&p, 1, ms) <= 0) break;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read of 0 means every write end is closed, as when the child has exited.
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(Jsonl, EachAnswerComesBeforeTheNextLineIsSent) {
  // to_child carries the child's standard input, from_child its standard output. Standard error is
  // inherited.
  int to_child[2], from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  // The child must close its copy of the write end of its own input. Otherwise closing the
  // parent's copy below would never bring it end of input, and it would not exit.
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  const char* argv[] = {MENDWISE_BIN, "--jsonl", nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, MENDWISE_BIN, &actions, nullptr, const_cast<char**>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);

  // Each line is written and its answer awaited before the next is sent. An answer held back until
  // end of input would make read_line time out, and the ends_with check would fail.
  for (const char* word : {"Teh", "recieve"}) {
    const std::string line = std::string("{\"text\":\"") + word + "\"}\n";
    ASSERT_EQ(::write(to_child[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // Allows up to 20 seconds per answer, far longer than one short record should take.
    const std::string answer = read_line(from_child[0], 20000);
    SCOPED_TRACE(answer);
    ASSERT_TRUE(answer.ends_with("\n"));
    EXPECT_EQ(json::parse(answer).at("text"), word);
  }
  ::close(to_child[1]);
  // With its input closed, the child ends and closes its output; no answer may follow.
  EXPECT_EQ(read_line(from_child[0], 20000), "");
  ::close(from_child[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // WEXITSTATUS is only meaningful when WIFEXITED holds, hence both. A child killed by a signal
  // fails here.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Former bugs.

// A number too large for a double made the run abort with an uncaught exception (status 134)
// before it wrote anything, the answer to the line before it included.
TEST(Jsonl, ALineWhoseJsonCannotBeRepresentedIsAnsweredWithAnError) {
  Sandbox box;
  // 1e400 lies beyond the range of a double. It appears as a member beside the text, as the text
  // itself, and inside an array, one line each.
  const std::string input =
      "{\"text\":\"We utilize it.\"}\n{\"text\":\"a\",\"n\":1e400}\n{\"text\":1e400}\n[1e400]\n"
      "{\"text\":\"It could of been.\"}\n";
  const RunResult r = box.run({"--jsonl"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(json::parse(lines[0]).at("corrected"), "We use it.");
  const std::string why = "line holds JSON that cannot be represented: number overflow parsing ";
  // Lines that cannot be parsed are not echoed, even when they are objects. Each gets only the
  // error and its line number.
  EXPECT_EQ(lines[1], R"({"error":")" + why + R"('1e400'","line":2})");
  EXPECT_EQ(lines[2], R"({"error":")" + why + R"('1e400'","line":3})");
  EXPECT_EQ(lines[3], R"({"error":")" + why + R"('1e400'","line":4})");
  // The line after three failed ones is still corrected.
  EXPECT_EQ(json::parse(lines[4]).at("corrected"), "It could have been.");
}

}  // namespace
}  // namespace mendwise::e2e
