// How far the careful run's HTML protection agrees with a full HTML5 parser (gumbo), and what
// each costs. For every file given it computes
//   ours:  the spans of our own HTML scanner (markup_detail::add_html_spans, no URL or path
//          spans, so only the HTML syntax is compared);
//   gumbo: every byte that is not prose to gumbo, prose being the source text of the text and
//          whitespace nodes that have no code element among their ancestors (the same code
//          elements as ours: code, pre, script, style, kbd, samp, var, textarea);
// and prints one tab-separated line per file: its size, the bytes only ours protects, the
// bytes only gumbo protects, those disagreeing bytes by kind, and the microseconds per run of
// each (best of a few batches). The kinds of a run of disagreeing bytes:
//   reference  character references, which ours protects and gumbo decodes into its text;
//   tag        tags that gumbo's tree drops (a second <body>, </body>, </html>, a stray
//              </form>): the source text of a text node then runs over them;
//   whitespace only blanks, such as those gumbo drops before <head>;
//   other      anything else, to be read by hand.
// With --show N it also prints up to N disagreeing runs of each file, with their kind and
// bytes. Built and run over the HTML files of installed packages by
// bench/html_protection.sh; gumbo is needed by this program only, never by mendwise.
#include <gumbo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "markup/internal.h"

namespace {

using mendwise::ByteSpan;

constexpr std::array<GumboTag, 8> kCodeTags{GUMBO_TAG_CODE,  GUMBO_TAG_PRE,     GUMBO_TAG_SCRIPT,
                                            GUMBO_TAG_STYLE, GUMBO_TAG_KBD,     GUMBO_TAG_SAMP,
                                            GUMBO_TAG_VAR,   GUMBO_TAG_TEXTAREA};

bool is_code(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT &&
         std::find(kCodeTags.begin(), kCodeTags.end(), node->v.element.tag) != kCodeTags.end();
}

/// Clears in `mask` the source bytes of the prose text nodes under `node`.
void clear_prose(const GumboNode* node, bool in_code, std::vector<char>& mask) {
  switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
      if (!in_code) {
        const GumboText& text = node->v.text;
        const std::size_t begin = text.start_pos.offset;
        const std::size_t end = std::min(mask.size(), begin + text.original_text.length);
        std::fill(mask.begin() + long(std::min(begin, end)), mask.begin() + long(end), 0);
      }
      return;
    case GUMBO_NODE_DOCUMENT:
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const bool code = in_code || is_code(node);
      const GumboVector& children =
          node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
      for (unsigned i = 0; i < children.length; ++i) {
        clear_prose(static_cast<const GumboNode*>(children.data[i]), code, mask);
      }
      return;
    }
    default:  // comments and CDATA stay protected
      return;
  }
}

std::vector<char> gumbo_mask(std::string_view text) {
  std::vector<char> mask(text.size(), 1);
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
  clear_prose(output->document, false, mask);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return mask;
}

std::vector<char> our_mask(std::string_view text) {
  std::vector<ByteSpan> spans;
  mendwise::markup_detail::add_html_spans(text, spans);
  std::vector<char> mask(text.size(), 0);
  for (const ByteSpan& s : spans) {
    std::fill(mask.begin() + long(s.begin), mask.begin() + long(std::min(s.end, text.size())), 1);
  }
  return mask;
}

enum Kind { kReference, kTag, kWhitespace, kOther, kKinds };
constexpr std::array<const char*, kKinds> kKindNames{"reference", "tag", "whitespace", "other"};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// The kind of the disagreeing run `run`, protected by ours only when `ours`.
Kind kind_of(std::string_view run, bool ours) {
  if (std::all_of(run.begin(), run.end(), is_blank)) return kWhitespace;
  if (!ours) return kOther;
  if (run.front() == '&' && run.back() == ';' &&
      std::none_of(run.begin(), run.end(), [](char c) { return is_blank(c) || c == '<'; })) {
    return kReference;
  }
  const std::size_t first = run.find_first_not_of(" \t\n\r\f");
  const std::size_t last = run.find_last_not_of(" \t\n\r\f");
  if (run[first] == '<' && run[last] == '>') return kTag;
  return kOther;
}

/// Microseconds per call of `f`, the best of five batches of `runs` calls.
template <typename F>
double time_per_call(int runs, F f) {
  double best = 1e300;
  for (int batch = 0; batch < 5; ++batch) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count() / runs);
  }
  return best;
}

/// The text of `s` on one line, control characters shown as escapes, cut at 160 bytes.
std::string one_line(std::string_view s) {
  std::string out;
  for (const char c : s.substr(0, 160)) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  if (s.size() > 160) out += "...";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int show = 0;
  int first = 1;
  if (argc > 2 && std::string_view(argv[1]) == "--show") {
    show = std::atoi(argv[2]);
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: %s [--show N] FILE.html...\n", argv[0]);
    return 2;
  }
  std::printf(
      "file\tbytes\tours_only\tgumbo_only\treference\ttag\twhitespace\tother\tours_us"
      "\tgumbo_us\n");
  for (int a = first; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[a]);
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<char> ours = our_mask(text);
    const std::vector<char> theirs = gumbo_mask(text);
    // The runs of bytes where the two disagree the same way, with their kinds.
    struct Run {
      std::size_t begin, end;
      bool ours;
      Kind kind;
    };
    std::vector<Run> runs_apart;
    std::size_t ours_only = 0, gumbo_only = 0;
    std::array<std::size_t, kKinds> by_kind{};
    for (std::size_t i = 0; i < text.size();) {
      if (ours[i] == theirs[i]) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < text.size() && ours[j] == ours[i] && theirs[j] == theirs[i]) ++j;
      const Run run{i, j, ours[i] != 0, kind_of(std::string_view(text).substr(i, j - i), ours[i])};
      (run.ours ? ours_only : gumbo_only) += j - i;
      by_kind[run.kind] += j - i;
      runs_apart.push_back(run);
      i = j;
    }
    // About 20 MB of text per batch, at least one run.
    const int runs = std::max(1, int(20'000'000 / std::max<std::size_t>(text.size(), 1)));
    const double ours_us = time_per_call(runs, [&] {
      std::vector<ByteSpan> spans;
      mendwise::markup_detail::add_html_spans(text, spans);
      if (spans.size() == std::size_t(-1)) std::abort();  // keeps the call
    });
    const double gumbo_us = time_per_call(std::max(1, runs / 20), [&] {
      GumboOutput* output =
          gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
      gumbo_destroy_output(&kGumboDefaultOptions, output);
    });
    std::printf("%s\t%zu\t%zu\t%zu\t%zu\t%zu\t%zu\t%zu\t%.1f\t%.1f\n", argv[a], text.size(),
                ours_only, gumbo_only, by_kind[kReference], by_kind[kTag], by_kind[kWhitespace],
                by_kind[kOther], ours_us, gumbo_us);
    for (std::size_t r = 0; r < runs_apart.size() && r < std::size_t(show); ++r) {
      const Run& run = runs_apart[r];
      const std::size_t from = run.begin >= 40 ? run.begin - 40 : 0;
      const std::size_t to = std::min<std::size_t>(run.end + 40, text.size());
      const std::string_view t(text);
      std::printf("  %s %s %zu+%zu [%s] in ...%s...\n", kKindNames[run.kind],
                  run.ours ? "ours-only" : "gumbo-only", run.begin, run.end - run.begin,
                  one_line(t.substr(run.begin, run.end - run.begin)).c_str(),
                  one_line(t.substr(from, to - from)).c_str());
    }
  }
  return 0;
}
