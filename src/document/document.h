// A text as every check reads it: built once per run, then only read.
//
// The document holds the checked bytes and, for a run that protects markup, the protected
// spans and the text the checks see, where every protected byte is masked. Its words are cut
// once, by one rule, for every check: a word is a run of letters and digits in the Unicode
// sense and the ASCII apostrophe (the spelling check's unit; quotes around a word are the
// check's business). Line starts and sentences are worked out when first asked for.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markup/markup.h"
#include "spell/spell.h"
#include "text/text.h"

namespace mendwise {

/// The sentences of `text` as Document::sentences cuts them.
std::vector<ByteSpan> split_sentences(std::string_view text);

/// Where a word of the text lies, in bytes.
struct WordSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t end() const { return offset + length; }
  friend bool operator==(const WordSpan&, const WordSpan&) = default;
};

namespace detail {

inline constexpr std::array<bool, 128> kAsciiWordChar = [] {
  std::array<bool, 128> table{};
  for (char32_t c = 0; c < 128; ++c) table[c] = is_spelling_word_char(c);
  return table;
}();

/// Whether the character at `at` is a word character; `next` is moved past it.
[[gnu::always_inline]] inline bool word_char_at(std::string_view text, std::size_t at,
                                                std::size_t& next) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) {
    next = at + 1;
    return kAsciiWordChar[b];
  }
  next = at;
  return is_spelling_word_char(text::decode(text, next));
}

/// The first word of `text` at or after `from` into `word`; false when there is none.
[[gnu::always_inline]] inline bool find_word(std::string_view text, std::size_t from,
                                             WordSpan& word) {
  std::size_t pos = from;
  std::size_t next;
  while (pos < text.size() && !word_char_at(text, pos, next)) pos = next;
  if (pos >= text.size()) return false;
  const std::size_t start = pos;
  pos = next;
  while (pos < text.size() && word_char_at(text, pos, next)) pos = next;
  word = {start, pos - start};
  return true;
}

}  // namespace detail

/// The words of a text in text order, cut as they are walked (nothing is stored): the maximal
/// runs of letters and digits in the Unicode sense and ASCII apostrophes. Bytes that are not
/// UTF-8 are read as the decoder reads them. The text is borrowed.
class Words {
 public:
  class iterator {
   public:
    using value_type = WordSpan;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(std::string_view text, std::size_t from) : text_(text), next_(from) { ++*this; }
    const WordSpan& operator*() const { return word_; }
    const WordSpan* operator->() const { return &word_; }
    iterator& operator++() {
      done_ = !detail::find_word(text_, next_, word_);
      if (!done_) next_ = word_.end();
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(std::default_sentinel_t) const { return done_; }

   private:
    std::string_view text_;
    std::size_t next_ = 0;  // where the search for the next word starts
    WordSpan word_;
    bool done_ = true;
  };

  explicit Words(std::string_view text) : text_(text) {}
  iterator begin() const { return iterator(text_, 0); }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view text_;
};

/// Calls `visit(const WordSpan&)` for each word of `text` as Words cuts them: the fastest
/// walk, for checks that look at every word.
template <class Visit>
void visit_words(std::string_view text, Visit&& visit) {
  WordSpan word;
  std::size_t from = 0;
  while (detail::find_word(text, from, word)) {
    visit(word);
    from = word.end();
  }
}

/// The words of `text`, as Words cuts them, in a vector.
std::vector<WordSpan> split_words(std::string_view text);

/// The byte a document masks protected text with: neither a word character, white space nor
/// sentence punctuation.
inline constexpr char kMaskByte = '\x1A';

/// `text` with every protected byte replaced by `mask` (by default one that is neither a word
/// character nor white space, so no rule or word runs into protected text); offsets are
/// unchanged.
std::string mask_protected(std::string_view text, std::span<const ByteSpan> spans,
                           char mask = kMaskByte);

/// Whether [offset, offset + length) touches a protected span (spans sorted by begin).
bool touches_protected(std::span<const ByteSpan> spans, std::size_t offset, std::size_t length);

/// Whether the word at `offset` of `text` begins a sentence (start of text, after . ! ?, a
/// blank line, or a list or heading marker at the start of a line).
bool at_sentence_start(std::string_view text, std::size_t offset);

class Document {
 public:
  /// A document without protected text: the checks see `text` as it is. The text is
  /// borrowed and must outlive the document.
  explicit Document(std::string_view text);

  /// A document whose markup (as `markup` says) and other protected text (code, URLs, paths)
  /// is masked for the checks.
  Document(std::string_view text, Markup markup);

  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  /// The text as given: fixes are applied to it.
  std::string_view text() const { return text_; }

  /// What the checks read: `text` with its protected bytes masked, offsets unchanged.
  std::string_view checked() const { return masked_ ? std::string_view(*masked_) : text_; }

  /// Whether the document protects markup (made with a Markup).
  bool protects() const { return masked_.has_value(); }

  /// The protected spans, sorted by begin and merged; empty without protection.
  std::span<const ByteSpan> protected_spans() const { return spans_; }

  /// Whether [offset, offset + length) touches protected text.
  bool touches_protected(std::size_t offset, std::size_t length) const;

  /// The words of `checked()`, in text order.
  Words words() const { return Words(checked()); }

  std::string_view word(const WordSpan& w) const { return checked().substr(w.offset, w.length); }

  /// The sentences of `checked()`, in text order, each from its first to its last character
  /// that is not white space. A sentence ends after '.', '!' or '?' (and closing quotes or
  /// brackets) followed by white space and a character that is not a lower-case letter, and
  /// at a blank line.
  std::span<const ByteSpan> sentences() const;

  /// The words of `checked()` inside [span.begin, span.end), offsets into the whole text.
  std::vector<WordSpan> words_in(ByteSpan span) const;

  /// Byte offsets where the lines of the text begin: 0, then each byte after a '\n'.
  std::span<const std::size_t> line_starts() const;

  /// The 0-based line of the byte at `offset`.
  std::size_t line_of(std::size_t offset) const;

 private:
  std::string_view text_;
  std::optional<std::string> masked_;
  std::vector<ByteSpan> spans_;
  // Worked out when first asked for: a run that reads a document from two threads at once
  // asks for what they read first.
  mutable std::optional<std::vector<std::size_t>> line_starts_;
  mutable std::optional<std::vector<ByteSpan>> sentences_;
};

}  // namespace mendwise
