// The in-place edit against a file changed after it was read: appended to, replaced by a
// renamed file, rewritten at the same size. Each is left as it is, and nothing is written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/driver.h"
#include "file_handler/test_util.h"

namespace mendwise::driver {
namespace {
namespace fs = std::filesystem;
using mendwise::testing::TempDir;

// kText and the same-size rewrite below are both 11 bytes, while kCorrected is 12, so a written
// correction would show in the content checks.
const std::string kText = "A bad day.\n";
const std::string kCorrected = "A good day.\n";

// One way to change the file between read_input and edit_in_place, with the content expected
// afterwards; `after` is not checked for the removed file.
struct ChangeCase {
  const char* name;
  std::function<void(const fs::path&)> change;
  std::string after;  // the file's content after the change
};

TEST(EditInPlace, AFileChangedAfterItWasReadIsLeftAsItIs) {
  const ChangeCase kCases[] = {
      {"appended",
       [](const fs::path& p) { std::ofstream(p, std::ios::app | std::ios::binary) << "More.\n"; },
       kText + "More.\n"},
      {"renamed into place, same text",
       [](const fs::path& p) {
         // The content stays kText, so the refusal here cannot come from a change of content or
         // size.
         mendwise::testing::write_file(p.parent_path() / "new", kText);
         fs::rename(p.parent_path() / "new", p);
       },
       kText},
      {"rewritten at the same size",
       [](const fs::path& p) {
         // The size stays the same, so the write time is moved one second past its value before
         // the rewrite to make sure that it differs.
         const auto before = fs::last_write_time(p);
         mendwise::testing::write_file(p, "A sad day.\n");
         fs::last_write_time(p, before + std::chrono::seconds(1));
       },
       "A sad day.\n"},
      {"emptied", [](const fs::path& p) { mendwise::testing::write_file(p, ""); }, ""},
      {"removed", [](const fs::path& p) { fs::remove(p); }, ""},
  };
  for (const ChangeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir / "a.md";
    mendwise::testing::write_file(path, kText);
    const std::string input = path.string();
    // read_input fills the stamp at the time of the read, and that stamp is what the later edit is
    // given.
    FileStamp stamp;
    auto read = read_input(input, &stamp);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(*read, kText);
    EXPECT_TRUE(stamp.regular);
    c.change(path);
    auto edited = edit_in_place({input, *read, kCorrected, stamp, false, true, false});
    ASSERT_FALSE(edited.has_value());
    EXPECT_EQ(edited.error().message,
              "'" + input +
                  "' was changed by another program while it was being corrected; it is left "
                  "as it is");
    // A removed file has no content to compare; for it, only the missing backup and the empty
    // directory are checked.
    if (fs::exists(path)) {
      EXPECT_EQ(mendwise::testing::read_file(path), c.after);
    }
    EXPECT_FALSE(fs::exists(dir / "a.bak"));
    // Nothing staged is left behind.
    EXPECT_EQ(mendwise::testing::list_names(dir.path()).size(), fs::exists(path) ? 1u : 0u);
  }
}

// With no change in between, the file gets kCorrected and a.bak next to it keeps the text as it
// was read.
TEST(EditInPlace, AnUnchangedFileIsEditedWithItsBackup) {
  TempDir dir;
  const fs::path path = dir / "a.md";
  mendwise::testing::write_file(path, kText);
  const std::string input = path.string();
  FileStamp stamp;
  auto read = read_input(input, &stamp);
  ASSERT_TRUE(read.has_value());
  // Reading it again, or asking its stamp, changes nothing.
  ASSERT_TRUE(read_input(input).has_value());
  EXPECT_EQ(file_stamp(path), stamp);
  auto edited = edit_in_place({input, *read, kCorrected, stamp, false, true, false});
  ASSERT_TRUE(edited.has_value()) << edited.error().message;
  EXPECT_EQ(mendwise::testing::read_file(path), kCorrected);
  EXPECT_EQ(mendwise::testing::read_file(dir / "a.bak"), kText);
}

}  // namespace
}  // namespace mendwise::driver
