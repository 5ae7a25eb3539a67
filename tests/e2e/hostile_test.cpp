// Hostile input through the built binary: bytes that are not text, NUL bytes, byte-order
// marks and carriage returns, very large texts and lines, huge numbers of findings, rule
// files at and beyond the limits of the pattern engine, thousands of rules and of batch files,
// paths that are not files, unwritable and full destinations. Every run must end with a
// correct result or an "Error: " line, never hang, and never damage the user's files.
//
// Tests whose names begin with "Big" handle tens or hundreds of megabytes, or ten thousand
// files or rules; they are left out of the sanitizer run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {
namespace fs = std::filesystem;

/// Every path under `root`, relative to it, in sorted order: what a run must not add to.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    paths.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

/// All bytes of a string literal, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kNotUtf8 =
    "Error: Input is not valid UTF-8. MendWise only supports text files.\n";

// ---------------------------------------------------------------------------------------
// Bytes that are not UTF-8: refused, and no file is written or changed.

std::string all_bytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

struct BadBytes {
  const char* what;
  std::string bytes;
};

const BadBytes kBadBytes[] = {
    {"every byte value", all_bytes()},
    {"overlong slash", "a \xc0\xaf b\n"},
    {"code point past U+10FFFF", "a \xf4\x90\x80\x80 b\n"},
    {"sequence cut at the end", "We utilize it \xe2\x82"},
    {"lone continuation byte", "\x80 We utilize it.\n"},
    {"UTF-16 text with its byte-order mark", bytes("\xff\xfeh\0i\0\n\0")},
};

struct Mode {
  std::vector<std::string> args;
  bool from_stdin;
  std::string err;
};

const Mode kBadByteModes[] = {
    {{"bin.md"}, false, kNotUtf8},
    {{}, true, kNotUtf8},
    {{"-i", "bin.md"}, false, kNotUtf8},
    {{"-i", "--no-backup", "-v", "bin.md"}, false, kNotUtf8},
    {{"-o", "out.txt", "bin.md"}, false, kNotUtf8},
    {{"-o", "out.txt"}, true, kNotUtf8},
    {{"--ci", "--format", "json"}, true, kNotUtf8},
    {{"--original", "bin.md", "a.md"}, false, "Error: File 'bin.md' is not valid UTF-8\n"},
};

TEST(Hostile, BytesThatAreNotUtf8AreRefusedAndNothingIsWritten) {
  for (const BadBytes& bad : kBadBytes) {
    for (const Mode& mode : kBadByteModes) {
      SCOPED_TRACE(std::string(bad.what) + " " + joined(mode.args) +
                   (mode.from_stdin ? " <stdin" : ""));
      Sandbox box;
      box.write("bin.md", bad.bytes);
      box.write("a.md", "A plain day.\n");
      const auto before = tree(box.work());
      RunResult r = box.run(mode.args, mode.from_stdin ? bad.bytes : "");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, mode.err);
      EXPECT_EQ(box.read("bin.md"), bad.bytes);
      EXPECT_EQ(tree(box.work()), before);
    }
  }
}

// ---------------------------------------------------------------------------------------
// NUL bytes, a byte-order mark and carriage returns are ordinary characters of the text.

// A NUL at the start, one between two sentences and one between two words.
const std::string kNulText = bytes("\0There is many reasons.\0We utilize\0it.\n");
const std::string kNulCorrected = bytes("\0There are many reasons.\0We use\0it.\n");

TEST(Hostile, NulBytesAreProcessedAndKept) {
  Sandbox box;
  box.write("a.md", kNulText);
  RunResult r = box.run({"--format", "json", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\"changes\":[{\"category\":\"grammar\",\"description\":\"Subject-verb agreement: "
            "'There is many'\",\"length\":13,\"offset\":1,\"original\":\"There is many\",\"rule\":"
            "\"grammar-sv-agreement-6\",\"severity\":\"error\",\"suggestion\":\"There are many\"},"
            "{\"category\":\"artifact\",\"description\":\"'utilize' → 'use'\",\"length\":7,"
            "\"offset\":27,\"original\":\"utilize\",\"rule\":\"artifact-utilize\",\"severity\":"
            "\"warning\",\"suggestion\":\"use\"}],\"corrected\":\"\\u0000There are many "
            "reasons.\\u0000We use\\u0000it.\\n\",\"original\":\"\\u0000There is many "
            "reasons.\\u0000We utilize\\u0000it.\\n\"}\n");

  // The same text from standard input into a file, and in place.
  r = box.run({"-o", "out.txt"}, kNulText);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read("out.txt"), kNulCorrected);
  r = box.run({"-i", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read("a.md"), kNulCorrected);
  EXPECT_EQ(box.read("a.bak"), kNulText);

  // The text report writes the corrected text byte for byte, NULs included.
  r = box.run({}, bytes("We utilize\0it.\n\0"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, bytes("We use\0it.\n\0") +
                       "\n\n── Changes ──\n  ⚠ artifact-utilize: \"utilize\" → \"use\"\n\n");
}

const std::string kBom = "\xef\xbb\xbf";

TEST(Hostile, AByteOrderMarkIsKeptAndCountedInOffsets) {
  Sandbox box;
  // A misspelling right after the mark: the mark is not part of the word.
  box.write("a.md", kBom + "teh cat utilize it.\n");
  RunResult r = box.run({"--format", "json", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\"changes\":[{\"category\":\"spelling\",\"description\":\"Possible misspelling: "
            "'teh'\",\"length\":3,\"offset\":3,\"original\":\"teh\",\"rule\":"
            "\"spelling-misspelled\",\"severity\":\"warning\",\"suggestion\":\"the\"},"
            "{\"category\":\"artifact\",\"description\":\"'utilize' → 'use'\",\"length\":7,"
            "\"offset\":11,\"original\":\"utilize\",\"rule\":\"artifact-utilize\",\"severity\":"
            "\"warning\",\"suggestion\":\"use\"}],\"corrected\":\"" +
                kBom + "the cat use it.\\n\",\"original\":\"" + kBom +
                "teh cat utilize it.\\n\"}\n");

  // In place: the mark stays, once, and a second run finds nothing more to change.
  r = box.run({"-i", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read("a.md"), kBom + "the cat use it.\n");
  r = box.run({"-i", "--ci", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read("a.md"), kBom + "the cat use it.\n");
  EXPECT_EQ(box.read("a.bak"), kBom + "the cat use it.\n");

  // The line comparison keeps the mark at the start of the first line.
  r = box.run({"--format", "diff"}, kBom + "There is many reasons.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "- " + kBom + "There is many reasons.\n+ " + kBom + "There are many reasons.\n\n");
}

const std::string kCrlf =
    "There is many reasons.\r\nWe do it in order\r\nto help.\r\nNothing else.\r\n";
const std::string kCrlfCorrected =
    "There are many reasons.\r\nWe do it to help.\r\nNothing else.\r\n";

TEST(Hostile, CarriageReturnsAreKeptAndFixesStillApply) {
  Sandbox box;
  box.write("a.md", kCrlf);

  // A phrase broken across a CR LF line end is found, its CR LF in the matched text.
  RunResult r = box.run({"--severity", "suggestion", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kCrlfCorrected +
                       "\n\n── Changes ──\n"
                       "  ✗ grammar-sv-agreement-6: \"There is many\" → \"There are many\"\n"
                       "  ℹ style-wordiness-in-order-to: \"in order\r\nto\" → \"to\"\n\n");

  r = box.run({"--severity", "suggestion", "--format", "json", "a.md"});
  EXPECT_EQ(r.status, 0);
  const auto doc = nlohmann::json::parse(r.out);
  ASSERT_EQ(doc.at("changes").size(), 2u);
  EXPECT_EQ(doc["changes"][1]["offset"], 33);
  EXPECT_EQ(doc["changes"][1]["length"], 12);
  EXPECT_EQ(doc["corrected"], kCrlfCorrected);

  // The line comparison pairs lines without their CRs; the joined line shifts the rest.
  r = box.run({"--format", "diff", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "- There is many reasons.\n+ There are many reasons.\n"
            "- We do it in order\n+ We do it to help.\n"
            "- to help.\n+ Nothing else.\n"
            "- Nothing else.\n\n");

  // Files get every CR back.
  r = box.run({"-i", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read("a.md"), kCrlfCorrected);
  EXPECT_EQ(box.read("a.bak"), kCrlf);

  // A lone CR (old Mac line ends) is not a line end for the comparison.
  r = box.run({"--format", "diff"}, "We utilize it.\rNothing else.\r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "- We utilize it.\rNothing else.\r\n+ We use it.\rNothing else.\r\n\n");
}

// ---------------------------------------------------------------------------------------
// Very large texts.

const std::string kParagraph =
    "The committee met on a quiet morning to review the plans for the new library. Several "
    "members wanted to utilize the old building, while others preferred a fresh start on the "
    "hill. After a long talk they agreed to ask the town for more time and to share the drafts "
    "with every school in the area.\n";
const std::string kParagraphCorrected =
    "The committee met on a quiet morning to review the plans for the new library. Several "
    "members wanted to use the old building, while others preferred a fresh start on the "
    "hill. After a long talk they agreed to ask the town for more time and to share the drafts "
    "with every school in the area.\n";

TEST(Hostile, BigFile100MB) {
  const std::size_t copies = (100u << 20) / kParagraph.size() + 1;
  Sandbox box;
  box.write("big.md", repeated(kParagraph, copies));
  RunOptions options;
  options.timeout_seconds = 300;
  RunResult r = box.run({"-v", "-o", "out.txt", "big.md"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "[mendwise] Written to out.txt\n[mendwise] " + std::to_string(copies) +
                       " issues found\n");
  const auto out = box.read("out.txt");
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->size(), kParagraphCorrected.size() * copies);
  EXPECT_TRUE(*out == repeated(kParagraphCorrected, copies));  // Not printed when it fails.
}

TEST(Hostile, BigLine10MB) {
  const std::string sentence = "We utilize the tools and keep the notes short. ";
  const std::size_t copies = (10u << 20) / sentence.size() + 1;
  const std::string line = repeated(sentence, copies);
  const std::string corrected = repeated("We use the tools and keep the notes short. ", copies);
  Sandbox box;
  box.write("line.md", line);
  RunOptions options;
  options.timeout_seconds = 120;
  RunResult r = box.run({"-v", "--format", "diff", "line.md"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "[mendwise] " + std::to_string(copies) + " issues found\n");
  EXPECT_EQ(r.out.size(), line.size() + corrected.size() + 7);
  EXPECT_TRUE(r.out == "- " + line + "\n+ " + corrected + "\n\n");  // Not printed when it fails.
}

TEST(Hostile, AHundredThousandFindingsInOneText) {
  constexpr std::size_t kCount = 100'000;
  Sandbox box;
  box.write("a.md", repeated("utilize ", kCount));
  RunResult r = box.run({"--format", "json", "--ci", "a.md"});
  EXPECT_EQ(r.status, 2);  // Warnings only.
  EXPECT_EQ(r.err, "");
  const auto doc = nlohmann::json::parse(r.out);
  const auto& changes = doc.at("changes");
  ASSERT_EQ(changes.size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    if (changes[i]["rule"] != "artifact-utilize" || changes[i]["offset"] != 8 * i) {
      ADD_FAILURE() << "change " << i << ": " << changes[i].dump();
      break;
    }
  }
  EXPECT_TRUE(doc.at("corrected") == repeated("use ", kCount));
}

// ---------------------------------------------------------------------------------------
// Rule files: patterns beyond the engine's limits, and very many rules.

std::string rule(const std::string& id, const std::string& pattern, const std::string& fix,
                 const std::string& description = "d") {
  // Literal strings: the pattern's backslashes reach the engine as written.
  return "[[rules]]\nid = \"" + id + "\"\ncategory = \"style\"\nseverity = \"warning\"\n" +
         "description = \"" + description + "\"\npattern = '" + pattern + "'\nfix = \"" + fix +
         "\"\n\n";
}

struct PatternCase {
  const char* what;
  std::string pattern;
  bool compiles;  // When it does, it finds the "z" of the text.
};

const PatternCase kPatternCases[] = {
    {"10,000 nested capturing groups", repeated("(", 10000) + "z" + repeated(")", 10000), false},
    {"10,000 nested groups without capture", repeated("(?:", 10000) + "z" + repeated(")", 10000),
     true},
    {"a repeated repetition", "z{1000}{1000}", false},
    {"a repeated group of repetitions", "(z{1000}){1000}", false},
    {"a repetition count over any limit", "z{4294967296}", false},
    {"100,000 nested brackets", repeated("[", 100000) + "z" + repeated("]", 100000), true},
    {"200 nested repetitions", repeated("(?:", 200) + "z+" + repeated(")+", 200), true},
};

TEST(Hostile, PatternsBeyondTheEnginesLimitsAreDroppedQuietly) {
  for (const PatternCase& c : kPatternCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.write("rules.toml",
              rule("hostile", c.pattern, "Z") + rule("plain", "\\bvery\\b", "really"));
    box.write("a.md", "It is very odd. z\n");
    RunOptions options;
    options.timeout_seconds = 20;
    RunResult r = box.run({"-c", "rules.toml", "--format", "json", "a.md"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto doc = nlohmann::json::parse(r.out);
    std::vector<std::string> expected_ids = {"plain"};
    if (c.compiles) expected_ids.push_back("hostile");
    EXPECT_EQ(rule_ids(r.out), expected_ids);
    EXPECT_EQ(doc.at("corrected"), c.compiles ? "It is really odd. Z\n" : "It is really odd. z\n");

    // The loader keeps the rule: it is listed although it never matches.
    r = box.run({"-c", "rules.toml", "--list-rules"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "hostile [warning] style - d\nplain [warning] style - d\n");
  }
}

TEST(Hostile, ARuleFileNestedBeyondTheTomlReadersDepthFails) {
  Sandbox box;
  box.write("arrays.toml", "x = " + repeated("[", 100000) + repeated("]", 100000) + "\n" +
                               rule("plain", "\\bvery\\b", "really"));
  box.write("a.md", "It is very odd.\n");
  RunResult r = box.run({"-c", "arrays.toml", "-o", "out.txt", "a.md"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error: TOML parse error at line 1, column 261: Error while parsing value: exceeded "
            "maximum nested value depth of 256 (TOML_MAX_NESTED_VALUES)\n");
  EXPECT_FALSE(box.exists("out.txt"));
}

TEST(Hostile, BigRuleFile10000Rules) {
  constexpr int kRules = 10000;
  std::string file;
  for (int i = 0; i < kRules; ++i) {
    const std::string n = std::to_string(i);
    file += rule("r" + n, "\\bw" + n + "x\\b", "v" + n, "Rule " + n);
  }
  Sandbox box;
  box.write("rules.toml", file);
  box.write("a.md", "w0x w4242x and w9999x\n");
  RunResult r = box.run({"-c", "rules.toml", "--format", "json", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(rule_ids(r.out), (std::vector<std::string>{"r0", "r4242", "r9999"}));
  EXPECT_EQ(nlohmann::json::parse(r.out).at("corrected"), "v0 v4242 and v9999\n");

  r = box.run({"-c", "rules.toml", "--list-rules"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kRules);
  EXPECT_TRUE(r.out.starts_with("r0 [warning] style - Rule 0\nr1 [warning] style - Rule 1\n"));
  EXPECT_TRUE(r.out.ends_with("\nr9999 [warning] style - Rule 9999\n"));
}

// ---------------------------------------------------------------------------------------
// Batch mode over a large folder.

TEST(Hostile, BigBatchOf10000Files) {
  constexpr int kFiles = 10000;
  Sandbox box;
  for (int i = 0; i < kFiles; ++i) {
    box.write("docs/f" + std::to_string(i) + ".md", "We utilize it.\n");
  }
  RunOptions options;
  options.timeout_seconds = 300;
  RunResult r = box.run({"--batch", "docs"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  // One progress line per file, each once, in whatever order the folder lists them.
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(r.out.substr(start, end - start));
  }
  std::vector<std::string> expected;
  for (int i = 0; i < kFiles; ++i) {
    const std::string stem = "docs/f" + std::to_string(i);
    expected.push_back(stem + ".md → " + stem + ".corrected (1 issues)");
  }
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines.size(), expected.size());
  EXPECT_TRUE(lines == expected);  // Not printed when it fails: 10,000 lines.

  int intact = 0;
  for (int i = 0; i < kFiles; ++i) {
    const std::string stem = "docs/f" + std::to_string(i);
    intact += box.read(stem + ".corrected") == "We use it.\n" &&
              box.read(stem + ".md") == "We utilize it.\n";
  }
  EXPECT_EQ(intact, kFiles);
  EXPECT_EQ(tree(box.work() / "docs").size(), 2u * kFiles);  // No temporary file is left.
}

// ---------------------------------------------------------------------------------------
// Paths that name something other than a file.

struct NotAFile {
  std::vector<std::string> args;
  std::string err;
};

const NotAFile kNotAFile[] = {
    // A named pipe without a writer would block the read for ever.
    {{"p.md"}, "Error: Cannot read input: File 'p.md' is not a regular file\n"},
    {{"-i", "p.md"}, "Error: Cannot read input: File 'p.md' is not a regular file\n"},
    {{"-o", "out.txt", "p.md"}, "Error: Cannot read input: File 'p.md' is not a regular file\n"},
    {{"--original", "p.md", "a.md"}, "Error: File 'p.md' is not a regular file\n"},
    // Devices that never end.
    {{"/dev/zero"}, "Error: Cannot read input: File '/dev/zero' is not a regular file\n"},
    {{"-i", "/dev/full"}, "Error: Cannot read input: File '/dev/full' is not a regular file\n"},
    {{"--original", "/dev/urandom", "a.md"}, "Error: File '/dev/urandom' is not a regular file\n"},
    // A socket cannot be opened at all.
    {{"s.md"}, "Error: Cannot read input: No such device or address\n"},
    // Nor can a pipe nobody reads be written, nor a pipe take the place of a backup.
    {{"-o", "p.md", "a.md"}, "Error: No such device or address\n"},
    {{"-i", "a.md"}, "Error: Cannot create backup 'a.bak': it is not a regular file\n"},
};

TEST(Hostile, PathsThatAreNotFilesFailWithoutBlocking) {
  for (const NotAFile& c : kNotAFile) {
    SCOPED_TRACE(joined(c.args));
    Sandbox box;
    box.write("a.md", "We utilize it.\n");
    ASSERT_EQ(::mkfifo((box.work() / "p.md").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((box.work() / "a.bak").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = (box.work() / "s.md").string();
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const auto before = tree(box.work());

    RunOptions options;
    options.timeout_seconds = 10;
    RunResult r = box.run(c.args, options);
    ::close(sock);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(box.read("a.md"), "We utilize it.\n");
    EXPECT_EQ(tree(box.work()), before);
  }
}

// The input's error is told apart by its kind, whatever the path says: a path that contains
// the words of the UTF-8 message still gets its own error.
TEST(Hostile, AnInputNamedLikeTheUtf8ErrorGetsItsOwnError) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case kCases[] = {
      {{"p not valid UTF-8"},
       "Error: Cannot read input: File 'p not valid UTF-8' is not a regular file\n"},
      {{"-o", "out.txt", "stream did not contain valid UTF-8"},
       "Error: Cannot read input: File 'stream did not contain valid UTF-8' is not a regular "
       "file\n"},
      {{"zero not valid UTF-8.md"},
       "Error: Cannot read input: File 'zero not valid UTF-8.md' is not a regular file\n"},
      // The UTF-8 error itself, for a file whose name says nothing of it.
      {{"bin.md"}, kNotUtf8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(joined(c.args));
    Sandbox box;
    ASSERT_EQ(::mkfifo((box.work() / "p not valid UTF-8").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((box.work() / "stream did not contain valid UTF-8").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", box.work() / "zero not valid UTF-8.md");
    box.write("bin.md", "a \xc0\xaf b\n");
    RunOptions options;
    options.timeout_seconds = 10;
    const RunResult r = box.run(c.args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// /dev/null is the one device read like a file: it is empty.
TEST(Hostile, DevNullIsAnEmptyInput) {
  Sandbox box;
  box.write("empty.md", "");
  const RunResult empty = box.run({"empty.md"});
  const RunResult null = box.run({"/dev/null"});
  EXPECT_EQ(null.status, empty.status);
  EXPECT_EQ(null.out, empty.out);
  EXPECT_EQ(null.err, empty.err);
  EXPECT_NE(null.out + null.err, "");
}

TEST(Hostile, PipesWithSomeoneAtTheOtherEndWork) {
  Sandbox box;
  // /dev/stdin is the pipe the harness writes into, as `mendwise <(cmd)` names a pipe.
  RunResult r = box.run({"-o", "out.txt", "/dev/stdin"}, "We utilize it.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(box.read("out.txt"), "We use it.\n");

  // A named pipe as the output, with this test as its reader.
  const fs::path fifo = box.work() / "p.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  r = box.run({"-o", "p.txt", "-v"}, "We utilize it.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "[mendwise] Written to p.txt\n[mendwise] 1 issues found\n");
  char buffer[64] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 11);
  ::close(reader);
  EXPECT_STREQ(buffer, "We use it.\n");
}

// The harness reads both outputs through pipes, as `mendwise -o /dev/stdout | cat` would:
// the corrected text alone goes down the pipe, and no file appears anywhere.
TEST(Hostile, AnOutputOnTheStandardStreamsIsWrittenIntoThePipe) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const Case kCases[] = {
      {{"-o", "/dev/stdout"}, "We use it.\n", ""},
      {{"-o", "/dev/stdout", "a.md", "--format", "json"}, "We use it.\n", ""},
      {{"-o", "/proc/self/fd/1"}, "We use it.\n", ""},
      {{"-o", "/dev/fd/1", "-q"}, "We use it.\n", ""},
      {{"-o", "/dev/stderr", "-v"},
       "",
       "We use it.\n[mendwise] Written to /dev/stderr\n[mendwise] 1 issues found\n"},
      // A link of the user's own to standard output.
      {{"-o", "out.txt", "a.md"}, "We use it.\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(joined(c.args));
    Sandbox box;
    box.write("a.md", "We utilize it.\n");
    fs::create_symlink("/dev/stdout", box.work() / "out.txt");
    RunOptions options;
    options.stdin_text = "We utilize it.\n";
    options.timeout_seconds = 10;
    const RunResult r = box.run(c.args, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // Only the two entries made above: no temporary file, no file for the output.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(box.work())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.md", "out.txt"}));
    EXPECT_EQ(box.read("a.md"), "We utilize it.\n");
  }
}

// ---------------------------------------------------------------------------------------
// Destinations that cannot be written.

struct OutputCase {
  std::vector<std::string> args;
  std::string err;
};

const OutputCase kOutputCases[] = {
    {{"-o", "a.md/out.txt", "a.md"}, "Error: Not a directory\n"},
    {{"-o", "x/y/z/out.txt", "a.md"}, "Error: No such file or directory\n"},
    {{"-o", "x/y/z/out.txt", "-v"}, "Error: No such file or directory\n"},
    // A link into a folder that does not exist: the folder is not made.
    {{"-o", "dangling.txt", "a.md"}, "Error: No such file or directory\n"},
    {{"-o", "/dev/full", "-v", "a.md"}, "Error: No space left on device\n"},
};

TEST(Hostile, AnOutputThatCannotBeWrittenCreatesNothing) {
  for (const OutputCase& c : kOutputCases) {
    SCOPED_TRACE(joined(c.args));
    Sandbox box;
    box.write("a.md", "We utilize it.\n");
    fs::create_symlink("missing/out.txt", box.work() / "dangling.txt");
    const auto before = tree(box.work());
    RunResult r = box.run(c.args, "We utilize it.\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(box.read("a.md"), "We utilize it.\n");
    EXPECT_EQ(tree(box.work()), before);
  }
}

struct ReadOnlyCase {
  const char* what;
  fs::perms file;
  fs::perms folder;
  std::vector<std::string> args;
  std::string user_err;  // For an ordinary user; root writes anyway.
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"read-only file",
     fs::perms(0444),
     fs::perms(0755),
     {"-i", "a.md"},
     "Error: Permission denied\n"},
    {"read-only file, no backup",
     fs::perms(0444),
     fs::perms(0755),
     {"-i", "--no-backup", "a.md"},
     "Error: Permission denied\n"},
    {"private file", fs::perms(0600), fs::perms(0755), {"-i", "a.md"}, ""},
    {"read-only folder",
     fs::perms(0644),
     fs::perms(0555),
     {"-i", "a.md"},
     "Error: Cannot create backup 'a.bak': Permission denied\n"},
    {"read-only folder, no backup",
     fs::perms(0644),
     fs::perms(0555),
     {"-i", "--no-backup", "a.md"},
     "Error: Permission denied\n"},
};

TEST(Hostile, InPlaceOnAReadOnlyFileOrFolder) {
  const bool root = ::geteuid() == 0;
  for (const ReadOnlyCase& c : kReadOnlyCases) {
    SCOPED_TRACE(std::string(c.what) + (root ? " as root" : ""));
    Sandbox box;
    const fs::path folder = box.work() / "docs";
    box.write("docs/a.md", "We utilize it.\n");
    fs::permissions(folder / "a.md", c.file);
    fs::permissions(folder, c.folder);
    RunOptions options;
    options.cwd = "work/docs";
    RunResult r = box.run(c.args, options);
    const bool backup = c.args[1] != "--no-backup";
    if (root || c.user_err.empty()) {
      // Root may write whatever the permission bits say, like any editor run as root; the
      // file keeps its bits, and the backup gets the same ones.
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "[mendwise] Corrected in-place: a.md\n");
      EXPECT_EQ(box.read("docs/a.md"), "We use it.\n");
      EXPECT_EQ(fs::status(folder / "a.md").permissions(), c.file);
      if (backup) {
        EXPECT_EQ(box.read("docs/a.bak"), "We utilize it.\n");
        EXPECT_EQ(fs::status(folder / "a.bak").permissions(), c.file);
      }
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.user_err);
      EXPECT_EQ(box.read("docs/a.md"), "We utilize it.\n");
    }
    EXPECT_EQ(r.out, "");
    for (const std::string& name : tree(folder)) {
      EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }
  }
}

// ---------------------------------------------------------------------------------------
// A full file system.

/// A small tmpfs mounted over a folder in a mount namespace private to this test process, so
/// nothing of it is seen outside. Mounting needs root; `skip_reason` says why it failed.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    if (::geteuid() != 0) {
      skip_reason_ = "mounting a small file system needs root";
      return;
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k") != 0) {
      skip_reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::optional<std::string>& skip_reason() const { return skip_reason_; }

  /// Takes every free block with one file, "fill"; true when none is left.
  bool fill() const {
    const int fd = ::open((at_ / "fill").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
    struct statvfs st;
    return ::statvfs(at_.c_str(), &st) == 0 && st.f_bavail == 0;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::optional<std::string> skip_reason_;
};

struct FullCase {
  std::vector<std::string> args;
  std::map<std::string, std::string> files;  // Besides a.md, before the run.
  std::string err;
};

// Two pages of text: an older one-page backup would be half overwritten by a plain copy.
const std::string kLongText = repeated("We utilize it. ", 400);

const FullCase kFullCases[] = {
    {{"-i", "a.md"}, {}, "Error: Cannot create backup 'a.bak': No space left on device\n"},
    {{"-i", "-v", "a.md"},
     {{"a.bak", "older backup\n"}},
     "Error: Cannot create backup 'a.bak': No space left on device\n"},
    {{"-i", "--no-backup", "-v", "a.md"}, {}, "Error: No space left on device\n"},
    {{"-o", "out.txt", "-v", "a.md"}, {}, "Error: No space left on device\n"},
    {{"-o", "out.txt", "a.md"},
     {{"out.txt", "older output\n"}},
     "Error: No space left on device\n"},
    {{"--batch", "."}, {{"b.txt", "We utilize it.\n"}}, "Error: No space left on device\n"},
};

TEST(Hostile, AFullDiskLeavesTheUsersFilesAsTheyWere) {
  for (const FullCase& c : kFullCases) {
    SCOPED_TRACE(joined(c.args));
    Sandbox box;
    fs::create_directories(box.work() / "disk");
    SmallDisk disk(box.work() / "disk");
    if (disk.skip_reason()) GTEST_SKIP() << *disk.skip_reason();
    std::map<std::string, std::string> files = c.files;
    files["a.md"] = kLongText;
    for (const auto& [name, content] : files) box.write("disk/" + name, content);
    ASSERT_TRUE(disk.fill());
    const auto before = tree(box.work() / "disk");

    RunOptions options;
    options.cwd = "work/disk";
    RunResult r = box.run(c.args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    for (const auto& [name, content] : files) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(box.read("disk/" + name) == content);
    }
    EXPECT_EQ(tree(box.work() / "disk"), before);
  }
}

}  // namespace
}  // namespace mendwise::e2e
