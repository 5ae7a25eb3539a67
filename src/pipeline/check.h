// The checks a run is made of. A check reads the document and adds its findings to those of
// the checks before it, or reviews them (a careful run holds back fixes that would change the
// meaning, and makes articles agree with fixes). A run is an ordered list of checks and a way
// to settle their findings: the default run and the careful run are two lists.
#pragma once

#include <future>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "careful/careful.h"
#include "document/document.h"
#include "grammar/grammar.h"
#include "rules/rules.h"
#include "spell/spell.h"

namespace mendwise {

class Check {
 public:
  virtual ~Check() = default;
  /// A short lower-case name, for messages and tests.
  virtual std::string_view name() const = 0;
  /// Adds findings about `document` to `findings`, or amends those already there. Findings
  /// are made on the document's checked text.
  virtual void run(const Document& document, std::vector<Finding>& findings) const = 0;
};

/// Every match of every rule. On a document that protects text, matches that touch it are
/// left out.
class RuleCheck final : public Check {
 public:
  /// With `rest`, the findings of the rules from `split` on (RuleEngine::check over the
  /// document's checked text) are worked out elsewhere, on another thread, and taken from it.
  explicit RuleCheck(const RuleEngine& engine, std::size_t split = 0,
                     std::future<std::vector<Finding>>* rest = nullptr)
      : engine_(engine), split_(rest ? split : engine.size()), rest_(rest) {}
  std::string_view name() const override { return "rules"; }
  void run(const Document& document, std::vector<Finding>& findings) const override;

 private:
  const RuleEngine& engine_;
  std::size_t split_;
  std::future<std::vector<Finding>>* rest_;
};

/// The default run's spelling check: every word of two characters or more that the word list
/// does not know, except the ignore words and words inside a rule finding that carries a fix,
/// with the word list's fix.
class SpellingCheck final : public Check {
 public:
  SpellingCheck(const SpellChecker& spell, const std::unordered_set<std::string>& ignore_words)
      : spell_(spell), ignore_words_(ignore_words) {}
  std::string_view name() const override { return "spelling"; }
  void run(const Document& document, std::vector<Finding>& findings) const override;

 private:
  const SpellChecker& spell_;
  const std::unordered_set<std::string>& ignore_words_;
};

/// The careful run's spelling check (see careful_spelling_stage).
class CarefulSpellingCheck final : public Check {
 public:
  CarefulSpellingCheck(const SpellChecker& spell,
                       const std::unordered_set<std::string>& ignore_words,
                       const CarefulPolicy& policy, DocumentFacts* facts = nullptr)
      : spell_(spell), ignore_words_(ignore_words), policy_(policy), facts_(facts) {}
  std::string_view name() const override { return "careful-spelling"; }
  void run(const Document& document, std::vector<Finding>& findings) const override;

 private:
  const SpellChecker& spell_;
  const std::unordered_set<std::string>& ignore_words_;
  const CarefulPolicy& policy_;
  DocumentFacts* facts_;
};

/// The inflected forms of the words the plain-English rules name (see RuleWordForms).
class WordFormsCheck final : public Check {
 public:
  WordFormsCheck(const RuleWordForms& forms, const SpellChecker& spell)
      : forms_(forms), spell_(spell) {}
  std::string_view name() const override { return "word-forms"; }
  void run(const Document& document, std::vector<Finding>& findings) const override;

 private:
  const RuleWordForms& forms_;
  const SpellChecker& spell_;
};

/// Tortured phrases (see find_tortured_phrases), found with the id `rewriting-tortured-phrase`
/// where no fix found so far touches them and outside protected text: a restoration the text
/// itself confirms (the term written intact elsewhere) is applied, others are reported with the
/// fix held. Searched for only where the findings so far show automatic rewriting (see
/// `RewritingEvidence`): in the whole text when the document shows it, else in the paragraphs
/// that do; with `facts`, by the density of the whole text they give.
class TorturedCheck final : public Check {
 public:
  explicit TorturedCheck(const CarefulPolicy& policy, DocumentFacts* facts = nullptr)
      : policy_(policy), facts_(facts) {}
  std::string_view name() const override { return "tortured"; }
  void run(const Document& document, std::vector<Finding>& findings) const override;

 private:
  const CarefulPolicy& policy_;
  DocumentFacts* facts_;
};

/// Stiff synonyms (see PlainerWords), found with the id `rewriting-plainer-word`: a word of the
/// list that the tagger reads in the list's word class, outside protected text and the fixes
/// found so far, and no term of the document (written more than once, in any form, or inside
/// protected text), with the commoner word in the same form as its fix. A clear choice is left
/// to the meaning check, which applies it only where the text shows signs of rewriting; any
/// other is reported with the fix held.
class PlainerWordCheck final : public Check {
 public:
  explicit PlainerWordCheck(const SpellChecker& spell) : spell_(spell) {}
  std::string_view name() const override { return "plainer-words"; }
  void run(const Document& document, std::vector<Finding>& findings) const override;

 private:
  const SpellChecker& spell_;
};

/// Holds back the fixes found so far that would change the meaning of their sentence (see
/// keep_meaning).
class MeaningCheck final : public Check {
 public:
  MeaningCheck(const SpellChecker& spell, const CarefulPolicy& policy,
               DocumentFacts* facts = nullptr)
      : spell_(spell), policy_(policy), facts_(facts) {}
  std::string_view name() const override { return "meaning"; }
  void run(const Document& document, std::vector<Finding>& findings) const override;

 private:
  const SpellChecker& spell_;
  const CarefulPolicy& policy_;
  DocumentFacts* facts_;
};

/// Makes the article before each fix found so far agree with it (see agree_articles).
class ArticleCheck final : public Check {
 public:
  std::string_view name() const override { return "articles"; }
  void run(const Document& document, std::vector<Finding>& findings) const override;
};

/// The grammar layer: each sentence's words tagged by their word class, and the agreement,
/// confusable-word and verb-form checks over the tags. Their fixes are exact; an edit the
/// checks are not sure of is reported with its fix held.
class GrammarCheck final : public Check {
 public:
  /// With `ahead`, the edits of `edits(document)` worked out elsewhere (on another thread while
  /// the checks before this one run), taken from it when this check runs.
  explicit GrammarCheck(std::future<std::vector<grammar::GrammarEdit>>* ahead = nullptr)
      : ahead_(ahead) {}
  std::string_view name() const override { return "grammar"; }
  void run(const Document& document, std::vector<Finding>& findings) const override;

  /// The edits the checks propose for each sentence, in text order, before the findings of
  /// the checks before this one are seen: what `run` makes its findings of.
  static std::vector<grammar::GrammarEdit> edits(const Document& document);

 private:
  std::future<std::vector<grammar::GrammarEdit>>* ahead_;
};

/// Runs the checks over the document in order, then orders the findings by span (offset,
/// then length) and keeps the first of each span: the findings of an earlier check come before
/// those of a later one on the same span, and each check's own come in the order it made them.
std::vector<Finding> run_checks(const Document& document, std::span<const Check* const> checks);

}  // namespace mendwise
