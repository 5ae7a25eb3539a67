// The files of a run over several inputs: listed, then read and corrected in listing order on
// any number of threads, also when a listed file is gone by the time it is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/driver.h"
#include "file_handler/test_util.h"

namespace mendwise::driver {
namespace {
namespace fs = std::filesystem;
using mendwise::testing::TempDir;

/// What the caller of correct_in_order saw of one file.
struct Seen {
  std::string path;
  std::string error;  // empty when the file was read
  std::string corrected;
  std::string rules;  // the findings' rule ids, which borrow from the pipeline's rules
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> run(const std::vector<std::string>& files, unsigned jobs,
                      std::size_t stop_after = SIZE_MAX) {
  static const std::vector<Rule> rules = load_embedded_rules();
  std::vector<Seen> seen;
  correct_in_order(files, rules, {}, {}, jobs, [&](InputFile&& file) {
    std::string ids;
    for (const Finding& m : file.result.matches) ids += std::string(m.rule_id) + " ";
    seen.push_back({file.path, file.error ? file.error->message : "",
                    file.error ? "" : file.result.corrected, ids});
    return seen.size() < stop_after;
  });
  return seen;
}

TEST(CorrectInOrder, AFileGoneAfterTheListingFailsAloneInItsPlace) {
  TempDir dir;
  for (int i = 0; i < 12; ++i) {
    fs::create_directories(dir / ("d" + std::to_string(i % 3)));
    mendwise::testing::write_file(
        dir / ("d" + std::to_string(i % 3)) / ("f" + std::to_string(i) + ".md"),
        "We utilize it " + std::to_string(i) + ".\n");
  }
  const std::vector<std::string> files = list_inputs({dir.path().string()}, true);
  ASSERT_EQ(files.size(), 12u);
  ASSERT_TRUE(std::ranges::is_sorted(files));
  fs::remove(files[4]);

  const std::vector<Seen> one = run(files, 1);
  ASSERT_EQ(one.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(one[i].path, files[i]);
    if (i == 4) {
      EXPECT_EQ(one[i].error, "No such file or directory");
    } else {
      EXPECT_EQ(one[i].error, "");
      EXPECT_TRUE(one[i].corrected.starts_with("We use it ")) << one[i].corrected;
      EXPECT_TRUE(one[i].rules.starts_with("artifact-utilize ")) << one[i].rules;
    }
  }
  for (unsigned jobs : {2u, 5u, 16u}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(run(files, jobs), one);
    // The caller may stop early; the workers stop with it.
    const std::vector<Seen> first = run(files, jobs, 3);
    EXPECT_EQ(first, std::vector<Seen>(one.begin(), one.begin() + 3));
  }
}

TEST(ListInputs, NamedFilesComeAsNamedAndOnce) {
  TempDir dir;
  fs::create_directories(dir / "docs");
  mendwise::testing::write_file(dir / "docs/a.md", "x\n");
  mendwise::testing::write_file(dir / "docs/b.pdf", "x\n");
  const std::string docs = (dir / "docs").string();
  // A file named outside a folder is taken whatever its name; one met twice is taken once.
  EXPECT_EQ(list_inputs({docs + "/b.pdf", docs, docs + "/./a.md", "missing.md"}, true),
            (std::vector<std::string>{docs + "/b.pdf", docs + "/a.md", "missing.md"}));
}

}  // namespace
}  // namespace mendwise::driver
