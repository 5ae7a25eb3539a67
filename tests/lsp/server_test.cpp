/*
 * Drives the language server inside the test process through Client. Each test makes a
 * ScratchHome, starts a Client with default or adjusted ServerOptions, initializes it, opens
 * documents, and checks the JSON the server sends back. Replies are compared whole or field by
 * field: error codes, published diagnostics with their ranges and severities, code actions applied
 * with apply_edits, and the word files the commands write under the scratch home. Configuration
 * comes from .mendwiserc files written before initialize, from initializationOptions, from
 * didChangeConfiguration and from the command-line fields of ServerOptions, and several tests
 * check which of these wins.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "client.h"
#include "pipeline/pipeline.h"

namespace mendwise::lsp::test {
namespace {

namespace fs = std::filesystem;

// The JSON-RPC error codes, plus the protocol's own -32002 for requests that come before
// initialize.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

const std::string kUri = "file:///notes/a.md";

// Reads the error code of a reply, so a check can name the kind of refusal without its message.
json error_code(const json& reply) { return reply["error"]["code"]; }

json range(std::size_t l1, std::size_t c1, std::size_t l2, std::size_t c2) {
  return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

TEST(Lifecycle, ErrorsAndExitStatus) {
  ScratchHome home;
  Client client;
  // Before initialize: requests are refused, notifications dropped.
  EXPECT_EQ(error_code(client.request("textDocument/codeAction", json::object())),
            kServerNotInitialized);
  // Even shutdown is refused before initialize.
  EXPECT_EQ(error_code(client.request("shutdown", nullptr)), kServerNotInitialized);
  // This didOpen comes too early and is dropped; the idle() check after initialize shows nothing
  // is ever published for it.
  client.open(kUri, "It could of been worse.\n");
  // Malformed messages are answered without an id.
  for (std::string_view body : {"{not json", "", "\xFF\xFE"}) {
    SCOPED_TRACE(body);
    // Text that is not JSON, an empty body and bytes that are not valid UTF-8 all fail to parse,
    // giving -32700.
    const std::vector<json> replies = client.raw(body);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(error_code(replies[0]), kParseError);
    EXPECT_TRUE(replies[0]["id"].is_null());
  }
  // Valid JSON that is no request: an array, an object without a method, an array id and a method
  // that is not a string. Each gets -32600.
  for (std::string_view body : {R"([1, 2])", R"({"jsonrpc": "2.0", "id": 4})",
                                R"({"jsonrpc": "2.0", "id": [1], "method": "shutdown"})",
                                R"({"jsonrpc": "2.0", "id": 5, "method": 7})"}) {
    SCOPED_TRACE(body);
    const std::vector<json> replies = client.raw(body);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(error_code(replies[0]), kInvalidRequest);
  }
  // A response to a request of the server's needs no answer.
  EXPECT_TRUE(client.raw(R"({"jsonrpc": "2.0", "id": 9, "result": null})").empty());

  // Only utf-32 is offered, and the answer is utf-16.
  const json init =
      client.initialize({{"capabilities", {{"general", {{"positionEncodings", {"utf-32"}}}}}}});
  EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-16");
  EXPECT_EQ(init["result"]["serverInfo"], json({{"name", "mendwise"}, {"version", "test"}}));
  // A second initialize is an invalid request.
  EXPECT_EQ(error_code(client.request("initialize", {{"capabilities", json::object()}})),
            kInvalidRequest);
  // The document opened too early was never taken.
  EXPECT_TRUE(client.idle().empty());

  // An unknown request gets -32601 and an unknown notification gets nothing. Missing params or an
  // unknown command get -32602.
  EXPECT_EQ(error_code(client.request("textDocument/hover", json::object())), kMethodNotFound);
  EXPECT_TRUE(client.notify("$/somethingNew", json::object()).empty());
  EXPECT_EQ(error_code(client.request("textDocument/codeAction", json::object())), kInvalidParams);
  EXPECT_EQ(error_code(client.request("workspace/executeCommand", {{"command", "rm"}})),
            kInvalidParams);
  // A string id is echoed as it is.
  const std::vector<json> replies =
      client.send({{"jsonrpc", "2.0"}, {"id", "x1"}, {"method", "no/such"}});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["id"], "x1");

  // 1 before shutdown and 0 after, matching the exit statuses the process tests see when input is
  // closed.
  EXPECT_EQ(client.server().status_at_end_of_input(), 1);
  EXPECT_EQ(client.request("shutdown", nullptr)["result"], nullptr);
  // After shutdown, requests are refused as invalid. There is no exit status until the exit
  // notification, which then gives 0.
  EXPECT_EQ(error_code(client.request("textDocument/codeAction", json::object())), kInvalidRequest);
  EXPECT_FALSE(client.server().exit_status());
  EXPECT_EQ(client.server().status_at_end_of_input(), 0);
  EXPECT_TRUE(client.notify("exit", nullptr).empty());
  EXPECT_EQ(client.server().exit_status(), 0);
}

TEST(Lifecycle, ExitWithoutShutdownFails) {
  ScratchHome home;
  Client client;
  client.initialize();
  client.notify("exit", nullptr);
  // Exit without a shutdown first gives status 1.
  EXPECT_EQ(client.server().exit_status(), 1);
}

// "recieve" after an accented letter and an emoji, on the second line of a CR LF text.
TEST(Diagnostics, RangesInTheNegotiatedEncoding) {
  // In UTF-8, "Caf" is 3 bytes, "é" 2, then a space, the emoji's 4 bytes and a space, so "recieve"
  // spans 11 to 18. In UTF-16 the same prefix is 3 + 1 + 1 + 2 + 1 = 8 units, giving 8 to 15.
  const std::string text = "Fine.\r\nCaf\xC3\xA9 \xF0\x9F\x98\x80 recieve it.\r\n";
  struct Case {
    json offered;
    std::string encoding;
    std::size_t begin, end;
  };
  // utf-8 is chosen whenever it is offered, even in second place. Without it, or with no offer at
  // all, the answer is utf-16.
  const Case kCases[] = {
      {json::array({"utf-16", "utf-8"}), "utf-8", 11, 18},
      {json::array({"utf-8"}), "utf-8", 11, 18},
      {json::array({"utf-16"}), "utf-16", 8, 15},
      {nullptr, "utf-16", 8, 15},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.encoding + " from " + c.offered.dump());
    ScratchHome home;
    Client client;
    json capabilities = json::object();
    if (!c.offered.is_null()) capabilities["general"]["positionEncodings"] = c.offered;
    const json init = client.initialize({{"capabilities", capabilities}});
    EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], c.encoding);
    // The version 7 given on open must come back with the published diagnostics.
    client.open(kUri, text, "plaintext", 7);
    const json params = client.diagnostics();
    EXPECT_EQ(params["uri"], kUri);
    EXPECT_EQ(params["version"], 7);
    ASSERT_EQ(params["diagnostics"].size(), 1u) << params.dump();
    EXPECT_EQ(params["diagnostics"][0], json({{"range", range(1, c.begin, 1, c.end)},
                                              {"severity", 2},
                                              {"code", "spelling-misspelled"},
                                              {"source", "mendwise"},
                                              {"message", "Possible misspelling: 'recieve'"}}));
  }
}

TEST(Diagnostics, SeverityFilterAndMapping) {
  // "could of" is an error (1), "utilize" a warning (2) and "in order to" a suggestion (3). The
  // default threshold shows only the first two.
  const std::string text = "It could of been worse. We utilize it in order to win.\n";
  struct Case {
    std::string rc;                                     // the workspace's .mendwiserc
    json options;                                       // initializationOptions
    std::vector<std::pair<std::string, int>> expected;  // code, severity
  };
  // In the last case, initializationOptions nested under "mendwise" win over the threshold in
  // .mendwiserc.
  const Case kCases[] = {
      {"", nullptr, {{"grammar-preposition-could-of", 1}, {"artifact-utilize", 2}}},
      {"severity = \"error\"\n", nullptr, {{"grammar-preposition-could-of", 1}}},
      {"",
       {{"severity", "suggestion"}},
       {{"grammar-preposition-could-of", 1},
        {"artifact-utilize", 2},
        {"style-wordiness-in-order-to", 3}}},
      {"severity = \"error\"\n",
       {{"mendwise", {{"severity", "suggestion"}}}},
       {{"grammar-preposition-could-of", 1},
        {"artifact-utilize", 2},
        {"style-wordiness-in-order-to", 3}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rc + c.options.dump());
    ScratchHome home;
    if (!c.rc.empty()) mendwise::testing::write_file(home.dir() / "work" / ".mendwiserc", c.rc);
    Client client;
    client.initialize({{"rootUri", home.work_uri()}, {"initializationOptions", c.options}});
    client.open(kUri, text);
    std::vector<std::pair<std::string, int>> got;
    const json params = client.diagnostics();
    for (const json& d : params["diagnostics"]) {
      got.emplace_back(d["code"].get<std::string>(), d["severity"].get<int>());
    }
    // Both lists are sorted, since only which findings appear and at which severity counts, not
    // their order.
    std::sort(got.begin(), got.end());
    std::vector<std::pair<std::string, int>> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
  }
}

// Code is protected text in the careful run, which the server uses unless the configuration
// turns it off.
TEST(Diagnostics, CarefulUnlessConfiguredOff) {
  // "recieve" inside backticks is code. A careful run leaves it out, while a plain run reports one
  // misspelling.
  const std::string text = "Run `recieve` now.\n";
  struct Case {
    std::string rc;
    json options;
    bool careful;
  };
  // The fourth case shows initializationOptions overriding .mendwiserc, and the last turns careful
  // off with no file.
  const Case kCases[] = {
      {"", nullptr, true},
      {"careful = false\n", nullptr, false},
      {"careful = true\n", nullptr, true},
      {"careful = false\n", {{"careful", true}}, true},
      {"", {{"careful", false}}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rc + c.options.dump());
    ScratchHome home;
    if (!c.rc.empty()) mendwise::testing::write_file(home.dir() / "work" / ".mendwiserc", c.rc);
    Client client;
    // Here the folder is given as workspaceFolders, not as rootUri.
    client.initialize({{"workspaceFolders", {{{"uri", home.work_uri()}, {"name", "w"}}}},
                       {"initializationOptions", c.options}});
    client.open(kUri, text);
    EXPECT_EQ(client.diagnostics()["diagnostics"].size(), c.careful ? 0u : 1u);
  }
}

// The workspace folder comes as a URI, its special characters percent-encoded.
TEST(Diagnostics, ConfigurationOfAFolderWithASpace) {
  ScratchHome home;
  const std::filesystem::path folder = home.dir() / "my notes";
  std::filesystem::create_directories(folder);
  mendwise::testing::write_file(folder / ".mendwiserc", "careful = false\n");
  Client client;
  // "%20" must be decoded to a space for the .mendwiserc in "my notes" to be read. Reading it
  // turns careful off, which the single finding shows.
  client.initialize({{"rootUri", "file://" + (home.dir() / "my%20notes").string()}});
  client.open(kUri, "Run `recieve` now.\n");
  EXPECT_EQ(client.diagnostics()["diagnostics"].size(), 1u);
}

TEST(Diagnostics, CarefulFlagBeatsTheConfiguration) {
  ScratchHome home;
  mendwise::testing::write_file(home.dir() / "work" / ".mendwiserc", "careful = false\n");
  ServerOptions options = default_options();
  // careful set as a command-line option wins over careful = false in the workspace's file.
  options.command_line.careful = true;
  Client client(std::move(options));
  client.initialize({{"rootUri", home.work_uri()}});
  client.open(kUri, "Run `recieve` now.\n");
  EXPECT_TRUE(client.diagnostics()["diagnostics"].empty());
}

TEST(Diagnostics, ConfigurationChangeRepublishes) {
  ScratchHome home;
  Client client;
  client.initialize();
  client.open(kUri, "Run `recieve` now.\n");
  EXPECT_TRUE(client.diagnostics()["diagnostics"].empty());
  // A change of settings republishes the open document at once; with careful off, the misspelling
  // appears.
  client.notify("workspace/didChangeConfiguration",
                {{"settings", {{"mendwise", {{"careful", false}}}}}});
  EXPECT_EQ(client.diagnostics()["diagnostics"].size(), 1u);
  EXPECT_TRUE(client.idle().empty());  // nothing changed since
}

TEST(Documents, OnlyPlainTextAndMarkdown) {
  struct Case {
    std::string uri, language;
    bool checked;
  };
  // Checked are documents with language id markdown or plaintext, with the .txt extension in any
  // letter case even under another id, and a non-file URI marked markdown. The python and c
  // documents are not checked.
  const Case kCases[] = {
      {"file:///a.md", "markdown", true},   {"file:///a", "plaintext", true},
      {"file:///A.TXT", "something", true}, {"file:///a.py", "python", false},
      {"untitled:1", "markdown", true},     {"file:///a.c", "c", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.uri);
    ScratchHome home;
    Client client;
    client.initialize();
    client.open(c.uri, "It could of been.\n", c.language);
    // A checked document yields one publish; one that is not checked yields nothing.
    EXPECT_EQ(client.idle().size(), c.checked ? 1u : 0u);
  }
}

// Each markup by language id or by file name: the slip in the prose is reported, the words
// inside its markup are not.
TEST(Documents, OtherMarkupsProtectTheirMarkup) {
  struct Case {
    std::string uri, language, text;
  };
  // Each markup appears twice: once named by language id on a URI with no extension, once by file
  // extension with an empty language id.
  const Case kCases[] = {
      {"file:///a", "html", "<p class=\"recieve\">It could of been <code>occured</code>.</p>\n"},
      {"file:///a.htm", "", "<!-- recieve -->\n<p>It could of been.</p>\n"},
      {"file:///a", "latex", "\\label{sec:recieve} It could of been $recieve$. % recieve\n"},
      {"file:///a.tex", "", "\\begin{verbatim}\nrecieve\n\\end{verbatim}\nIt could of been.\n"},
      {"file:///a", "restructuredtext", "It could of been :ref:`recieve` and ``occured``.\n"},
      {"file:///a.rst", "", ".. code-block:: sh\n\n   recieve\n\nIt could of been.\n"},
      {"file:///a", "asciidoc", ":recieve: x\n\nIt could of been `recieve`.\n"},
      {"file:///a.adoc", "", "----\nrecieve\n----\n\nIt could of been.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.uri + " " + c.language);
    ScratchHome home;
    Client client;
    client.initialize();
    client.open(c.uri, c.text, c.language);
    const json params = client.diagnostics();
    ASSERT_EQ(params["diagnostics"].size(), 1u) << params.dump();
    // The one finding is "could of", wherever the case's prose puts it.
    const std::size_t at = c.text.find("could of");
    const std::size_t line_start = c.text.rfind('\n', at) + 1;  // npos + 1 is 0
    const int line = static_cast<int>(std::count(c.text.begin(), c.text.begin() + at, '\n'));
    const int column = static_cast<int>(at - line_start);
    EXPECT_EQ(params["diagnostics"][0]["range"], range(line, column, line, column + 8));
  }
}

TEST(Documents, IncrementalAndFullChanges) {
  ScratchHome home;
  Client client;
  client.initialize();  // UTF-16 positions
  client.open(kUri, "Caf\xC3\xA9 \xF0\x9F\x98\x80 x.\nSecond line.\n");
  // The opened text has no finding yet.
  EXPECT_TRUE(client.diagnostics()["diagnostics"].empty());

  // "x" is UTF-16 column 8 (the emoji counts two); two changes in one notification, the
  // second in the text the first made.
  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                 {"contentChanges",
                  {{{"range", range(0, 8, 0, 9)}, {"text", "recieve"}},
                   {{"range", range(1, 0, 1, 6)}, {"text", "It could of been a"}}}}});
  json params = client.diagnostics();
  EXPECT_EQ(params["version"], 2);
  ASSERT_EQ(params["diagnostics"].size(), 2u) << params.dump();
  EXPECT_EQ(params["diagnostics"][0]["range"], range(0, 8, 0, 15));
  EXPECT_EQ(params["diagnostics"][1]["range"], range(1, 3, 1, 11));

  // The code actions see the latest text, even before its diagnostics were sent.
  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", kUri}, {"version", 3}}},
                 {"contentChanges", {{{"text", "All fine here.\nIt could of been.\n"}}}}});
  // A change without a range replaces the whole text. The code action is answered from version 3
  // before that version's publish is read.
  const json actions = client.request("textDocument/codeAction", {{"textDocument", {{"uri", kUri}}},
                                                                  {"range", range(1, 5, 1, 5)},
                                                                  {"context", json::object()}});
  ASSERT_FALSE(actions["result"].empty());
  EXPECT_EQ(actions["result"][0]["edit"]["changes"][kUri][0]["range"], range(1, 3, 1, 11));
  params = client.diagnostics();
  EXPECT_EQ(params["version"], 3);
  EXPECT_EQ(params["diagnostics"].size(), 1u);

  // Save re-checks; close clears the diagnostics.
  client.notify("textDocument/didSave", {{"textDocument", {{"uri", kUri}}}});
  EXPECT_EQ(client.diagnostics()["diagnostics"].size(), 1u);
  // Closing publishes an empty list with no version field.
  const std::vector<json> closed =
      client.notify("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0]["params"], json({{"uri", kUri}, {"diagnostics", json::array()}}));
  EXPECT_TRUE(client.idle().empty());
  // Changes to a closed document are ignored.
  EXPECT_TRUE(
      client
          .notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 4}}},
                                             {"contentChanges", {{{"text", "x"}}}}})
          .empty());
  EXPECT_TRUE(client.idle().empty());
}

// Leaves "only" out of the context unless it is given, so the server may return every kind of
// action at the range.
json code_actions_at(Client& client, const std::string& uri, const json& r,
                     const json& only = nullptr) {
  json context = json::object();
  if (!only.is_null()) context["only"] = only;
  return client.request(
      "textDocument/codeAction",
      {{"textDocument", {{"uri", uri}}}, {"range", r}, {"context", context}})["result"];
}

json code_actions(Client& client, const json& r, const json& only = nullptr) {
  return code_actions_at(client, kUri, r, only);
}

TEST(CodeActions, QuickFixesAndFixAll) {
  ScratchHome home;
  Client client;
  client.initialize({{"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}});
  // CR LF and a character outside the BMP before the findings; "teh" has a confident fix.
  const std::string text =
      "\xF0\x9F\x98\x80 Intro.\r\nI seen teh cat. It could of been worse.\r\n"
      "We utilize `recieve` tools.\r\n";
  client.open(kUri, text);
  ASSERT_EQ(client.diagnostics()["diagnostics"].size(), 3u);

  // The cursor inside "could of": its quick fix and the fix-all action.
  json actions = code_actions(client, range(1, 22, 1, 22));
  ASSERT_EQ(actions.size(), 2u) << actions.dump(1);
  EXPECT_EQ(actions[0]["title"], "Replace with 'could have'");
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "grammar-preposition-could-of");
  const json edits = actions[0]["edit"]["changes"][kUri];
  EXPECT_EQ(edits, json::array({{{"range", range(1, 19, 1, 27)}, {"newText", "could have"}}}));
  EXPECT_EQ(apply_edits(text, edits, Encoding::Utf8),
            "\xF0\x9F\x98\x80 Intro.\r\nI seen teh cat. It could have been worse.\r\n"
            "We utilize `recieve` tools.\r\n");

  EXPECT_EQ(actions[1]["title"], "Fix all mendwise findings");
  EXPECT_EQ(actions[1]["kind"], "source.fixAll.mendwise");
  // "utilize" stays: a plain-English revert waits for signs of automatic rewriting.
  const std::string fixed =
      "\xF0\x9F\x98\x80 Intro.\r\nI seen the cat. It could have been worse.\r\n"
      "We utilize `recieve` tools.\r\n";
  EXPECT_EQ(apply_edits(text, actions[1]["edit"]["changes"][kUri], Encoding::Utf8), fixed);
  // The same text as the command line's careful run makes.
  const Pipeline pipeline(load_embedded_rules(), {});
  EXPECT_EQ(pipeline.run(text, CarefulPolicy(), Markup::Markdown).corrected, fixed);

  // On "teh": the fix, then adding and ignoring the word.
  actions = code_actions(client, range(1, 7, 1, 10), json::array({"quickfix"}));
  ASSERT_EQ(actions.size(), 3u) << actions.dump(1);
  EXPECT_EQ(actions[0]["title"], "Replace with 'the'");
  EXPECT_EQ(actions[1]["title"], "Add 'teh' to the personal dictionary");
  EXPECT_EQ(actions[1]["command"], json({{"title", "Add 'teh' to the personal dictionary"},
                                         {"command", "mendwise.addToDictionary"},
                                         {"arguments", {"teh", kUri}}}));
  // Without a project word list the ignored word goes to the personal word file too.
  EXPECT_EQ(actions[2]["title"], "Ignore 'teh' everywhere (personal dictionary)");
  EXPECT_EQ(actions[2]["command"]["command"], "mendwise.ignoreInWorkspace");

  // Asked for fix-all only, as editors do on save.
  for (const json& only : {json::array({"source.fixAll"}), json::array({"source"}),
                           json::array({"source.fixAll.mendwise"})}) {
    // Kinds match by whole dot-separated prefix. "source", "source.fixAll" and the full kind all
    // select fix-all, while "source.fix" does not, though it begins the same string.
    actions = code_actions(client, range(0, 0, 0, 0), only);
    ASSERT_EQ(actions.size(), 1u) << only.dump();
    EXPECT_EQ(actions[0]["kind"], "source.fixAll.mendwise");
  }
  EXPECT_TRUE(code_actions(client, range(0, 0, 0, 0), json::array({"refactor"})).empty());
  EXPECT_TRUE(code_actions(client, range(0, 0, 0, 0), json::array({"source.fix"})).empty());
}

TEST(CodeActions, AGrammarFindingHasItsQuickFix) {
  ScratchHome home;
  Client client;
  client.initialize({{"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}});
  // "The results of the study " is 25 bytes, so the verb "is" spans 25 to 27.
  const std::string text = "The results of the study is clear.\n";
  client.open(kUri, text);
  const json diagnostics = client.diagnostics()["diagnostics"];
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump(1);
  EXPECT_EQ(diagnostics[0]["code"], "grammar-agreement");
  EXPECT_EQ(diagnostics[0]["range"], range(0, 25, 0, 27));

  const json actions = code_actions(client, range(0, 25, 0, 25), json::array({"quickfix"}));
  ASSERT_EQ(actions.size(), 1u) << actions.dump(1);
  EXPECT_EQ(actions[0]["title"], "Replace with 'are'");
  EXPECT_EQ(apply_edits(text, actions[0]["edit"]["changes"][kUri], Encoding::Utf8),
            "The results of the study are clear.\n");
}

TEST(CodeActions, NoFixAllWhenNothingToFix) {
  ScratchHome home;
  Client client;
  client.initialize();
  client.open(kUri, "Run `recieve` now. All is well.\n");
  client.idle();
  // The only slip is inside backticks, which the careful run leaves alone. With no findings, not
  // even fix-all is offered, and a document never opened gets an empty list too.
  EXPECT_TRUE(code_actions(client, range(0, 0, 9, 0)).empty());
  EXPECT_TRUE(
      client
          .request("textDocument/codeAction", {{"textDocument", {{"uri", "file:///unknown.md"}}},
                                               {"range", range(0, 0, 0, 0)},
                                               {"context", json::object()}})["result"]
          .empty());
}

TEST(Commands, AddAndIgnoreWords) {
  ScratchHome home;
  Client client;
  client.initialize();
  client.open(kUri, "I recieve mail and a lot of Wibblefrotz.\n");
  ASSERT_EQ(client.diagnostics()["diagnostics"].size(), 2u);

  // "Recieve" is stored lower-cased, and the republish drops its finding.
  json reply = client.request("workspace/executeCommand", {{"command", "mendwise.addToDictionary"},
                                                           {"arguments", {"Recieve"}}});
  EXPECT_EQ(reply["result"], nullptr);
  EXPECT_EQ(mendwise::testing::read_file(home.dir() / "xdg" / "mendwise" / "mendwise_words.txt"),
            "recieve");
  json params = client.diagnostics();
  ASSERT_EQ(params["diagnostics"].size(), 1u);
  EXPECT_EQ(params["diagnostics"][0]["message"], "Possible misspelling: 'Wibblefrotz'");

  // Ignoring appends to the same personal file, one word per line.
  reply = client.request("workspace/executeCommand", {{"command", "mendwise.ignoreInWorkspace"},
                                                      {"arguments", {"wibblefrotz"}}});
  EXPECT_EQ(reply["result"], nullptr);
  EXPECT_TRUE(client.diagnostics()["diagnostics"].empty());
  // An ignored word is kept for later sessions too: without a project word list, in the
  // personal word file.
  EXPECT_EQ(mendwise::testing::read_file(home.dir() / "xdg" / "mendwise" / "mendwise_words.txt"),
            "recieve\nwibblefrotz");

  // Without arguments the command is refused with -32602.
  EXPECT_EQ(error_code(client.request("workspace/executeCommand",
                                      {{"command", "mendwise.addToDictionary"}})),
            kInvalidParams);
}

// Project configuration, suppressions and fixes not certain enough to apply.

// "utilize" is held in a careful run: a plain-English revert waits for signs of automatic
// rewriting. Its fix is offered, but not as the preferred one, and not by "fix all".
TEST(CodeActions, AHeldFixIsOfferedButNotPreferred) {
  ScratchHome home;
  Client client;
  client.initialize({{"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}});
  // "utilize" spans 3 to 10 and "teh" 11 to 14.
  client.open(kUri, "We utilize teh tools.\n");
  ASSERT_EQ(client.diagnostics()["diagnostics"].size(), 2u);
  // At column 4, with only quick fixes asked for, just the held fix for "utilize" applies.
  json actions = code_actions(client, range(0, 4, 0, 4), json::array({"quickfix"}));
  ASSERT_EQ(actions.size(), 1u) << actions.dump(1);
  EXPECT_EQ(actions[0]["title"], "Replace with 'use' (not certain)");
  EXPECT_EQ(actions[0]["isPreferred"], false);
  EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "artifact-utilize");
  EXPECT_EQ(actions[0]["edit"]["changes"][kUri],
            json::array({{{"range", range(0, 3, 0, 10)}, {"newText", "use"}}}));
  // The confident fix stays preferred; "fix all" takes it and leaves the held one.
  actions = code_actions(client, range(0, 11, 0, 11));
  // On "teh" at column 11: its replacement, the add and ignore commands, then fix-all.
  ASSERT_EQ(actions.size(), 4u) << actions.dump(1);
  EXPECT_EQ(actions[0]["title"], "Replace with 'the'");
  EXPECT_EQ(actions[0]["isPreferred"], true);
  EXPECT_EQ(actions[3]["kind"], "source.fixAll.mendwise");
  EXPECT_EQ(
      apply_edits("We utilize teh tools.\n", actions[3]["edit"]["changes"][kUri], Encoding::Utf8),
      "We utilize the tools.\n");
}

// The project's word list takes added and ignored words, and a later session knows them.
TEST(Commands, WordsGoToTheProjectWordList) {
  ScratchHome home;
  // This .mendwiserc sits above the work folder, and team-words.txt is resolved next to it, in the
  // scratch home itself.
  mendwise::testing::write_file(home.dir() / ".mendwiserc", "words = \"team-words.txt\"\n");
  const json init = {{"rootUri", home.work_uri()}};
  const std::string text = "Wibblefrotz and Zorblaxian met.\n";
  {
    Client client;
    client.initialize(init);
    client.open(kUri, text);
    ASSERT_EQ(client.diagnostics()["diagnostics"].size(), 2u);
    const json actions = code_actions(client, range(0, 0, 0, 0), json::array({"quickfix"}));
    ASSERT_EQ(actions.size(), 2u) << actions.dump(1);
    EXPECT_EQ(actions[0]["title"], "Add 'Wibblefrotz' to the project word list");
    EXPECT_EQ(actions[1]["title"], "Ignore 'Wibblefrotz' in this project");
    for (const char* command : {"mendwise.addToDictionary", "mendwise.ignoreInWorkspace"}) {
      // "mendwise." has 9 characters, so index 9 is 'a' for addToDictionary and 'i' for
      // ignoreInWorkspace: the first word is added and the second ignored.
      const json word = command[9] == 'a' ? "Wibblefrotz" : "Zorblaxian";
      EXPECT_EQ(client.request("workspace/executeCommand",
                               {{"command", command}, {"arguments", {word}}})["result"],
                nullptr);
    }
    EXPECT_TRUE(client.diagnostics()["diagnostics"].empty());
  }
  // Leaving the block above destroys the first client before the files are read. Both words are in
  // the project list, lower-cased and in the order sent.
  EXPECT_EQ(mendwise::testing::read_file(home.dir() / "team-words.txt"), "wibblefrotz\nzorblaxian");
  EXPECT_FALSE(std::filesystem::exists(home.dir() / "xdg" / "mendwise" / "mendwise_words.txt"));
  // A new Client reads the project list at start, so neither word is reported.
  Client later;
  later.initialize(init);
  later.open(kUri, text);
  EXPECT_TRUE(later.diagnostics()["diagnostics"].empty());
}

// The configuration of the folder above the workspace: its rule levels and the suppression
// comments of the documents.
TEST(Diagnostics, ProjectRulesAndSuppressions) {
  ScratchHome home;
  // From the folder above the workspace: "could of" is raised to error and spelling is turned off,
  // so "teh" is not reported.
  mendwise::testing::write_file(home.dir() / ".mendwiserc",
                                "[rules]\ngrammar-preposition-could-of = \"error\"\n"
                                "spelling-misspelled = \"off\"\n");
  Client client;
  client.initialize({{"rootUri", home.work_uri()}});
  client.open(kUri,
              "I seen teh cat. It could of been.\n"
              "<!-- mendwise-disable-next-line grammar-preposition-could-of, typo-rule -->\n"
              "It could of been.\n");
  const json list = client.diagnostics()["diagnostics"];
  ASSERT_EQ(list.size(), 2u) << list.dump(1);
  EXPECT_EQ(list[0]["code"], "grammar-preposition-could-of");
  EXPECT_EQ(list[0]["severity"], 1);
  EXPECT_EQ(list[1]["code"], "suppression-unknown-rule");
  // "typo-rule" starts at byte 62 of the comment line: "<!-- " is 5, the directive 26, then a
  // space, the could-of id 28 and ", " make 62. It ends 9 later, at 71.
  EXPECT_EQ(list[1]["range"], range(1, 62, 1, 71));
}

// A project configuration that gets something wrong is shown once the client has its answer,
// and the server goes on as with the plain reading of the workspace's file.
TEST(Diagnostics, ProjectConfigurationErrorsAreShown) {
  struct Case {
    const char* name;
    std::string rc;
    std::string message;  // after "mendwise: <file>:"
  };
  // Each message gives the line in the file: 2 for colour, 2 for the level, and 3 for the unknown
  // id after careful = false and [rules].
  const Case kCases[] = {
      {"unknown key", "careful = false\ncolour = true\n", "2: unknown key 'colour'"},
      {"malformed level", "[rules]\nartifact-utilize = 3\n",
       "2: rule 'artifact-utilize': the value must be \"off\", \"suggestion\", \"warning\" or "
       "\"error\""},
      {"unknown rule", "careful = false\n[rules]\nno-such-rule = \"off\"\n",
       "3: no rule has the id 'no-such-rule'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    const std::filesystem::path rc = home.dir() / "work" / ".mendwiserc";
    mendwise::testing::write_file(rc, c.rc);
    Client client;
    const std::vector<json> sent =
        client.send({{"jsonrpc", "2.0"},
                     {"id", 1},
                     {"method", "initialize"},
                     {"params", {{"rootUri", home.work_uri()}, {"capabilities", json::object()}}}});
    // Only the initialize result and one error message (type 1) come back.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1]["method"], "window/showMessage");
    EXPECT_EQ(sent[1]["params"]["type"], 1);
    EXPECT_EQ(sent[1]["params"]["message"], "mendwise: " + rc.string() + ":" + c.message);
  }
}

// Each document takes the configuration of its folder or the nearest folder above it, as the
// command line's careful run does, whatever the workspace folder's says.
TEST(Diagnostics, EachDocumentTakesItsProjectsConfiguration) {
  ScratchHome home;
  const fs::path work = home.dir() / "work";
  for (const char* folder : {"quiet", "soft/notes", "plain/deep"}) {
    fs::create_directories(work / folder);
  }
  // The workspace raises "could of" to error, quiet turns it off and soft sets it to warning.
  // plain has no file of its own.
  mendwise::testing::write_file(work / ".mendwiserc",
                                "[rules]\ngrammar-preposition-could-of = \"error\"\n");
  mendwise::testing::write_file(work / "quiet" / ".mendwiserc",
                                "[rules]\ngrammar-preposition-could-of = \"off\"\n");
  mendwise::testing::write_file(work / "soft" / ".mendwiserc",
                                "[rules]\ngrammar-preposition-could-of = \"warning\"\n");
  Client client;
  client.initialize({{"rootUri", home.work_uri()}});
  struct Case {
    const char* file;  // under the workspace folder
    std::vector<int> severities;
  };
  const Case kCases[] = {
      {"top.md", {1}},           // the workspace folder's
      {"quiet/a.md", {}},        // its own folder's
      {"soft/notes/a.md", {2}},  // the file of the folder above
      {"plain/deep/a.md", {1}},  // the workspace folder's, two folders up
      {"quiet/b.md", {}},        // the folder met before
      {"soft/notes/b.md", {2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    client.open(home.work_uri() + "/" + c.file, "It could of been.\n");
    const json published = client.diagnostics();
    std::vector<int> severities;
    for (const json& d : published["diagnostics"]) {
      EXPECT_EQ(d["code"], "grammar-preposition-could-of");
      severities.push_back(d["severity"]);
    }
    EXPECT_EQ(severities, c.severities);
  }
}

// The word commands name the document: the word goes to its project's word list. A problem
// of a project's configuration is shown when its first document opens.
TEST(Commands, WordsGoToTheDocumentsProject) {
  ScratchHome home;
  const fs::path team = home.dir() / "work" / "team";
  const fs::path odd = home.dir() / "work" / "odd";
  fs::create_directories(team);
  fs::create_directories(odd);
  mendwise::testing::write_file(team / ".mendwiserc", "words = \"team.txt\"\n");
  mendwise::testing::write_file(odd / ".mendwiserc", "colour = true\n");
  Client client;
  client.initialize({{"rootUri", home.work_uri()}});
  const std::string uri = home.work_uri() + "/team/a.md";
  client.open(uri, "Wibblefrotz met us.\n");
  ASSERT_EQ(client.diagnostics()["diagnostics"].size(), 1u);
  const json actions = code_actions_at(client, uri, range(0, 0, 0, 0), json::array({"quickfix"}));
  ASSERT_EQ(actions.size(), 2u) << actions.dump(1);
  EXPECT_EQ(actions[0]["title"], "Add 'Wibblefrotz' to the project word list");
  EXPECT_EQ(actions[0]["command"]["arguments"], json({"Wibblefrotz", uri}));
  // The action's command object is passed as the request's params unchanged, so the document URI
  // arrives along with the word.
  EXPECT_EQ(client.request("workspace/executeCommand", actions[0]["command"])["result"], nullptr);
  EXPECT_EQ(mendwise::testing::read_file(team / "team.txt"), "wibblefrotz");
  EXPECT_FALSE(fs::exists(home.dir() / "xdg" / "mendwise" / "mendwise_words.txt"));

  // Opening the first document under odd shows the problem in its .mendwiserc, and that notice is
  // the only message sent back.
  const std::vector<json> sent =
      client.notify("textDocument/didOpen", {{"textDocument",
                                              {{"uri", home.work_uri() + "/odd/a.md"},
                                               {"languageId", "markdown"},
                                               {"version", 1},
                                               {"text", "Fine.\n"}}}});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "window/showMessage");
  EXPECT_EQ(sent[0]["params"]["message"],
            "mendwise: " + (odd / ".mendwiserc").string() + ":1: unknown key 'colour'");
}

// A git-commit document is checked as plain text, and "teh" is its one finding.
TEST(Documents, GitCommitMessagesArePlainText) {
  ScratchHome home;
  Client client;
  client.initialize();
  client.open("file:///repo/.git/COMMIT_EDITMSG", "Fix teh build\n# Please enter\n", "git-commit");
  const json list = client.diagnostics()["diagnostics"];
  ASSERT_EQ(list.size(), 1u) << list.dump(1);
  EXPECT_EQ(list[0]["code"], "spelling-misspelled");
}

}  // namespace
}  // namespace mendwise::lsp::test

namespace mendwise::lsp::test {
namespace {

// Former bugs.

// The server runs carefully by default but had the careful run's own rules only with
// --careful. It has them exactly while it runs carefully, as the client switches.
TEST(Diagnostics, TheCarefulRulesExactlyWhileCareful) {
  ScratchHome home;
  ServerOptions options = default_options();
  // The careful rules are handed to the server, and they are used only while careful is on.
  options.careful_rules = load_careful_rules();
  Client client(std::move(options));
  client.initialize();
  // "could of" is one finding either way; "must of" only the careful rules know.
  client.open(kUri, "It could of been worse. They must of known.\n");
  auto codes = [&] {
    std::vector<std::string> seen;
    const json params = client.diagnostics();
    for (const json& d : params["diagnostics"]) seen.push_back(d["code"]);
    return seen;
  };
  const std::vector<std::string> careful = {"grammar-preposition-could-of",
                                            "careful-grammar-modal-of"};
  const std::vector<std::string> plain = {"grammar-preposition-could-of"};
  // The codes come in order: could-of first, then the modal-of rule.
  EXPECT_EQ(codes(), careful);
  // Here the settings carry careful directly, not under "mendwise", and each switch republishes.
  client.notify("workspace/didChangeConfiguration", {{"settings", {{"careful", false}}}});
  EXPECT_EQ(codes(), plain);
  client.notify("workspace/didChangeConfiguration", {{"settings", {{"careful", true}}}});
  EXPECT_EQ(codes(), careful);
}

// "Add to dictionary" took an empty word (an empty entry in the word file), and a word with
// a line break became two entries. Both commands now refuse such words and write nothing.
TEST(Commands, RefuseWordsThatAreNoWords) {
  ScratchHome home;
  Client client;
  client.initialize();
  client.open(kUri, "I recieve mail.\n");
  ASSERT_EQ(client.diagnostics()["diagnostics"].size(), 1u);
  struct Case {
    std::string word;
    std::string reason;
  };
  // 101 characters is one more than the limit.
  const Case kCases[] = {
      {"", "it is empty"},
      {"one\ntwo", "it holds a line break"},
      {"tab\there", "it holds a control character"},
      {std::string(101, 'w'), "it is longer than 100 characters"},
  };
  const fs::path file = home.dir() / "xdg" / "mendwise" / "mendwise_words.txt";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);
    json reply = client.request("workspace/executeCommand",
                                {{"command", "mendwise.addToDictionary"}, {"arguments", {c.word}}});
    EXPECT_EQ(reply["error"],
              json({{"code", kInvalidParams},
                    {"message", "cannot add the word to the personal dictionary: " + c.reason}}));
    reply = client.request("workspace/executeCommand",
                           {{"command", "mendwise.ignoreInWorkspace"}, {"arguments", {c.word}}});
    EXPECT_EQ(reply["error"],
              json({{"code", kInvalidParams}, {"message", "cannot ignore the word: " + c.reason}}));
    // No case may create the personal word file.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(client.idle().empty());  // nothing to republish
  }
}

// Fix-all sends one edit: the bytes between what the text and the fixed text share at both
// ends. Two dashes share their first two bytes; the edit must still replace whole characters.
TEST(CodeActions, FixAllEditCoversWholeCharacters) {
  ScratchHome home;
  // A single rule replacing an em dash (E2 80 94 in UTF-8) with an en dash (E2 80 93). The two
  // share their first two bytes.
  auto rules = parse_rules(R"([[rules]]
id = "dash"
category = "style"
severity = "warning"
description = "en dash"
pattern = "—"
fix = "–"
)",
                           "dash.toml");
  ASSERT_TRUE(rules) << rules.error().message;
  ServerOptions options = default_options();
  options.rules = std::move(*rules);
  Client client(std::move(options));
  client.initialize({{"initializationOptions", {{"careful", false}}}});
  const std::string text = "Wait \xE2\x80\x94 now.\r\n";
  client.open(kUri, text);
  ASSERT_EQ(client.diagnostics()["diagnostics"].size(), 1u);
  const json actions = code_actions(client, range(0, 0, 0, 0), json::array({"source.fixAll"}));
  ASSERT_EQ(actions.size(), 1u);
  const json edits = actions[0]["edit"]["changes"][kUri];
  // The dash is one UTF-16 unit at column 5, so the edit spans 5 to 6 and replaces all three
  // bytes, not only the last.
  EXPECT_EQ(edits, json::array({{{"range", range(0, 5, 0, 6)}, {"newText", "\xE2\x80\x93"}}}));
  EXPECT_EQ(apply_edits(text, edits, Encoding::Utf16), "Wait \xE2\x80\x93 now.\r\n");
}

}  // namespace
}  // namespace mendwise::lsp::test
