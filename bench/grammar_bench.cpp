// The part-of-speech tagger over 1 MB of prose (bench/corpus.h), and the grammar checks on
// top of it. The sentences and words are split before timing: splitting is the caller's.
//
//   cmake -S . -B build-bench -G Ninja -DMENDWISE_BENCH=ON
//   cmake --build build-bench --target grammar_bench && build-bench/grammar_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/grammar/split.h"
#include "corpus.h"
#include "grammar/grammar.h"

namespace mendwise::grammar {
namespace {

struct Sentences {
  std::vector<std::vector<WordSpan>> words;
  std::size_t word_count = 0;
};

const Sentences& sentences() {
  static const Sentences s = [] {
    Sentences out;
    const std::string& text = corpus();
    for (auto [from, to] : testing::split_sentences(text)) {
      out.words.push_back(testing::split_words(text, from, to));
      out.word_count += out.words.back().size();
    }
    return out;
  }();
  return s;
}

void BM_Tag(benchmark::State& state) {
  const std::string& text = corpus();
  const Sentences& s = sentences();
  const Tagger& tagger = Tagger::builtin();
  std::vector<TaggedWord> out;
  // The answer, checked once: every word tagged, and most words with one clear class.
  std::size_t tagged = 0, sure = 0;
  for (const auto& words : s.words) {
    tagger.tag(text, words, out);
    tagged += out.size();
    for (const auto& w : out) sure += w.confidence >= 0.9f;
  }
  if (tagged != s.word_count || sure * 2 < tagged) {
    std::fprintf(stderr, "grammar_bench: %zu of %zu words tagged, %zu sure\n", tagged, s.word_count,
                 sure);
    std::abort();
  }
  for (auto _ : state) {
    for (const auto& words : s.words) {
      tagger.tag(text, words, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["words"] = static_cast<double>(s.word_count);
}
BENCHMARK(BM_Tag)->Unit(benchmark::kMillisecond);

void BM_TagAndCheck(benchmark::State& state) {
  const std::string& text = corpus();
  const Sentences& s = sentences();
  const Tagger& tagger = Tagger::builtin();
  std::vector<TaggedWord> out;
  std::size_t edits = 0;
  for (auto _ : state) {
    edits = 0;
    for (const auto& words : s.words) {
      tagger.tag(text, words, out);
      edits += check_sentence(out).size();
    }
    benchmark::DoNotOptimize(edits);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["edits"] = static_cast<double>(edits);
}
BENCHMARK(BM_TagAndCheck)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mendwise::grammar

BENCHMARK_MAIN();
