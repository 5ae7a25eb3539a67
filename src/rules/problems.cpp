// The checks of a rule that compiling its pattern does not make: a pattern that can match the
// empty text, and a fix template that names a group the pattern does not have. The default
// run keeps both kinds of rule, as it always has (an empty match is a finding of length 0, an
// unknown placeholder stays in the suggestion as written); the careful run and the language
// server leave them out and say why, and the rule list names them.
#include <algorithm>
#include <charconv>
#include <string>

#include "rules/pattern_image.h"
#include "rules/rules.h"

namespace mendwise {
namespace {

/// The placeholders of `fix` (an opening brace, a group number in decimal without leading
/// zeros, a closing brace) whose group is 0 or above `groups`, each written once, in order.
std::vector<std::string_view> unknown_placeholders(std::string_view fix, std::size_t groups) {
  std::vector<std::string_view> unknown;
  for (std::size_t open = fix.find('{'); open != std::string_view::npos;
       open = fix.find('{', open + 1)) {
    std::size_t end = open + 1;
    while (end < fix.size() && fix[end] >= '0' && fix[end] <= '9') ++end;
    const std::string_view digits = fix.substr(open + 1, end - open - 1);
    if (digits.empty() || end >= fix.size() || fix[end] != '}') continue;
    if (digits.size() > 1 && digits[0] == '0') continue;  // not a placeholder
    std::size_t number = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    const bool beyond = ec == std::errc::result_out_of_range || number > groups;
    if (!beyond && number != 0) continue;
    const std::string_view placeholder = fix.substr(open, end + 1 - open);
    if (std::find(unknown.begin(), unknown.end(), placeholder) == unknown.end()) {
      unknown.push_back(placeholder);
    }
  }
  return unknown;
}

std::string group_count_words(std::size_t groups) {
  if (groups == 0) return "no capture groups";
  return std::to_string(groups) + (groups == 1 ? " capture group" : " capture groups");
}

}  // namespace

std::vector<RuleProblem> find_rule_problems(std::span<const Rule> rules) {
  std::vector<RuleProblem> problems;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const Rule& rule = rules[i];
    auto compiled = compile_pattern(rule.pattern);
    if (!compiled) {
      problems.push_back({i, "its pattern does not compile: " + compiled.error().message});
      continue;
    }
    if (compiled->can_match_empty()) {
      problems.push_back({i,
                          "its pattern can match the empty text, so it matches between any "
                          "two characters"});
      continue;
    }
    if (!rule.fix) continue;
    const std::size_t groups = compiled->group_count();
    const std::vector<std::string_view> unknown = unknown_placeholders(*rule.fix, groups);
    if (unknown.empty()) continue;
    std::string named;
    for (std::string_view placeholder : unknown) {
      if (!named.empty()) named += ", ";
      named += placeholder;
    }
    problems.push_back({i, "its fix names " + named + ", but the pattern has " +
                               group_count_words(groups) + " (groups are numbered from 1)"});
  }
  return problems;
}

std::string describe_rule_problem(std::string_view source, const Rule& rule,
                                  const RuleProblem& problem, bool left_out) {
  return std::string(source) + ": rule '" + rule.id + "'" + (left_out ? " left out" : "") + ": " +
         problem.reason;
}

std::vector<std::string> leave_out_problem_rules(std::vector<Rule>& rules,
                                                 std::string_view source) {
  const std::vector<RuleProblem> problems = find_rule_problems(rules);
  std::vector<std::string> reports;
  if (problems.empty()) return reports;
  std::vector<Rule> kept;
  kept.reserve(rules.size() - problems.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (next < problems.size() && problems[next].index == i) {
      reports.push_back(describe_rule_problem(source, rules[i], problems[next], true));
      ++next;
    } else {
      kept.push_back(std::move(rules[i]));
    }
  }
  rules = std::move(kept);
  return reports;
}

}  // namespace mendwise
