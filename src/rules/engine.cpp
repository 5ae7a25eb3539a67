// The rule engine: every pattern is compiled once when the engine is built, into one set of
// patterns searched together; checking a text runs the set over it, and each match becomes a
// finding whose suggestion is the rule's fix template with the captured groups put in.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "rules/pattern_image.h"
#include "rules/rules.h"

namespace mendwise {

RuleEngine::RuleEngine(std::vector<Rule> rules) {
  rules_.reserve(rules.size());
  for (Rule& rule : rules) {
    auto compiled = compile_pattern(rule.pattern);
    // A pattern that does not compile takes its rule out of the engine, without a word.
    if (!compiled) continue;
    // Only a fix template with placeholders needs the groups of each match.
    const bool placeholders = rule.fix && rule.fix->find('{') != std::string::npos;
    patterns_.add(std::move(*compiled),
                  placeholders ? regex::Report::kGroups : regex::Report::kWholeMatch);
    rules_.push_back(std::move(rule));
  }
}

std::vector<Finding> RuleEngine::check(std::string_view text) const {
  return check(text, 0, rules_.size());
}

std::size_t RuleEngine::first_with_prefix(std::string_view prefix) const {
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    if (rules_[i].id.starts_with(prefix)) return i;
  }
  return rules_.size();
}

std::vector<Finding> RuleEngine::check(std::string_view text, std::size_t first,
                                       std::size_t last) const {
  std::vector<Finding> out;
  last = std::min(last, rules_.size());
  first = std::min(first, last);
  const std::vector<std::vector<regex::Captures>> found = patterns_.find_all(text, first, last);
  std::size_t count = 0;
  for (const auto& matches : found) count += matches.size();
  out.reserve(count);
  for (std::size_t i = first; i < last; ++i) {
    const Rule& rule = rules_[i];
    for (const regex::Captures& caps : found[i - first]) {
      const regex::Span whole = caps[0];
      Finding m;
      m.rule_id = FindingText::borrow(rule.id);
      m.category = rule.category;
      m.severity = rule.severity;
      m.description = FindingText::borrow(rule.description);
      m.offset = whole.start;
      m.length = whole.end - whole.start;
      m.original = FindingText::borrow(text.substr(whole.start, m.length));
      if (rule.fix) m.suggestion = expand_fix(*rule.fix, text, caps);
      out.push_back(std::move(m));
    }
  }
  return out;
}

std::string expand_fix(std::string_view fix, std::string_view text, const regex::Captures& caps) {
  std::string result(fix);
  for (std::size_t group = 1; group < caps.size(); ++group) {
    const regex::Span span = caps[group];
    // A group that did not take part leaves its placeholder standing.
    if (!span.matched()) continue;
    const std::string placeholder = "{" + std::to_string(group) + "}";
    if (result.find(placeholder) == std::string::npos) continue;
    const std::string_view value = text.substr(span.start, span.end - span.start);
    std::string next;
    next.reserve(result.size() + value.size());
    std::size_t from = 0;
    for (std::size_t at; (at = result.find(placeholder, from)) != std::string::npos;
         from = at + placeholder.size()) {
      next.append(result, from, at - from);
      next.append(value);
    }
    next.append(result, from, std::string::npos);
    result = std::move(next);
  }
  return result;
}

}  // namespace mendwise
