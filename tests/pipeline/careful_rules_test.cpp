// The careful run's own rules: each one fixes its case and leaves its near miss alone, run
// the way a careful run runs them (after the built-in rules, with the case and article of the
// text kept).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "careful/careful.h"
#include "pipeline/pipeline.h"
#include "rules/rules.h"

namespace mendwise {
namespace {

// One test case for a careful rule. It pairs a sentence the rule must change with a nearby
// sentence it must leave alone. Both sentences go through the same pipeline as the careful run, so
// each expectation covers the whole output, not just the matched phrase.
struct Row {
  // Rule id that must own an applied finding in the case run and no finding at all in the
  // near-miss run. Consecutive rows with the same id count as one entry when the row order is
  // checked against the rule document. The rows of one rule must therefore sit together, and the
  // groups must follow the document's order.
  const char* id;
  const char* text;       // what the rule must fix...
  // This is compared with the entire corrected text, so it must also reflect anything a built-in
  // rule changes in the same sentence. For revert rows the expected text is the fixed lead
  // followed by this sentence.
  const char* fixed;      // ...into this
  // The near miss must come back unchanged and must not yield even a held finding under this id.
  // In the signal-to-clamor row the near miss is the corrected wording itself, so that rule must
  // not fire again on its own output.
  const char* near_miss;  // left as it is
};

// In the order of the rule document, one row for each phrase of a rule. Tortured phrases: the
// phrase in a plain sentence, and the phrase's first word in another sense as the near miss
// (or the ordinary English use where a phrase has one).
const Row kRows[] = {
    {"careful-tortured-counterfeit-consciousness",
     "They studied counterfeit consciousness closely.",
     "They studied artificial intelligence closely.", "They studied counterfeit notes closely."},
    {"careful-tortured-counterfeit-consciousness", "They studied man-made consciousness closely.",
     "They studied artificial intelligence closely.", "They studied man-made notes closely."},
    {"careful-tortured-counterfeit-consciousness", "They studied man-made brainpower closely.",
     "They studied artificial intelligence closely.", "They studied man-made notes closely."},
    {"careful-tortured-counterfeit-consciousness", "They studied man-made reasoning closely.",
     "They studied artificial intelligence closely.", "They studied man-made notes closely."},
    {"careful-tortured-counterfeit-consciousness", "They studied counterfeit brainpower closely.",
     "They studied artificial intelligence closely.", "They studied counterfeit notes closely."},
    {"careful-tortured-counterfeit-consciousness", "They studied counterfeit intelligence closely.",
     "They studied artificial intelligence closely.", "They studied counterfeit notes closely."},
    {"careful-tortured-machine-getting-to-know",
     "They studied machine getting to know models closely.",
     "They studied machine learning models closely.", "She felt the machine getting to know her."},
    {"careful-tortured-profound-learning", "They studied profound learning models closely.",
     "They studied deep learning models closely.", "It was a profound learning experience."},
    {"careful-tortured-profound-neural-organization",
     "They studied profound neural organization closely.",
     "They studied deep neural network closely.", "They studied profound notes closely."},
    {"careful-tortured-profound-neural-organization",
     "They studied profound neural organizations closely.",
     "They studied deep neural networks closely.", "They studied profound notes closely."},
    {"careful-tortured-profound-neural-system", "They studied profound neural system closely.",
     "They studied deep neural network closely.", "They studied profound notes closely."},
    {"careful-tortured-profound-neural-system", "They studied profound brain network closely.",
     "They studied deep neural network closely.", "They studied profound notes closely."},
    {"careful-tortured-fake-neural-organization", "They studied fake neural organization closely.",
     "They studied artificial neural network closely.", "They studied fake notes closely."},
    {"careful-tortured-fake-neural-organization",
     "They studied counterfeit neural organization closely.",
     "They studied artificial neural network closely.", "They studied counterfeit notes closely."},
    {"careful-tortured-fake-neural-organization",
     "They studied counterfeit neural network closely.",
     "They studied artificial neural network closely.", "They studied counterfeit notes closely."},
    {"careful-tortured-fake-neural-organization", "They studied fake brain network closely.",
     "They studied artificial neural network closely.", "They studied fake notes closely."},
    {"careful-tortured-fake-neural-organization", "They studied counterfeit brain network closely.",
     "They studied artificial neural network closely.", "They studied counterfeit notes closely."},
    {"careful-tortured-neural-organization", "They studied neural organization closely.",
     "They studied neural network closely.", "They studied neural notes closely."},
    {"careful-tortured-neural-organization", "They studied neural organizations closely.",
     "They studied neural networks closely.", "They studied neural notes closely."},
    {"careful-tortured-brain-network", "They studied convolutional brain network closely.",
     "They studied convolutional neural network closely.",
     "They studied convolutional notes closely."},
    {"careful-tortured-brain-network", "They studied recurrent brain network closely.",
     "They studied recurrent neural network closely.", "They studied recurrent notes closely."},
    {"careful-tortured-repetitive-neural-organization",
     "They studied repetitive neural organization closely.",
     "They studied recurrent neural network closely.", "They studied repetitive notes closely."},
    {"careful-tortured-long-momentary-memory", "They studied long momentary memory closely.",
     "They studied long short-term memory closely.", "They studied long notes closely."},
    {"careful-tortured-generative-ill-disposed-network",
     "They studied generative ill-disposed network closely.",
     "They studied generative adversarial network closely.",
     "They studied generative notes closely."},
    {"careful-tortured-generative-ill-disposed-network",
     "They studied generative antagonistic network closely.",
     "They studied generative adversarial network closely.",
     "They studied generative notes closely."},
    {"careful-tortured-irregular-woodland", "They studied irregular woodland classifier closely.",
     "They studied random forest classifier closely.", "Irregular woodland groves line the road."},
    {"careful-tortured-arbitrary-woodland", "They studied arbitrary woodland closely.",
     "They studied random forest closely.", "They studied arbitrary notes closely."},
    {"careful-tortured-arbitrary-woodland", "They studied irregular backwoods closely.",
     "They studied random forest closely.", "They studied irregular notes closely."},
    {"careful-tortured-arbitrary-woodland", "They studied arbitrary backwoods closely.",
     "They studied random forest closely.", "They studied arbitrary notes closely."},
    {"careful-tortured-arbitrary-woodland", "They studied irregular timberland closely.",
     "They studied random forest closely.", "They studied irregular notes closely."},
    {"careful-tortured-backing-vector-machine", "They studied backing vector machine closely.",
     "They studied support vector machine closely.", "They studied backing notes closely."},
    {"careful-tortured-backing-vector-machine", "They studied help vector machine closely.",
     "They studied support vector machine closely.", "They studied help notes closely."},
    {"careful-tortured-backing-vector-machine", "They studied bolster vector machine closely.",
     "They studied support vector machine closely.", "They studied bolster notes closely."},
    {"careful-tortured-backing-vector-machine", "They studied uphold vector machine closely.",
     "They studied support vector machine closely.", "They studied uphold notes closely."},
    {"careful-tortured-backing-vector-machine", "They studied guide vector machine closely.",
     "They studied support vector machine closely.", "They studied guide notes closely."},
    {"careful-tortured-backing-vector-machine", "They studied backing point machine closely.",
     "They studied support vector machine closely.", "They studied backing notes closely."},
    {"careful-tortured-gullible-bayes", "They studied gullible bayes closely.",
     "They studied naive Bayes closely.", "They studied gullible notes closely."},
    {"careful-tortured-gullible-bayes", "They studied credulous bayes closely.",
     "They studied naive Bayes closely.", "They studied credulous notes closely."},
    {"careful-tortured-gullible-bayes", "They studied innocent bayes closely.",
     "They studied naive Bayes closely.", "They studied innocent notes closely."},
    {"careful-tortured-gullible-bayes", "They studied guileless bayes closely.",
     "They studied naive Bayes closely.", "They studied guileless notes closely."},
    {"careful-tortured-k-closest-neighbor", "They studied k-closest neighbor closely.",
     "They studied k-nearest neighbor closely.", "They studied k-closest notes closely."},
    {"careful-tortured-k-closest-neighbor", "They studied k-closest neighbour closely.",
     "They studied k-nearest neighbour closely.", "They studied k-closest notes closely."},
    {"careful-tortured-straight-relapse", "They studied straight relapse closely.",
     "They studied linear regression closely.", "They studied straight notes closely."},
    {"careful-tortured-strategic-relapse", "They studied strategic relapse closely.",
     "They studied logistic regression closely.", "They studied strategic notes closely."},
    {"careful-tortured-strategic-relapse", "They studied calculated relapse closely.",
     "They studied logistic regression closely.", "They studied calculated notes closely."},
    {"careful-tortured-hereditary-calculation", "They studied hereditary calculation closely.",
     "They studied genetic algorithm closely.", "They studied hereditary notes closely."},
    {"careful-tortured-hereditary-calculation", "They studied hereditary calculations closely.",
     "They studied genetic algorithms closely.", "They studied hereditary notes closely."},
    {"careful-tortured-molecule-swarm", "They studied molecule swarm closely.",
     "They studied particle swarm closely.", "They studied molecule notes closely."},
    {"careful-tortured-subterranean-insect-state",
     "They studied subterranean insect state closely.", "They studied ant colony closely.",
     "They studied subterranean notes closely."},
    {"careful-tortured-subterranean-insect-state",
     "They studied subterranean insect province closely.", "They studied ant colony closely.",
     "They studied subterranean notes closely."},
    {"careful-tortured-subterranean-insect-state",
     "They studied subterranean insect settlement closely.", "They studied ant colony closely.",
     "They studied subterranean notes closely."},
    {"careful-tortured-back-proliferation", "They studied back proliferation closely.",
     "They studied backpropagation closely.", "They studied back notes closely."},
    {"careful-tortured-back-proliferation", "They studied back engendering closely.",
     "They studied backpropagation closely.", "They studied back notes closely."},
    {"careful-tortured-unaided-learning", "They studied unaided learning closely.",
     "They studied unsupervised learning closely.", "They studied unaided notes closely."},
    {"careful-tortured-head-part-examination", "They studied head part examination closely.",
     "They studied principal component analysis closely.", "They studied head notes closely."},
    {"careful-tortured-head-part-examination", "They studied head segment examination closely.",
     "They studied principal component analysis closely.", "They studied head notes closely."},
    {"careful-tortured-characteristic-language-handling",
     "They studied characteristic language handling closely.",
     "They studied natural language processing closely.",
     "They studied characteristic notes closely."},
    {"careful-tortured-discourse-acknowledgment", "They studied discourse acknowledgment closely.",
     "They studied speech recognition closely.", "They studied discourse notes closely."},
    {"careful-tortured-face-acknowledgment", "They studied facial acknowledgment closely.",
     "They studied facial recognition closely.", "They studied facial notes closely."},
    {"careful-tortured-face-acknowledgment", "They studied face acknowledgment closely.",
     "They studied face recognition closely.", "They studied face notes closely."},
    {"careful-tortured-picture-acknowledgment", "They studied picture acknowledgment closely.",
     "They studied image recognition closely.", "They studied picture notes closely."},
    {"careful-tortured-design-acknowledgment", "They studied design acknowledgment closely.",
     "They studied pattern recognition closely.", "They studied design notes closely."},
    {"careful-tortured-colossal-information", "They studied colossal information closely.",
     "They studied big data closely.", "They studied colossal notes closely."},
    {"careful-tortured-information-stockroom", "They studied information stockroom closely.",
     "They studied data warehouse closely.", "They studied information notes closely."},
    {"careful-tortured-figuring", "They studied cloud figuring closely.",
     "They studied cloud computing closely.", "They studied cloud notes closely."},
    {"careful-tortured-figuring", "They studied quantum figuring closely.",
     "They studied quantum computing closely.", "They studied quantum notes closely."},
    {"careful-tortured-dispersed-figuring", "They studied dispersed figuring closely.",
     "They studied distributed computing closely.", "They studied dispersed notes closely."},
    {"careful-tortured-elite-figuring", "They studied elite figuring closely.",
     "They studied high-performance computing closely.", "They studied elite notes closely."},
    {"careful-tortured-irregular-access-memory", "They studied irregular access memory closely.",
     "They studied random access memory closely.", "They studied irregular notes closely."},
    {"careful-tortured-irregular-access-memory", "They studied haphazard access memory closely.",
     "They studied random access memory closely.", "They studied haphazard notes closely."},
    {"careful-tortured-irregular-esteem", "They studied irregular esteem closely.",
     "They studied random value closely.", "They studied irregular notes closely."},
    {"careful-tortured-irregular-esteem", "They studied arbitrary esteem closely.",
     "They studied random value closely.", "They studied arbitrary notes closely."},
    {"careful-tortured-remote-sensor-organization",
     "They studied remote sensor organization closely.",
     "They studied wireless sensor network closely.", "They studied remote notes closely."},
    {"careful-tortured-remote-sensor-organization",
     "They studied remote sensor organizations closely.",
     "They studied wireless sensor networks closely.", "They studied remote notes closely."},
    {"careful-tortured-parcel-misfortune", "They studied parcel misfortune closely.",
     "They studied packet loss closely.", "They studied parcel notes closely."},
    {"careful-tortured-mean-square-blunder", "They studied mean square blunder closely.",
     "They studied mean square error closely.", "They studied mean notes closely."},
    {"careful-tortured-mean-square-blunder", "They studied mean square mistake closely.",
     "They studied mean square error closely.", "They studied mean notes closely."},
    {"careful-tortured-mean-squared-blunder", "They studied mean squared blunder closely.",
     "They studied mean squared error closely.", "They studied mean notes closely."},
    {"careful-tortured-mean-outright-mistake", "They studied mean outright mistake closely.",
     "They studied mean absolute error closely.", "They studied mean notes closely."},
    {"careful-tortured-flag-to-commotion", "They studied flag to commotion closely.",
     "They studied signal to noise closely.", "They studied flag notes closely."},
    {"careful-tortured-flag-to-commotion", "They studied sign to clamor closely.",
     "They studied signal to noise closely.", "They studied sign notes closely."},
    {"careful-tortured-flag-to-commotion", "They studied flag to clamor closely.",
     "They studied signal to noise closely.", "They studied flag notes closely."},
    {"careful-tortured-flag-to-commotion", "They studied signal to commotion closely.",
     "They studied signal to noise closely.", "They studied signal notes closely."},
    {"careful-tortured-signal-to-clamor", "They studied signal-to-clamor closely.",
     "They studied signal-to-noise closely.", "They studied signal-to-noise closely."},
    {"careful-tortured-flag-preparing", "They studied flag preparing closely.",
     "They studied signal processing closely.", "They studied flag notes closely."},
    {"careful-tortured-gaussian-commotion", "They studied Gaussian commotion closely.",
     "They studied Gaussian noise closely.", "They studied Gaussian notes closely."},
    {"careful-tortured-quick-fourier-change", "They studied quick fourier change closely.",
     "They studied fast Fourier transform closely.", "They studied quick notes closely."},
    {"careful-tortured-measurable-importance", "They studied measurable importance closely.",
     "They studied statistical significance closely.", "They studied measurable notes closely."},
    {"careful-tortured-measurable-importance", "They studied factual importance closely.",
     "They studied statistical significance closely.", "They studied factual notes closely."},
    {"careful-tortured-invalid-speculation", "They studied invalid speculation closely.",
     "They studied null hypothesis closely.", "They studied invalid notes closely."},
    {"careful-tortured-relapse-examination", "They studied relapse examination closely.",
     "They studied regression analysis closely.", "They studied relapse notes closely."},
    {"careful-tortured-relapse-examination", "They studied relapse investigation closely.",
     "They studied regression analysis closely.", "They studied relapse notes closely."},
    {"careful-tortured-zone-under-the-bend", "They studied zone under the bend closely.",
     "They studied area under the curve closely.", "They studied zone notes closely."},
    {"careful-tortured-zone-under-the-bend", "They studied region under the bend closely.",
     "They studied area under the curve closely.", "They studied region notes closely."},
    {"careful-tortured-bosom-malignant-growth", "They studied bosom malignant growth closely.",
     "They studied breast cancer closely.", "They studied bosom notes closely."},
    {"careful-tortured-bosom-malignant-growth", "They studied bosom malignancy closely.",
     "They studied breast cancer closely.", "They studied bosom notes closely."},
    {"careful-tortured-bosom-malignant-growth", "They studied bosom disease closely.",
     "They studied breast cancer closely.", "They studied bosom notes closely."},
    {"careful-tortured-bosom-malignant-growth", "They studied bosom peril closely.",
     "They studied breast cancer closely.", "They studied bosom notes closely."},
    {"careful-tortured-bosom-malignant-growth", "They studied chest malignant growth closely.",
     "They studied breast cancer closely.", "They studied chest notes closely."},
    {"careful-tortured-malignant-growth", "They studied lung malignant growth closely.",
     "They studied lung cancer closely.", "They studied lung notes closely."},
    {"careful-tortured-malignant-growth", "They studied lung malignancy closely.",
     "They studied lung cancer closely.", "They studied lung notes closely."},
    {"careful-tortured-malignant-growth", "They studied prostate malignant growth closely.",
     "They studied prostate cancer closely.", "They studied prostate notes closely."},
    {"careful-tortured-malignant-growth", "They studied prostate malignancy closely.",
     "They studied prostate cancer closely.", "They studied prostate notes closely."},
    {"careful-tortured-malignant-growth", "They studied colorectal malignant growth closely.",
     "They studied colorectal cancer closely.", "They studied colorectal notes closely."},
    {"careful-tortured-disappointment", "They studied kidney disappointment closely.",
     "They studied kidney failure closely.", "They studied kidney notes closely."},
    {"careful-tortured-disappointment", "They studied renal disappointment closely.",
     "They studied renal failure closely.", "They studied renal notes closely."},
    {"careful-tortured-disappointment", "They studied heart disappointment closely.",
     "They studied heart failure closely.", "They studied heart notes closely."},
    {"careful-tortured-disappointment", "They studied liver disappointment closely.",
     "They studied liver failure closely.", "They studied liver notes closely."},
    {"careful-tortured-cardiovascular-breakdown", "They studied cardiovascular breakdown closely.",
     "They studied heart failure closely.", "They studied cardiovascular notes closely."},
    {"careful-tortured-attractive-reverberation-imaging",
     "They studied attractive reverberation imaging closely.",
     "They studied magnetic resonance imaging closely.", "They studied attractive notes closely."},
    {"careful-tortured-invulnerable-framework", "They studied invulnerable framework closely.",
     "They studied immune system closely.", "They studied invulnerable notes closely."},
    {"careful-tortured-invulnerable-framework", "They studied insusceptible framework closely.",
     "They studied immune system closely.", "They studied insusceptible notes closely."},
    {"careful-tortured-corrosive", "They studied amino corrosive closely.",
     "They studied amino acid closely.", "They studied amino notes closely."},
    {"careful-tortured-corrosive", "They studied nucleic corrosive closely.",
     "They studied nucleic acid closely.", "They studied nucleic notes closely."},
    {"careful-tortured-corrosive", "They studied lactic corrosive closely.",
     "They studied lactic acid closely.", "They studied lactic notes closely."},
    {"careful-tortured-greasy-corrosive", "They studied greasy corrosive closely.",
     "They studied fatty acid closely.", "They studied greasy notes closely."},
    {"careful-tortured-bigotry", "They studied lactose bigotry closely.",
     "They studied lactose intolerance closely.", "They studied lactose notes closely."},
    {"careful-tortured-bigotry", "They studied glucose bigotry closely.",
     "They studied glucose intolerance closely.", "They studied glucose notes closely."},
    {"careful-tortured-tumor-rot-factor", "They studied tumor rot factor closely.",
     "They studied tumor necrosis factor closely.", "They studied tumor notes closely."},
    {"careful-tortured-tumor-rot-factor", "They studied tumour rot factor closely.",
     "They studied tumour necrosis factor closely.", "They studied tumour notes closely."},
    {"careful-tortured-irresistible-illness", "They studied irresistible illness closely.",
     "They studied infectious disease closely.", "They studied irresistible notes closely."},
    {"careful-tortured-irresistible-illnesses", "They studied irresistible illnesses closely.",
     "They studied infectious diseases closely.", "They studied irresistible notes closely."},
    {"careful-tortured-myocardial-localized-necrosis",
     "They studied myocardial localized necrosis closely.",
     "They studied myocardial infarction closely.", "They studied myocardial notes closely."},
    {"careful-tortured-foundational-microorganism",
     "They studied foundational microorganism closely.", "They studied stem cell closely.",
     "They studied foundational notes closely."},
    {"careful-tortured-foundational-microorganism",
     "They studied foundational microorganisms closely.", "They studied stem cells closely.",
     "They studied foundational notes closely."},
    {"careful-tortured-educated-assent", "They studied educated assent closely.",
     "They studied informed consent closely.", "They studied educated notes closely."},
    {"careful-tortured-sun-based-vitality", "They studied sun based vitality closely.",
     "They studied solar energy closely.", "They studied sun notes closely."},
    {"careful-tortured-sun-based-vitality", "They studied sun oriented vitality closely.",
     "They studied solar energy closely.", "They studied sun notes closely."},
    {"careful-tortured-sun-based-vitality", "They studied sun powered vitality closely.",
     "They studied solar energy closely.", "They studied sun notes closely."},
    {"careful-tortured-vitality-productivity", "They studied vitality productivity closely.",
     "They studied energy efficiency closely.", "They studied vitality notes closely."},
    {"careful-tortured-vitality-utilization", "They studied vitality utilization closely.",
     "They studied energy consumption closely.", "They studied vitality notes closely."},
    {"careful-tortured-leftover-vitality", "They studied leftover vitality closely.",
     "They studied residual energy closely.", "They studied leftover notes closely."},
    {"careful-tortured-worldwide-temperature-alteration",
     "They studied worldwide temperature alteration closely.",
     "They studied global warming closely.", "They studied worldwide notes closely."},
    {"careful-tortured-atmosphere-change", "They studied atmosphere change closely.",
     "They studied climate change closely.", "The atmosphere changed quickly."},
    {"careful-tortured-nursery-gas", "They studied nursery gas emissions closely.",
     "They studied greenhouse gas emissions closely.", "The nursery gas heater is off."},
    {"careful-tortured-nursery-impact", "They studied nursery impact closely.",
     "They studied greenhouse effect closely.", "They studied nursery notes closely."},
    {"careful-tortured-warm-conductivity", "They studied warm conductivity closely.",
     "They studied thermal conductivity closely.", "They studied warm notes closely."},
    {"careful-tortured-opportunity-of-articulation",
     "They studied opportunity of articulation closely.",
     "They studied freedom of expression closely.", "They studied opportunity notes closely."},
    {"careful-grammar-its-it-is", "I think its going to rain.", "I think it's going to rain.",
     "CUPS opens its listening ports."},
    {"careful-grammar-its-it-is", "Its what makes it work.", "It's what makes it work.",
     "Its owner makes it work."},
    {"careful-grammar-it-is-its-own", "The team has it's own room.", "The team has its own room.",
     "It's owned by the team."},
    {"careful-grammar-preposition-it-is", "The size of it's buffer grew.",
     "The size of its buffer grew.", "Think of it, it's late."},
    {"careful-grammar-a-before-vowel", "We saw a anomaly today.", "We saw an anomaly today.",
     "We wrote a one-line script."},
    {"careful-grammar-an-before-consonant", "It has an slight wobble.", "It has a slight wobble.",
     "It has an honest answer."},
    {"careful-grammar-an-before-yoo", "Most need an one-line script.",
     "Most need a one-line script.", "It was an uninstalled package."},
    {"careful-grammar-plural-is", "Many files is missing.", "Many files are missing.",
     "One of these libraries is missing."},
    {"careful-grammar-plural-was", "Both tests wasn't run.", "Both tests weren't run.",
     "Two weeks was enough."},
    {"careful-grammar-plural-has", "Some of my colleagues has it harder.",
     "Some of my colleagues have it harder.", "Most of the news has been good."},
    {"careful-grammar-plural-doesnt", "These tools doesn't work.", "These tools don't work.",
     "This tool doesn't work."},
    {"careful-grammar-which-plural", "Check which files is affected.",
     "Check which files are affected.", "Check which process is affected."},
    {"careful-grammar-who-is", "We help people who is new.", "We help people who are new.",
     "We help a person who is new."},
    {"careful-grammar-who-has", "Only users who hasn't paid wait.",
     "Only users who haven't paid wait.", "Only a user who hasn't paid waits."},
    {"careful-grammar-who-doesnt", "It is for people who doesn't like numbers.",
     "It is for people who don't like numbers.", "It is for anyone who doesn't like numbers."},
    {"careful-grammar-welcome-are", "Pull requests is welcome.", "Pull requests are welcome.",
     "A pull request is welcome."},
    {"careful-grammar-there-is-number", "There is two main forms.", "There are two main forms.",
     "There is two-factor login."},
    {"careful-grammar-there-was-number", "There was three errors.", "There were three errors.",
     "There was one error."},
    {"careful-grammar-modal-of", "They shouldn't of appeared.", "They shouldn't have appeared.",
     "They must of necessity wait."},
    {"careful-grammar-their-they-are", "Most of the time their not wrong.",
     "Most of the time they're not wrong.", "Their notes are wrong."},
    {"careful-grammar-there-own", "They have there own room.", "They have their own room.",
     "Is there ownership data?"},
    {"careful-grammar-then-than", "It is more then enough.", "It is more than enough.",
     "Add more, then wait."},
    {"careful-grammar-doubled-the", "Go to the the shop.", "Go to the shop.", "Go to the theatre."},
    {"careful-grammar-doubled-of", "Most of of them left.", "Most of them left.",
     "It is made of offcuts."},
    {"careful-grammar-doubled-to", "Go to to the shop.", "Go to the shop.", "Go to today's shop."},
    {"careful-grammar-doubled-and", "Salt and and pepper.", "Salt and pepper.",
     "Tea and anchovies."},
    {"careful-grammar-doubled-for", "Wait for for a bit.", "Wait for a bit.",
     "Wait for form data."},
    {"careful-grammar-doubled-with", "Render with with care.", "Render with care.",
     "Render with withheld data."},
    {"careful-grammar-doubled-an", "It is an an apple.", "It is an apple.", "It is an analysis."},
    {"careful-grammar-doubled-from", "Copy from from here.", "Copy from here.", "Copy from front."},
    {"careful-style-worth-noting", "It is worth noting that our rates rise.", "Our rates rise.",
     "It is worth nothing that day."},
    {"careful-style-fast-paced-world", "In today's fast-paced world, people rush.", "People rush.",
     "Life in today's fast-paced world is hard."},
    {"careful-style-has-the-ability", "It has the ability to learn.", "It can learn.",
     "They will have the ability to learn."},
    {"careful-style-had-the-ability", "She had the ability to swim.", "She could swim.",
     "She had an ability to swim."},
    {"careful-artifact-nevertheless", "Nevertheless, it works.", "But it works.",
     "It works, nevertheless."},
    {"careful-artifact-consequently", "Consequently, we left.", "So we left.",
     "We left consequently."},
    {"careful-artifact-demonstrate", "We demonstrate the effect.", "We show the effect.",
     "A demonstration of the effect."},
    {"careful-artifact-necessitate", "Such loads necessitate care.", "Such loads need care.",
     "Such loads are a necessity."},
    {"careful-artifact-commence", "Work will commence soon.", "Work will start soon.",
     "The commencement was held."},
};

// Builds the rule list a careful run uses: every built-in rule first, then the careful rules
// appended in document order. Because built-ins come first, a "could of" edit proposed by both
// sets is reported under the built-in id, as the duplicate-edit test below expects.
std::vector<Rule> careful_run_rules() {
  std::vector<Rule> rules = load_embedded_rules();
  // The vector returned by load_careful_rules stays alive for the whole range-for, so each rule is
  // moved out of a live element. Moving avoids copying every pattern and replacement.
  for (Rule& rule : load_careful_rules()) rules.push_back(std::move(rule));
  // The list is returned by value, so each Pipeline below gets its own rules.
  return rules;
}

// Checks the careful rule file on its own, with no built-ins mixed in.
TEST(CarefulRules, EveryPatternCompiles) {
  const std::vector<Rule> rules = load_careful_rules();
  // Uses ASSERT rather than EXPECT because with an empty list the size comparison below would pass
  // as 0 == 0 and prove nothing.
  ASSERT_FALSE(rules.empty());
  // An engine holding exactly one entry per loaded rule is what this test accepts as every pattern
  // having compiled. Any difference in count fails it.
  EXPECT_EQ(RuleEngine(rules).size(), rules.size());
}

// The plain-English reverts (fillers, transitions) are applied only where the text shows
// rewriting: their rows follow a sentence with three tortured phrases in the same paragraph.
constexpr std::string_view kRewrittenLead =
    "They compared counterfeit consciousness, irregular woodland models and long momentary "
    "memory. ";
// The lead after the careful tortured-phrase rules have run: counterfeit-consciousness,
// irregular-woodland and long-momentary-memory each replace their phrase. Revert rows expect this
// prefix on both the case and the near miss. The lead ends in a space rather than a blank line, so
// the row sentence stays in the same paragraph as the three phrases.
constexpr std::string_view kRewrittenLeadFixed =
    "They compared artificial intelligence, random forest models and long short-term memory. ";

// Decides which rows get the rewritten lead, by id prefix alone. For example,
// "careful-artifact-commence" and "careful-style-worth-noting" are reverts, while
// "careful-grammar-doubled-the" and every "careful-tortured-" row run on the bare sentence.
bool is_revert(const Row& row) {
  const std::string_view id = row.id;
  // Both prefixes must be spelled with their trailing hyphen. Any new revert family with another
  // prefix would run without the lead and could not meet its rewriting condition.
  return id.starts_with("careful-style-") || id.starts_with("careful-artifact-");
}

// For each row, runs the case and the near miss through one shared pipeline and records the order
// of the rule ids. At the end it checks that the rows cover the careful rules exactly, in file
// order.
TEST(CarefulRules, EveryRuleFixesItsCaseAndLeavesItsNearMiss) {
  // Built once from the careful-run rule list and reused for every row; run is called on a const
  // Pipeline. The second constructor argument is left empty here and in every other test in the
  // file.
  const Pipeline pipeline(careful_run_rules(), {});
  // A default CarefulPolicy is passed to both runs of every row, so the near miss is judged under
  // the same policy that lets the case be changed.
  const CarefulPolicy policy;
  std::vector<std::string> row_order;
  for (const Row& row : kRows) {
    // The trace covers every failure in this iteration, including the near-miss checks, whose own
    // message names only the near-miss sentence.
    SCOPED_TRACE(std::string(row.id) + " on '" + row.text + "'");
    // Pushes an id only when it differs from the previous row's. For example, the six
    // counterfeit-consciousness rows add one entry. A rule whose rows were split by another rule's
    // rows would appear twice and fail the final comparison.
    if (row_order.empty() || row_order.back() != row.id) row_order.push_back(row.id);
    // Empty for grammar and tortured rows, so their input is exactly the row text. Revert rows get
    // the three-phrase lead in front.
    const std::string lead(is_revert(row) ? kRewrittenLead : "");
    const std::string lead_fixed(is_revert(row) ? kRewrittenLeadFixed : "");
    // Findings point into the text they were made from, which must outlive them.
    const std::string input = lead + row.text;
    // Runs the case as plain text (Markup::Text). The only Markdown run in the file is the
    // two-thread test at the end.
    const CorrectionResult result = pipeline.run(input, policy, Markup::Text);
    // Worked example for a revert row: "...long momentary memory. Work will commence soon." must
    // become "...long short-term memory. Work will start soon.". This one check covers both the
    // lead's three replacements and the row's own.
    EXPECT_EQ(result.corrected, lead_fixed + row.fixed);
    // Set only by a finding under this row's id that was actually applied. A held finding, or a
    // correct output produced by some other rule's edit, leaves it false.
    bool applied = false;
    for (const Finding& m : result.matches)
      applied |= m.rule_id == row.id && m.applied == Applied::Yes;
    EXPECT_TRUE(applied) << "the fix of " << row.id << " was not the one applied";

    // The near miss gets the same lead, so a revert rule meets its rewriting condition here too.
    // The near miss then cannot pass merely because that condition was missing.
    const std::string near_input = lead + row.near_miss;
    const CorrectionResult near = pipeline.run(near_input, policy, Markup::Text);
    // No rule may alter the near miss, only the lead. For example, "Go to the theatre." must come
    // back byte-for-byte, not just free of the doubled-the edit.
    EXPECT_EQ(near.corrected, lead_fixed + row.near_miss);
    // Every finding is checked, applied or not. Findings under other ids stay allowed, such as
    // those the lead's three phrases produce.
    for (const Finding& m : near.matches) {
      EXPECT_NE(m.rule_id, row.id) << "near miss '" << row.near_miss << "'";
    }
  }
  // One row per rule, in document order.
  std::vector<std::string> rule_order;
  // Reloads the careful rules to get their ids in file order. This is the document order that the
  // rows must follow.
  for (const Rule& r : load_careful_rules()) rule_order.push_back(r.id);
  // Equality means each careful rule has at least one row, no row names an unknown id, and the
  // groups run in file order. A rule with no row would make rule_order one entry longer.
  EXPECT_EQ(row_order, rule_order);
}

// Checks that the careful ids live only in the careful rule set and never change a plain run.
TEST(CarefulRules, OnlyACarefulRunHasThem) {
  // The built-in set is the same rules, and none of the extra ids is among them.
  const std::vector<Rule> builtin = load_embedded_rules();
  // The built-in list must have exactly kBuiltinRuleCount rules. Loading careful rules into the
  // embedded set would change this count, and ASSERT stops the test before the id loop runs on the
  // wrong list.
  ASSERT_EQ(builtin.size(), kBuiltinRuleCount);
  // Prefix check on every built-in id; the failure message prints the offending id.
  for (const Rule& r : builtin) EXPECT_FALSE(r.id.starts_with("careful-")) << r.id;
  // A pipeline with the built-in rules only, the same set careful_run_rules puts first.
  const Pipeline plain(load_embedded_rules(), {});
  // Uses run's one-argument form, leaving its other arguments at their defaults. With built-ins
  // alone, the sentence from the first careful row must come back unchanged.
  EXPECT_EQ(plain.run("They studied counterfeit consciousness closely.").corrected,
            "They studied counterfeit consciousness closely.");
}

// "could of" has a built-in rule and a careful one; where both propose the same edit the careful
// run reports it once, by the rule whose fix it applies.
TEST(CarefulRules, TwoRulesWithTheSameEditMakeOneFinding) {
  // Same setup as the row test: built-ins first, then careful rules, with a default policy.
  const Pipeline pipeline(careful_run_rules(), {});
  const CarefulPolicy policy;
  // One sentence with a modal followed by "of", its expected corrected text, and the single rule
  // id expected to report it.
  struct Case {
    const char* text;
    const char* fixed;
    const char* rule;  // the one finding over the modal
  };
  // Covers "could", "should" and "must" before "of". In each sentence both a built-in and a
  // careful rule may match the same span.
  const Case cases[] = {
      {"It could of been worse.", "It could have been worse.", "grammar-preposition-could-of"},
      {"We should of known.", "We should have known.", "grammar-preposition-could-of"},
      // The built-in rule does not know "must": the careful rule's finding is the one.
      {"They must of known.", "They must have known.", "careful-grammar-modal-of"},
  };
  // Each case runs independently through the shared pipeline.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Kept in a named string because findings point into the text they were made from.
    const std::string input = c.text;
    const CorrectionResult result = pipeline.run(input, policy, Markup::Text);
    // The corrected text must be the single replacement of "of" by "have", whichever rule reports
    // it.
    EXPECT_EQ(result.corrected, c.fixed);
    // Two rules proposing the same edit must give exactly one finding. ASSERT also guards the
    // matches[0] reads below against an empty vector.
    ASSERT_EQ(result.matches.size(), 1u);
    // For "could" and "should" the built-in id is expected, since it comes first in the list. For
    // "must" only the careful rule matches.
    EXPECT_EQ(result.matches[0].rule_id, c.rule);
    // The one finding must be the applied edit, not a held or skipped duplicate.
    EXPECT_EQ(result.matches[0].applied, Applied::Yes);
  }
}

// It is the edit that counts, not the words a rule matched: another fix of the same words stays a
// finding of its own, and the first applied fix still wins.
TEST(CarefulRules, FindingsWithOtherEditsStay) {
  // Builds a minimal Rule from an id, a regex and a replacement. The description repeats the id,
  // and every other field keeps its default.
  auto rule = [](const char* id, const char* pattern, const char* fix) {
    Rule r;
    r.id = id;
    r.description = id;
    r.pattern = pattern;
    r.fix = fix;
    return r;
  };
  // Only these four rules are present, in this order. On "It could of been worse.", short matches
  // "could of" at offset 3 (length 8), long matches "could of been", other matches "could of been
  // worse", and elsewhere matches "of been worse" starting at offset 9.
  const Pipeline pipeline({rule("short", "\\bcould of\\b", "could have"),
                           rule("long", "\\bcould of been\\b", "could have been"),
                           rule("other", "\\bcould of been worse\\b", "could've been worse"),
                           rule("elsewhere", "\\bof been worse\\b", "have been worse")},
                          {});
  const std::string input = "It could of been worse.";
  // A temporary default policy; unlike the row test, nothing else in this test uses it.
  const CorrectionResult result = pipeline.run(input, CarefulPolicy(), Markup::Text);
  // Short's replacement is the one applied, giving "could have". Other's "could've been worse" is
  // not applied over it.
  EXPECT_EQ(result.corrected, "It could have been worse.");
  std::vector<std::string> ids;
  // Copies each id out of its view in findings order, so the expected vector checks both which
  // findings survive and their order.
  for (const Finding& m : result.matches) ids.emplace_back(m.rule_id.view());
  // "long" and "elsewhere" match other words than "short" but replace the same "of" with
  // "have", so they go; "other" writes something else there ("'ve") and stays, its fix held
  // as one that overlaps the fix applied before it.
  EXPECT_EQ(ids, (std::vector<std::string>{"short", "other"}));
}

// A long text checks its grammar on a second thread while the rules run: the findings and the
// corrected text are those of a run on one thread, including the rule agreement fixes that the
// tags hold back, the grammar edits that protected text or a rule's fix keeps out, and the
// findings of the checks between.
TEST(CarefulRules, SecondThreadFindsWhatOneThreadFinds) {
  // Not const, because the second-thread setting is changed between the two runs.
  Pipeline pipeline(careful_run_rules(), {});
  const CarefulPolicy policy;
  std::string input;
  // Forty parts, each a heading plus two paragraphs, give a text long enough for the two-thread
  // path. Each paragraph carries grammar slips, a backticked `notes` span, doubled words, revert
  // wording and a tortured phrase.
  for (int i = 0; i < 40; ++i) {
    input += "# Part " + std::to_string(i) + "\n\n";
    input +=
        "The results of the study is clear, and its a common choice. Details on the format "
        "of the files are given in `notes` is here. Their is no reason to use an few "
        "files in in the the folder.\n\n";
    input +=
        "You can link the code into you're .exe file. The shoulder straps is curved. We "
        "shall commence the migration; it demonstrates the speed. We fit deep learning "
        "models, then profound learning helps.\n\n";
  }
  // The run named alone uses the largest size_t as the setting, and the run named two uses 0. The
  // test compares these as a one-thread run and a two-thread run.
  pipeline.set_second_thread_bytes(std::numeric_limits<std::size_t>::max());
  const CorrectionResult alone = pipeline.run(input, policy, Markup::Markdown);
  // Must be set before the second run; the first run's result is already stored in alone.
  pipeline.set_second_thread_bytes(0);
  // Same input, policy and markup, so any difference comes from the thread setting alone.
  const CorrectionResult two = pipeline.run(input, policy, Markup::Markdown);
  // The corrected texts must match exactly, so every applied edit must land in the same place in
  // both runs.
  EXPECT_EQ(two.corrected, alone.corrected);
  // ASSERT before the loop indexes both vectors by i, so a shorter two.matches is never read out
  // of range.
  ASSERT_EQ(two.matches.size(), alone.matches.size());
  bool grammar = false, held = false, tortured = false;
  // Compares findings pairwise by position, so the two runs must produce them in the same order,
  // not just as the same set.
  for (std::size_t i = 0; i < alone.matches.size(); ++i) {
    const Finding& a = alone.matches[i];
    const Finding& b = two.matches[i];
    // std::tie compares offset, length, applied state and severity together, and prints both sides
    // on failure.
    EXPECT_EQ(std::tie(a.offset, a.length, a.applied, a.severity),
              std::tie(b.offset, b.length, b.applied, b.severity));
    // Compared as views, since rule_id is compared through its view in this file.
    EXPECT_EQ(a.rule_id.view(), b.rule_id.view());
    EXPECT_EQ(a.suggestion, b.suggestion);
    // Records whether the one-thread run applied at least one finding under a "grammar-" id.
    grammar |= a.rule_id.view().starts_with("grammar-") && a.applied == Applied::Yes;
    // Records whether any finding was held rather than applied.
    held |= a.applied == Applied::Held;
    // Records whether the built-in tortured-phrase id applied an edit, not one of the careful
    // tortured ids.
    tortured |= a.rule_id.view() == "rewriting-tortured-phrase" && a.applied == Applied::Yes;
  }
  // The text gives both threads work that shows: applied grammar fixes and held ones.
  EXPECT_TRUE(grammar);
  // Without a held finding, the matching of held states between the threads would be untested.
  EXPECT_TRUE(held);
  // Requires a tortured-phrase edit applied under the built-in id somewhere in the Markdown text.
  EXPECT_TRUE(tortured);
  // The text must actually change. Two runs that both returned the input unchanged cannot pass by
  // agreeing with each other.
  EXPECT_NE(alone.corrected, input);
}

}  // namespace
}  // namespace mendwise
