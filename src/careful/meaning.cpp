// Rule fixes that keep the meaning: the fixes a careful run holds back because they would
// change what the sentence says or break its grammar, and the evidence of automatic rewriting
// that the plain-English reverts need.
//
// There is no part-of-speech tagging: the word before a finding tells whether a verb is used as
// a noun ("an underscore character"), and the head noun of the subject ("the members of the
// board") whether a subject is plural. The word classes and agreement they rest on are the
// english module's.
//
// Stiff synonyms, fillers and transitions ("numerous", "it is worth noting that", "Moreover,")
// are what rewriting tools put into text, and also what some people write. Their reverts are
// applied only where the text shows rewriting: the findings of the artifact and style rules
// that carry a fix, each weighted by how much more often its rule fires on rewritten text than
// on text people wrote (the table's evidence weight), per 1,000 words of the paragraph or of the
// document. Elsewhere they are reported without being applied.
#include <algorithm>
#include <array>
#include <cstdio>

#include "careful/careful.h"
#include "english/english.h"
#include "text/text.h"

namespace mendwise {
namespace {

using english::is_blank;
using english::words_of;

// A fix that makes the verb at the end of the finding singular ("are" -> "is") while the head
// noun of the subject before it is plural: "The members of the board are" is right as it is.
bool singular_verb_for_plural_subject(std::string_view original, std::string_view fix,
                                      const SpellChecker& spell) {
  const std::vector<std::string> was = words_of(original);
  const std::vector<std::string> now = words_of(fix);
  if (was.size() < 2 || now.empty()) return false;
  if (!english::is_plural_verb(was.back()) || !english::is_singular_verb(now.back())) return false;
  // The head noun: the word before the first "of" ("the members of the board"), or the last
  // word of the subject.
  const auto subject_end = was.end() - 1;
  const auto of = std::find(was.begin(), subject_end, "of");
  const std::string& head = of != subject_end && of != was.begin() ? *(of - 1) : *(subject_end - 1);
  return english::looks_plural(head, spell);
}

// A grammar fix that puts other words in place of more than one word of what it matched:
// "neither of which are" -> "neither of them is" changes what the sentence refers to.
bool rewrites_several_words(std::string_view original, std::string_view fix) {
  const std::vector<std::string> was = words_of(original);
  const std::vector<std::string> now = words_of(fix);
  std::size_t front = 0;
  while (front < was.size() && front < now.size() && was[front] == now[front]) ++front;
  std::size_t back = 0;
  while (back < was.size() - front && back < now.size() - front &&
         was[was.size() - 1 - back] == now[now.size() - 1 - back]) {
    ++back;
  }
  return was.size() - front - back > 1 && now.size() - front - back > 0;
}

// A verb put in place of a verb where the word is used as a noun or a modifier.
bool verb_fix_on_noun(const Finding& f, std::string_view fix, std::string_view text,
                      const SpellChecker& spell) {
  const std::string_view original = f.original.view();
  if (!english::is_letter_word(original) || !english::is_letter_word(fix)) return false;
  return english::has_verb_forms(text::to_lower(original), spell) &&
         english::has_verb_forms(text::to_lower(fix), spell) &&
         english::follows_noun_marker(text, f.offset);
}

// A plain-English revert: a fix of the artifact or style rules, other than a tortured phrase
// (whose fix restores an established term and is no matter of style).
bool is_revert(const Finding& f) {
  return (f.category == RuleCategory::Artifact || f.category == RuleCategory::Style) &&
         !f.rule_id.view().starts_with("careful-tortured-") &&
         !f.rule_id.view().starts_with("rewriting-tortured-");
}

// A sign of rewriting: a fix of the artifact or style rules. The findings of the general lists
// (rewriting-*) are no sign: they are weighed by the signs of the rules, not the other way.
bool is_signal(const Finding& f) {
  return f.suggestion &&
         (f.category == RuleCategory::Artifact || f.category == RuleCategory::Style) &&
         !f.rule_id.view().starts_with("rewriting-");
}

std::string per_thousand(double density) {
  std::array<char, 32> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.1f", density);
  return buffer.data();
}

void add_note(Finding& f, std::string_view note) {
  std::string description(f.description.view());
  description += " (";
  description += note;
  description += ')';
  f.description = FindingText(description);
}

void hold(Finding& f, std::string_view why) {
  f.applied = Applied::Held;
  add_note(f, std::string("not applied: ") + std::string(why));
}

}  // namespace

RewritingEvidence::RewritingEvidence(const std::vector<Finding>& findings, std::string_view text,
                                     const CarefulPolicy& policy) {
  // Paragraphs run between blank lines.
  std::size_t total_words = 0;
  std::size_t pos = 0;
  std::vector<std::size_t> words;
  while (pos < text.size()) {
    std::size_t end = pos;
    bool blank_line = false;
    while (end < text.size() && !blank_line) {
      const std::size_t eol = std::min(text.find('\n', end), text.size());
      const std::string_view line = text.substr(end, eol - end);
      blank_line = end > pos && std::all_of(line.begin(), line.end(), is_blank);
      if (!blank_line) end = std::min(eol + 1, text.size());
    }
    paragraphs_.push_back({pos, end, 0});
    words.push_back(english::count_words(text.substr(pos, end - pos)));
    total_words += words.back();
    pos = end;
    while (pos < text.size() && is_blank(text[pos])) ++pos;
  }

  // Each stretch of overlapping findings counts once, with its most telling rule
  // ("Nevertheless," is found by two rules).
  struct Signal {
    std::size_t begin, end;
    double weight;
  };
  std::vector<Signal> signals;
  for (const Finding& f : findings) {
    if (is_signal(f)) {
      signals.push_back({f.offset, f.offset + f.length, policy.evidence_weight(f.rule_id)});
    }
  }
  std::sort(signals.begin(), signals.end(),
            [](const Signal& a, const Signal& b) { return a.begin < b.begin; });
  std::vector<double> weight(paragraphs_.size(), 0);
  for (std::size_t i = 0; i < signals.size();) {
    Signal group = signals[i];
    for (++i; i < signals.size() && signals[i].begin < group.end; ++i) {
      group.end = std::max(group.end, signals[i].end);
      group.weight = std::max(group.weight, signals[i].weight);
    }
    const auto in =
        std::upper_bound(paragraphs_.begin(), paragraphs_.end(), group.begin,
                         [](std::size_t at, const Paragraph& p) { return at < p.begin; });
    if (in != paragraphs_.begin())
      weight[static_cast<std::size_t>(in - paragraphs_.begin()) - 1] += group.weight;
    weights_.push_back(group.weight);
  }
  for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
    paragraphs_[i].density =
        1000.0 * weight[i] / static_cast<double>(std::max(words[i], kParagraphMinWords));
  }
  words_ = total_words;
  document_density_ = density(weights_, total_words);
}

double RewritingEvidence::density(std::span<const double> weights, std::size_t words) {
  double total = 0;
  for (double w : weights) total += w;
  return 1000.0 * total / static_cast<double>(std::max(words, kDocumentMinWords));
}

bool RewritingEvidence::same_judgement(double a, double b) {
  return (a >= kDocumentThreshold) == (b >= kDocumentThreshold) &&
         per_thousand(a) == per_thousand(b);
}

double RewritingEvidence::paragraph_density(std::size_t offset) const {
  const auto in = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), offset,
                                   [](std::size_t at, const Paragraph& p) { return at < p.begin; });
  return in == paragraphs_.begin() ? 0 : (in - 1)->density;
}

void keep_meaning(std::vector<Finding>& findings, std::string_view text, const SpellChecker& spell,
                  const CarefulPolicy& policy, DocumentFacts* facts) {
  const RewritingEvidence evidence(findings, text, policy);
  if (facts) {
    facts->evidence_weights = evidence.weights();
    facts->evidence_words = evidence.words();
  }
  const double document =
      facts && facts->document_density ? *facts->document_density : evidence.document_density();
  for (Finding& f : findings) {
    if (!f.suggestion || f.category == RuleCategory::Spelling) continue;
    const std::string_view fix = *f.suggestion;
    if (verb_fix_on_noun(f, fix, text, spell)) {
      hold(f, "the word is used as a noun here");
      continue;
    }
    if (singular_verb_for_plural_subject(f.original.view(), fix, spell)) {
      hold(f, "the subject is plural");
      continue;
    }
    if (f.category == RuleCategory::Grammar && rewrites_several_words(f.original.view(), fix)) {
      hold(f, "the fix rewrites more than one word");
      continue;
    }
    if (!is_revert(f) || policy.decision_for(f.rule_id) == FixDecision::Hold) continue;
    // A general list's finding held by its own check stays held, with its own reason.
    if (f.applied == Applied::Held && f.rule_id.view().starts_with("rewriting-")) continue;
    const double paragraph = evidence.paragraph_density(f.offset);
    if (paragraph >= RewritingEvidence::kParagraphThreshold) {
      add_note(f, "the paragraph shows automatic rewriting: " + per_thousand(paragraph) +
                      " per 1,000 words");
      continue;
    }
    if (facts) facts->density_used = true;
    if (document >= RewritingEvidence::kDocumentThreshold) {
      add_note(f, "the document shows automatic rewriting: " + per_thousand(document) +
                      " per 1,000 words");
    } else {
      hold(f, "no sign of automatic rewriting here: " + per_thousand(paragraph) +
                  " per 1,000 words in the paragraph, " + per_thousand(document) +
                  " in the document");
    }
  }
}

}  // namespace mendwise
