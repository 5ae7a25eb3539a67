// The built-in rule set: its shape, the bytes of the three documents, one case per rule (a
// text it must match and a near miss it must not), and whole-set findings on sample texts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "regex/regex.h"
#include "rules/pattern_image.h"
#include "rules/rules.h"

namespace mendwise {
namespace {

// Loads the embedded rules once into a function-local static, so every test that calls builtin()
// shares one vector and the pointers taken into it stay valid until the program ends.
const std::vector<Rule>& builtin() {
  static const std::vector<Rule> rules = load_embedded_rules();
  return rules;
}

// Checks counts, ids, categories and patterns of the built-in set against fixed numbers, so
// adding, removing or moving a rule means updating these numbers too.
TEST(BuiltinRules, Shape) {
  const auto& rules = builtin();
  // ASSERT rather than EXPECT, because the category loop below indexes rules by fixed boundaries
  // and would check the wrong rules if the size were off.
  ASSERT_EQ(rules.size(), kBuiltinRuleCount);

  // operator[] inserts a zero count for a severity it has not seen, so a severity with no rules
  // reads as 0 below rather than failing a lookup.
  std::map<RuleSeverity, int> severities;
  int with_fix = 0;
  std::set<std::string> ids;
  std::vector<RuleCategory> document_of;
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.id);
    ++severities[r.severity];
    // Counts rules whose optional fix is present; rules without one report findings with no
    // suggestion.
    if (r.fix) ++with_fix;
    // insert's second member is false when the id was already in the set, which flags the second
    // rule carrying that id.
    EXPECT_TRUE(ids.insert(r.id).second) << "duplicate id";
    // rfind with position 0 only tries a match at the start, so this requires the id to begin with
    // the category's name and a hyphen, as in "grammar-comma-splice" for a Grammar rule.
    EXPECT_EQ(r.id.rfind(std::string(to_string(r.category)) + "-", 0), 0u);
    // No built-in rule may have the Spelling category; every rule must be grammar, style or
    // artifact, matching the three documents.
    EXPECT_NE(r.category, RuleCategory::Spelling);
    // Only these two rules match case-sensitively: their near misses differ from their cases only
    // in the case of one word ("However", "because").
    const bool case_sensitive =
        r.id == "grammar-comma-splice" || r.id == "grammar-fragment-because";
    // Every other pattern must open with the inline (?i) flag, and these two must not.
    EXPECT_EQ(r.pattern.starts_with("(?i)"), !case_sensitive);
    EXPECT_FALSE(r.description.empty());
    // A description must stay on one line, since basic_string below escapes only backslashes and
    // quotes and a raw newline would break the layout check.
    EXPECT_EQ(r.description.find('\n'), std::string::npos);
  }
  // The three severity counts add up to 15 + 61 + 61 = 137, the same total as the document sizes
  // 30 + 51 + 56.
  EXPECT_EQ(severities[RuleSeverity::Error], 15);
  EXPECT_EQ(severities[RuleSeverity::Warning], 61);
  EXPECT_EQ(severities[RuleSeverity::Suggestion], 61);
  EXPECT_EQ(with_fix, 83);

  // Documents in the order grammar, style, artifact: 30, 51 and 56 rules.
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // Indices 0 to 29 are grammar, 30 to 80 style (30 + 51 = 81) and 81 onward artifact; for
    // example rules[80] must be Style and rules[81] Artifact.
    const RuleCategory expected = i < 30   ? RuleCategory::Grammar
                                  : i < 81 ? RuleCategory::Style
                                           : RuleCategory::Artifact;
    EXPECT_EQ(rules[i].category, expected) << rules[i].id;
  }

  // Every pattern compiles.
  EXPECT_EQ(RuleEngine(rules).size(), kBuiltinRuleCount);
}

// The documents are written in one fixed layout: one [[rules]] table per rule, keys in field
// order, basic strings, one blank line between tables. The program's copies equal the files.
std::string basic_string(const std::string& s) {
  // Builds a double-quoted string by putting a backslash before each backslash or quote and
  // copying every other character as it is, so a"b\c becomes "a\"b\\c".
  std::string out = "\"";
  for (char c : s) {
    // Patterns are full of backslashes, so a pattern such as (?i)\bx is written in the document as
    // "(?i)\\bx".
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Writes rules back out in the fixed layout: a [[rules]] header and then one key per line in the
// field order id, category, severity, description, pattern, fix.
std::string render(const std::vector<Rule>& rules) {
  std::string out;
  for (const Rule& r : rules) {
    // The separator goes before every table but the first, giving one blank line between tables
    // and none at the start; the output ends with the last key's newline.
    if (!out.empty()) out += "\n";
    out += "[[rules]]\n";
    out += "id = " + basic_string(r.id) + "\n";
    out += "category = " + basic_string(std::string(to_string(r.category))) + "\n";
    out += "severity = " + basic_string(std::string(to_string(r.severity))) + "\n";
    out += "description = " + basic_string(r.description) + "\n";
    out += "pattern = " + basic_string(r.pattern) + "\n";
    // A rule without fix gets no fix key at all, so its table has five keys instead of six.
    if (r.fix) out += "fix = " + basic_string(*r.fix) + "\n";
  }
  return out;
}

// Covers both the embedded and the careful rules, so any pattern whose stored compiled form has
// drifted from the current compiler is caught.
TEST(BuiltinRules, PatternsCompiledAtBuildTimeAreThoseCompiledNow) {
  // The rules' patterns are loaded from their compiled forms made at build time: each must be
  // exactly what compiling the pattern now gives. Other patterns are compiled as they come.
  std::vector<Rule> rules = load_embedded_rules();
  // Rules are moved out of the temporary vector the careful loader returns, which is discarded
  // after the loop.
  for (Rule& r : load_careful_rules()) rules.push_back(std::move(r));
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.id);
    // compile_pattern is the path that may use the stored compiled form; Regex::compile is the
    // reference that always compiles from source.
    auto loaded = compile_pattern(r.pattern);
    auto compiled = regex::Regex::compile(r.pattern);
    ASSERT_TRUE(loaded.has_value() && compiled.has_value());
    // Comparing the saved forms checks that both programs are identical, not just that they match
    // the same sample texts.
    EXPECT_EQ(loaded->save(), compiled->save());
  }
  // A pattern outside the built-in set still compiles through compile_pattern; one capture group,
  // "(pattern)", gives a group_count of 1.
  auto other = compile_pattern("(?i)\\bnot a built-in (pattern)\\b");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->group_count(), 1u);
  // A pattern that fails to compile must give the same error message through compile_pattern as
  // from Regex::compile itself.
  EXPECT_EQ(compile_pattern("(unclosed").error().message,
            regex::Regex::compile("(unclosed").error().message);
}

// Reads the three rule files from the source tree and checks they parse, re-render byte for byte
// and together equal the embedded set.
TEST(BuiltinRules, DocumentsOnDiskMatchTheProgramAndTheLayout) {
  std::vector<Rule> from_files;
  for (const char* name : {"grammar", "style", "artifact"}) {
    SCOPED_TRACE(name);
    // MENDWISE_SOURCE_DIR is a build-time macro naming the source root, so the test reads the
    // checked-in files rather than copies.
    const std::string path = std::string(MENDWISE_SOURCE_DIR) + "/src/rules/" + name + ".toml";
    // Binary mode turns off newline translation, so a carriage return in a file survives the read
    // and then fails the round trip below.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The path goes along with the text; a parse failure stops this file's checks and prints the
    // parser's message.
    auto rules = parse_rules(bytes.str(), path);
    ASSERT_TRUE(rules.has_value()) << rules.error().message;
    // Round trip: rendering the parsed rules must reproduce the file exactly, which holds only if
    // the file already uses the one layout render writes.
    EXPECT_EQ(render(*rules), bytes.str());
    from_files.insert(from_files.end(), rules->begin(), rules->end());
  }
  // Joined in the order grammar, style, artifact, the rules from disk must equal the embedded ones
  // field for field and in the same order.
  EXPECT_EQ(from_files, builtin());
}

// One row per rule, in document order: a text with exactly one match of the rule (its span
// and suggestion; nullptr for a rule without fix) and a near miss the rule must not match.
// Some rules have extra rows for inflections.
struct Case {
  // Rule id; rows with the same id must be adjacent so the order check below sees each rule once.
  const char* id;
  // Text in which the rule must match exactly once.
  const char* text;
  // The matched span, checked both as the finding's own text and as the slice of text at its
  // offset and length.
  const char* original;
  // Expected replacement, or nullptr when the rule has no fix; in either case it must agree with
  // whether the rule has one.
  const char* suggestion;
  // Text in which the same rule, run on its own, must find nothing.
  const char* near_miss;
};

// Extra rows of one rule cover inflections, hyphens and runs of white space such as tabs, CRLF or
// doubled blanks between words.
const Case kCases[] = {
    // Grammar.
    {"grammar-sv-agreement-1", "The list of items are long.", "The list of items are",
     "The list of items is", "The list of items is long."},
    {"grammar-sv-agreement-2", "He don't know.", "He don't", "He doesn't", "We don't know."},
    {"grammar-sv-agreement-2", "Maybe she don't care.", "she don't", "she doesn't",
     "Ashe don't care."},
    {"grammar-sv-agreement-3", "They doesn't care.", "They doesn't", "they don't",
     "They don't care."},
    {"grammar-sv-agreement-4", "Everyone are here.", "Everyone are", "Everyone is",
     "Everyone is here."},
    {"grammar-sv-agreement-4", "No one are ready.", "No one are", "No one is",
     "No one aren't ready."},
    {"grammar-sv-agreement-5", "The color of the walls are nice.", "The color of the walls are",
     "The color of the walls is", "The color of these walls are nice."},
    {"grammar-sv-agreement-6", "THERE IS MANY reasons", "THERE IS MANY", "There are MANY",
     "There are many reasons"},
    {"grammar-sv-agreement-6", "there is a few left", "there is a few", "there are a few",
     "there is a fee"},
    {"grammar-sv-agreement-7", "There was several cars.", "There was several", "There were several",
     "There were several cars."},
    {"grammar-sv-agreement-8", "A group of students are here.", "A group of students are",
     "A group of students is", "A group of students is here."},
    {"grammar-sv-agreement-9", "Neither of them are ready.", "Neither of them are",
     "neither of them is", "Neither of them is ready."},
    {"grammar-sv-agreement-10", "Either of us are fine.", "Either of us are", "either of them is",
     "Neither of us are fine."},
    {"grammar-preposition-different-than", "It is different than before.", "different than",
     "different from", "It is indifferent than ever."},
    {"grammar-preposition-off-of", "He jumped off of the wall.", "off of", "off",
     "A payoff of ten."},
    {"grammar-preposition-could-of", "We could of won.", "could of", "could have",
     "We could offer more."},
    {"grammar-preposition-could-of", "Would of been nice.", "Would of", "Would have",
     "Would often be."},
    {"grammar-preposition-inside-of", "It is inside of the box.", "inside of", "inside",
     "It is inside the box."},
    {"grammar-preposition-outside-of", "We met outside of town.", "outside of", "outside",
     "We met outside offices."},
    {"grammar-comma-splice", "It rained, however we went out.", "rained, however we", nullptr,
     "It rained, However we went out."},
    {"grammar-double-negative", "I didn't see nobody there.", "didn't see nobody", nullptr,
     "I didn't see. Nobody was there."},
    {"grammar-its-it-is", "Its a trap.", "Its a", "it's a", "Two bits a piece."},
    {"grammar-pronoun-i-me", "Me and John are going.", "Me and John are", nullptr,
     "John and I are going."},
    {"grammar-pronoun-between-you-and-i", "Just between you and I.", "between you and I",
     "between you and me", "Just between you and Ian."},
    {"grammar-comparative-more-better", "This is more better.", "more better", "better",
     "This is much better."},
    {"grammar-comparative-most-biggest", "The most biggest house.", "most biggest", "biggest",
     "The biggest house."},
    {"grammar-countable-less-fewer", "We saw less people.", "less people", "fewer people",
     "A less peopled town."},
    {"grammar-countable-much-many", "Not much people came.", "much people", "many people",
     "Not many people came."},
    {"grammar-tense-shift", "Yesterday we will meet.", "Yesterday we will", nullptr,
     "Yesterday we met. We will meet again."},
    {"grammar-fragment-because", "Because it rained.", "Because it rained.", nullptr,
     "because it rained."},
    {"grammar-split-infinitive", "We want to boldly go.", "to boldly go", nullptr,
     "We want to go boldly."},
    {"grammar-article-a-vs-an", "Wait a hour.", "a hour", "an hour", "A hourly rate."},
    {"grammar-article-an-vs-a", "It is an university.", "an university", "a university",
     "It is a university."},
    {"grammar-subjunctive-were", "If I was rich.", "If I was", "If I were", "If Ian was rich."},

    // Style.
    {"style-passive-voice", "The ball was kicked.", "was kicked", nullptr, "The ball was blue."},
    {"style-wordiness-in-order-to", "In order to win.", "In order to", "to", "In order today."},
    {"style-wordiness-due-to", "Due to the fact that it rained.", "Due to the fact that", "because",
     "Due to the fact it rained."},
    {"style-wordiness-at-this-point", "At this point in time we wait.", "At this point in time",
     "now", "At this point in history we wait."},
    {"style-wordiness-in-the-event", "In the event that it rains.", "In the event that", "if",
     "In the event of rain."},
    {"style-wordiness-a-number-of", "A number of people came.", "A number of", "many",
     "The number of people grew."},
    {"style-wordiness-the-majority-of", "The majority of voters agreed.", "The majority of", "most",
     "A majority of voters agreed."},
    {"style-wordiness-in-regards-to", "A note in regards to pay.", "in regards to", "regarding",
     "A note with regards to pay."},
    {"style-wordiness-in-regards-to", "A note in regard to pay.", "in regard to", "regarding",
     "A note in regardless to pay."},
    {"style-wordiness-by-means-of", "Lift it by means of a lever.", "by means of", "by",
     "By no means."},
    {"style-wordiness-in-spite-of", "In spite of the fact that it rained.",
     "In spite of the fact that", "although", "In spite of the rain."},
    {"style-wordiness-on-a-daily-basis", "We meet on a Weekly basis.", "on a Weekly basis",
     "Weekly", "We meet on a daily schedule."},
    {"style-wordiness-in-the-near-future", "We will know in the near future.", "in the near future",
     "soon", "We will know in the distant future."},
    {"style-wordiness-at-the-present-time", "At the present time we wait.", "At the present time",
     "currently", "At the present moment we wait."},
    {"style-wordiness-for-the-purpose-of", "Built for the purpose of testing.",
     "for the purpose of", "for", "Built for the purposes of testing."},
    {"style-wordiness-in-the-amount-of", "A bill in the amount of ten.", "in the amount of", "for",
     "A bill in the amount owed."},
    {"style-wordiness-is-aware-of", "She is aware of the fact that we left.",
     "is aware of the fact that", "knows that", "She was aware of the fact that we left."},
    {"style-redundancy-absolutely-essential", "It is absolutely essential.", "absolutely essential",
     "essential", "It is absolutely vital."},
    {"style-redundancy-exact-same", "The exact same day.", "exact same", "same",
     "Exactly the same day."},
    {"style-redundancy-end-result", "The end result was good.", "end result", "result",
     "The trend result was good."},
    {"style-redundancy-end-result", "The end results were good.", "end results", "result",
     "The end resulted."},
    {"style-redundancy-past-history", "Given his past history.", "past history", "history",
     "Given his pasta history."},
    {"style-redundancy-advance-planning", "It needs advance planning.", "advance planning",
     "planning", "It needs advanced planning."},
    {"style-redundancy-each-and-every", "Each and every day.", "Each and every", "every",
     "Each and everyone."},
    {"style-redundancy-close-proximity", "They live in close proximity.", "close proximity",
     "proximity", "They live in closer proximity."},
    {"style-redundancy-revert-back", "Please revert back.", "revert back", "revert",
     "Please revert backups."},
    {"style-redundancy-revert-back", "We reverted back.", "reverted back", "revert",
     "We reverted."},
    {"style-redundancy-return-back", "Return back home.", "Return back", "return",
     "Return background."},
    {"style-redundancy-refer-back", "We referred back to it.", "referred back", "refer",
     "We prefer back roads."},
    {"style-redundancy-free-gift", "A free gift inside.", "free gift", "gift",
     "A carefree gift inside."},
    {"style-redundancy-added-bonus", "An added bonus.", "added bonus", "bonus", "A padded bonus."},
    {"style-redundancy-true-fact", "A true fact.", "true fact", "fact", "An untrue fact."},
    {"style-redundancy-final-outcome", "The final outcome.", "final outcome", "outcome",
     "The semifinal outcome."},
    {"style-nominalization", "We must make a decision.", "make a decision", nullptr,
     "We must make decisions."},
    {"style-cliche-thinking-outside", "Try thinking outside the box.", "thinking outside the box",
     nullptr, "Think outside the boxes."},
    {"style-cliche-low-hanging", "Pick the low-hanging fruit.", "low-hanging fruit", nullptr,
     "Pick the low-hanging branches."},
    {"style-cliche-low-hanging", "Pick the low hanging fruits.", "low hanging fruits", nullptr,
     "Pick the slow-hanging fruit."},
    // Any run of white space where a blank is taken, a line break included.
    {"style-cliche-low-hanging", "Pick the low \t hanging\n fruit.", "low \t hanging\n fruit",
     nullptr, "Pick the low hanging\n fruity."},
    {"style-cliche-at-the-end-of-the-day", "At the end of the day, it works.",
     "At the end of the day", nullptr, "At the end of the daylight."},
    {"style-cliche-elephant-in-the-room", "The elephant in the room.", "elephant in the room",
     nullptr, "The elephant in the zoo."},
    {"style-cliche-hit-the-ground-running", "She hit the ground running.", "hit the ground running",
     nullptr, "She hit the ground hard."},
    {"style-cliche-touch-base", "Let us touch base.", "touch base", nullptr, "Touch baseline."},
    {"style-jargon-circle-back", "We will circle back.", "circle back", "follow up",
     "A semicircle back."},
    {"style-jargon-ping", "Ping them later.", "Ping them", "contact them", "Ping men later."},
    {"style-jargon-bandwidth", "I lack the bandwidth.", "bandwidth", nullptr,
     "I lack the bandwidths."},
    {"style-jargon-deep-dive", "A deep-dive into costs.", "deep-dive", nullptr, "A deep diver."},
    {"style-jargon-deep-dive", "Two deep dives.", "deep dives", nullptr, "A deep and dive."},
    {"style-jargon-deep-dive", "A deep  dive.", "deep  dive", nullptr, "A deep\t diver."},
    {"style-jargon-deep-dive", "A deep\t dive.", "deep\t dive", nullptr, "A deep--dive."},
    {"style-jargon-pivoting", "We are pivoting.", "pivoting", "change", "A pivotal moment."},
    {"style-jargon-actionable", "Actionable insights.", "Actionable", nullptr, "Actionables."},
    {"style-weasel-reportedly", "He reportedly left.", "reportedly", nullptr, "He reported it."},
    {"style-weasel-arguably", "Arguably the best.", "Arguably", nullptr, "An arguable point."},
    {"style-weasel-it-is-believed", "It is believed that he left.", "It is believed that", nullptr,
     "It is believed by some."},
    {"style-weasel-claims-to", "He claims to be rich.", "claims to be", nullptr,
     "He claims to have money."},
    {"style-filler-very", "A very good idea.", "very good", nullptr, "A very goods train."},
    {"style-filler-in-my-opinion", "In my opinion, no.", "In my opinion", nullptr,
     "In your opinion, no."},
    {"style-filler-just", "I just wanted to ask.", "just wanted", nullptr, "I just want."},
    {"style-filler-literally", "It literally exploded.", "literally", nullptr,
     "A literal reading."},

    // Artifact.
    {"artifact-utilize", "We utilized tools.", "utilized", "use", "A utility."},
    {"artifact-commence", "Work commenced.", "commenced", "begin", "The commencement."},
    {"artifact-terminate", "It terminated early.", "terminated", "end", "A terminal."},
    {"artifact-terminate", "Stop terminating it.", "terminating", "end", "Terminator."},
    {"artifact-subsequent", "Subsequently, we left.", "Subsequently", "later", "A subsequence."},
    {"artifact-facilitate", "It facilitates work.", "facilitates", "help", "A facilitator."},
    {"artifact-leverage", "We leveraged it.", "leveraged", "use", "Pull the lever."},
    {"artifact-endeavor", "We endeavored.", "endeavored", "try", "An endeavorer."},
    {"artifact-utilization", "Low utilization.", "utilization", "use", "Utilizations."},
    {"artifact-implementation", "We implemented it.", "implemented", nullptr,
     "The implementation."},
    {"artifact-numerous", "Numerous times.", "Numerous", "many", "Innumerous."},
    {"artifact-approximately", "Approximately ten.", "Approximately", "about",
     "An approximate value."},
    {"artifact-formal-1", "Henceforth we walk.", "Henceforth", nullptr, "Hence we walk."},
    {"artifact-aforementioned", "The aforementioned plan.", "aforementioned", "this",
     "The mentioned plan."},
    {"artifact-herein", "The terms herein apply.", "herein", nullptr,
     "The terms hereinafter apply."},
    {"artifact-moreover", "Moreover, it works.", "Moreover", "also", "Moreoveré, it works."},
    {"artifact-furthermore", "Furthermore, it works.", "Furthermore", "also",
     "Further more, it works."},
    {"artifact-nevertheless", "Nevertheless, we went.", "Nevertheless", "however",
     "Never the less, we went."},
    {"artifact-consequently", "Consequently, we left.", "Consequently", "so",
     "The consequent loss."},
    {"artifact-additionally", "Additionally, we left.", "Additionally", "also",
     "An additional point."},
    {"artifact-notably", "Notably, it rained.", "Notably", nullptr, "A notable day."},
    {"artifact-hedge-somewhat", "It is somewhat late.", "somewhat", nullptr, "It is somewhere."},
    {"artifact-hedge-quite", "It is quite late.", "quite", nullptr, "It is quiet, quité."},
    {"artifact-hedge-rather", "It is rather odd.", "rather odd", nullptr,
     "Tea rather than coffee."},
    {"artifact-hedge-essentially", "It is essentially done.", "essentially", nullptr,
     "It is essential."},
    {"artifact-hedge-virtually", "It is virtually done.", "virtually", nullptr, "It is virtual."},
    {"artifact-hedge-practically", "It is practically done.", "practically", nullptr,
     "It is practical."},
    {"artifact-hedge-apparently", "Apparently, it rained.", "Apparently", nullptr,
     "An apparent rain."},
    {"artifact-hedge-presumably", "Presumably, it rained.", "Presumably", nullptr,
     "A presumable rain."},
    {"artifact-formal-complex-verb", "We demonstrate it.", "demonstrate", nullptr,
     "The demonstrator."},
    {"artifact-buzzword-paradigm", "A new paradigm.", "paradigm", nullptr, "A paradigmatic case."},
    {"artifact-buzzword-synergy", "Real synergies.", "synergies", nullptr, "Synergistic."},
    {"artifact-buzzword-holistic", "A holistic view.", "holistic", nullptr, "Holism."},
    {"artifact-buzzword-transformative", "A transformative idea.", "transformative", nullptr,
     "A transformation."},
    {"artifact-buzzword-groundbreaking", "Ground-breaking work.", "Ground-breaking", nullptr,
     "Breaking ground."},
    {"artifact-buzzword-groundbreaking", "Ground \n breaking work.", "Ground \n breaking", nullptr,
     "Ground \n breakings."},
    {"artifact-buzzword-revolutionary", "A revolutionary idea.", "revolutionary", nullptr,
     "A revolution."},
    {"artifact-buzzword-world-class", "A world-class team.", "world-class", nullptr,
     "A world classic."},
    {"artifact-buzzword-world-class", "A world  class team.", "world  class", nullptr,
     "A world \t classic."},
    {"artifact-buzzword-cutting-edge", "Cutting-edge tools.", "Cutting-edge", nullptr,
     "Cutting edges."},
    {"artifact-buzzword-cutting-edge", "Cutting\r\nedge tools.", "Cutting\r\nedge", nullptr,
     "Cutting\r\nedges."},
    {"artifact-buzzword-state-of-the-art", "A state-of-the-art lab.", "state-of-the-art", nullptr,
     "The state of the arts."},
    {"artifact-buzzword-state-of-the-art", "A state of  the\tart lab.", "state of  the\tart",
     nullptr, "The state  of  the  arts."},
    {"artifact-buzzword-best-in-class", "A best-in-class tool.", "best-in-class", nullptr,
     "The best in classes."},
    {"artifact-buzzword-best-in-class", "A best  in\tclass tool.", "best  in\tclass", nullptr,
     "The best  in  classes."},
    {"artifact-buzzword-game-changer", "A real game changer.", "game changer", nullptr,
     "A game-changing move."},
    {"artifact-buzzword-innovative", "An innovative idea.", "innovative", nullptr,
     "An innovation."},
    {"artifact-buzzword-robust", "A robust design.", "robust", nullptr, "Robustness."},
    {"artifact-buzzword-scalable", "A scalable design.", "scalable", nullptr, "Scalability."},
    {"artifact-underscore", "This underscored the risk.", "underscored", "shows",
     "An under score."},
    {"artifact-elucidate", "Elucidate it.", "Elucidate", "explain", "An elucidation."},
    {"artifact-ascertain", "We ascertained it.", "ascertained", "find out", "It is ascertainable."},
    {"artifact-disseminate", "We disseminate news.", "disseminate", "share", "Dissemination."},
    {"artifact-obfuscate", "It obfuscates code.", "obfuscates", "hide", "Obfuscation."},
    {"artifact-optimize", "Optimise the loop.", "Optimise", "improve", "Optimism."},
    {"artifact-streamline", "We streamlined it.", "streamlined", "simplify", "A stream line."},
    {"artifact-leverage-noun", "Use leverage.", "leverage", nullptr, "We leveraged it."},
    {"artifact-output-nounified", "The implementation.", "implementation", nullptr,
     "We implement it."},
    {"artifact-excessive-formality", "Prior to that.", "Prior to", "before", "Prior notice."},
    {"artifact-excessive-formality-2", "Pursuant to law.", "Pursuant to", "under",
     "Pursuant thereto."},
    {"artifact-excessive-formality-3", "In accordance with law.", "In accordance with", "under",
     "In accord with law."},
    {"artifact-excessive-formality-4", "With the exception of one.", "With the exception of",
     "except", "With the exceptions of two."},
};

// Runs each row against an engine holding just its rule, then checks that the rows' ids, with
// adjacent repeats collapsed, list every built-in rule in order.
TEST(BuiltinRules, EveryRuleMatchesItsCaseAndMissesItsNearMiss) {
  std::map<std::string, const Rule*> by_id;
  // The map holds pointers into the static vector from builtin(), which outlives the test, so they
  // stay valid.
  for (const Rule& r : builtin()) by_id[r.id] = &r;

  std::vector<std::string> case_order;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.id) + " on '" + c.text + "'");
    // An id is recorded only when it differs from the last one, so three rows of one rule count
    // once; a rule's rows split by another rule would be recorded twice and fail the order check.
    if (case_order.empty() || case_order.back() != c.id) case_order.push_back(c.id);
    auto it = by_id.find(c.id);
    ASSERT_NE(it, by_id.end()) << "no such rule";
    const Rule& rule = *it->second;
    // A rule with a fix must have a suggestion in its row and a rule without one must have
    // nullptr, so the table cannot hide a fix.
    EXPECT_EQ(rule.fix.has_value(), c.suggestion != nullptr);

    // An engine of only this rule keeps other rules' findings on the same text out of the count.
    RuleEngine engine({rule});
    const auto matches = engine.check(c.text);
    // Exactly one match, so a pattern that also fires on some other part of the case text fails
    // here.
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].original, c.original);
    // Ties offset and length to the text: for "He don't know." the span at 0 of length 8 must read
    // "He don't".
    EXPECT_EQ(std::string_view(c.text).substr(matches[0].offset, matches[0].length), c.original);
    if (c.suggestion) {
      EXPECT_EQ(matches[0].suggestion, c.suggestion);
    } else {
      EXPECT_EQ(matches[0].suggestion, std::nullopt);
    }
    // The near miss usually changes one detail of the case text, such as a word boundary, a plural
    // or a letter's case, that the pattern must reject.
    EXPECT_EQ(engine.check(c.near_miss).size(), 0u) << "near miss '" << c.near_miss << "'";
  }

  // The table covers every rule, in document order.
  std::vector<std::string> rule_order;
  for (const Rule& r : builtin()) rule_order.push_back(r.id);
  // Equal vectors mean every rule has at least one row and the rows follow document order, with no
  // rule left out.
  EXPECT_EQ(case_order, rule_order);
}

// Whole-set findings, before any merging: the parts the engine computes.
struct Found {
  // The finding's rule id, compared by value.
  std::string rule_id;
  // Byte offset of the span in the sample text.
  std::size_t offset;
  // Byte length of the span.
  std::size_t length;
  // The replacement, or nullopt for a rule without fix.
  std::optional<std::string> suggestion;
  // The defaulted comparison lets EXPECT_EQ compare whole vectors of findings field by field.
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Found& f) {
    // Prints a finding for failure messages, for example artifact-moreover@11+8 -> 'also'.
    return os << f.rule_id << "@" << f.offset << "+" << f.length << " -> "
              << (f.suggestion ? "'" + *f.suggestion + "'" : "none");
  }
};

// Runs the whole built-in set over each sample and compares every finding the engine reports,
// including overlapping ones from different rules.
TEST(BuiltinRules, WholeSetFindings) {
  struct Sample {
    const char* text;
    std::vector<Found> expected;
  };
  // Each expected list is in offset order and, on equal spans, in the rules' document order, as
  // artifact-leverage before artifact-leverage-noun; the vector comparison needs that order
  // exactly. For "It was late. Because it rained." offset 11 is the period closing the first
  // sentence, so the span is ". Because it rained.", 1 + 1 + 18 = 20 bytes.
  const Sample kSamples[] = {
      {"The list of items are long.", {{"grammar-sv-agreement-1", 0, 21, "The list of items is"}}},
      {"THERE IS MANY reasons", {{"grammar-sv-agreement-6", 0, 13, "There are MANY"}}},
      {"A group of students are here",
       {{"grammar-sv-agreement-8", 0, 23, "A group of students is"}}},
      {"a hour", {{"grammar-article-a-vs-an", 0, 6, "an hour"}}},
      {"an university", {{"grammar-article-an-vs-a", 0, 13, "a university"}}},
      {"a university", {}},
      {"a one-time offer", {}},
      {"for the purpose of testing", {{"style-wordiness-for-the-purpose-of", 0, 18, "for"}}},
      {"In order to win", {{"style-wordiness-in-order-to", 0, 11, "to"}}},
      {"Because it rained.", {{"grammar-fragment-because", 0, 18, std::nullopt}}},
      {"It was late. Because it rained.", {{"grammar-fragment-because", 11, 20, std::nullopt}}},
      {"because it rained.", {}},
      {"It rained, however we went out", {{"grammar-comma-splice", 3, 18, std::nullopt}}},
      {"I didn't see nobody there", {{"grammar-double-negative", 2, 17, std::nullopt}}},
      {"I didn't see. Nobody there", {}},
      {"I didn't see it in the whole wide world, nobody", {}},
      {"Yesterday we will meet", {{"grammar-tense-shift", 0, 17, std::nullopt}}},
      {"leverage",
       {{"artifact-leverage", 0, 8, "use"}, {"artifact-leverage-noun", 0, 8, std::nullopt}}},
      {"between you and I", {{"grammar-pronoun-between-you-and-i", 0, 17, "between you and me"}}},
      // Words that two rules report on the same span.
      {"utilization",
       {{"artifact-utilization", 0, 11, "use"},
        {"artifact-output-nounified", 0, 11, std::nullopt}}},
      {"utilisation", {{"artifact-utilize", 0, 11, "use"}, {"artifact-utilization", 0, 11, "use"}}},
      {"streamline",
       {{"artifact-formal-complex-verb", 0, 10, std::nullopt},
        {"artifact-streamline", 0, 10, "simplify"}}},
      // A longer match covers a shorter one of another rule.
      {"It rained, moreover we left",
       {{"grammar-comma-splice", 3, 19, std::nullopt}, {"artifact-moreover", 11, 8, "also"}}},
      {"", {}},
  };
  // One engine over the full set is built once and reused for every sample.
  RuleEngine engine(builtin());
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.text);
    std::vector<Found> got;
    // In "It rained, moreover we left" the comma splice spans "rained, moreover we" from offset 3
    // (6 + 1 + 1 + 8 + 1 + 2 = 19 bytes), and moreover starts at 11 after "It rained, ".
    for (const Finding& m : engine.check(s.text)) {
      // Each finding's original must be the exact slice at its offset and length, which also
      // catches offsets that run past the text.
      EXPECT_EQ(std::string_view(s.text).substr(m.offset, m.length), m.original);
      // Only the compared fields are kept, so a change to other parts of Finding does not affect
      // these expectations.
      got.push_back({m.rule_id, m.offset, m.length, m.suggestion});
    }
    // Compares count, order and every field, so an empty expected list, as for "" or "a
    // university", means the engine reported nothing at all.
    EXPECT_EQ(got, s.expected);
  }
}

}  // namespace
}  // namespace mendwise
