// Markdown structure through md4c. md4c hands its callbacks pointers into the input for all
// source text (code, HTML, link text); pointers outside the input are its own strings (line
// breaks, code indentation) and are skipped. What md4c never hands over is found in the source
// next to what it did hand over:
// - front matter is cut off before md4c sees the text;
// - a fenced block's fences: the first line after the text before the block that holds a run
//   of three fence characters opens it; after the block's last text, the next line that is not
//   blank closes it when it is a run of at least as many of them;
// - a code span's backticks: the runs around its text;
// - an inline link's `(destination "title")`: read after the `]` that follows the link text;
//   a full reference link's `[label]` likewise;
// - an autolink's `<` `>`: the bytes around its text;
// - reference definitions, which md4c consumes without a callback: every stretch of source
//   between two reported places is a gap, and a line whose `[label]:` lies in a gap is a
//   definition, protected with the next lines that lie wholly in the gap. Prose always
//   reaches a callback, so a gap never holds prose.
// A cursor keeps the end of the furthest source reported or found, so each byte is looked at
// a bounded number of times.
#include <md4c.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "markup/internal.h"

namespace mendwise::markup_detail {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r'; }

/// End of the front matter's closing line and the start of the rest, or {0, 0} when the text
/// does not open with a `---` or `+++` line that a later line closes (`---` or `...` for
/// YAML, `+++` for TOML).
struct FrontMatter {
  std::size_t begin = 0, end = 0, rest = 0;
};

FrontMatter front_matter(std::string_view t) {
  std::size_t i = t.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const auto line_at = [&](std::size_t at, std::size_t& next) {
    std::size_t nl = t.find('\n', at);
    next = nl == npos ? t.size() : nl + 1;
    std::size_t e = nl == npos ? t.size() : nl;
    while (e > at && is_blank_char(t[e - 1])) --e;
    return t.substr(at, e - at);
  };
  std::size_t next = 0;
  const std::string_view open = line_at(i, next);
  if (open != "---" && open != "+++") return {};
  for (std::size_t at = next; at < t.size(); at = next) {
    const std::string_view line = line_at(at, next);
    if (line == open || (open == "---" && line == "...")) {
      return {i, at + line.size(), next};
    }
  }
  return {};
}

class Walker {
 public:
  Walker(std::string_view text, std::size_t start, std::vector<ByteSpan>& out)
      : t_(text), start_(start), cursor_(start), out_(out) {}

  void run() {
    MD_PARSER parser{};
    // GitHub's dialect: tables, strike-through, task lists and bare URLs as links.
    parser.flags =
        MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_PERMISSIVEAUTOLINKS;
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
      return static_cast<Walker*>(self)->enter_block(type, detail);
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void*, void* self) {
      return static_cast<Walker*>(self)->leave_block(type);
    };
    parser.enter_span = [](MD_SPANTYPE type, void*, void* self) {
      static_cast<Walker*>(self)->spans_.push_back({type});
      return 0;
    };
    parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
      return static_cast<Walker*>(self)->leave_span(type);
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* p, MD_SIZE size, void* self) {
      return static_cast<Walker*>(self)->text(type, p, size);
    };
    md_parse(t_.data() + start_, static_cast<MD_SIZE>(t_.size() - start_), &parser, this);
    consume(t_.size(), t_.size());
  }

 private:
  struct Span {
    MD_SPANTYPE type;
    std::size_t first = npos, last = 0;  // extent of the source text reported inside
  };
  struct CodeBlock {
    char fence = 0;  // 0: indented
    std::size_t fence_len = 0;
    std::size_t begin = npos, end = 0;
  };

  void protect(std::size_t b, std::size_t e) {
    if (b < e) out_.push_back({b, e});
  }

  /// Offset of `p` in the text when [p, p + n) lies in the part md4c reads.
  bool offset_of(const char* p, std::size_t n, std::size_t& at) const {
    const auto base = reinterpret_cast<std::uintptr_t>(t_.data());
    const auto q = reinterpret_cast<std::uintptr_t>(p);
    // Compared as integers: md4c's own strings are not part of the text's array.
    if (q < base + start_ || q > base + t_.size() || n > base + t_.size() - q) return false;
    at = q - base;
    return true;
  }

  /// The source [b, e) is accounted for; the gap before it is searched for definitions.
  void consume(std::size_t b, std::size_t e) {
    if (b > cursor_) scan_gap(cursor_, b);
    cursor_ = std::max(cursor_, e);
  }

  /// The line break at or after `i`, or `limit` when there is none before it.
  std::size_t line_end(std::size_t i, std::size_t limit = npos) const {
    limit = std::min(limit, t_.size());
    if (i >= limit) return limit;
    const void* nl = std::memchr(t_.data() + i, '\n', limit - i);
    return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - t_.data()) : limit;
  }
  /// Start of the line after the one holding `i`, or `limit`.
  std::size_t next_line(std::size_t i, std::size_t limit = npos) const {
    const std::size_t e = line_end(i, limit);
    return e < std::min(limit, t_.size()) ? e + 1 : e;
  }
  /// `i` when a line starts there, else the start of the next line.
  std::size_t line_start_from(std::size_t i) const {
    return i == 0 || t_[i - 1] == '\n' ? i : next_line(i);
  }
  std::size_t trim_end(std::size_t b, std::size_t e) const {
    while (e > b && is_blank_char(t_[e - 1])) --e;
    return e;
  }
  /// Past the block-quote marks and indentation that start the line at `i`.
  std::size_t skip_container(std::size_t i, std::size_t e) const {
    while (i < e && (t_[i] == ' ' || t_[i] == '\t' || t_[i] == '>')) ++i;
    return i;
  }

  int enter_block(MD_BLOCKTYPE type, void* detail) {
    if (type != MD_BLOCK_CODE) return 0;
    const auto* d = static_cast<const MD_BLOCK_CODE_DETAIL*>(detail);
    code_ = {};
    code_.fence = d->fence_char;
    if (code_.fence == 0) return 0;
    // The opening fence: the first run of three fence characters on a line after the last
    // reported text (only marks and definitions stand between).
    const char run3[] = {code_.fence, code_.fence, code_.fence};
    const std::size_t k =
        t_.find(std::string_view(run3, 3), cursor_ == start_ ? start_ : line_start_from(cursor_));
    if (k == npos) return 0;
    const std::size_t e = line_end(k);
    std::size_t run = k;
    while (run < e && t_[run] == code_.fence) ++run;
    code_.fence_len = run - k;
    code_.begin = k;
    code_.end = trim_end(k, e);  // the info string is part of the fence line
    consume(k, code_.end);
    return 0;
  }

  int leave_block(MD_BLOCKTYPE type) {
    last_html_end_ = npos;
    if (type != MD_BLOCK_CODE) return 0;
    if (code_.fence != 0 && code_.begin != npos) {
      // The closing fence: the first line after the last text that is not blank.
      for (std::size_t i = line_start_from(cursor_); i < t_.size(); i = next_line(i)) {
        const std::size_t e = line_end(i);
        const std::size_t k = skip_container(i, e);
        if (trim_end(k, e) == k) continue;
        std::size_t run = k;
        while (run < e && t_[run] == code_.fence) ++run;
        if (run - k >= code_.fence_len && trim_end(run, e) == run) {
          code_.end = run;
          consume(k, run);
        }
        break;
      }
    }
    if (code_.begin != npos) protect(code_.begin, code_.end);
    code_ = {};
    return 0;
  }

  int text(MD_TEXTTYPE type, const MD_CHAR* p, MD_SIZE size) {
    std::size_t at = 0;
    if (size == 0 || !offset_of(p, size, at)) return 0;
    const std::size_t end = at + size;
    consume(at, end);
    for (Span& s : spans_) {
      s.first = std::min(s.first, at);
      s.last = std::max(s.last, end);
    }
    if (type == MD_TEXT_HTML) {
      // Pieces of one HTML comment, tag or block run together over their line breaks.
      protect(last_html_end_ == npos ? at : last_html_end_, end);
      last_html_end_ = end;
      return 0;
    }
    last_html_end_ = npos;
    if (type == MD_TEXT_CODE && spans_.empty()) {
      code_.begin = std::min(code_.begin, at);
      code_.end = std::max(code_.end, end);
    }
    return 0;
  }

  int leave_span(MD_SPANTYPE type) {
    if (spans_.empty()) return 0;
    const Span span = spans_.back();
    spans_.pop_back();
    if (type == MD_SPAN_CODE) {
      if (span.first != npos) code_span(span.first, span.last);
    } else if (type == MD_SPAN_A || type == MD_SPAN_IMG) {
      link_end(type, span);
    }
    return 0;
  }

  /// Protects a code span whose text is [b, e) together with its backticks and the one space
  /// or line break that may separate them from the text.
  void code_span(std::size_t b, std::size_t e) {
    std::size_t s = b;
    if (s > 0 && (t_[s - 1] == ' ' || t_[s - 1] == '\n')) --s;
    if (s > 0 && t_[s] == '\n' && t_[s - 1] == '\r') --s;
    if (s == 0 || t_[s - 1] != '`') s = b;
    while (s > 0 && t_[s - 1] == '`') --s;
    std::size_t f = e;
    if (f < t_.size() && (t_[f] == ' ' || t_[f] == '\r' || t_[f] == '\n')) {
      f += t_.compare(f, 2, "\r\n") == 0 ? 2 : 1;
    }
    if (f >= t_.size() || t_[f] != '`') f = e;
    while (f < t_.size() && t_[f] == '`') ++f;
    protect(s, f);
    cursor_ = std::max(cursor_, f);
  }

  /// After a link's or image's text: its destination, or its own text for an autolink.
  void link_end(MD_SPANTYPE type, const Span& span) {
    std::size_t i = cursor_;
    const bool empty = span.first == npos;
    // Closing emphasis marks may sit between the text and the `]`; an empty text leaves the
    // cursor before the `[` or `![`.
    while (i < t_.size() && (t_[i] == ' ' || t_[i] == '\t' || t_[i] == '*' || t_[i] == '_' ||
                             t_[i] == '~' || (empty && (t_[i] == '[' || t_[i] == '!')))) {
      ++i;
    }
    if (i < t_.size() && t_[i] == ']') {
      const std::size_t j = i + 1;
      cursor_ = std::max(cursor_, j);
      if (j >= t_.size()) return;
      if (t_[j] == '(' && j >= scan_reach_) {
        if (std::size_t k = inline_destination(j); k != npos) {
          protect(j, k);
          cursor_ = k;
        }
      } else if (t_[j] == '[') {
        bool named = false;
        if (std::size_t k = label_close(j, t_.size(), named); k != npos) {
          if (named) protect(j, k + 1);  // `[label]`; `[]` is no name
          cursor_ = k + 1;
        }
      }
      return;
    }
    if (type != MD_SPAN_A || empty) return;
    // An autolink: `<url>` keeps its brackets; a bare URL or address is its own text.
    if (span.first > 0 && t_[span.first - 1] == '<' && span.last < t_.size() &&
        t_[span.last] == '>') {
      protect(span.first - 1, span.last + 1);
      cursor_ = std::max(cursor_, span.last + 1);
    } else {
      protect(span.first, span.last);
    }
  }

  /// End (past the `)`) of the `(destination "title")` that opens at `open`, or npos when the
  /// source there is not one (a shortcut reference followed by a parenthesis).
  std::size_t inline_destination(std::size_t open) {
    const std::size_t n = t_.size();
    std::size_t i = open + 1;
    const auto fail = [&] {
      // Later links that start inside what this read are not read again, which keeps the
      // whole linear.
      scan_reach_ = std::max(scan_reach_, i);
      return npos;
    };
    const auto skip_space = [&] {
      while (i < n && (t_[i] == ' ' || t_[i] == '\t' || t_[i] == '\r' || t_[i] == '\n')) ++i;
    };
    skip_space();
    if (i < n && t_[i] == '<') {
      for (++i; i < n && t_[i] != '>'; ++i) {
        if (t_[i] == '\n' || t_[i] == '<') return fail();
        if (t_[i] == '\\') ++i;
      }
      if (i >= n) return fail();
      ++i;
    } else {
      int depth = 0;
      for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(t_[i]);
        if (c == '\\' && i + 1 < n) {
          ++i;
        } else if (c == '(') {
          ++depth;
        } else if (c == ')') {
          if (depth == 0) break;
          --depth;
        } else if (c <= ' ') {
          break;
        }
      }
      if (depth != 0) return fail();
    }
    skip_space();
    if (i < n && (t_[i] == '"' || t_[i] == '\'' || t_[i] == '(')) {
      const char close = t_[i] == '(' ? ')' : t_[i];
      for (++i; i < n && t_[i] != close; ++i) {
        if (t_[i] == '\\') ++i;
      }
      if (i >= n) return fail();
      ++i;
      skip_space();
    }
    if (i >= n || t_[i] != ')') return fail();
    return i + 1;
  }

  /// The `]` that closes a link label opening at `open` before `limit`, or npos. Labels hold
  /// no unescaped brackets and at most 999 characters; `visible` tells whether this one holds
  /// more than white space.
  std::size_t label_close(std::size_t open, std::size_t limit, bool& visible) const {
    visible = false;
    for (std::size_t k = open + 1; k < limit && k - open <= 1000; ++k) {
      const char c = t_[k];
      if (c == '\\') {
        ++k;
        visible = true;
      } else if (c == '[') {
        return npos;
      } else if (c == ']') {
        return k;
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        visible = true;
      }
    }
    return npos;
  }

  /// Protects the reference definitions in the unreported source [b, e).
  void scan_gap(std::size_t b, std::size_t e) {
    // Every search stays inside the gap: a long line cut into many gaps by emphasis marks
    // must not be read to its end once per gap.
    std::size_t i = b == 0 || t_[b - 1] == '\n' ? b : next_line(b, e);
    while (i < e) {
      const std::size_t k = skip_list_marks(i, e);
      bool named = false;
      const std::size_t close = k < e && t_[k] == '[' ? label_close(k, e, named) : npos;
      if (close != npos && named && close + 1 < e && t_[close + 1] == ':') {
        // The definition with the lines after it that lie wholly in the gap (its
        // destination or title may stand on them).
        std::size_t def_end = trim_end(k, line_end(close, e));
        std::size_t j = next_line(close, e);
        for (; j < e && line_end(j, e) < e; j = next_line(j, e)) {
          const std::size_t le = trim_end(j, line_end(j, e));
          if (skip_container(j, le) == le) break;  // blank
          def_end = le;
        }
        protect(k, def_end);
        i = j;
        continue;
      }
      i = next_line(i, e);
    }
  }

  /// Past block-quote marks, indentation and list item marks (`-`, `+`, `*`, `1.`, `1)`).
  std::size_t skip_list_marks(std::size_t i, std::size_t e) const {
    for (;;) {
      i = skip_container(i, e);
      std::size_t k = i;
      if (k < e && (t_[k] == '-' || t_[k] == '+' || t_[k] == '*')) {
        ++k;
      } else {
        while (k < e && t_[k] >= '0' && t_[k] <= '9') ++k;
        if (k == i || k >= e || (t_[k] != '.' && t_[k] != ')')) return i;
        ++k;
      }
      if (k >= e || (t_[k] != ' ' && t_[k] != '\t')) return i;
      i = k;
    }
  }

  std::string_view t_;
  std::size_t start_;   // where md4c's part of the text begins (after front matter)
  std::size_t cursor_;  // end of the furthest source reported or found
  std::size_t scan_reach_ = 0;
  std::size_t last_html_end_ = npos;
  std::vector<ByteSpan>& out_;
  std::vector<Span> spans_;  // open spans, innermost last
  CodeBlock code_;
};

}  // namespace

void add_markdown_spans(std::string_view text, std::vector<ByteSpan>& out) {
  const FrontMatter fm = front_matter(text);
  if (fm.end != 0) out.push_back({fm.begin, fm.end});
  // md4c measures its input in `unsigned`; larger texts keep only the token scanners.
  if (text.size() - fm.rest > UINT_MAX) return;
  Walker(text, fm.rest, out).run();
}

}  // namespace mendwise::markup_detail
