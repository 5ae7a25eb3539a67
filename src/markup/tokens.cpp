// Token scanners that work on any text. The text is cut at white space into tokens (and
// after `](`, so a Markdown link's text and destination are looked at apart). In each token:
// a URL (`scheme://`, `www.`, `mailto:`) is protected from its start to the token's end less
// trailing sentence punctuation and unbalanced closing brackets; otherwise the token is
// trimmed of surrounding punctuation and protected whole when it is an e-mail address, a
// path, a command-line option, or has a digit, an underscore or inner dots (`config.yaml`,
// `e.g.`). One pass, no allocation.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "markup/internal.h"

namespace mendwise::markup_detail {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool is_ascii_alpha(unsigned char c) { return is_upper(c) || is_lower(c); }
bool is_ascii_alnum(unsigned char c) { return is_ascii_alpha(c) || is_digit(c); }
// Letters of words: ASCII letters and every byte of a multi-byte character.
bool is_letter_byte(unsigned char c) { return is_ascii_alpha(c) || c >= 0x80; }

/// Byte length of the white space that starts at `i`, 0 when there is none: ASCII spaces and
/// the Unicode spaces that appear in prose (no-break, thin, ideographic...).
std::size_t space_length(std::string_view t, std::size_t i) {
  const auto c = static_cast<unsigned char>(t[i]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c < 0xC2) return 0;
  const auto at = [&](std::size_t k) {
    return i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0u;
  };
  if (c == 0xC2) return at(1) == 0xA0 || at(1) == 0x85 ? 2 : 0;
  if (c == 0xE1) return at(1) == 0x9A && at(2) == 0x80 ? 3 : 0;  // U+1680
  if (c == 0xE2) {
    if (at(1) == 0x80 &&
        ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF)) {
      return 3;
    }
    return at(1) == 0x81 && at(2) == 0x9F ? 3 : 0;  // U+205F
  }
  if (c == 0xE3) return at(1) == 0x80 && at(2) == 0x80 ? 3 : 0;  // U+3000
  return 0;
}

// Byte classes as bit masks, looked up once per byte. The token loop ORs the classes of a
// token's bytes, so a token of letters and punctuation, most tokens of prose, is passed over
// without any rule looking at it.
enum : std::uint16_t {
  kLeading = 1,           // trimmed from a token's start
  kTrailing = 2,          // trimmed from a token's end
  kUrlTrailing = 4,       // trimmed from a URL's end
  kMarkdownEmphasis = 8,  // trimmed at both ends in Markdown only (`_`, `~`)
  kSpaceLead = 16,        // may start white space (ASCII, or the lead byte of a Unicode space)
  kCloseBracket = 32,     // `]`, which ends a token before `(`
  kDigit = 64,
  kUnderscore = 128,
  kAt = 256,
  kSlash = 512,  // `/` or `\`
  kDot = 1024,
  kColon = 2048,
  kRuleBytes = kDigit | kUnderscore | kAt | kSlash | kDot,  // a token without them is a word
};

constexpr std::array<std::uint16_t, 256> make_classes() {
  std::array<std::uint16_t, 256> c{};
  for (unsigned char ch : std::string_view(" \t\n\v\f\r\xC2\xE1\xE2\xE3")) c[ch] |= kSpaceLead;
  for (unsigned char ch = '0'; ch <= '9'; ++ch) c[ch] |= kDigit;
  c[']'] |= kCloseBracket;
  c['_'] |= kUnderscore;
  c['@'] |= kAt;
  c['/'] |= kSlash;
  c['\\'] |= kSlash;
  c['.'] |= kDot;
  c[':'] |= kColon;
  for (unsigned char ch : std::string_view("\"'([{<*`")) c[ch] |= kLeading;
  for (unsigned char ch : std::string_view(".,;:!?\"')]}>*`([{")) c[ch] |= kTrailing;
  for (unsigned char ch : std::string_view(".,;:!?\"'*`")) c[ch] |= kUrlTrailing;
  c['_'] |= kMarkdownEmphasis;
  c['~'] |= kMarkdownEmphasis;
  return c;
}
constexpr std::array<std::uint16_t, 256> kClasses = make_classes();

std::uint16_t class_of(char c) { return kClasses[static_cast<unsigned char>(c)]; }

class TokenScanner {
 public:
  TokenScanner(std::string_view text, bool markdown, std::vector<ByteSpan>& out)
      : t_(text), markdown_(markdown), out_(out) {}

  void run() {
    std::size_t i = 0;
    const std::size_t n = t_.size();
    while (i < n) {
      if (class_of(t_[i]) & kSpaceLead) {
        if (std::size_t sp = space_length(t_, i)) {
          i += sp;
          continue;
        }
      }
      const std::size_t begin = i;
      std::uint16_t classes = 0;
      for (; i < n; ++i) {
        const std::uint16_t c = class_of(t_[i]);
        if ((c & kSpaceLead) && space_length(t_, i)) break;
        classes |= c;
        // `](` ends a token: link text and destination are classified apart.
        if ((c & kCloseBracket) && i + 1 < n && t_[i + 1] == '(') {
          ++i;
          break;
        }
      }
      token(begin, i, classes);
    }
  }

 private:
  bool leading_punct(unsigned char c) const {
    return (kClasses[c] & kLeading) || (markdown_ && c == '_');
  }
  bool trailing_punct(unsigned char c) const {
    return kClasses[c] & (kTrailing | (markdown_ ? kMarkdownEmphasis : 0));
  }
  // Marks that end a sentence or clause rather than a URL.
  bool url_trailing_punct(unsigned char c) const {
    return kClasses[c] & (kUrlTrailing | (markdown_ ? kMarkdownEmphasis : 0));
  }

  void protect(std::size_t b, std::size_t e) {
    if (b < e) out_.push_back({b, e});
  }

  void token(std::size_t b, std::size_t e, std::uint16_t classes) {
    if (classes & (kColon | kDot)) {  // every URL form has one
      if (std::size_t u = url_start(b, e); u != std::string_view::npos) {
        protect(u, url_end(u, e));
        if (u > b) word(b, u);  // what sticks to the URL's front
        return;
      }
    }
    if ((classes & kRuleBytes) || t_[b] == '-') word(b, e);
  }

  /// Start of a URL inside [b, e), or npos: `scheme://`, or `www.` or `mailto:` at the
  /// token's start or after punctuation (`(www.x.org)`), not inside a word.
  std::size_t url_start(std::size_t b, std::size_t e) const {
    const std::string_view tok = t_.substr(b, e - b);
    const auto word_start = [&](std::size_t k) {
      return k == 0 || (!is_letter_byte(tok[k - 1]) && !is_digit(tok[k - 1]));
    };
    for (std::size_t k = 0; k < tok.size(); ++k) {
      if (tok[k] == ':' && tok.substr(k, 3) == "://" && k + 3 < tok.size()) {
        std::size_t s = k;
        while (s > 0 && (is_ascii_alnum(tok[s - 1]) || tok[s - 1] == '+' || tok[s - 1] == '-' ||
                         tok[s - 1] == '.')) {
          --s;
        }
        while (s < k && !is_ascii_alpha(tok[s])) ++s;  // a scheme starts with a letter
        if (k - s >= 2) return b + s;
      } else if (tok[k] == 'w' && tok.substr(k, 4) == "www." && k + 4 < tok.size() &&
                 word_start(k)) {
        return b + k;
      } else if (tok[k] == 'm' && tok.substr(k, 7) == "mailto:" && k + 7 < tok.size() &&
                 word_start(k)) {
        return b + k;
      }
    }
    return std::string_view::npos;
  }

  /// End of the URL that starts at `b` in a token ending at `e`: trailing punctuation is
  /// left out, and a closing bracket too unless it closes one opened inside the URL.
  std::size_t url_end(std::size_t b, std::size_t e) const {
    // Bracket pairs by index: 0 (), 1 [], 2 {}, 3 <>.
    const auto pair_of = [](char c, bool& closing) {
      closing = c == ')' || c == ']' || c == '}' || c == '>';
      switch (c) {
        case '(':
        case ')':
          return 0;
        case '[':
        case ']':
          return 1;
        case '{':
        case '}':
          return 2;
        case '<':
        case '>':
          return 3;
        default:
          return -1;
      }
    };
    int open[4] = {}, close[4] = {};
    bool closing = false;
    for (std::size_t i = b; i < e; ++i) {
      if (int k = pair_of(t_[i], closing); k >= 0) ++(closing ? close : open)[k];
    }
    while (e > b) {
      const auto c = static_cast<unsigned char>(t_[e - 1]);
      if (url_trailing_punct(c)) {
        --e;
        continue;
      }
      const int k = pair_of(c, closing);
      if (k < 0 || !closing || close[k] <= open[k]) break;
      --close[k];
      --e;
    }
    return e;
  }

  /// Classifies the token [b, e) that has no URL.
  void word(std::size_t b, std::size_t e) {
    std::size_t cb = b, ce = e;
    // A leading '-' stays: it makes options and negative numbers.
    while (cb < ce && leading_punct(t_[cb])) ++cb;
    while (ce > cb && trailing_punct(t_[ce - 1])) --ce;
    if (cb >= ce) return;
    const std::string_view core = t_.substr(cb, ce - cb);

    bool digit = false, underscore = false, alnum = false, at = false, slash = false, dot = false;
    for (unsigned char c : core) {
      digit |= is_digit(c);
      underscore |= c == '_';
      alnum |= is_ascii_alnum(c) || c >= 0x80;
      at |= c == '@';
      slash |= c == '/' || c == '\\';
      dot |= c == '.';
    }
    // Tokens start after white space, so a `-` there is an option's.
    if (cb == b && core[0] == '-' && is_option(core)) return protect(cb, ce);
    if ((at && is_email(core)) || (slash && is_path(core))) return protect(cb, ce);
    if (digit || (underscore && alnum)) return protect(cb, ce);
    if (std::size_t short_segments = 0; dot && is_dotted_name(core, short_segments)) {
      // Abbreviations such as `e.g.` keep their final dot; `config.yaml.` ends a sentence.
      if (short_segments && ce < e && t_[ce] == '.') ++ce;
      return protect(cb, ce);
    }
  }

  static bool is_option(std::string_view s) {
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == 0) return false;
    if (i < s.size() && s[i] == '-') ++i;
    return i < s.size() && is_ascii_alnum(s[i]) && !(i == 1 && is_digit(s[i]));
  }

  static bool is_email(std::string_view s) {
    const std::size_t at = s.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 >= s.size()) return false;
    for (unsigned char c : s.substr(0, at)) {
      if (!is_ascii_alnum(c) && !(c && std::strchr("._%+-", c))) return false;
    }
    const std::string_view domain = s.substr(at + 1);
    if (domain.front() == '.' || domain.back() == '.' || domain.find('.') == domain.npos ||
        domain.find("..") != domain.npos) {
      return false;
    }
    for (unsigned char c : domain) {
      if (!is_ascii_alnum(c) && c != '.' && c != '-') return false;
    }
    return true;
  }

  static bool has_extension(std::string_view segment) {
    const std::size_t dot = segment.rfind('.');
    if (dot == segment.npos || dot + 1 >= segment.size()) return false;
    for (unsigned char c : segment.substr(dot + 1)) {
      if (!is_ascii_alnum(c)) return false;
    }
    return true;
  }

  static bool is_path(std::string_view s) {
    const auto starts = [&](std::string_view p) { return s.starts_with(p) && s.size() > p.size(); };
    if (starts("./") || starts("../") || starts("~/") || starts(".\\") || starts("..\\") ||
        starts("\\\\")) {
      return true;
    }
    if (s.size() >= 2 && s[0] == '/' && (is_ascii_alnum(s[1]) || s[1] == '.' || s[1] == '_')) {
      return true;
    }
    if (s.size() > 3 && is_ascii_alpha(s[0]) && s[1] == ':' && (s[2] == '\\' || s[2] == '/')) {
      return true;  // drive letter
    }
    // Relative: `src/app/app.cpp`, `docs/guide/`, `build\out.log`; not `and/or`.
    const std::size_t slash = s.find_first_of("/\\");
    if (slash == 0 || slash == s.npos || s.find("//") != s.npos) return false;
    const std::size_t last = s.find_last_of("/\\");
    if (last + 1 == s.size()) return true;
    if (has_extension(s.substr(last + 1))) return true;
    if (s[slash] == '\\') return false;
    return s.find_first_of("._") < last;
  }

  /// Letters with single inner dots: `config.yaml`, `e.g`, `U.S.A`, `.bashrc`. Not `end.Next`,
  /// a sentence that lost the space after its period. `short_segments` is set when every part
  /// has one or two letters, as abbreviations do.
  static bool is_dotted_name(std::string_view s, std::size_t& short_segments) {
    const bool dot_file = s.front() == '.';
    if (dot_file) s.remove_prefix(1);
    if (s.empty() || s.front() == '.' || s.back() == '.' || (!dot_file && s.find('.') == s.npos) ||
        s.find("..") != s.npos) {
      return false;
    }
    bool all_short = true;
    std::size_t seg_begin = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
      if (i < s.size() && s[i] != '.') {
        if (!is_letter_byte(s[i])) return false;
        continue;
      }
      all_short &= i - seg_begin <= 2;
      if (i < s.size()) {
        const bool lower_before = i - seg_begin >= 2 && is_lower(s[i - 1]);
        const bool capital_after = i + 2 < s.size() && is_upper(s[i + 1]) && is_lower(s[i + 2]);
        if (lower_before && capital_after) return false;
      }
      seg_begin = i + 1;
    }
    short_segments = all_short;
    return true;
  }

  std::string_view t_;
  bool markdown_;
  std::vector<ByteSpan>& out_;
};

}  // namespace

void add_token_spans(std::string_view text, bool markdown, std::vector<ByteSpan>& out) {
  TokenScanner(text, markdown, out).run();
}

}  // namespace mendwise::markup_detail
