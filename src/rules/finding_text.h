// The text members of a finding, in 16 bytes: a finding of a large text is made by the
// hundred thousand, and most of its texts already exist elsewhere (the rule's id and
// description, the words of the checked text).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace mendwise {

/// A read-only text that is either borrowed from storage that outlives it (a rule of the
/// engine, the checked text, a literal) or held in a block of its own, shared by its copies
/// and freed with the last of them. Built from a std::string, a string_view or a C string it
/// holds a copy; only borrow() borrows. Compares by content.
class FindingText {
 public:
  FindingText() = default;
  FindingText(std::string_view text) { hold(text); }    // NOLINT: a text converts implicitly.
  FindingText(const std::string& text) { hold(text); }  // NOLINT
  FindingText(const char* text) { hold(text); }         // NOLINT

  /// A text that points at `text`, which must outlive it and its copies.
  static FindingText borrow(std::string_view text) {
    FindingText t;
    t.data_ = text.data();
    t.size_ = text.size();
    return t;
  }

  FindingText(const FindingText& other)
      : data_(other.data_), size_(other.size_), held_(other.held_) {
    if (held_) ++block()->count;
  }
  FindingText(FindingText&& other) noexcept
      : data_(other.data_), size_(other.size_), held_(other.held_) {
    other.data_ = "";
    other.size_ = 0;
    other.held_ = 0;
  }
  FindingText& operator=(FindingText other) noexcept {
    swap(other);
    return *this;
  }
  ~FindingText() { release(); }

  void swap(FindingText& other) noexcept {
    std::swap(data_, other.data_);
    const std::size_t size = size_, held = held_;
    size_ = other.size_;
    held_ = other.held_;
    other.size_ = size;
    other.held_ = held;
  }

  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }          // NOLINT
  operator std::string() const { return std::string(view()); }  // NOLINT
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  /// Whether the text points into storage of someone else.
  bool borrowed() const { return held_ == 0 && size_ != 0; }

  friend bool operator==(const FindingText& a, const FindingText& b) {
    return a.view() == b.view();
  }
  friend bool operator==(const FindingText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const FindingText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const FindingText& a, const char* b) { return a.view() == b; }

 private:
  struct Block {
    std::atomic<std::size_t> count;
  };
  Block* block() const {
    return reinterpret_cast<Block*>(const_cast<char*>(data_) - sizeof(Block));
  }
  void hold(std::string_view text) {
    if (text.empty()) return;
    char* memory = static_cast<char*>(::operator new(sizeof(Block) + text.size()));
    new (memory) Block{1};
    std::memcpy(memory + sizeof(Block), text.data(), text.size());
    data_ = memory + sizeof(Block);
    size_ = text.size();
    held_ = 1;
  }
  void release() {
    if (!held_) return;
    Block* b = block();
    if (--b->count == 0) {
      b->~Block();
      ::operator delete(static_cast<void*>(b));
    }
  }

  const char* data_ = "";
  std::size_t size_ : 63 = 0;
  std::size_t held_ : 1 = 0;
};

}  // namespace mendwise
