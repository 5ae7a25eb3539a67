// The engine against RE2, side by side on the same patterns and texts, each search starting
// where the last match ended and every group's span asked for (what the rule engine needs):
// - the hostile cases: patterns whose iteration is slow by nature, a DFA cache made to grow,
//   nested repetitions whose compiled size explodes;
// - the built-in rules' patterns over 1 MB of prose (the corpus of regex_bench). RE2's \b and
//   \w are ASCII, so its matches differ from ours around other letters; the counts of both
//   are shown.
// Each engine runs each case in a child process of its own, whose peak resident memory is
// read when it ends; "base" is the peak of a child that does nothing (the texts, the program).
//
//   cmake -S . -B build-bench -G Ninja -DMENDWISE_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target regex_re2_bench && build-bench/regex_re2_bench [--each]
// --each lists every built-in pattern; without it the ten slowest against RE2.
#include <re2/re2.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "corpus.h"
#include "regex/re2_iterate.h"
#include "regex/regex.h"
#include "rules/rules.h"

namespace {

using mendwise::regex::Regex;
using Clock = std::chrono::steady_clock;

constexpr unsigned kTimeoutSeconds = 300;

// One pattern's run by one engine.
struct Result {
  bool compiled = false;
  double compile_s = 0;
  double search_s = 0;
  std::size_t matches = 0;
};

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

Result run_ours(const std::string& pattern, const std::string& text) {
  Result r;
  auto t0 = Clock::now();
  auto re = Regex::compile(pattern);
  r.compile_s = seconds_since(t0);
  if (!re) return r;
  r.compiled = true;
  t0 = Clock::now();
  r.matches = re->find_all(text).size();
  r.search_s = seconds_since(t0);
  return r;
}

Result run_re2(const std::string& pattern, const std::string& text) {
  Result r;
  RE2::Options options;
  options.set_log_errors(false);
  auto t0 = Clock::now();
  RE2 re(pattern, options);
  r.compile_s = seconds_since(t0);
  if (!re.ok()) return r;
  r.compiled = true;
  t0 = Clock::now();
  r.matches = mendwise::regex::difftest::re2_all(re, text).size();
  r.search_s = seconds_since(t0);
  return r;
}

// Runs `work` in a child process: its results, its peak resident memory in MB, and whether
// it finished in time.
struct Child {
  std::vector<Result> results;
  double peak_mb = 0;
  bool finished = false;
};

Child in_child(const std::function<std::vector<Result>()>& work) {
  int fd[2];
  if (pipe(fd) != 0) std::abort();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    alarm(kTimeoutSeconds);
    const std::vector<Result> results = work();
    const std::size_t n = results.size();
    bool ok = write(fd[1], &n, sizeof n) == sizeof n;
    const auto bytes = static_cast<ssize_t>(n * sizeof(Result));
    ok = ok && (n == 0 || write(fd[1], results.data(), static_cast<std::size_t>(bytes)) == bytes);
    _exit(ok ? 0 : 1);
  }
  close(fd[1]);
  Child c;
  std::size_t n = 0;
  if (read(fd[0], &n, sizeof n) == sizeof n) {
    c.results.resize(n);
    auto* p = reinterpret_cast<char*>(c.results.data());
    std::size_t want = n * sizeof(Result), got = 0;
    for (ssize_t k; got < want && (k = read(fd[0], p + got, want - got)) > 0;) {
      got += static_cast<std::size_t>(k);
    }
    c.finished = got == want;
  }
  close(fd[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  c.finished = c.finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  c.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KB on Linux
  return c;
}

std::string describe(const Child& c) {
  char buf[160];
  if (!c.finished) {
    std::snprintf(buf, sizeof buf, "did not finish in %u s (peak %.0f MB)", kTimeoutSeconds,
                  c.peak_mb);
  } else if (!c.results[0].compiled) {
    std::snprintf(buf, sizeof buf, "refused in %.4f s, peak %.0f MB", c.results[0].compile_s,
                  c.peak_mb);
  } else {
    const Result& r = c.results[0];
    std::snprintf(buf, sizeof buf, "compile %.4f s, search %.3f s, %zu matches, peak %.0f MB",
                  r.compile_s, r.search_s, r.matches, c.peak_mb);
  }
  return buf;
}

std::string random_letters(std::size_t bytes) {
  std::string out(bytes, 'a');
  uint32_t x = 12345;
  for (char& c : out) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>('a' + (x >> 16) % 26);
  }
  return out;
}

void hostile_cases() {
  // Prose without '!', and with "very" where it had "the", so that the word is frequent.
  std::string prose = corpus().substr(0, 120 * 1024);
  std::replace(prose.begin(), prose.end(), '!', '.');
  for (std::size_t at = 0; (at = prose.find(" the ", at)) != std::string::npos; at += 5) {
    prose.replace(at, 5, " very ");
  }
  struct Case {
    const char* name;
    std::string pattern;
    std::string text;
  };
  const auto times = [](const std::string& piece, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += piece;
    return out;
  };
  std::string accents;
  for (int k = 0; k < 700 * 1024; ++k) accents += "\xC3\xA9";
  const std::vector<Case> cases = {
      {"20 KB of 'a'", "a.*b|a", std::string(20 * 1024, 'a')},
      {"100 KB of letters", R"((?:\w+\s){5}\w+[.!?]|\w{30})", random_letters(100 * 1024)},
      {"120 KB of prose without '!', with many 'very'", R"(\b\w+\b[^!]*!|\bvery\b)", prose},
      {"40 KB of 'a'", R"((?:\w{1000}){40}\s)", std::string(40 * 1024, 'a')},
      {"compile only", R"((?:(?:(?:[^\x00-\x{10FFFF}]){1000}){1000}){1000})", ""},
      {"compile only", "(?:x{1000}){1000}", ""},
      {"1 MB of prose", "^.{1,2500}", corpus()},
      // Issue 25's hostile rules, and the same chains written out side by side.
      {"100 KB of 'x'", "(?:x{1000}){40}", std::string(100 * 1024, 'x')},
      {"100 KB of 'x'", times("x{1000}", 40), std::string(100 * 1024, 'x')},
      {"1.4 MB of letters", R"((?:\w{1000}){199})", random_letters(1400 * 1024)},
      {"1.4 MB of letters", times(R"(\w{1000})", 199), random_letters(1400 * 1024)},
      {"compile only: 100 MB", std::string(std::size_t{100} << 20, 'a'), ""},
      // Long chains within the limits: the DFA's cache holds their states.
      {"100 KB of 'x'", "x{1000}", std::string(100 * 1024, 'x')},
      {"1.4 MB of letters", R"(\w{1000})", random_letters(1400 * 1024)},
      {"1.4 MB of letters", "[a-z]{1000}", random_letters(1400 * 1024)},
      {"1.4 MB of 'é'", ".{1000}", accents},
  };
  std::printf("Hostile cases (each engine in a child process; time limit %u s)\n", kTimeoutSeconds);
  for (const Case& c : cases) {
    const Child ours = in_child([&] { return std::vector<Result>{run_ours(c.pattern, c.text)}; });
    const Child theirs = in_child([&] { return std::vector<Result>{run_re2(c.pattern, c.text)}; });
    const std::string shown =
        c.pattern.size() > 60
            ? c.pattern.substr(0, 40) + "... (" + std::to_string(c.pattern.size()) + " bytes)"
            : c.pattern;
    std::printf("\n%s  over %s\n  mendwise: %s\n  re2:      %s\n", shown.c_str(), c.name,
                describe(ours).c_str(), describe(theirs).c_str());
    if (ours.finished && theirs.finished && ours.results[0].compiled &&
        theirs.results[0].compiled) {
      const Result &a = ours.results[0], &b = theirs.results[0];
      std::printf("  time ratio mendwise/re2: %.2f (compile and search)\n",
                  (a.compile_s + a.search_s) / std::max(b.compile_s + b.search_s, 1e-9));
    }
  }
}

void builtin_set(bool each) {
  const std::string& text = corpus();
  std::vector<std::string> patterns;
  for (const auto& rule : mendwise::load_embedded_rules()) patterns.push_back(rule.pattern);
  // The best of three runs per pattern.
  auto all = [&](Result (*run)(const std::string&, const std::string&)) {
    std::vector<Result> best;
    for (const std::string& p : patterns) {
      Result r = run(p, text);
      for (int k = 0; k < 2; ++k) {
        Result again = run(p, text);
        r.compile_s = std::min(r.compile_s, again.compile_s);
        r.search_s = std::min(r.search_s, again.search_s);
      }
      best.push_back(r);
    }
    return best;
  };
  const Child ours = in_child([&] { return all(run_ours); });
  const Child theirs = in_child([&] { return all(run_re2); });
  std::printf("\nThe %zu built-in patterns over %zu bytes of prose (best of 3 runs each)\n",
              patterns.size(), text.size());
  if (!ours.finished || !theirs.finished) {
    std::printf("  a child did not finish\n");
    return;
  }
  double t_ours = 0, t_theirs = 0, c_ours = 0, c_theirs = 0;
  std::size_t m_ours = 0, m_theirs = 0;
  int differ = 0;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const Result &a = ours.results[i], &b = theirs.results[i];
    t_ours += a.search_s;
    t_theirs += b.search_s;
    c_ours += a.compile_s;
    c_theirs += b.compile_s;
    m_ours += a.matches;
    m_theirs += b.matches;
    differ += a.matches != b.matches;
    order.push_back(i);
  }
  auto ratio = [&](std::size_t i) {
    return ours.results[i].search_s / std::max(theirs.results[i].search_s, 1e-9);
  };
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return ratio(x) > ratio(y); });
  std::printf("  mendwise: compile %.4f s, search %.3f s, %zu matches, peak %.0f MB\n", c_ours,
              t_ours, m_ours, ours.peak_mb);
  std::printf("  re2:      compile %.4f s, search %.3f s, %zu matches, peak %.0f MB\n", c_theirs,
              t_theirs, m_theirs, theirs.peak_mb);
  std::printf(
      "  search time ratio mendwise/re2: %.2f; patterns whose match counts differ "
      "(RE2's ASCII \\b and \\w): %d\n",
      t_ours / std::max(t_theirs, 1e-9), differ);
  const std::size_t shown = each ? order.size() : std::min<std::size_t>(10, order.size());
  std::printf("  %s, by time ratio:\n", each ? "every pattern" : "the ten slowest against RE2");
  for (std::size_t k = 0; k < shown; ++k) {
    const std::size_t i = order[k];
    std::printf("  %6.2f  %8.3f ms  %8.3f ms  %6zu %6zu  %s\n", ratio(i),
                ours.results[i].search_s * 1e3, theirs.results[i].search_s * 1e3,
                ours.results[i].matches, theirs.results[i].matches, patterns[i].c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool each = argc > 1 && std::strcmp(argv[1], "--each") == 0;
  corpus();  // made (or read) before the children are forked
  const Child base = in_child([] { return std::vector<Result>{Result{}}; });
  std::printf("base: a child that does nothing peaks at %.0f MB\n\n", base.peak_mb);
  hostile_cases();
  builtin_set(each);
  return 0;
}
