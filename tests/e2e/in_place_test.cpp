// In-place editing against other files and other programs: a backup never destroys the backup
// of another file that shares its name ("a.md" and "a.txt" both back up to "a.bak"), the
// usual name is kept wherever that is not so, and a file that another program changes
// while mendwise corrects it is left as it is.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {
namespace fs = std::filesystem;

const std::string kMd = "A bad day.\n";
const std::string kMdCorrected = "A good day.\n";
const std::string kTxt = "A very long day.\n";
const std::string kTxtCorrected = "A really long day.\n";

/// Whether the sandbox's file system keeps extended attributes of the user namespace, in
/// which each backup records whose it is.
bool keeps_attributes(const Sandbox& box) {
  const fs::path probe = box.write("probe", "");
  const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  fs::remove(probe);
  return kept;
}

RunResult in_place(const Sandbox& box, const std::string& file) {
  return box.run({"-c", "rules.toml", "-i", file});
}

TEST(InPlace, TwoFilesWithOneBackupNameKeepBothOriginals) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("a.md", kMd);
  box.write("a.txt", kTxt);
  const std::string holds = keeps_attributes(box) ? "holds" : "may hold";

  RunResult r = in_place(box, "a.md");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "[mendwise] Corrected in-place: a.md\n");
  EXPECT_EQ(box.read("a.bak"), kMd);

  r = in_place(box, "a.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "[mendwise] Backup saved to a.txt.bak instead of a.bak, which " + holds +
                       " the backup of a.md\n[mendwise] Corrected in-place: a.txt\n");
  EXPECT_EQ(box.read("a.md"), kMdCorrected);
  EXPECT_EQ(box.read("a.txt"), kTxtCorrected);
  EXPECT_EQ(box.read("a.bak"), kMd);
  EXPECT_EQ(box.read("a.txt.bak"), kTxt);

  // Quiet: the same files, no message.
  box.write("a.txt", kTxt);
  r = box.run({"-c", "rules.toml", "-i", "-q", "a.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(box.read("a.bak"), kMd);
  EXPECT_EQ(box.read("a.txt.bak"), kTxt);
}

// Where the backup records whose it is, a file keeps the usual name for good: "a.bak"
// is a.md's, so a.md's next edit replaces it, as it always did.
TEST(InPlace, TheUsualNameStaysWithTheFileWhoseBackupItHolds) {
  Sandbox box;
  if (!keeps_attributes(box)) GTEST_SKIP() << "no extended attributes here";
  box.write("rules.toml", kRules);
  box.write("a.md", kMd);
  box.write("a.txt", kTxt);
  ASSERT_EQ(in_place(box, "a.md").status, 0);
  ASSERT_EQ(in_place(box, "a.txt").status, 0);
  box.write("a.md", "A bad bad day.\n");
  RunResult r = box.run({"-c", "rules.toml", "-i", "-v", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "[mendwise] Backup saved to a.bak\n[mendwise] Corrected in-place: a.md\n"
            "[mendwise] 2 issues found\n");
  EXPECT_EQ(box.read("a.bak"), "A bad bad day.\n");
  EXPECT_EQ(box.read("a.txt.bak"), kTxt);
  EXPECT_FALSE(box.exists("a.md.bak"));
  // And a.txt's next edit goes to its own name again.
  box.write("a.txt", "A very very day.\n");
  r = in_place(box, "a.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read("a.txt.bak"), "A very very day.\n");
  EXPECT_EQ(box.read("a.bak"), "A bad bad day.\n");
}

// A second edit of the same file, with no other file of that backup name: the usual
// behaviour, the backup replaced by the text before the second edit, nothing said.
TEST(InPlace, ASecondEditOfTheSameFileReplacesItsBackup) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("a.md", kMd);
  ASSERT_EQ(in_place(box, "a.md").status, 0);
  EXPECT_EQ(box.read("a.bak"), kMd);
  box.write("a.md", "A very bad day.\n");
  RunResult r = in_place(box, "a.md");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "[mendwise] Corrected in-place: a.md\n");
  EXPECT_EQ(box.read("a.md"), "A really good day.\n");
  EXPECT_EQ(box.read("a.bak"), "A very bad day.\n");
  // An unrecorded file under the name (an older backup, a file system without attributes)
  // with no other file of that backup name beside it is replaced too.
  box.write("b.md", kMd);
  box.write("b.bak", "whatever was there\n");
  r = in_place(box, "b.md");
  EXPECT_EQ(r.err, "[mendwise] Corrected in-place: b.md\n");
  EXPECT_EQ(box.read("b.bak"), kMd);
}

// No record, but another file of the folder has the name as its backup name: it may be that
// file's backup, so it stays, and so does any other name taken that way.
TEST(InPlace, AnUnrecordedBackupOfAnotherFileIsKept) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("sub/a.md", kMd);
  box.write("sub/a.txt", kTxt);
  box.write("sub/a.bak", "the old a.txt\n");
  box.write("sub/a.md.txt", "another file\n");
  box.write("sub/a.md.bak", "the old a.md.txt\n");
  RunResult r = in_place(box, "sub/a.md");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "[mendwise] Backup saved to sub/a.md.2.bak instead of sub/a.bak, which may hold the "
            "backup of sub/a.txt\n[mendwise] Corrected in-place: sub/a.md\n");
  EXPECT_EQ(box.read("sub/a.bak"), "the old a.txt\n");
  EXPECT_EQ(box.read("sub/a.md.bak"), "the old a.md.txt\n");
  EXPECT_EQ(box.read("sub/a.md.2.bak"), kMd);
  EXPECT_EQ(box.read("sub/a.md"), kMdCorrected);
}

// Another program appends to the file the whole time mendwise runs: whatever it wrote after
// mendwise began reading is still in the file, which is left as it is.
TEST(InPlace, AFileChangedWhileItIsCorrectedIsLeftAsItIs) {
  Sandbox box;
  box.write("rules.toml", kRules);
  std::string text;
  for (int k = 0; k < 20000; ++k)
    text += "A bad and very plain day number " + std::to_string(k) + ".\n";
  box.write("a.md", text);
  std::atomic<bool> stop = false;
  std::string appended;
  std::thread writer([&] {
    std::ofstream out(box.work() / "a.md", std::ios::app | std::ios::binary);
    for (int k = 0; !stop; ++k) {
      const std::string line = "Appended line " + std::to_string(k) + ".\n";
      out << line << std::flush;
      appended += line;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const RunResult r = in_place(box, "a.md");
  stop = true;
  writer.join();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error: 'a.md' was changed by another program while it was being corrected; it is "
            "left as it is\n");
  EXPECT_EQ(box.read("a.md"), text + appended);
  // A backup, when the change came after it was made, holds the text as it was read: at most
  // the original and what was appended by then.
  if (const std::optional<std::string> backup = box.read("a.bak")) {
    EXPECT_EQ(backup->substr(0, text.size()), text);
  }
}

}  // namespace
}  // namespace mendwise::e2e
