// A document edited through the protocol keeps the findings a check of its whole text gives:
// random edit sequences, in the careful and the plain run, over texts whose findings hang on
// other paragraphs (words written twice, the document's signs of rewriting, Markdown that
// reaches across blank lines, rules that match across them, suppression comments).
#include <gtest/gtest.h>

#include <random>

#include "client.h"
#include "pipeline/pipeline.h"
#include "settings/settings.h"

namespace mendwise::lsp::test {
namespace {

const std::string kUri = "file:///notes/a.md";

// Paragraphs of people's text and of rewritten text; words unknown to the word list, some
// written in two paragraphs, one also inside code.
const std::vector<std::string> kParagraphs = {
    "# Why we moved to the new build system",
    "In order to ship faster, the team decided to utilize a new build system. There is many "
    "reasons\nfor the change. The list of items are long, but the main one is simple.",
    "Moreover, we wanted to leverage caching. At this point in time, builds take approximately "
    "five\nminutes, which is a very good result for a project of this size.",
    "The frobnicator reads the config and the recieve queue. It could of been worse.",
    "We run the frobnicator nightly; teh results go to the wiki.",
    "- a list item that goes on\n\n    in an indented paragraph with a mispeled word",
    "```\ncode with frobnicator\n\nand a blank line inside\n```",
    "Furthermore, it is important to note that the system delves into a plethora of "
    "intricacies.",
    "Plain words close the text, and the qwzxv token is written once.",
    // A rule whose match runs over a blank line from the paragraph before.
    "The build was slow.",
    "Because the cache was cold. We waited.",
    // A suppression that reaches over the paragraphs after it, to its end below.
    "<!-- mendwise-disable spelling-misspelled -->",
    "A quoted recieve stays.\n<!-- mendwise-enable -->",
};

// Pieces an edit inserts: letters, words, blank lines, fences, reference definitions.
const std::vector<std::string> kInsertions = {
    "a",
    "e",
    " ",
    "\n",
    "\n\n",
    "utilize ",
    "frobnicator ",
    "qwzxv",
    "recieve ",
    ".",
    "Moreover, ",
    "```",
    "\n```\n",
    "    ",
    "[x]: http://example.com\n",
    "`code`",
    "teh ",
    "\n<!-- mendwise-disable -->\n",
    "\n<!-- mendwise-enable -->\n",
};

json position(const LineIndex& index, std::size_t offset) {
  const Position p = index.position(offset, Encoding::Utf16);
  return {{"line", p.line}, {"character", p.character}};
}

/// The diagnostics a check of the whole text gives, as the server sends them.
json whole_text_diagnostics(const Pipeline& pipeline, const CarefulPolicy* policy,
                            const std::string& text) {
  const CorrectionResult result =
      policy ? pipeline.run(text, *policy, Markup::Markdown) : pipeline.run(text);
  const LineIndex index(text);
  json list = json::array();
  for (const Finding& m : result.matches) {
    if (!reported(m.severity, Settings{}.threshold)) continue;
    list.push_back(
        {{"range",
          {{"start", position(index, m.offset)}, {"end", position(index, m.offset + m.length)}}},
         {"code", m.rule_id.view()},
         {"message", m.description.view()}});
  }
  return list;
}

json without_constant_members(json diagnostics) {
  for (json& d : diagnostics) {
    d.erase("severity");
    d.erase("source");
  }
  return diagnostics;
}

TEST(Incremental, RandomEditsKeepTheWholeTextsFindings) {
  const Pipeline pipeline(load_embedded_rules(), {});
  const CarefulPolicy policy;
  for (const bool careful : {true, false}) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(::testing::Message() << "careful " << careful << ", seed " << seed);
      ScratchHome home;
      Client client;
      client.initialize({{"initializationOptions", {{"careful", careful}}}});
      std::mt19937 random(seed);
      auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
      };
      std::string text;
      for (std::size_t i = 0; i < kParagraphs.size(); ++i) {
        text += kParagraphs[(i + seed) % kParagraphs.size()] + "\n\n";
      }
      client.open(kUri, text);
      ASSERT_EQ(client.diagnostics()["diagnostics"].size() > 0, true);
      int version = 1;
      for (int step = 0; step < 40; ++step) {
        // One to three changes in a message: an insertion, or a deletion of up to 30 bytes,
        // at a line start or anywhere in a line.
        json changes = json::array();
        const std::size_t n = 1 + below(3);
        for (std::size_t k = 0; k < n; ++k) {
          const LineIndex index(text);
          std::size_t begin = below(text.size() + 1);
          while (begin > 0 && begin < text.size() &&
                 (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) {
            --begin;
          }
          std::size_t end = begin;
          std::string inserted;
          if (below(3) == 0) {
            end = std::min(text.size(), begin + 1 + below(30));
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
              ++end;
            }
          } else {
            inserted = kInsertions[below(kInsertions.size())];
          }
          changes.push_back(
              {{"range", {{"start", position(index, begin)}, {"end", position(index, end)}}},
               {"text", inserted}});
          text.replace(begin, end - begin, inserted);
        }
        client.notify("textDocument/didChange",
                      {{"textDocument", {{"uri", kUri}, {"version", ++version}}},
                       {"contentChanges", changes}});
        // Some bursts of changes are checked at once.
        if (below(3) == 0) continue;
        const json published = client.diagnostics();
        ASSERT_EQ(published["version"], version);
        ASSERT_EQ(without_constant_members(published["diagnostics"]),
                  whole_text_diagnostics(pipeline, careful ? &policy : nullptr, text))
            << "step " << step << ", text:\n"
            << text;
      }
    }
  }
}

// Single edits, each checked at once, in a text whose fence and HTML comment reach across blank
// lines: edits inside them and beside them that leave the structure, and edits that open,
// close or end it early.
TEST(Incremental, SingleEditsAroundMarkdownThatReachesAcrossBlankLines) {
  const Pipeline pipeline(load_embedded_rules(), {});
  const CarefulPolicy policy;
  struct Edit {
    std::string_view after;  // the edit is at the end of the first occurrence of this
    std::size_t removed;     // bytes removed there
    std::string_view inserted;
  };
  const Edit kEdits[] = {
      {"the frobnicator", 0, "a"},            // inside the fence
      {"the frobnicator", 0, "\n\nqwzxvd "},  // a blank line inside the fence
      {"fence.\n\n", 0, "recieve "},          // a line start after the fence
      {"fence.\n\n", 0, "```\n"},             // a fence opened there, reaching to the end
      {"fence.\n\n```\n", 0, "z"},            // inside the fence opened just now
      {"fence.\n\n", 4, ""},                  // the opening fence removed
      {"<!-- note\n", 0, "teh "},             // inside the comment
      {"<!-- note\n", 0, "-->\n"},            // the comment ended early
      {"<!-- note\n", 4, ""},                 // and where it was again
      {"Last words ", 0, "e"},                // after everything
      {"# Notes\n\n", 0, "    "},             // a part start indented
      {"# Notes\n\n", 4, ""},
      {"A teh ", 0, "\n\n"},             // a paragraph cut in two
      {"A teh \n", 1, ""},               // and joined again
      {"Last words", 0, "\n\n<pre>\n"},  // an HTML block opened to the end
      {"<pre>\n", 0, "e"},
  };
  ScratchHome home;
  Client client;
  client.initialize({{"initializationOptions", {{"careful", true}}}});
  std::string text =
      "# Notes\n\nA teh paragraph.\n\n```\nthe frobnicator code\n\nmore code\n```\n\n"
      "Outside the frobnicator fence.\n\nA line\n\n<!-- note\n\nqwzxvb inside\n-->\n\n"
      "Last words with a qwzxvc end.\n";
  client.open(kUri, text);
  ASSERT_EQ(without_constant_members(client.diagnostics()["diagnostics"]),
            whole_text_diagnostics(pipeline, &policy, text));
  int version = 1;
  for (const Edit& edit : kEdits) {
    const std::size_t found = text.find(edit.after);
    ASSERT_NE(found, std::string::npos) << edit.after;
    const std::size_t begin = found + edit.after.size();
    const LineIndex index(text);
    const json change = {
        {"range",
         {{"start", position(index, begin)}, {"end", position(index, begin + edit.removed)}}},
        {"text", edit.inserted}};
    text.replace(begin, edit.removed, edit.inserted);
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", kUri}, {"version", ++version}}},
                   {"contentChanges", json::array({change})}});
    const json published = client.diagnostics();
    ASSERT_EQ(published["version"], version);
    ASSERT_EQ(without_constant_members(published["diagnostics"]),
              whole_text_diagnostics(pipeline, &policy, text))
        << "after '" << edit.after << "', text:\n"
        << text;
  }
}

}  // namespace
}  // namespace mendwise::lsp::test
