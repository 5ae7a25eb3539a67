// A rule file's rules that cannot be trusted: the server leaves them out at `initialize` and
// tells the client which and why.
#include <gtest/gtest.h>

#include "client.h"

namespace mendwise::lsp::test {
namespace {

// Every rule made here is a grammar warning with the description "d"; only the id, pattern and fix
// vary.
Rule make_rule(std::string id, std::string pattern, std::optional<std::string> fix) {
  return Rule{std::move(id), RuleCategory::Grammar, RuleSeverity::Warning,
              "d",           std::move(pattern),    std::move(fix)};
}

// Three rules each carry one problem, and "good" has none. rule_file supplies the name
// "rules.toml" that begins each reason.
ServerOptions hostile_options() {
  ServerOptions options;
  options.rules = {make_rule("empty", "x*", "!"), make_rule("groups", R"(\butilize\b)", "{1}{2}"),
                   make_rule("nested", "(?:x{1000}){40}", "x"),
                   make_rule("good", R"(\bcolour\b)", "color")};
  options.version = "test";
  options.command_line.rule_file = "rules.toml";
  return options;
}

TEST(RuleProblems, LeftOutAtInitializeAndNamedToTheClient) {
  ScratchHome home;
  Client client(hostile_options());
  const std::vector<json> replies = client.send({{"jsonrpc", "2.0"},
                                                 {"id", 1},
                                                 {"method", "initialize"},
                                                 {"params", {{"capabilities", json::object()}}}});
  // The initialize result comes first, then one warning (type 2) per left-out rule in the order of
  // options.rules, then one summary shown to the user.
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[0]["id"], 1);
  EXPECT_TRUE(replies[0].contains("result"));
  const std::string reasons[] = {
      "rules.toml: rule 'empty' left out: its pattern can match the empty text, so it matches "
      "between any two characters",
      "rules.toml: rule 'groups' left out: its fix names {1}, {2}, but the pattern has no "
      "capture groups (groups are numbered from 1)",
      "rules.toml: rule 'nested' left out: its pattern does not compile: invalid pattern at "
      "byte 11: counted repetition too large: {40} makes 40000 copies of an expression, more "
      "than 1000 (nested counts multiply)",
  };
  // The reason for "nested" points at byte 11, where "{40}" begins in "(?:x{1000}){40}": 40 copies
  // of a 1000-count repetition make 40000.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(replies[1 + k]["method"], "window/logMessage");
    EXPECT_EQ(replies[1 + k]["params"], json({{"type", 2}, {"message", reasons[k]}}));
  }
  EXPECT_EQ(replies[4]["method"], "window/showMessage");
  EXPECT_EQ(replies[4]["params"],
            json({{"type", 2},
                  {"message", "mendwise: 3 rules of rules.toml left out, see the log for why"}}));
  client.notify("initialized", json::object());

  // Only the rule that can be trusted reports, and "Fix all" changes only its text.
  const std::string uri = "file:///notes/a.md";
  // Only "colour" matches a rule that is kept. "x" and "utilize" would be matched only by the
  // rules left out.
  const std::string text = "The colour is x, utilize it.\n";
  client.open(uri, text, "plaintext");
  const json params = client.diagnostics();
  ASSERT_EQ(params["diagnostics"].size(), 1u) << params.dump();
  EXPECT_EQ(params["diagnostics"][0]["code"], "good");
  const json actions = client.request(
      "textDocument/codeAction",
      {{"textDocument", {{"uri", uri}}},
       {"range",
        {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 0}}}}},
       {"context", {{"diagnostics", json::array()}, {"only", {"source.fixAll"}}}}})["result"];
  ASSERT_EQ(actions.size(), 1u) << actions.dump();
  EXPECT_EQ(apply_edits(text, actions[0]["edit"]["changes"][uri], Encoding::Utf16),
            "The color is x, utilize it.\n");
}

// Without a rule file (the built-in rules) nothing is checked and nothing said.
TEST(RuleProblems, TheBuiltInRulesAreNotChecked) {
  ScratchHome home;
  // A Client made without options runs the built-in rules, so initialize gets its result and
  // nothing else.
  Client client;
  const std::vector<json> replies = client.send({{"jsonrpc", "2.0"},
                                                 {"id", 1},
                                                 {"method", "initialize"},
                                                 {"params", {{"capabilities", json::object()}}}});
  EXPECT_EQ(replies.size(), 1u);
}

}  // namespace
}  // namespace mendwise::lsp::test
