#include "rewriting/plainer.h"

#include <gtest/gtest.h>

#include <string>

namespace mendwise {
namespace {

// A small list in the generated format: the table follows the list it is given.
TEST(PlainerWords, ReadsEachFormWithItsReadings) {
  static const std::string lines =
      "bestow\tbestow\tv\t-\tgive\tc\n"
      "bestowed\tbestow\tv\ted\tgive\tc\n"
      "slumber\tslumber\tn\t-\tsleep\t-\n"
      "slumber\tslumber\tv\t-\tsleep\tc\n"
      "bad line without fields\n"
      "slumbers\tslumber\tv\ts\tsleep\tc";  // no final line feed
  const PlainerWords list(lines);
  const auto bestowed = list.find("bestowed");
  ASSERT_EQ(bestowed.size(), 1u);
  EXPECT_EQ(bestowed[0].base, "bestow");
  EXPECT_EQ(bestowed[0].word_class, 'v');
  EXPECT_EQ(bestowed[0].form, PlainerForm::Ed);
  EXPECT_EQ(bestowed[0].commoner, "give");
  EXPECT_TRUE(bestowed[0].clear);
  const auto slumber = list.find("slumber");
  ASSERT_EQ(slumber.size(), 2u);
  EXPECT_EQ(slumber[0].word_class, 'n');
  EXPECT_FALSE(slumber[0].clear);
  EXPECT_EQ(slumber[1].word_class, 'v');
  EXPECT_TRUE(slumber[1].clear);
  const auto slumbers = list.find("slumbers");
  ASSERT_EQ(slumbers.size(), 1u);
  EXPECT_EQ(slumbers[0].form, PlainerForm::S);
  EXPECT_TRUE(list.find("bad").empty());
  EXPECT_TRUE(list.find("give").empty());
  EXPECT_TRUE(list.find("").empty());
}

// The compiled-in list: rare words with their commoner synset-mates, common words absent.
TEST(PlainerWords, BuiltinListHasRareWordsOnly) {
  struct Case {
    const char* form;
    const char* base;  // empty: the form is not listed
    char word_class;
    PlainerForm how;
    const char* commoner;
  };
  const Case cases[] = {
      {"utilize", "utilize", 'v', PlainerForm::Base, "use"},
      {"utilizing", "utilize", 'v', PlainerForm::Ing, "use"},
      {"recollected", "recollect", 'v', PlainerForm::Ed, "remember"},
      {"forthwith", "forthwith", 'r', PlainerForm::Base, "immediately"},
      {"edifices", "edifice", 'n', PlainerForm::S, "building"},
      // Common words, and a word whose commoner synset-mate shares its stem.
      {"use", "", 'v', PlainerForm::Base, ""},
      {"remember", "", 'v', PlainerForm::Base, ""},
      {"building", "", 'n', PlainerForm::Base, ""},
      {"data", "", 'n', PlainerForm::Base, ""},
      // Words of a broad class ("person", "city") are used apart from its name.
      {"someone", "", 'n', PlainerForm::Base, ""},
      {"metropolis", "", 'n', PlainerForm::Base, ""},
      // Shades of colour are no plainer words: adjectives are not listed.
      {"bluish", "", 'a', PlainerForm::Base, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const auto found = PlainerWords::builtin().find(c.form);
    if (*c.base == 0) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_FALSE(found.empty());
    bool seen = false;
    for (const PlainerWord& w : found) {
      seen |= w.base == c.base && w.word_class == c.word_class && w.form == c.how &&
              w.commoner == c.commoner;
    }
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace mendwise
