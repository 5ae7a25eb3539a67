#include "markup/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mendwise {
namespace {

/// The text with every protected byte shown as '#'; line breaks stay as they are so that
/// the expected masks line up with their texts.
std::string masked(std::string_view text, const std::vector<ByteSpan>& spans) {
  std::string out(text);
  for (const ByteSpan& s : spans) {
    for (std::size_t i = s.begin; i < s.end && i < out.size(); ++i) {
      if (out[i] != '\n' && out[i] != '\r') out[i] = '#';
    }
  }
  return out;
}

struct Case {
  Markup markup;
  std::string text;
  std::string mask;
};

constexpr Markup kText = Markup::Text;
constexpr Markup kMd = Markup::Markdown;

const Case kCases[] = {
    // URLs: trailing sentence punctuation stays prose, a `)` closing a `(` of the URL stays.
    {kText,
     "See https://x.org/a. Or (http://x.org/b_(c)) and <ftp://f.org/x>, "
     "file:///etc/hosts; mailto:a@b.org!",
     "See ###############. Or (##################) and <#############>, "
     "#################; ##############!"},
    {kText, "Visit www.example.com/path?q=1, or write to me@mail.example.com. Not @handle or a@b.",
     "Visit ########################, or write to ###################. Not @handle or a@b."},

    // Paths and options.
    {kText,
     "Run /usr/bin/env, ./configure, ~/notes.txt, C:\\Users\\x, src/app/app.cpp and ../x; "
     "not and/or.",
     "Run ############, ###########, ###########, ##########, ############### and ####; "
     "not and/or."},
    {kText, "Use --dry-run or -rf,\n-v at a line start, not well-known, x-ray or a - dash.",
     "Use ######### or ###,\n## at a line start, not well-known, x-ray or a - dash."},

    // Identifier-like tokens and numbers.
    {kText, "Ship v2.4.1 with config.yaml, snake_case, x86_64, 3.5GHz, IPv6 and .bashrc.",
     "Ship ###### with ###########, ##########, ######, ######, #### and #######."},
    {kText, "We sold 10 cars, 2,500 books and 3.14 pies at -5 degrees.",
     "We sold ## cars, ##### books and #### pies at ## degrees."},
    // A final period ends the sentence; `e.g.` keeps its dots; `end.Next` lost a space.
    {kText, "The end. See e.g. this, i.e., the U.S.A. today. end.Next and Hello...world stay.",
     "The end. See #### this, ####, the ###### today. end.Next and Hello...world stay."},
    {kText, "A state-of-the-art idea, don't \"quote\" (paren) and/or read/write/execute *bold*.",
     "A state-of-the-art idea, don't \"quote\" (paren) and/or read/write/execute *bold*."},

    // Offsets are bytes: accented letters beside protected text, Unicode spaces as breaks.
    {kText, "Caf\u00e9 https://\u00e9.org/\u00fc, na\u00efve www.x.org; \u00fcber 3\u20ac.",
     "Caf\u00e9 #################, na\u00efve #########; \u00fcber ####."},
    {kText, "Link\u00a0https://x.org\u00a0next", "Link\u00a0#############\u00a0next"},

    // Plain text knows no Markdown: backticks are punctuation, underscores are identifiers.
    {kText, "A `code` and [link](./docs/a.md) __init__ _x_",
     "A `code` and [link](###########) ######## ###"},
    {kMd, "A `code` and [link](./docs/a.md) __init__, _x_, *v2.4*, _snake_case_, **config.yaml**.",
     "A ###### and [link]############# __init__, _x_, *####*, _##########_, **###########**."},

    // Markdown: every kind together.
    {kMd,
     "---\ntitle: Notes\n---\n"
     "# Heading with `code`\n\n"
     "Prose with a [link text](https://example.org/a \"Title\"), <https://x.org>, "
     "<!-- note --> and <b>bold</b>.\n\n"
     "```python  extra info\ndef f(): pass\n```\n\n"
     "    indented code\n\n"
     "See [the guide][g].\n\n"
     "[g]: https://ref.example/x\n",
     "###\n############\n###\n"
     "# Heading with ######\n\n"
     "Prose with a [link text]###############################, ###############, "
     "############# and ###bold####.\n\n"
     "#####################\n#############\n###\n\n"
     "    #############\n\n"
     "See [the guide]###.\n\n"
     "##########################\n"},
    {kMd, "See https://x.org/a. Or <https://y.org/b> and <me@x.org>, www.z.org, z@w.org.",
     "See ###############. Or ################# and ##########, #########, #######."},
    {kMd,
     "Before\r\n```sh\r\nrm -rf build\r\n```\r\nA `span` and [t](http://u.org \"T\").\r\n"
     "\r\n[id]: /u\r\n",
     "Before\r\n#####\r\n############\r\n###\r\nA ###### and [t]##################.\r\n"
     "\r\n########\r\n"},

    // Code blocks.
    {kMd, "Para\n\n```js\nnever closed\n\nstill code\n",
     "Para\n\n#####\n############\n\n##########\n"},
    {kMd,
     "- item one\n  - nested `inline` item\n    ```\n    nested fence\n    ```\n  - after\n\n"
     "        indented code\n",
     "- item one\n  - nested ######## item\n    ###\n################\n#######\n  - after\n\n"
     "        #############\n"},
    // A shorter run inside a longer fence is code; the closing run may be longer.
    {kMd, "~~~~ info string\n```\nstill ~~~ code\n~~~~~\nprose\n",
     "################\n###\n##############\n#####\nprose\n"},
    {kMd, "Use `` a ` b `` and `multi\nline` spans.", "Use ########### and ######\n##### spans."},
    {kMd, "> [q]: /quoted\n> text\n\n> ```\n> in quote\n> ```\nafter\n",
     "> ############\n> text\n\n> ###\n##########\n#####\nafter\n"},

    // Links and images: the visible text stays prose.
    {kMd, "A [link with words](https://example.org/a_(b) \"The title\") here.",
     "A [link with words]####################################### here."},
    {kMd,
     "An ![image alt text](img/pic.png 'T') and [![alt w](i.png)](http://o.org), "
     "a [](http://e.org) too.",
     "An ![image alt text]################# and [![alt w]#######]##############, "
     "a []############## too."},
    {kMd,
     "See [the guide][guide] or [guide][] or [guide].\n\n"
     "[guide]: https://ref.example/x\n  \"Ref title\"\nAfter text.\n",
     "See [the guide]####### or [guide][] or [guide].\n\n"
     "##############################\n#############\nAfter text.\n"},
    // A shortcut reference followed by words in parentheses has no destination.
    {kMd, "[foo]: /u\n\n[foo](not a link) and [foo](/real \"t\").\n",
     "#########\n\n[foo](not a link) and [foo]###########.\n"},
    {kMd, "\u00c7a [lien \u00e9](https://x.org/\u00e9) \u00fc `c\u00e9` fin.",
     "\u00c7a [lien \u00e9]################## \u00fc ##### fin."},

    // HTML.
    {kMd,
     "A <span class=\"x\">tag</span> and <!-- a comment\nover two lines --> after.\n\n"
     "<div>\nblock html\n</div>\n",
     "A ################tag####### and ##############\n################## after.\n\n"
     "#####\n##########\n######\n"},

    // Front matter only at the very start and only when closed.
    {kMd, "---\ntitle: Hello world\ntags: [a, b]\n...\n# Heading words\n",
     "###\n##################\n############\n###\n# Heading words\n"},
    {kMd, "+++\ntitle = \"Hello\"\n+++\nText here.\n", "###\n###############\n###\nText here.\n"},
    {kMd, "\xEF\xBB\xBF---\r\na: 1\r\n---\r\nText v2.\r\n",
     "\xEF\xBB\xBF###\r\n####\r\n###\r\nText ##.\r\n"},
    {kMd, "---\nno closing line here\n\nJust text.\n", "---\nno closing line here\n\nJust text.\n"},
    {kMd, "Title words\n---\n\n---\n\nText after the break.\n",
     "Title words\n---\n\n---\n\nText after the break.\n"},

    // Tables: cell text is prose.
    {kMd, "| col a | col b |\n|-------|-------|\n| `x`   | text  |\n",
     "| col a | col b |\n|-------|-------|\n| ###   | text  |\n"},
};

TEST(ProtectedSpans, Masks) {
  for (const Case& c : kCases) {
    SCOPED_TRACE((c.markup == kMd ? "markdown: " : "text: ") + c.text);
    ASSERT_EQ(c.text.size(), c.mask.size()) << "the case's mask is misaligned";
    EXPECT_EQ(masked(c.text, protected_spans(c.text, c.markup)), c.mask);
  }
}

TEST(ProtectedSpans, SortedMergedAndInBounds) {
  for (const Case& c : kCases) {
    for (Markup m : {Markup::Text, Markup::Markdown}) {
      SCOPED_TRACE(c.text);
      const std::vector<ByteSpan> spans = protected_spans(c.text, m);
      for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_LT(spans[i].begin, spans[i].end);
        EXPECT_LE(spans[i].end, c.text.size());
        // Touching spans are merged, so a gap of at least one byte separates neighbours.
        if (i > 0) {
          EXPECT_GT(spans[i].begin, spans[i - 1].end);
        }
      }
    }
  }
}

TEST(ProtectedSpans, SpansOfOneCodeBlockAndEdgeInputs) {
  // A fenced block is one span from its opening fence to its closing one, blank lines and all.
  const std::string md = "x\n\n```\na\n\nb\n```\n";
  EXPECT_EQ(protected_spans(md, Markup::Markdown), (std::vector<ByteSpan>{{3, 15}}));
  EXPECT_TRUE(protected_spans("", Markup::Markdown).empty());
  EXPECT_TRUE(protected_spans("", Markup::Text).empty());
  // NUL bytes and bytes that are not UTF-8 are read as they are.
  const std::string odd("a\0b \xFF\xFE v1 `c\0`", 14);
  EXPECT_EQ(masked(odd, protected_spans(odd, Markup::Markdown)),
            std::string("a\0b \xFF\xFE ## #####", 14));
}

TEST(MarkupForPath, Extensions) {
  struct PathCase {
    std::string_view path;
    Markup markup;
  };
  const PathCase kPaths[] = {
      {"README.md", Markup::Markdown},
      {"docs/Guide.MARKDOWN", Markup::Markdown},
      {"notes.Md", Markup::Markdown},
      {"notes.txt", Markup::Text},
      {"md", Markup::Text},
      {"file.mdx", Markup::Text},
      {"archive.md.gz", Markup::Text},
      {"", Markup::Text},
  };
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(std::string(c.path));
    EXPECT_EQ(markup_for_path(c.path), c.markup);
  }
}

}  // namespace
}  // namespace mendwise
