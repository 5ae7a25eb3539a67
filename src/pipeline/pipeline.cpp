// Pipeline::run: the checks of the run over the document, their findings in order and
// de-duplicated by span, a careful run's decisions (and one finding for the fixes of two rules
// that make the same edit), then fix application front to back with a running byte difference.
#include "pipeline/pipeline.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "pipeline/check.h"
#include "text/text.h"

namespace mendwise {
namespace {

std::set<std::string, std::less<>> ids_of(const std::vector<Rule>& rules) {
  std::set<std::string, std::less<>> ids;
  for (const Rule& rule : rules) ids.insert(rule.id);
  return ids;
}

/// Takes out the findings that a suppression comment or a rule switched off covers. Run right
/// after the rules, so that a rule finding taken out neither makes the articles agree with its
/// fix nor keeps other checks off its words, and again over everything at the end.
class SuppressionCheck final : public Check {
 public:
  SuppressionCheck(const Suppressions& suppressions, const RuleLevels& levels)
      : suppressions_(suppressions), levels_(levels) {}
  std::string_view name() const override { return "suppressions"; }
  void run(const Document&, std::vector<Finding>& findings) const override {
    std::erase_if(findings, [&](const Finding& f) {
      if (auto level = levels_.find(f.rule_id.view()); level != levels_.end() && !level->second) {
        return true;
      }
      return suppressions_.covers(f);
    });
  }

 private:
  const Suppressions& suppressions_;
  const RuleLevels& levels_;
};

/// The spelling check's id (see spelling_finding).
constexpr std::string_view kSpellingRuleId = "spelling-misspelled";

/// The severities a project gives; a rule switched off may still have a finding of its own
/// here (kUnknownRuleId, made after the checks).
void set_levels(const RuleLevels& levels, std::vector<Finding>& findings) {
  if (levels.empty()) return;
  std::erase_if(findings, [&](Finding& f) {
    auto level = levels.find(f.rule_id.view());
    if (level == levels.end()) return false;
    if (level->second) f.severity = *level->second;
    return !level->second;
  });
}

/// The edit a fix makes: the bytes it replaces and what it writes there, without the part of
/// the finding that the fix writes back unchanged ("could of been" -> "could have been" replaces
/// "of" with "have").
struct Edit {
  std::size_t begin = 0, end = 0;
  std::string_view inserted;
  auto operator<=>(const Edit&) const = default;
};

Edit edit_of(const Finding& f) {
  const std::string_view was = f.original.view().substr(0, f.length);
  const std::string_view now = *f.suggestion;
  const std::size_t most = std::min(was.size(), now.size());
  std::size_t prefix = 0;
  while (prefix < most && was[prefix] == now[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < most - prefix && was[was.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
    ++suffix;
  }
  return {f.offset + prefix, f.offset + was.size() - suffix,
          now.substr(prefix, now.size() - prefix - suffix)};
}

/// Two rules that propose the same edit ("could of" and "could of been", both to "have") make
/// one finding: the one whose fix is applied, else the first. Only findings whose fix is not
/// applied go, so the corrected text stays the same.
void drop_same_edits(std::vector<Finding>& findings) {
  std::set<Edit> kept;
  for (const Finding& f : findings) {
    if (f.suggestion && f.applied == Applied::Yes) kept.insert(edit_of(f));
  }
  std::erase_if(findings, [&](const Finding& f) {
    if (!f.suggestion || f.applied == Applied::Yes) return false;
    return !kept.insert(edit_of(f)).second;
  });
}

}  // namespace

void Pipeline::report_unknown_rules(const Suppressions& suppressions, std::string_view text,
                                    std::vector<Finding>& findings) const {
  bool added = false;
  for (const NamedRule& named : suppressions.named) {
    if (knows_rule(named.id)) continue;
    Finding& f = findings.emplace_back();
    f.rule_id = std::string(kUnknownRuleId);
    f.category = RuleCategory::Style;
    f.description = "Unknown rule '" + named.id + "' in a suppression comment";
    f.offset = named.offset;
    f.length = named.id.size();
    f.original = std::string(text.substr(named.offset, named.id.size()));
    f.applied = Applied::NoFix;
    added = true;
  }
  if (added) {
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
      return a.offset != b.offset ? a.offset < b.offset : a.length < b.length;
    });
  }
}

Pipeline::Pipeline(std::vector<Rule> rules, std::span<const std::string> ignore_words)
    : word_forms_(rules), rule_ids_(ids_of(rules)), rule_engine_(std::move(rules)) {
  for (const std::string& word : ignore_words) ignore_words_.insert(text::to_lower(word));
}

CorrectionResult Pipeline::run(std::string_view text) const {
  const Document document(text);
  const RuleCheck rules(rule_engine_);
  const SpellingCheck spelling(spell_checker_, ignore_words_);
  const std::array<const Check*, 2> checks = {&rules, &spelling};
  CorrectionResult result;
  result.matches = run_checks(document, checks);
  result.corrected = apply_fixes(text, result.matches);
  return result;
}

bool made_by_a_check(std::string_view id) {
  // The grammar layer's ids are made by its checks, a family of their own.
  return id == kSpellingRuleId || id == kUnknownRuleId || id.starts_with("grammar-") ||
         id == "rewriting-tortured-phrase" || id == "rewriting-plainer-word";
}

bool Pipeline::knows_rule(std::string_view id) const {
  return rule_ids_.contains(id) || made_by_a_check(id);
}

CorrectionResult Pipeline::run(std::string_view text, const CarefulPolicy& careful, Markup markup,
                               const RuleLevels& levels, DocumentFacts* facts) const {
  const Document document(text, markup);
  const Suppressions suppressions = find_suppressions(text, markup);
  // On a long text a second thread takes part of the work, while the document is only read
  // (its sentences are split first): the careful run's own rules, then the grammar layer's
  // tagging and checks of every sentence. Each check takes what the thread found when its turn
  // comes, and makes the same findings of it.
  std::future<std::vector<Finding>> rules_ahead;
  std::future<std::vector<grammar::GrammarEdit>> edits_ahead;
  std::jthread second;
  const std::size_t split = rule_engine_.split_at(rule_engine_.first_with_prefix("careful-"));
  if (text.size() >= second_thread_bytes_ && std::thread::hardware_concurrency() > 1) {
    document.sentences();
    std::packaged_task<std::vector<Finding>()> rules_task([this, &document, split] {
      return rule_engine_.check(document.checked(), split, rule_engine_.size());
    });
    std::packaged_task<std::vector<grammar::GrammarEdit>()> edits_task(
        [&document] { return GrammarCheck::edits(document); });
    rules_ahead = rules_task.get_future();
    edits_ahead = edits_task.get_future();
    second = std::jthread(
        [rules_task = std::move(rules_task), edits_task = std::move(edits_task)]() mutable {
          rules_task();
          edits_task();
        });
  }
  // The rule findings are reviewed before the spelling check, which leaves words inside a
  // rule's fix to the rule.
  const RuleCheck rules(rule_engine_, split, rules_ahead.valid() ? &rules_ahead : nullptr);
  const WordFormsCheck forms(word_forms_, spell_checker_);
  // The general lists of rewriting come after the rules, which keep their spans, and after the
  // first suppressions, so that a rule switched off leaves its span to them.
  const TorturedCheck tortured(careful, facts);
  const PlainerWordCheck plainer(spell_checker_);
  const SuppressionCheck suppress(suppressions, levels);
  const MeaningCheck meaning(spell_checker_, careful, facts);
  const ArticleCheck articles;
  const GrammarCheck grammar(edits_ahead.valid() ? &edits_ahead : nullptr);
  const CarefulSpellingCheck spelling(spell_checker_, ignore_words_, careful, facts);
  const std::array<const Check*, 10> checks = {&rules,    &forms,   &suppress, &tortured,
                                               &plainer,  &meaning, &articles, &grammar,
                                               &spelling, &suppress};
  CorrectionResult result;
  result.matches = run_checks(document, checks);
  settle_fixes(result.matches, document.checked(), spell_checker_, careful);
  drop_same_edits(result.matches);
  report_unknown_rules(suppressions, text, result.matches);
  set_levels(levels, result.matches);
  result.corrected = apply_fixes(text, result.matches);
  repoint_texts(result.matches, document.checked(), text);
  return result;
}

std::string apply_fixes(std::string_view text, std::span<const Finding> findings) {
  const auto by_offset = [](const Finding& a, const Finding& b) { return a.offset < b.offset; };
  std::vector<const Finding*> selected;
  // The findings of a run come in order already; only others need an ordered copy.
  const bool in_order = std::is_sorted(findings.begin(), findings.end(), by_offset);
  if (!in_order) {
    for (const Finding& f : findings) {
      if (f.suggestion && f.applied != Applied::Held) selected.push_back(&f);
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [&](const Finding* a, const Finding* b) { return by_offset(*a, *b); });
  }

  // The current corrected text is `out` followed by text[consumed..]. Fixes arrive in offset
  // order, so most land in the untouched tail and cost only the bytes they copy; a fix that
  // reaches back into `out` (overlapping findings) rewrites just the end of `out`.
  std::string out;
  out.reserve(text.size());
  std::size_t consumed = 0;
  std::int64_t difference = 0;
  auto is_boundary = [&](std::size_t p) {
    if (p < out.size()) return text::is_char_boundary(out, p);
    return text::is_char_boundary(text, consumed + (p - out.size()));
  };

  const std::size_t count = in_order ? findings.size() : selected.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Finding* f = in_order ? &findings[i] : selected[i];
    if (!f->suggestion || f->applied == Applied::Held) continue;
    const std::int64_t shifted = static_cast<std::int64_t>(f->offset) + difference;
    if (shifted < 0) continue;
    const std::size_t start = static_cast<std::size_t>(shifted);
    const std::size_t current_size = out.size() + (text.size() - consumed);
    if (start > current_size || f->length > current_size - start) continue;
    const std::size_t end = start + f->length;
    if (!is_boundary(start) || !is_boundary(end)) continue;

    const std::string& suggestion = *f->suggestion;
    if (start >= out.size()) {
      const std::size_t tail_start = consumed + (start - out.size());
      out.append(text.substr(consumed, tail_start - consumed));
      out += suggestion;
      consumed = tail_start + f->length;
    } else {
      std::string after;
      if (end < out.size()) {
        after = out.substr(end);
      } else {
        consumed += end - out.size();
      }
      out.resize(start);
      out += suggestion;
      out += after;
    }
    difference +=
        static_cast<std::int64_t>(suggestion.size()) - static_cast<std::int64_t>(f->length);
  }
  out.append(text.substr(consumed));
  return out;
}

}  // namespace mendwise
