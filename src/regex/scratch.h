// Scratch space of the searchers, sized from the program once and reused by every search.
// Private to src/regex/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "regex/internal.h"

namespace mendwise::regex::detail {

/// Threads of one step: a sparse set of instructions in priority order, with the capture
/// slots of each thread stored at its instruction.
struct ThreadList {
  std::vector<uint32_t> sparse, dense;
  uint32_t size = 0;
  std::vector<std::size_t> slots;

  void init(std::size_t ninst, std::size_t nslots) {
    sparse.assign(ninst, 0);
    dense.assign(ninst, 0);
    slots.assign(ninst * nslots, kNoPos);
  }
  bool contains(uint32_t ip) const {
    uint32_t i = sparse[ip];
    return i < size && dense[i] == ip;
  }
  void insert(uint32_t ip) {
    sparse[ip] = size;
    dense[size++] = ip;
  }
  std::size_t* slots_of(uint32_t ip, std::size_t nslots) { return slots.data() + ip * nslots; }
  void clear() { size = 0; }
};

struct DfaCache;
struct DfaCacheDeleter {
  void operator()(DfaCache* p) const;
};

struct Program::Scratch {
  std::size_t nslots = 2;
  ThreadList a, b;
  struct Frame {
    uint32_t ip;        // instruction to explore, or the slot to restore
    std::size_t value;  // slot value to restore
    bool restore;
  };
  std::vector<Frame> stack;
  std::vector<std::size_t> curr, best;
  std::unique_ptr<DfaCache, DfaCacheDeleter> dfa;
  bool dfa_disabled = false;
};

using Scratch = Program::Scratch;

/// Result of a DFA scan.
struct DfaResult {
  enum Kind { kNoMatch, kMatch, kGaveUp } kind;
  std::size_t end = 0;    // kMatch: where the leftmost-first match ends
  std::size_t lower = 0;  // kMatch: the match starts at or after this position
};

/// Scans `text` from `start` with a lazily built DFA that tells whether and where the
/// leftmost-first match ends; the Pike VM then finds its start and groups between `lower`
/// and `end`.
DfaResult dfa_scan(const Program& prog, std::string_view text, std::size_t start,
                   const std::uint8_t* marks = nullptr, std::uint8_t mark_mask = 0);

/// Result of a backward scan.
struct ReverseResult {
  enum Kind { kDone, kGaveUp } kind;
  std::size_t start = kNoPos;  // kDone: where the longest match ending at `end` starts
};

/// Runs `rev` (a reversed program with `longest` set) backward from `end` as a lazily built
/// DFA, anchored there, and gives the start of the longest match that ends at `end` and
/// starts at or after `lower` (kNoPos when there is none).
ReverseResult dfa_reverse_scan(const Program& rev, std::string_view text, std::size_t end,
                               std::size_t lower);

Scratch& scratch_for(const Program& prog);

}  // namespace mendwise::regex::detail
