// The HTML page loaded in a real browser: hostile text in every field must come out as text.
//
// Headless Chromium loads the page from a temporary file and dumps the DOM after the page's
// scripts (if any got in) have run; dom_summary.py reduces that DOM to JSON, which is compared
// with what the page should hold. Skipped when Chromium or python3 is not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "output/output.h"
#include "output/test_findings.h"

namespace mendwise {
namespace {

using test::finding;

constexpr const char* kChromium = "/usr/bin/chromium";

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/mendwise-html-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The exit status of a shell command, or -1 when it did not exit normally.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HtmlInBrowser, HostileTextStaysText) {
  if (!std::filesystem::exists(kChromium)) {
    GTEST_SKIP() << kChromium << " is not installed; the HTML page is not checked in a browser";
  }
  if (run("python3 -c pass >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not installed; the browser's DOM cannot be read";
  }

  const std::string original =
      "Hello <b>world</b> & \"friends\"\n"
      "<script>document.title='pwned'</script>\n"
      "Keep &amp; this\n"
      "<img src=x onerror=\"document.body.innerHTML=''\">\n";
  const std::string corrected =
      "Hello <i>world</i> & 'friends'\n"
      "<script>document.title='pwned'</script>\n"
      "Keep &amp; this\n";
  const std::vector<RuleMatch> findings = {
      finding("<script>document.title='rule'</script>", RuleCategory::Grammar, RuleSeverity::Error,
              "d", 6, 12, "<b>world</b>", "<i>world</i>"),
      finding("a&b\"c", RuleCategory::Style, RuleSeverity::Warning, "d", 21, 9, "\"friends\"",
              "'friends'"),
      finding("x\"><b>y</b>", RuleCategory::Artifact, RuleSeverity::Suggestion, "d", 0, 1,
              "<img src=x onerror=\"document.title='img'\">", std::nullopt),
      finding("ent", RuleCategory::Spelling, RuleSeverity::Error, "d", 0, 1, "&amp;",
              "&lt;/td&gt;</td></tr></table><b>out</b><!-- c -->"),
  };

  TempDir dir;
  ASSERT_FALSE(dir.path().empty()) << "cannot create a temporary folder";
  const std::filesystem::path page = dir.path() / "report.html";
  const std::filesystem::path dom = dir.path() / "dom.html";
  const std::filesystem::path log = dir.path() / "chromium.log";
  const std::filesystem::path summary = dir.path() / "summary.json";
  std::ofstream(page, std::ios::binary)
      << OutputFormatter::format_html(original, corrected, findings);

  // `timeout` bounds a browser that hangs: TERM after 90 s, KILL 10 s later.
  const std::string chromium =
      "timeout -k 10 90 " + std::string(kChromium) +
      " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync"
      " --user-data-dir='" +
      (dir.path() / "profile").string() + "' --dump-dom 'file://" + page.string() + "' >'" +
      dom.string() + "' 2>'" + log.string() + "'";
  const int status = run(chromium);
  ASSERT_NE(status, 124) << "chromium did not finish within 90 seconds";
  ASSERT_EQ(status, 0) << "chromium failed:\n" << read_file(log);
  ASSERT_FALSE(read_file(dom).empty()) << "chromium dumped no DOM:\n" << read_file(log);

  const std::string helper = std::string(MENDWISE_SOURCE_DIR) + "/tests/output/dom_summary.py";
  ASSERT_EQ(run("python3 '" + helper + "' '" + dom.string() + "' >'" + summary.string() + "'"), 0);
  const nlohmann::json got = nlohmann::json::parse(read_file(summary));

  // Nothing ran: a script that got in would have changed the title.
  EXPECT_EQ(got.at("title"), "MendWise Report");
  EXPECT_EQ(got.at("stats"), nlohmann::json::array({"2", "1", "3"}));
  EXPECT_EQ(got.at("summary"), "MendWise v0.1.0 \xC2\xB7 4 total issues");

  nlohmann::json rows = nlohmann::json::array();
  rows.push_back(nlohmann::json::array({"Rule", "Category", "Severity", "Original", "Fix"}));
  for (const RuleMatch& m : findings) {
    rows.push_back(nlohmann::json::array({m.rule_id, test::word(m.category), test::word(m.severity),
                                          m.original, m.suggestion.value_or("-")}));
  }
  EXPECT_EQ(got.at("rows"), rows);

  // Pairs written as arrays: a braced list of two-element lists would become a JSON object.
  const nlohmann::json diff = nlohmann::json::array({
      nlohmann::json::array({"line removed", "- Hello <b>world</b> & \"friends\""}),
      nlohmann::json::array({"line added", "+ Hello <i>world</i> & 'friends'"}),
      nlohmann::json::array({"line unchanged", "  <script>document.title='pwned'</script>"}),
      nlohmann::json::array({"line unchanged", "  Keep &amp; this"}),
      nlohmann::json::array(
          {"line removed", "- <img src=x onerror=\"document.body.innerHTML=''\">"}),
  });
  EXPECT_EQ(got.at("diff"), diff);

  // The page's elements, in document order: only the report's own markup, no injected element,
  // attribute or comment. The browser adds <tbody> to the table.
  std::vector<std::string> expected_tags = {"html",  "head", "meta", "title",
                                            "style", "body", "h1",   "div"};
  for (int stat = 0; stat < 3; ++stat) expected_tags.insert(expected_tags.end(), 3, "div");
  expected_tags.insert(expected_tags.end(), {"h2", "table", "tbody", "tr"});
  expected_tags.insert(expected_tags.end(), 5, "th");
  for (std::size_t row = 0; row < findings.size(); ++row) {
    expected_tags.push_back("tr");
    expected_tags.insert(expected_tags.end(), 5, "td");
  }
  expected_tags.insert(expected_tags.end(), {"h2", "div"});
  expected_tags.insert(expected_tags.end(), diff.size(), "div");
  expected_tags.push_back("div");

  const std::set<std::string> allowed_attributes = {"lang", "charset", "class"};
  std::vector<std::string> tags;
  for (const nlohmann::json& element : got.at("elements")) {
    tags.push_back(element.at(0).get<std::string>());
    for (const auto& [name, value] : element.at(1).items()) {
      EXPECT_TRUE(allowed_attributes.contains(name))
          << "unexpected attribute " << name << "=" << value << " on <" << tags.back() << ">";
    }
  }
  EXPECT_EQ(tags, expected_tags);
}

}  // namespace
}  // namespace mendwise
