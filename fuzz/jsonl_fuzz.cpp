// Arbitrary bytes as the input of the record mode (--jsonl): the reader that cuts the input
// into lines, takes each line apart and corrects its text, writing one output line for each.
// Runs the record mode itself, from a file to a file in /dev/shm, with the default run or the
// careful one (the first byte's low bit).
//
// Checked: nothing escapes or crashes; there is one output line per input line; each is a JSON
// object; a corrected line keeps every member of its input line (other than the three the
// program writes) with the same value, and adds "changes" and "corrected".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/driver.h"
#include "careful/careful.h"
#include "pipeline/pipeline.h"

namespace {

using nlohmann::json;

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

/// The input's lines as the record mode cuts them: at line feeds, a last line without one
/// counting too.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    lines.push_back(text.substr(0, lf));
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

bool own_member(const std::string& key) {
  return key == "changes" || key == "corrected" || key == "error";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string base = "/dev/shm/mendwise-jsonl-fuzz-" + std::to_string(getpid());
  static const std::string in_path = base + ".in", out_path = base + ".out";
  static const mendwise::Pipeline plain(mendwise::load_embedded_rules(), {});
  static const mendwise::Pipeline careful = [] {
    std::vector<mendwise::Rule> rules = mendwise::load_embedded_rules();
    std::vector<mendwise::Rule> extra = mendwise::load_careful_rules();
    rules.insert(rules.end(), extra.begin(), extra.end());
    return mendwise::Pipeline(std::move(rules), {});
  }();
  static const mendwise::CarefulPolicy policy{std::vector<std::string>{}};
  if (size == 0) return 0;
  const bool use_careful = data[0] & 1;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    std::ofstream f(in_path, std::ios::binary | std::ios::trunc);
    f.write(input.data(), static_cast<std::streamsize>(input.size()));
  }

  mendwise::driver::JsonlRun run{in_path, out_path, "text", false, {}};
  run.correct = [&](std::string_view text) {
    return use_careful ? careful.run(text, policy, mendwise::Markup::Text) : plain.run(text);
  };
  auto summary = mendwise::driver::run_jsonl(run);
  if (!summary) __builtin_trap();  // reading a file and writing one do not fail here

  const std::vector<std::string_view> in_lines = lines_of(input);
  const std::string output = read_all(out_path);
  const std::vector<std::string_view> out_lines = lines_of(output);
  if (out_lines.size() != in_lines.size() || summary->records != in_lines.size()) {
    __builtin_trap();
  }
  if (!output.empty() && output.back() != '\n') __builtin_trap();
  for (std::size_t i = 0; i < in_lines.size(); ++i) {
    const json answer = json::parse(out_lines[i], nullptr, false);
    if (!answer.is_object()) __builtin_trap();
    if (answer.contains("error")) continue;
    if (!answer["corrected"].is_string() || !answer["changes"].is_array()) __builtin_trap();
    std::string_view line = in_lines[i];
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    const json record = json::parse(line, nullptr, false);
    if (!record.is_object()) __builtin_trap();
    for (const auto& [key, value] : record.items()) {
      if (own_member(key)) continue;
      auto found = answer.find(key);
      if (found == answer.end() || *found != value) __builtin_trap();
    }
  }
  return 0;
}
