// The language knowledge: word shapes, inflection against a word list, agreement, the word
// classes a neighbour suggests, the article a word takes, contractions and fixed phrases.
#include "english/english.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_handler/test_util.h"

namespace mendwise::english {
namespace {

const SpellChecker& checker() {
  static const SpellChecker spell;
  return spell;
}

// A small list where every form a case needs is written out, and some are missing on purpose
// ("played", "shown"): inflection must find what the list has and nothing else.
const SpellChecker& small_list() {
  static const SpellChecker spell(
      "stop\nstopped\nstopping\nstops\nhope\nhoped\nhoping\nhop\ntry\ntries\ntried\ntrying\n"
      "box\nboxes\ndie\ndying\nsee\nseeing\nend\nended\nending\nends\nmake\nmakes\nmaking\n"
      "begin\nbegins\nbeginning\nplay\nterminate\nterminated\nuse\nusing\nutilize\nutilizing\n"
      "made\nstatus\nprocess\nde\n");
  return spell;
}

TEST(Words, CutAsTheKnowledgeAsksForThem) {
  EXPECT_EQ(first_word("an\nirregular woodland"), "an");
  EXPECT_EQ(first_word("Moreover, we"), "Moreover,");
  EXPECT_EQ(first_word(" lead"), "");
  EXPECT_EQ(last_word("could of course."), "course");
  EXPECT_EQ(last_word("x86 ..."), "x");
  EXPECT_EQ(last_word("42!"), "");
  EXPECT_EQ(words_of("Neither of which aren't, 42 OK"),
            (std::vector<std::string>{"neither", "of", "which", "aren't", "ok"}));
  EXPECT_EQ(words_of("'tis -- "), (std::vector<std::string>{"tis"}));
  EXPECT_EQ(count_words("don't stop-now 3x"), 5u);  // don, t, stop, now, x
  EXPECT_EQ(count_words(""), 0u);
  EXPECT_TRUE(has_digit("x86"));
  EXPECT_FALSE(has_digit("x-ray"));
}

TEST(Words, Shapes) {
  struct Case {
    const char* s;
    bool lower, letters, single;
  };
  const Case kCases[] = {
      {"word", true, true, true},          {"Word", false, true, true},
      {"don't", false, false, true},       {"x86", false, false, true},
      {"two words", false, false, false},  {"tab\tword", false, false, false},
      {"caf\xC3\xA9", false, false, true}, {"", false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(is_lower_word(c.s), c.lower);
    EXPECT_EQ(is_letter_word(c.s), c.letters);
    EXPECT_EQ(is_single_word(c.s), c.single);
  }
}

TEST(Words, TheWordBeforeSkipsBlanksAndKeepsAnApostropheAfterALetter) {
  struct Case {
    const char* text;  // the word in question starts at '^', which is removed
    const char* before;
    std::size_t begin;
  };
  const Case kCases[] = {
      {"the Team's  ^word", "team's", 4}, {"from 3 \n^word", "3", 5}, {"(the) ^word", "", 5},
      {"'tis ^word", "tis", 1},           {"^word", "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    const std::size_t at = text.find('^');
    text.erase(at, 1);
    std::size_t begin = 99;
    EXPECT_EQ(word_before(text, at, begin), c.before);
    EXPECT_EQ(begin, c.begin);
  }
}

TEST(Inflection, FoundByTheBaseTheListHas) {
  struct Case {
    const char* word;
    Inflection inflection;
  };
  const Case kCases[] = {
      // A doubled consonant, a silent e and a y that became i are undone.
      {"stopped", Inflection::Ed},
      {"stopping", Inflection::Ing},
      {"stops", Inflection::S},
      {"hoping", Inflection::Ing},
      {"hoped", Inflection::Ed},
      {"tries", Inflection::S},
      {"tried", Inflection::Ed},
      {"boxes", Inflection::S},
      {"ended", Inflection::Ed},
      // Endings that are no inflection.
      {"status", Inflection::None},
      {"process", Inflection::None},
      {"ding", Inflection::None},  // "de" is listed, but "-ing" needs a longer word
      {"end", Inflection::None},
      {"snowed", Inflection::None},  // no base in the list
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(inflection_of(c.word, small_list()), c.inflection);
  }
}

TEST(Inflection, FormsBySpellingRulesOrIrregularForms) {
  struct Case {
    const char* base;
    Inflection how;
    std::optional<std::string> form;
  };
  const Case kCases[] = {
      {"stop", Inflection::Ed, "stopped"},
      {"stop", Inflection::Ing, "stopping"},
      {"try", Inflection::S, "tries"},
      {"try", Inflection::Ed, "tried"},
      {"box", Inflection::S, "boxes"},
      {"die", Inflection::Ing, "dying"},
      {"see", Inflection::Ing, "seeing"},
      {"make", Inflection::Ing, "making"},
      {"hope", Inflection::Ed, "hoped"},
      {"end", Inflection::Ed, "ended"},
      // Irregular: "made", while "began" or "begun" needs the sentence.
      {"make", Inflection::Ed, "made"},
      {"begin", Inflection::Ing, "beginning"},
      {"begin", Inflection::Ed, std::nullopt},
      // The list lacks the form.
      {"play", Inflection::Ed, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.base) + " " + std::to_string(static_cast<int>(c.how)));
    EXPECT_EQ(inflect(c.base, c.how, small_list()), c.form);
  }
}

TEST(Inflection, AReplacementTakesTheFormOfTheWordItReplaces) {
  struct Case {
    const char* original;
    const char* replacement;
    std::optional<std::string> result;
  };
  const Case kCases[] = {
      {"terminated", "end", "ended"},
      {"Terminated", "stop", "stopped"},
      {"utilizing", "use", "using"},
      {"terminated", "ended", "ended"},  // already in that form
      {"terminate", "end", "end"},
      // Cannot be had.
      {"terminated", "play", std::nullopt},            // the list lacks "played"
      {"terminated", "ends", std::nullopt},            // inflected otherwise
      {"terminate", "ends", std::nullopt},             // an inflected word for a base
      {"terminated", "come to an end", std::nullopt},  // a phrase for an inflected word
      // Left as they are.
      {"terminate", "come to an end", "come to an end"},
      {"in order to", "to", "to"},
      {"x86", "y", "y"},
      {"terminated", "Ende!", "Ende!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.original) + " -> " + c.replacement);
    EXPECT_EQ(inflected_like(c.original, c.replacement, small_list()), c.result);
  }
}

TEST(Inflection, AReplacementTakesTheCaseOfItsFirstLetter) {
  struct Case {
    const char* original;
    const char* replacement;
    const char* result;
  };
  const Case kCases[] = {
      {"Moreover", "also", "Also"},
      {"in order to", "To", "to"},
      {"the", "URL", "URL"},  // an abbreviation keeps its capitals
      {"the", "A", "A"},
      {"\xC3\x89t\xC3\xA9", "summer", "summer"},
      {"", "word", "word"},
      {"Word", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.original);
    EXPECT_EQ(with_case_of(c.original, c.replacement), c.result);
  }
}

// Irregular forms, where the spelling rules find nothing: each case here had no answer, or a
// wrong one ("found" inflected to "founded"), by the rules alone.
TEST(Inflection, IrregularFormsWhereTheRulesFindNothing) {
  struct Found {
    const char* word;
    Inflection inflection;
  };
  const Found kFound[] = {
      {"began", Inflection::Ed},   {"begun", Inflection::Ed},    {"found", Inflection::Ed},
      {"built", Inflection::Ed},   {"children", Inflection::S},  {"criteria", Inflection::S},
      {"mice", Inflection::S},     {"people", Inflection::None}, {"begin", Inflection::None},
      {"child", Inflection::None}, {"stopped", Inflection::Ed},  {"programs", Inflection::S},
  };
  for (const Found& c : kFound) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(inflection_of(c.word, checker()), c.inflection);
  }
  struct Formed {
    const char* base;
    Inflection how;
    std::optional<std::string> form;
  };
  const Formed kFormed[] = {
      {"build", Inflection::Ed, "built"},
      {"buy", Inflection::Ed, "bought"},
      {"child", Inflection::S, "children"},
      // Two forms: the past and the participle differ, and only the sentence can choose.
      {"write", Inflection::Ed, std::nullopt},
      {"go", Inflection::Ed, std::nullopt},
      {"take", Inflection::Ed, std::nullopt},
      {"show", Inflection::Ed, std::nullopt},  // showed or shown
      {"hide", Inflection::Ed, std::nullopt},
      {"run", Inflection::Ed, std::nullopt},  // ran, or run after "has"
      {"become", Inflection::Ed, std::nullopt},
      // The list's "singed" and "lied" are no past of these (sang or sung, lay or lain).
      {"sing", Inflection::Ed, std::nullopt},
      {"lie", Inflection::Ed, std::nullopt},
      {"make", Inflection::Ed, "made"},
      {"find", Inflection::Ed, "found"},
      {"begin", Inflection::Ing, "beginning"},
      {"run", Inflection::Ing, "running"},
      // The rules' form wins where the list has it and no participle differs from it
      // ("learnt", "programmes" are irregular forms too).
      {"learn", Inflection::Ed, "learned"},
      {"program", Inflection::S, "programs"},
      {"end", Inflection::Ed, "ended"},
  };
  for (const Formed& c : kFormed) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(inflect(c.base, c.how, checker()), c.form);
  }
  struct Replaced {
    const char* original;
    const char* replacement;
    std::optional<std::string> result;
  };
  const Replaced kReplaced[] = {
      {"began", "start", "started"},    {"located", "found", "found"},
      {"kids", "child", "children"},    {"built", "make", "made"},
      {"wrote", "compose", "composed"}, {"composed", "write", std::nullopt},
  };
  for (const Replaced& c : kReplaced) {
    SCOPED_TRACE(std::string(c.original) + " -> " + c.replacement);
    EXPECT_EQ(inflected_like(c.original, c.replacement, checker()), c.result);
  }
}

// The way back from a form to the words it may come from, and the past tense apart from the
// participle: what lets a fix for "demonstrate" take the form of "demonstrated".
TEST(Inflection, BasesOfAFormAndPastApartFromParticiple) {
  struct Bases {
    const char* form;
    Inflection how;
    const char* base;  // among the bases
    const char* not_base;
  };
  const Bases kBases[] = {
      {"commencing", Inflection::Ing, "commence", "commencing"},
      {"stopping", Inflection::Ing, "stop", "stopping"},
      {"demonstrated", Inflection::Ed, "demonstrate", "demonstrated"},
      {"necessitated", Inflection::Ed, "necessitate", "necessity"},
      {"tried", Inflection::Ed, "try", "tried"},
      {"shown", Inflection::Ed, "show", "shown"},
      {"began", Inflection::Ed, "begin", "began"},
      {"leverages", Inflection::S, "leverage", "leverages"},
      {"tries", Inflection::S, "try", "tries"},
      {"children", Inflection::S, "child", "children"},
  };
  for (const Bases& c : kBases) {
    SCOPED_TRACE(c.form);
    const std::vector<std::string> bases = bases_of(c.form, c.how);
    EXPECT_NE(std::find(bases.begin(), bases.end(), c.base), bases.end());
    EXPECT_EQ(std::find(bases.begin(), bases.end(), c.not_base), bases.end());
  }
  EXPECT_TRUE(bases_of("start", Inflection::None).empty());

  struct Past {
    const char* base;
    std::optional<std::string> past, participle;
  };
  const Past kPast[] = {
      {"show", "showed", "shown"},
      {"start", "started", "started"},
      {"need", "needed", "needed"},
      {"make", "made", "made"},
      {"try", "tried", "tried"},
      {"learn", "learned", "learned"},
      {"begin", std::nullopt, std::nullopt},  // began or begun: the irregular forms do not say
      {"run", std::nullopt, std::nullopt},
  };
  for (const Past& c : kPast) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(past_form(c.base, false, checker()), c.past);
    EXPECT_EQ(past_form(c.base, true, checker()), c.participle);
  }
}

TEST(Agreement, PluralsAndVerbsByTheWordList) {
  struct Case {
    const char* word;
    bool yes;
  };
  const Case kPlurals[] = {
      {"members", true},
      {"provisions", true},
      {"people", true},
      {"libraries", true},
      {"boxes", true},
      {"board", false},
      {"status", false},
      {"process", false},
      {"analysis", false},
      {"list", false},
      // Irregular plurals.
      {"children", true},
      {"women", true},
      {"criteria", true},
      {"mice", true},
      {"child", false},
      {"criterion", false},
  };
  for (const Case& c : kPlurals) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(looks_plural(c.word, checker()), c.yes);
  }
  const Case kVerbs[] = {
      {"utilize", true},
      {"optimized", true},
      {"shows", true},
      {"underscore", true},
      {"use", true},
      {"facilitating", true},
      {"numerous", false},
      {"approximately", false},
      {"moreover", false},
      {"many", false},
      // Irregular forms of verbs, and a plural that is none.
      {"began", true},
      {"built", true},
      {"children", false},
  };
  for (const Case& c : kVerbs) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(has_verb_forms(c.word, checker()), c.yes);
  }
}

TEST(Agreement, VerbsThatAgreeWithTheirSubject) {
  struct Case {
    const char* word;
    bool plural, singular;
  };
  const Case kCases[] = {
      {"are", true, false},     {"were", true, false},    {"have", true, false},
      {"do", true, false},      {"don't", true, false},   {"aren't", true, false},
      {"weren't", true, false}, {"haven't", true, false}, {"is", false, true},
      {"was", false, true},     {"has", false, true},     {"does", false, true},
      {"doesn't", false, true}, {"isn't", false, true},   {"wasn't", false, true},
      {"hasn't", false, true},  {"be", false, false},     {"Are", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(is_plural_verb(c.word), c.plural);
    EXPECT_EQ(is_singular_verb(c.word), c.singular);
  }
}

TEST(NounMarkers, TheWordBeforeTellsANounFromAVerb) {
  struct Marked {
    const char* before;  // the text before the word in question
    bool noun;
  };
  const Marked kCases[] = {
      {"by an ", true},
      {"the ", true},
      {"the team's ", true},
      {"two ", true},
      {"3 ", true},
      {"the special ", true},    // an adjective after a determiner
      {"with critical ", true},  // or after a preposition
      {"we ", false},
      {"to ", false},
      {"the tool that ", false},
      {"it's ", false},
      {"heavily ", false},
      {"", false},
      {"(the) ", false},       // punctuation between
      {"we special ", false},  // an adjective after something else
  };
  for (const Marked& c : kCases) {
    SCOPED_TRACE(c.before);
    const std::string before = c.before;
    EXPECT_EQ(follows_noun_marker(before + "word here", before.size()), c.noun);
  }
}

TEST(NounMarkers, ClassesOfTheWordsThemselves) {
  EXPECT_TRUE(is_noun_marker("their"));
  EXPECT_TRUE(is_noun_marker("2024"));
  EXPECT_TRUE(is_noun_marker("team's"));
  EXPECT_FALSE(is_noun_marker("let's"));
  EXPECT_FALSE(is_noun_marker("'s"));
  EXPECT_FALSE(is_noun_marker(""));
  EXPECT_TRUE(is_preposition("via"));
  EXPECT_FALSE(is_preposition("the"));
  EXPECT_TRUE(looks_adjective("useful"));
  EXPECT_FALSE(looks_adjective("real"));  // too short to tell
  EXPECT_FALSE(looks_adjective("heavily"));
}

TEST(Articles, TakesAnBySound) {
  struct Case {
    const char* word;
    bool an;
  };
  const Case kCases[] = {
      {"apple", true},      {"umbrella", true}, {"hour", true},        {"honest", true},
      {"MBA", true},        {"FAQ", true},      {"unimportant", true}, {"uninstalled", true},
      {"artificial", true}, {"user", false},    {"university", false}, {"unit", false},
      {"one", false},       {"once", false},    {"European", false},   {"URL", false},
      {"random", false},    {"history", false}, {"", false},           {"2024", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(takes_an(c.word), c.an);
  }
}

TEST(Articles, OnlyALoneAOrAnIsTheIndefiniteArticle) {
  for (const char* w : {"a", "A", "an", "An"}) EXPECT_TRUE(is_indefinite_article(w)) << w;
  for (const char* w : {"AN", "the", "any", "", "ah"}) EXPECT_FALSE(is_indefinite_article(w)) << w;
}

TEST(WordBuilding, AWordReadAsAKnownStemAndOneAffix) {
  const auto known = [](std::string_view stem) {
    for (std::string_view w :
         {"install", "installed", "cyclic", "profile", "embed", "carry", "walk", "act", "eb"}) {
      if (stem == w) return true;
    }
    return false;
  };
  struct Case {
    const char* word;
    std::vector<Affixation> readings;
  };
  const Case kCases[] = {
      {"installer", {{"install", "er"}}},
      {"preinstalled", {{"installed", "pre"}}},
      {"acyclic", {{"cyclic", "a"}}},
      {"acts", {{"act", "s"}}},
      // A dropped e, a doubled last letter, a y that became i.
      {"profilers", {{"profile", "ers"}}},
      {"embedder", {{"embed", "er"}}},
      {"carried", {{"carry", "ied"}}},
      {"walks", {{"walk", "s"}}},
      // No stem of three letters or more.
      {"ebbed", {}},
      {"unknown", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(affixations(c.word, known), c.readings);
  }
  EXPECT_EQ(suffix_kind("ies"), "s");
  EXPECT_EQ(suffix_kind("es"), "s");
  EXPECT_EQ(suffix_kind("ied"), "ed");
  EXPECT_EQ(suffix_kind("ings"), "ing");
  EXPECT_EQ(suffix_kind("er"), "er");
}

TEST(WordBuilding, PrefixesWrittenWithAHyphen) {
  for (const char* w : {"co", "Non", "PRE", "e", "counter"}) EXPECT_TRUE(is_hyphen_prefix(w)) << w;
  for (const char* w : {"cooperate", "", "x", "over"}) EXPECT_FALSE(is_hyphen_prefix(w)) << w;
}

TEST(Contractions, AKnownStemOrAStemOfTheirOwn) {
  const auto known = [](std::string_view stem) {
    return stem == "do" || stem == "today" || stem == "we" || stem == "it";
  };
  struct Case {
    const char* word;
    bool contraction;
  };
  const Case kCases[] = {
      {"don't", true},   {"Today's", true},  {"we'll", true},
      {"WE'RE", true},   {"it'd", true},     {"I'm", true},
      {"i've", true},    {"can't", true},    {"Won't", true},
      {"o'clock", true}, {"ma'am", true},    {"1990's", true},
      {"4's", true},     {"xyzzy's", false}, {"do'nt", false},
      {"'s", false},     {"today", false},   {"rock'n'roll's", false},
      {"'90's", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(is_contraction(c.word, known), c.contraction);
  }
  EXPECT_TRUE(is_verb_contraction("it's"));
  EXPECT_TRUE(is_verb_contraction("let's"));
  EXPECT_FALSE(is_verb_contraction("team's"));
}

TEST(FixedPhrases, TwoWordsThatStayTogether) {
  for (const char* p : {"of course", "at least", "in fact", "as well"}) {
    EXPECT_TRUE(is_fixed_phrase(p)) << p;
  }
  for (const char* p : {"of courses", "at", "course", "in  fact"}) {
    EXPECT_FALSE(is_fixed_phrase(p)) << p;
  }
}

// The committed irregular forms are what scripts/gen-inflections makes from WordNet's lists,
// where they are installed.
TEST(Inflection, RegeneratingTheIrregularFormsGivesTheCommittedBytes) {
  if (!std::filesystem::exists("/usr/share/wordnet/verb.exc") ||
      !std::filesystem::exists("/usr/share/wordnet/noun.exc")) {
    GTEST_SKIP() << "WordNet's lists are not installed (scripts/setup installs them)";
  }
  const std::filesystem::path root = MENDWISE_SOURCE_DIR;
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("gen-inflections-" + std::to_string(getpid()));
  const std::string command = "python3 '" + (root / "scripts" / "gen-inflections").string() +
                              "' --output '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::optional<std::string> generated = testing::read_file(out);
  std::filesystem::remove(out);
  ASSERT_TRUE(generated.has_value());
  EXPECT_FALSE(generated->empty());
  EXPECT_EQ(generated, testing::read_file(root / "src/english/irregular.txt"));
}

}  // namespace
}  // namespace mendwise::english
