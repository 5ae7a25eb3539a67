// SpellChecker: building the dictionary, and auto_fix over unknown words, against the plain
// procedure that gives every candidate a full distance table.
//
//   cmake -S . -B build-bench -G Ninja -DMENDWISE_BENCH=ON
//   cmake --build build-bench --target spell_bench -j2 && build-bench/spell_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "../tests/spell/inputs.h"
#include "../tests/spell/reference.h"
#include "spell/spell.h"

namespace mendwise {
namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "spell_bench: %s\n", what);
    std::abort();
  }
}

// Distinct words the list does not know, like those of real text: mostly one or two typos,
// some names, numbers and contractions.
const std::vector<std::string>& unknown_words() {
  static const std::vector<std::string> words = [] {
    const SpellChecker checker;
    std::vector<std::string_view> list;
    for (const auto& bucket : checker.words_by_length()) {
      list.insert(list.end(), bucket.begin(), bucket.end());
    }
    spell_inputs::Generator gen(list, 2026);
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    while (out.size() < 20000) {
      std::string w = gen.unknown_word();
      if (!checker.check(w) && seen.insert(w).second) out.push_back(std::move(w));
    }
    return out;
  }();
  return words;
}

void BM_BuildChecker(benchmark::State& state) {
  require(SpellChecker().check("the"), "the built-in list does not know 'the'");
  for (auto _ : state) {
    SpellChecker checker;
    benchmark::DoNotOptimize(checker);
  }
}
BENCHMARK(BM_BuildChecker)->Unit(benchmark::kMillisecond);

// What a short run pays before its first suggestion: the dictionary (taken from the index
// compiled into the program) and one search.
void BM_BuildCheckerAndFixOneWord(benchmark::State& state) {
  require(SpellChecker().auto_fix("recieve") == "receive", "recieve");
  for (auto _ : state) {
    SpellChecker checker;
    benchmark::DoNotOptimize(checker.auto_fix("recieve"));
  }
}
BENCHMARK(BM_BuildCheckerAndFixOneWord)->Unit(benchmark::kMillisecond);

void BM_CheckKnownWords(benchmark::State& state) {
  const SpellChecker checker;
  const auto& words = checker.words_by_length()[7];
  require(checker.check(words.front()), "a list word is unknown");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(checker.check(words[i]));
    if (++i == words.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckKnownWords);

// Every word asked once per checker, so no answer comes from the cache.
void BM_AutoFixUnknownWords(benchmark::State& state) {
  const std::vector<std::string>& words = unknown_words();
  {
    const SpellChecker checker;
    const reference::Checker plain(builtin_word_list(), reference::Shortcut::kCharacterCounts);
    for (std::size_t i = 0; i < 200; ++i) {
      require(checker.auto_fix(words[i]) == plain.auto_fix(words[i]), "differs from reference");
    }
  }
  auto checker = std::make_unique<SpellChecker>();
  checker->auto_fix("warm");  // the search index of the common lengths
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(checker->auto_fix(words[i]));
    if (++i == words.size()) {
      i = 0;
      state.PauseTiming();
      checker = std::make_unique<SpellChecker>();
      checker->auto_fix("warm");
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutoFixUnknownWords)->Unit(benchmark::kMicrosecond);

// The same words again: answers from the cache.
void BM_AutoFixRepeatedWords(benchmark::State& state) {
  const std::vector<std::string>& words = unknown_words();
  const SpellChecker checker;
  for (const std::string& w : words) checker.auto_fix(w);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(checker.auto_fix(words[i]));
    if (++i == words.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutoFixRepeatedWords)->Unit(benchmark::kMicrosecond);

// The procedure as written: a full table for every candidate of the five buckets.
void BM_AutoFixReference(benchmark::State& state) {
  const std::vector<std::string>& words = unknown_words();
  const reference::Checker plain(builtin_word_list());
  require(plain.auto_fix("recieve") == "receive", "recieve");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plain.auto_fix(words[i]));
    if (++i == words.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutoFixReference)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mendwise

BENCHMARK_MAIN();
