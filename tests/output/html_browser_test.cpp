// The HTML page loaded in a real browser: hostile text in every field must come out as text,
// and the page's layout must keep the text's white space and stay within the window.
//
// Headless Chromium loads the page from a temporary file and dumps the DOM after the page's
// scripts (if any got in) have run; dom_summary.py reduces that DOM to JSON, which is compared
// with what the page should hold. For the layout, the test appends a script of its own that
// measures the laid-out page and leaves its figures in the DOM. Skipped when Chromium or
// python3 is not installed.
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
#include "version.h"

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

// Why the page cannot be checked here, or an empty text when it can.
std::string missing_browser() {
  if (!std::filesystem::exists(kChromium)) {
    return std::string(kChromium) + " is not installed; the HTML page is not checked in a browser";
  }
  if (run("python3 -c pass >/dev/null 2>&1") != 0) {
    return "python3 is not installed; the browser's DOM cannot be read";
  }
  return {};
}

// Loads the page in headless Chromium (a window `width` pixels wide when given) and returns
// dom_summary.py's JSON of the DOM the browser dumped; on failure the test fails and the
// result is null.
nlohmann::json render(const std::string& page_text, std::optional<int> width = std::nullopt) {
  TempDir dir;
  EXPECT_FALSE(dir.path().empty()) << "cannot create a temporary folder";
  if (dir.path().empty()) return nullptr;
  const std::filesystem::path page = dir.path() / "report.html";
  const std::filesystem::path dom = dir.path() / "dom.html";
  const std::filesystem::path log = dir.path() / "chromium.log";
  const std::filesystem::path summary = dir.path() / "summary.json";
  std::ofstream(page, std::ios::binary) << page_text;

  const std::string window =
      width ? " --window-size=" + std::to_string(*width) + ",800 --hide-scrollbars" : "";
  // `timeout` bounds a browser that hangs: TERM after 90 s, KILL 10 s later.
  const std::string chromium =
      "timeout -k 10 90 " + std::string(kChromium) +
      " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync" +
      window + " --user-data-dir='" + (dir.path() / "profile").string() + "' --dump-dom 'file://" +
      page.string() + "' >'" + dom.string() + "' 2>'" + log.string() + "'";
  const int status = run(chromium);
  EXPECT_NE(status, 124) << "chromium did not finish within 90 seconds";
  EXPECT_EQ(status, 0) << "chromium failed:\n" << read_file(log);
  EXPECT_FALSE(read_file(dom).empty()) << "chromium dumped no DOM:\n" << read_file(log);
  if (status != 0 || read_file(dom).empty()) return nullptr;

  const std::string helper = std::string(MENDWISE_SOURCE_DIR) + "/tests/output/dom_summary.py";
  const int parsed =
      run("python3 '" + helper + "' '" + dom.string() + "' >'" + summary.string() + "'");
  EXPECT_EQ(parsed, 0) << "dom_summary.py failed";
  if (parsed != 0) return nullptr;
  return nlohmann::json::parse(read_file(summary));
}

TEST(HtmlInBrowser, HostileTextStaysText) {
  if (const std::string why = missing_browser(); !why.empty()) GTEST_SKIP() << why;

  const std::string original =
      "Hello <b>world</b> & \"friends\"\n"
      "<script>document.title='pwned'</script>\n"
      "Keep &amp; this\n"
      "<img src=x onerror=\"document.body.innerHTML=''\">\n";
  const std::string corrected =
      "Hello <i>world</i> & 'friends'\n"
      "<script>document.title='pwned'</script>\n"
      "Keep &amp; this\n";
  const std::vector<Finding> findings = {
      finding("<script>document.title='rule'</script>", RuleCategory::Grammar, RuleSeverity::Error,
              "d", 6, 12, "<b>world</b>", "<i>world</i>"),
      finding("a&b\"c", RuleCategory::Style, RuleSeverity::Warning, "d", 21, 9, "\"friends\"",
              "'friends'"),
      finding("x\"><b>y</b>", RuleCategory::Artifact, RuleSeverity::Suggestion, "d", 0, 1,
              "<img src=x onerror=\"document.title='img'\">", std::nullopt),
      finding("ent", RuleCategory::Spelling, RuleSeverity::Error, "d", 0, 1, "&amp;",
              "&lt;/td&gt;</td></tr></table><b>out</b><!-- c -->"),
  };

  const nlohmann::json got = render(OutputFormatter::format_html(original, corrected, findings));
  ASSERT_FALSE(got.is_null());

  // Nothing ran: a script that got in would have changed the title.
  EXPECT_EQ(got.at("title"), "MendWise Report");
  EXPECT_EQ(got.at("stats"), nlohmann::json::array({"2", "1", "3"}));
  EXPECT_EQ(got.at("summary"), "MendWise v" + std::string(kVersion) + " \xC2\xB7 4 total issues");

  nlohmann::json rows = nlohmann::json::array();
  rows.push_back(nlohmann::json::array({"Rule", "Category", "Severity", "Original", "Fix"}));
  for (const Finding& m : findings) {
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

// Appended to the page by the layout test: measures the laid-out page and leaves the figures,
// as JSON, in a <pre id="measure"> for the DOM dump.
//   width     the window's width in CSS pixels; page: the page's scroll width
//   overflow  every element that reaches past the window's edges, or whose content is wider
//             than its box
//   lines     for each diff line: its rendered text (innerText, which drops white space the
//             layout collapsed), the distance from its left edge to its first character that
//             is not white space, and its height
constexpr const char* kMeasure = R"(<script>
(() => {
  const width = document.documentElement.clientWidth;
  const overflow = [];
  for (const el of document.body.querySelectorAll('*')) {
    const box = el.getBoundingClientRect();
    const name = el.tagName.toLowerCase() + (el.className ? '.' : '') +
                 el.className.split(' ').join('.');
    if (box.left < -0.5 || box.right > width + 0.5) {
      overflow.push(name + ' spans ' + Math.round(box.left) + '..' + Math.round(box.right));
    } else if (el.clientWidth > 0 && el.scrollWidth > el.clientWidth + 1) {
      overflow.push(name + ' holds ' + el.scrollWidth + ' px in ' + el.clientWidth + ' px');
    }
  }
  const lines = [...document.querySelectorAll('.line')].map(line => {
    const box = line.getBoundingClientRect();
    const first = line.textContent.search(/\S/);
    let indent = null;
    if (first >= 0) {
      const range = document.createRange();
      range.setStart(line.firstChild, first);
      range.setEnd(line.firstChild, first + 1);
      indent = range.getBoundingClientRect().left - box.left;
    }
    return {text: line.innerText, indent: indent, height: box.height};
  });
  const out = document.createElement('pre');
  out.id = 'measure';
  out.textContent = JSON.stringify({
    width: width, page: document.documentElement.scrollWidth, overflow: overflow, lines: lines});
  document.body.appendChild(out);
})();
</script>
)";

TEST(HtmlInBrowser, LayoutKeepsWhiteSpaceAndFitsTheWindow) {
  if (const std::string why = missing_browser(); !why.empty()) GTEST_SKIP() << why;

  const std::string url = "https://example.com/" + std::string(300, 'a');
  const std::string common =
      "A plain line\n"
      "    indented by four\n"
      "  \tafter a tab\n"
      "runs    of     spaces\n"
      "\n"
      "See " +
      url + " for more.\n";
  const std::string original = common + "teh end\n";
  const std::string corrected = common + "the end\n";
  const std::vector<Finding> findings = {
      finding("style-long-link", RuleCategory::Style, RuleSeverity::Warning, "d", common.find(url),
              url.size(), url, url + "/"),
      finding("spelling-misspelled", RuleCategory::Spelling, RuleSeverity::Warning, "d",
              common.size(), 3, "teh", "the"),
  };
  std::string page = OutputFormatter::format_html(original, corrected, findings);
  const std::size_t body_end = page.rfind("</body>");
  ASSERT_NE(body_end, std::string::npos);
  page.insert(body_end, kMeasure);

  // What each diff line holds, white space included.
  const std::vector<std::string> texts = {"  A plain line",
                                          "      indented by four",
                                          "    \tafter a tab",
                                          "  runs    of     spaces",
                                          "  ",
                                          "  See " + url + " for more.",
                                          "- teh end",
                                          "+ the end"};

  // 500 px is the narrowest window headless Chromium opens; the page's body is 900 px at most.
  for (const int width : {500, 1280}) {
    SCOPED_TRACE("window " + std::to_string(width) + " px wide");
    const nlohmann::json got = render(page, width);
    ASSERT_FALSE(got.is_null());
    ASSERT_TRUE(got.at("measure").is_string()) << "the measuring script did not run";
    const nlohmann::json m = nlohmann::json::parse(got.at("measure").get<std::string>());

    EXPECT_EQ(m.at("width"), width);
    EXPECT_EQ(m.at("overflow"), nlohmann::json::array());
    EXPECT_LE(m.at("page").get<double>(), m.at("width").get<double>());

    const nlohmann::json& lines = m.at("lines");
    ASSERT_EQ(lines.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(lines[i].at("text"), texts[i]) << "line " << i;
    }
    // The diff font is monospaced: "  A" starts two spaces in, "      i" six, and the tab
    // after four spaces reaches the next tab stop, eight spaces in.
    const double space = lines[0].at("indent").get<double>() / 2;
    EXPECT_GT(space, 2.0);
    EXPECT_NEAR(lines[1].at("indent").get<double>(), 6 * space, 1.0);
    EXPECT_NEAR(lines[2].at("indent").get<double>(), 8 * space, 1.0);
    // An empty line keeps the height of a line of text.
    EXPECT_NEAR(lines[4].at("height").get<double>(), lines[0].at("height").get<double>(), 1.0);
  }
}

}  // namespace
}  // namespace mendwise
