// Benchmarks of the regular-expression engine: compiling and running the 137 rule-like
// patterns of the built-in rule set over 1 MB of English prose, and pathological patterns
// over 1 MB of one letter.
//
// The corpus is $MENDWISE_CORPUS when set, else scripts/make-corpus 1M is run once into
// the temporary folder. Run:
//   cmake -S . -B build-bench -G Ninja -DMENDWISE_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target regex_bench && build-bench/regex_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "corpus.h"
#include "regex/regex.h"

namespace {

using mendwise::regex::Regex;

// The patterns of the built-in rules, as the engine sees them.
const char* const kPatterns[] = {
    R"re((?i)\b(the\s+list\s+of\s+\w+)\s+are\b)re",
    R"re((?i)\b(he|she|it)\s+don't\b)re",
    R"re((?i)\bthey\s+doesn't\b)re",
    R"re((?i)\b(everyone|everybody|someone|somebody|anyone|anybody|no one|nobody)\s+are\b)re",
    R"re((?i)\b(the\s+\w+\s+of\s+the\s+\w+)\s+are\b)re",
    R"re((?i)\b(T|t)here\s+is\s+(many|several|numerous|various|a\s+few)\b)re",
    R"re((?i)\b(T|t)here\s+was\s+(many|several|numerous|various|a\s+few)\b)re",
    R"re((?i)\b(a\s+group\s+of\s+\w+)\s+are\b)re",
    R"re((?i)\bneither\s+of\s+\w+\s+are\b)re",
    R"re((?i)\beither\s+of\s+\w+\s+are\b)re",
    R"re((?i)\bdifferent\s+than\b)re",
    R"re((?i)\boff\s+of\b)re",
    R"re((?i)\b(could|would|should|might)\s+of\b)re",
    R"re((?i)\binside\s+of\b)re",
    R"re((?i)\boutside\s+of\b)re",
    R"re([a-z]+,\s+(however|therefore|nevertheless|furthermore|moreover|consequently|meanwhile)\s+[a-z]+)re",
    R"re((?i)\b(didn't|doesn't|don't|couldn't|wouldn't|shouldn't|can't|won't|cannot)\b[^.]{0,30}\b(nobody|nothing|nowhere|no one|no\s+\w+)\b)re",
    R"re((?i)\bits\s+(a|the|an|very|quite|rather|truly|really|not|been)\b)re",
    R"re((?i)\b(me\s+and\s+\w+)\s+(are|were|will|can|should|would|might|have|has)\b)re",
    R"re((?i)\bbetween\s+you\s+and\s+I\b)re",
    R"re((?i)\bmore\s+(better|worse|faster|slower|bigger|smaller|greater|lesser|higher|lower)\b)re",
    R"re((?i)\bmost\s+(best|worst|biggest|smallest|largest|greatest|highest|lowest|fastest|slowest)\b)re",
    R"re((?i)\bless\s+(people|individuals|persons|items|things|reasons|problems|issues|questions|days|hours|minutes|times|books|pages|words|sentences)\b)re",
    R"re((?i)\bmuch\s+(people|individuals|persons|items|things|reasons|problems|issues|days|hours|books|pages)\b)re",
    R"re((?i)\b(yesterday|last\s+week|last\s+month|last\s+year|long\s+ago|previously|formerly|in\s+the\s+past)\b[^.]{0,40}\b(will|shall|is\s+going\s+to)\b)re",
    R"re((?:^|\.\s+)(Because|Although|Unless|Whereas|Even\s+though)\s+[^.?!]*[.?!])re",
    R"re((?i)\bto\s+\w+ly\s+(go|come|do|make|take|say|get|see|know|think)\b)re",
    R"re((?i)\ba\s+(hour|honor|honest|heir|herb|umbrella|understanding|apple|elephant|orange|idea|item|offer|option|issue|error|effort|example|event|effect|opinion|end|answer|approach|area|account|ability|opportunity|element|object|article|instance)\b)re",
    R"re((?i)\ban\s+(user|university|unicorn|union|unit|universe|eulogy|euphemism|one-time|once|European|usual)\b)re",
    R"re((?i)\b(if|as\s+if|as\s+though|wish)\s+(I|he|she|it)\s+was\b)re",
    R"re((?i)\b(?:was|were|is|are|been|being|be)\s+(?:\w+ed|\w+en|\w+n)\b)re",
    R"re((?i)\bin\s+order\s+to\b)re",
    R"re((?i)\bdue\s+to\s+the\s+fact\s+that\b)re",
    R"re((?i)\bat\s+this\s+point\s+in\s+time\b)re",
    R"re((?i)\bin\s+the\s+event\s+that\b)re",
    R"re((?i)\ba\s+number\s+of\b)re",
    R"re((?i)\bthe\s+majority\s+of\b)re",
    R"re((?i)\bin\s+regards?\s+to\b)re",
    R"re((?i)\bby\s+means\s+of\b)re",
    R"re((?i)\bin\s+spite\s+of\s+the\s+fact\s+that\b)re",
    R"re((?i)\bon\s+a\s+(daily|weekly|monthly|yearly|regular|consistent)\s+basis\b)re",
    R"re((?i)\bin\s+the\s+near\s+future\b)re",
    R"re((?i)\bat\s+the\s+present\s+time\b)re",
    R"re((?i)\bfor\s+the\s+purpose\s+of\b)re",
    R"re((?i)\bin\s+the\s+amount\s+of\b)re",
    R"re((?i)\bis\s+aware\s+of\s+the\s+fact\s+that\b)re",
    R"re((?i)\babsolutely\s+essential\b)re",
    R"re((?i)\bexact\s+same\b)re",
    R"re((?i)\bend\s+results?\b)re",
    R"re((?i)\bpast\s+history\b)re",
    R"re((?i)\badvance\s+planning\b)re",
    R"re((?i)\beach\s+and\s+every\b)re",
    R"re((?i)\bclose\s+proximity\b)re",
    R"re((?i)\brevert(?:s|ed|ing)?\s+back\b)re",
    R"re((?i)\breturn(?:s|ed|ing)?\s+back\b)re",
    R"re((?i)\brefer(?:s|red|ring)?\s+back\b)re",
    R"re((?i)\bfree\s+gifts?\b)re",
    R"re((?i)\badded\s+bonus(?:es)?\b)re",
    R"re((?i)\btrue\s+facts?\b)re",
    R"re((?i)\bfinal\s+outcomes?\b)re",
    R"re((?i)\b(make|take|have|do|give)\s+a(?:n)?\s+\w+(?:tion|sion|ment|ance|ence)\b)re",
    R"re((?i)\bthink(?:ing)?\s+outside\s+the\s+box\b)re",
    R"re((?i)\blow(?:-|\s+)hanging\s+fruits?\b)re",
    R"re((?i)\bat\s+the\s+end\s+of\s+the\s+day\b)re",
    R"re((?i)\belephant\s+in\s+the\s+room\b)re",
    R"re((?i)\b(?:hit|hits|hitting)\s+the\s+ground\s+running\b)re",
    R"re((?i)\btouch(?:es|ed|ing)?\s+base\b)re",
    R"re((?i)\bcircle\s+back\b)re",
    R"re((?i)\bping\s+(me|you|them|him|her|us)\b)re",
    R"re((?i)\bbandwidth\b)re",
    R"re((?i)\bdeep(?:-|\s+)dives?\b)re",
    R"re((?i)\bpivot(?:ed|ing)?\b)re",
    R"re((?i)\bactionable\b)re",
    R"re((?i)\breportedly\b)re",
    R"re((?i)\barguably\b)re",
    R"re((?i)\bit\s+is\s+believed\s+that\b)re",
    R"re((?i)\bclaims?\s+to\s+be\b)re",
    R"re((?i)\bvery\s+(good|bad|big|small|nice|important|hard|easy|long|short|fast|slow|old|new|high|low|much|little|many|few|hot|cold|early|late|soon|far|close|near)\b)re",
    R"re((?i)\bin\s+my\s+opinion\b)re",
    R"re((?i)\bjust\s+(wanted|trying|saying|wondering|thinking|going|checking|following)\b)re",
    R"re((?i)\bliterally\b)re",
    R"re((?i)\b(?:utilize|utilises?|utilized|utilizing|utilisation)\b)re",
    R"re((?i)\bcommenced?\b)re",
    R"re((?i)\bterminat(?:e[ds]?|ing)\b)re",
    R"re((?i)\bsubsequent(?:ly)?\b)re",
    R"re((?i)\bfacilitat(?:e[ds]?|ing)\b)re",
    R"re((?i)\bleverage(?:[ds]|ing)?\b)re",
    R"re((?i)\bendeavor(?:ed|ing|s)?\b)re",
    R"re((?i)\b(?:utilization|utilisation)\b)re",
    R"re((?i)\bimplement(?:ed|ing|s)?\b)re",
    R"re((?i)\bnumerous\b)re",
    R"re((?i)\bapproximately\b)re",
    R"re((?i)\b(?:henceforth|hereafter|heretofore|thereupon|thereafter)\b)re",
    R"re((?i)\baforementioned\b)re",
    R"re((?i)\b(?:herein|therein|thereof|thereto|hereby|whereby)\b)re",
    R"re((?i)\bmoreover\b)re",
    R"re((?i)\bfurthermore\b)re",
    R"re((?i)\bnevertheless\b)re",
    R"re((?i)\bconsequently\b)re",
    R"re((?i)\badditionally\b)re",
    R"re((?i)\bnotably\b)re",
    R"re((?i)\bsomewhat\b)re",
    R"re((?i)\bquite\b)re",
    R"re((?i)\brather\s+(good|bad|big|small|nice|important|hard|easy|long|short|fast|slow|interesting|difficult|common|rare|strange|odd|funny|sad)\b)re",
    R"re((?i)\bessentially\b)re",
    R"re((?i)\bvirtually\b)re",
    R"re((?i)\bpractically\b)re",
    R"re((?i)\bapparently\b)re",
    R"re((?i)\bpresumably\b)re",
    R"re((?i)\b(?:demonstrate|ascertain|elucidate|delineate|substantiate|corroborate|perpetrate|disseminate|obfuscate|marginalize|operationalize|incentivize|optimize|streamline)\b)re",
    R"re((?i)\bparadigms?\b)re",
    R"re((?i)\bsynerg(?:y|ies)\b)re",
    R"re((?i)\bholistic(?:ally)?\b)re",
    R"re((?i)\btransformative\b)re",
    R"re((?i)\bground(?:-|\s+)?breaking\b)re",
    R"re((?i)\brevolutionary\b)re",
    R"re((?i)\bworld(?:-|\s+)class\b)re",
    R"re((?i)\bcutting(?:-|\s+)edge\b)re",
    R"re((?i)\bstate(?:-|\s+)of(?:-|\s+)the(?:-|\s+)art\b)re",
    R"re((?i)\bbest(?:-|\s+)in(?:-|\s+)class\b)re",
    R"re((?i)\bgame[-\s]changer\b)re",
    R"re((?i)\binnovative\b)re",
    R"re((?i)\brobust\b)re",
    R"re((?i)\bscalable\b)re",
    R"re((?i)\bunderscored?\b)re",
    R"re((?i)\belucidated?\b)re",
    R"re((?i)\bascertain(?:ed|ing|s)?\b)re",
    R"re((?i)\bdisseminat(?:e[ds]?|ing)\b)re",
    R"re((?i)\bobfuscat(?:e[ds]?|ing)\b)re",
    R"re((?i)\boptimi[sz](?:e[ds]?|ing)\b)re",
    R"re((?i)\bstreamlin(?:e[ds]?|ing)\b)re",
    R"re((?i)\bleverage\b)re",
    R"re((?i)\b(?:optimization|implementation|utilization|standardization|categorization|prioritization|operationalization)\b)re",
    R"re((?i)\bprior\s+to\b)re",
    R"re((?i)\bpursuant\s+to\b)re",
    R"re((?i)\bin\s+accordance\s+with\b)re",
    R"re((?i)\bwith\s+the\s+exception\s+of\b)re",
};

std::vector<Regex> compile_all() {
  std::vector<Regex> out;
  for (const char* p : kPatterns) {
    auto re = Regex::compile(p);
    if (!re) {
      std::cerr << "regex_bench: " << p << ": " << re.error().message << "\n";
      std::exit(1);
    }
    out.push_back(std::move(*re));
  }
  return out;
}

void BM_CompileAll(benchmark::State& state) {
  for (auto _ : state) {
    auto all = compile_all();
    benchmark::DoNotOptimize(all.data());
  }
  state.counters["patterns"] = static_cast<double>(std::size(kPatterns));
}
BENCHMARK(BM_CompileAll)->Unit(benchmark::kMillisecond);

void BM_SearchAll(benchmark::State& state) {
  const std::string& text = corpus();
  auto all = compile_all();
  std::size_t found = 0;
  for (const Regex& re : all) found += re.find_all(text).size();
  if (found == 0) state.SkipWithError("no match in the corpus");
  for (auto _ : state) {
    std::size_t n = 0;
    for (const Regex& re : all) n += re.find_all(text).size();
    benchmark::DoNotOptimize(n);
  }
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()) *
                          static_cast<int64_t>(std::size(kPatterns)));
}
BENCHMARK(BM_SearchAll)->Unit(benchmark::kMillisecond);

// One pattern at a time, to find the expensive ones.
void BM_SearchOne(benchmark::State& state) {
  const std::string& text = corpus();
  const char* pattern = kPatterns[state.range(0)];
  auto re = Regex::compile(pattern);
  std::size_t found = re->find_all(text).size();
  for (auto _ : state) {
    benchmark::DoNotOptimize(re->find_all(text).size());
  }
  state.SetLabel(pattern);
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SearchOne)->DenseRange(0, std::size(kPatterns) - 1)->Unit(benchmark::kMicrosecond);

// Patterns that make backtracking engines quadratic or exponential, over 1 MB of one
// letter. Each text holds the pattern's required literal, so neither the literal check
// nor the prefilter can skip it: the DFA (and the VM, where a match is found) runs over
// the whole megabyte. The plain word is the baseline; the last case blows up the DFA's
// state cache, so the Pike VM alone does the work.
void BM_Pathological(benchmark::State& state) {
  struct Case {
    const char* pattern;
    std::string text;
    std::size_t matches;
  };
  const std::string as(1 << 20, 'a');
  static const Case kCases[] = {
      {"hello", as + " hello", 1},
      {"(a*)*b", "b" + as, 1},
      {"(x+x+)+y", "y" + std::string(1 << 20, 'x'), 0},
      {R"re([a-z]+,\s+(however)\s+[a-z]+)re", as + ", however", 0},
      {R"re((?i)\b(the\s+list\s+of\s+\w+)\s+are\b)re", as + " the list of", 0},
      {R"re([ab]*a[ab]{20}c)re",
       [] {
         std::string t;
         uint32_t x = 1;
         for (int i = 0; i < (1 << 20); ++i) {
           x = x * 1103515245 + 12345;
           t += (x >> 16) & 1 ? 'a' : 'b';
         }
         return t + "a" + std::string(20, 'b') + "c";
       }(),
       1},
  };
  const Case& c = kCases[state.range(0)];
  auto re = Regex::compile(c.pattern);
  if (re->find_all(c.text).size() != c.matches) state.SkipWithError("unexpected matches");
  for (auto _ : state) {
    benchmark::DoNotOptimize(re->find_all(c.text).size());
  }
  state.SetLabel(c.pattern);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(c.text.size()));
}
BENCHMARK(BM_Pathological)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
