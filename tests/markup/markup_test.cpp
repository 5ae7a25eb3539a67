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
constexpr Markup kHtml = Markup::Html;
constexpr Markup kTex = Markup::Latex;
constexpr Markup kRst = Markup::Rst;
constexpr Markup kAdoc = Markup::AsciiDoc;
constexpr Markup kAllMarkups[] = {kText, kMd, kHtml, kTex, kRst, kAdoc};

std::string_view name_of(Markup m) {
  switch (m) {
    case Markup::Text:
      return "text";
    case Markup::Markdown:
      return "markdown";
    case Markup::Html:
      return "html";
    case Markup::Latex:
      return "latex";
    case Markup::Rst:
      return "rst";
    case Markup::AsciiDoc:
      return "asciidoc";
  }
  return "?";
}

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

    // HTML: tags with their attributes, comments, references and code elements are markup;
    // a `<` or `&` that opens nothing is prose, and an unclosed code element runs to the end.
    {kHtml, "<p class=\"a b\">Teh <b>quick</b> fox &amp; more &#169; and <code>x_y</code>.</p>",
     "###############Teh ###quick#### fox ##### more ###### and ################.####"},
    {kHtml,
     "<!-- a comment -->\n<pre>\n  raw  teh text\n</pre>\n<SCRIPT type=\"x\">if (a < b) "
     "go();</SCRIPT>\n<style>p { color: red }</style>\n",
     "##################\n#####\n###############\n######\n#########################################"
     "#\n###############################\n"},
    {kHtml,
     "If a < b and c > d, use <kbd>Ctrl</kbd>, <samp>out</samp>, <var>n</var>; <img alt=\"a > b\" "
     "src=x.png/> ok & done &nope",
     "If a < b and c > d, use ###############, ################, ############; "
     "############################ ok & done &nope"},
    {kHtml, "<!DOCTYPE html>\n<html lang=\"en\">Teh <code>never closed\nmore",
     "###############\n################Teh ##################\n####"},

    // A code element whose content is markup runs to the closing tag that balances it, past
    // the same elements opened inside it (not those that close themselves) and past comments;
    // script, style and textarea hold raw text and end at their first closing tag.
    {kHtml, "<code><em><code>$x</code></em>teh</code> words <pre>a <!-- </pre> --> teh</pre> after",
     "######################################## words ################################ after"},
    {kHtml, "<kbd>a<kbd/>teh</kbd> words <script>s = \"<script>\";</script> teh words",
     "##################### words ################################ teh words"},

    // LaTeX: commands with their optional arguments, the arguments of commands that take
    // names or code, comments, math and verbatim environments; an unclosed `$` is alone.
    {kTex,
     "\\section{Teh intro}\\label{sec:intro} See \\ref{fig:a} and \\cite[p.~3]{knuth84}. % a "
     "comment\nMath $a+b$ and $$x^2$$ and \\(y\\) and \\[z\\].",
     "########{Teh intro}################# See ########### and ####################. "
     "###########\nMath ##### and ####### and ##### and #####."},
    {kTex,
     "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n\\begin{verbatim}\nteh code "
     "%x\n\\end{verbatim}\nText \\verb|a_b| and \\texttt{x y} and \\emph{real words}, a \\% "
     "sign.\n\\begin{lstlisting}[language=C]\nint teh;\n\\end{lstlisting}\n\\begin{equation}\n  E "
     "= mc^2\n\\end{equation}\n\\begin{itemize}\n\\item One thing\n\\end{itemize}",
     "#######################\n###########################\n################\n###########\n########"
     "######\nText ########## and ############ and #####{real words}, a ## "
     "sign.\n##############################\n########\n################\n################\n########"
     "##\n##############\n###############\n##### One thing\n#############"},
    {kTex, "The \\$ sign and a lone $ stays.\n\nA $x\n\ny$ pair across paragraphs.",
     "The ## sign and a lone # stays.\n\nA #x\n\ny# pair across paragraphs."},

    // Unclosed, `\(` and `\verb+` stand alone: math ends at a blank line, verbatim at a line's end.
    {kTex, "A \\( b\n\nc \\) d \\verb+e\nf+ g", "A ## b\n\nc ## d ######e\nf+ g"},

    // reStructuredText: inline literals and roles, directive lines and options (a note's text
    // is prose, a code block's is not), comments, literal blocks, doctest blocks, fields.
    {kRst,
     "Title\n=====\n\nTeh intro with ``literal`` and :ref:`target-name` and `default` text.\nSee "
     "`the docs <https://x.org>`_ and |sub| here.\n\n.. note::\n   :class: tip\n\n   A real "
     "sentence inside.\n\n.. code-block:: python\n\n   def f(): pass\n\n.. this is a comment\n   "
     "over two lines\n\nExample::\n\n   literal teh text\n\nAfter.\n",
     "Title\n=====\n\nTeh intro with ########### and ################## and ######### text.\nSee "
     "`the docs <################ and ##### here.\n\n#########\n##############\n\n   A real "
     "sentence "
     "inside.\n\n######################\n\n################\n\n####################\n##############"
     "###\n\nExample:#\n\n###################\n\nAfter.\n"},
    {kRst,
     ":param name: teh value\n\n>>> print(x)\nx\n\n.. [1] A note with ``x``.\n\nText::\n\nNot "
     "indented, so prose.\n",
     "############ teh value\n\n############\n#\n\n###### A note with #####.\n\nText:#\n\nNot "
     "indented, so prose.\n"},

    // AsciiDoc: attributes, inline literals and passthroughs, macros, references, delimited
    // blocks (to the end when never closed), comments and literal paragraphs.
    {kAdoc,
     "= Document Title\n:toc: left\n:source-highlighter: rouge\n\nTeh intro with `code` and +pass+ "
     "and {product-name} here.\nSee link:https://x.org[the site] and xref:other.adoc[Other] and "
     "<<anchor-id>>.\n\n[source,python]\n----\ndef f(): pass\n----\n\n// a comment line\n////\na "
     "comment block\n////\n\n....\nliteral text\n....\n\n  indented literal\n  second "
     "line\n\n++++\n<b>raw</b>\n++++\nBack to prose.\n",
     "= Document Title\n##########\n##########################\n\nTeh intro with ###### and ###### "
     "and ############## here.\nSee ############################ and ###################### and "
     "#############.\n\n###############\n####\n#############\n####\n\n#################\n####\n####"
     "###########\n####\n\n####\n############\n####\n\n##################\n#############\n\n####\n#"
     "#########\n####\nBack to prose.\n"},
    {kAdoc, "Use C++ and C++ here, a+b too, and an open ` tick.\n\n----\nnever closed teh\n",
     "Use C++ and C++ here, a+b too, and an open ` tick.\n\n####\n################\n"},
};

TEST(ProtectedSpans, Masks) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(name_of(c.markup)) + ": " + c.text);
    ASSERT_EQ(c.text.size(), c.mask.size()) << "the case's mask is misaligned";
    EXPECT_EQ(masked(c.text, protected_spans(c.text, c.markup)), c.mask);
  }
}

TEST(ProtectedSpans, SortedMergedAndInBounds) {
  for (const Case& c : kCases) {
    for (Markup m : kAllMarkups) {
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
      {"site/index.HTML", Markup::Html},
      {"a.htm", Markup::Html},
      {"paper.tex", Markup::Latex},
      {"docs/conf.rst", Markup::Rst},
      {"guide.adoc", Markup::AsciiDoc},
      {"guide.AsciiDoc", Markup::AsciiDoc},
      {"page.xhtml", Markup::Text},
      {"notes.rst.txt", Markup::Text},
  };
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(std::string(c.path));
    EXPECT_EQ(markup_for_path(c.path), c.markup);
  }
}

TEST(MarkupForLanguage, EditorIds) {
  EXPECT_EQ(markup_for_language("markdown"), Markup::Markdown);
  EXPECT_EQ(markup_for_language("html"), Markup::Html);
  EXPECT_EQ(markup_for_language("latex"), Markup::Latex);
  EXPECT_EQ(markup_for_language("restructuredtext"), Markup::Rst);
  EXPECT_EQ(markup_for_language("asciidoc"), Markup::AsciiDoc);
  EXPECT_EQ(markup_for_language("plaintext"), std::nullopt);
  EXPECT_EQ(markup_for_language("HTML"), std::nullopt);
}

}  // namespace
}  // namespace mendwise
