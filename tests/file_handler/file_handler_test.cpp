#include "file_handler/file_handler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_handler/test_util.h"

namespace mendwise {
namespace {

namespace fs = std::filesystem;
using testing::list_names;
using testing::read_file;
using testing::run_unprivileged;
using testing::TempDir;
using testing::write_file;

mode_t mode_of(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(FileHandlerIsSupported, DecidesByTheLastExtensionAlone) {
  struct Case {
    const char* path;
    bool supported;
  };
  const Case kCases[] = {
      // The six extensions, also deep in a path and after other dots.
      {"a.md", true},
      {"b.txt", true},
      {"x.htm", true},
      {"x.html", true},
      {"data.json", true},
      {"table.csv", true},
      {"docs/notes.md", true},
      {"./docs/a.b.txt", true},
      {"/abs/path/file.csv", true},
      {"a..md", true},
      {"folder.md/inner.txt", true},
      // Only the last extension counts.
      {"x.html.bak", false},
      {"notes.md.corrected", false},
      {"archive.txt.gz", false},
      // Exact and lower case only.
      {"REPORT.TXT", false},
      {"notes.Md", false},
      {"x.HTML", false},
      {"a.markdown", false},
      {"a.text", false},
      {"a.mdx", false},
      {"a.c", false},
      // No extension: plain names, trailing dots, dot-files, folders.
      {"README", false},
      {"md", false},
      {"txt", false},
      {"notes.", false},
      {".md", false},
      {".txt", false},
      {"dir/.html", false},
      {"", false},
      {"docs/", false},
      {".", false},
      {"..", false},
      // Not UTF-8, or more than the extension.
      {"a.\xff\xfe", false},
      {"a.m\xc3", false},
      {"a.md ", false},
      {"a. md", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileHandler::is_supported(c.path), c.supported);
  }
}

TEST(FileHandlerRead, ReturnsTheWholeTextUnchanged) {
  TempDir dir;
  const std::string kTexts[] = {
      "",
      "\n",
      "line one\r\nline two\r\n",
      "  leading and trailing white space \t\n\n",
      "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80",
      std::string("nul\0inside", 10),
      std::string(200000, 'x') + "end",
  };
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text.substr(0, 40));
    write_file(dir / "t.txt", text);
    auto read = FileHandler::read(dir / "t.txt");
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(*read, text);
  }
}

TEST(FileHandlerRead, FailsWithTheSystemMessageOrTheUtf8Message) {
  TempDir dir;
  write_file(dir / "bad.md", "ok \xff then more");
  write_file(dir / "truncated.md", "ends inside a character \xe2\x80");
  write_file(dir / "surrogate.md", "\xed\xa0\x80");
  fs::create_directory(dir / "folder.md");
  write_file(dir / "plain", "x");

  struct Case {
    fs::path path;
    std::string message;
  };
  const Case kCases[] = {
      {dir / "missing.md", "No such file or directory"},
      {dir / "nothere" / "a.md", "No such file or directory"},
      {dir / "folder.md", "Is a directory"},
      {dir / "plain" / "a.md", "Not a directory"},
      {dir / "bad.md", "File '" + (dir / "bad.md").string() + "' is not valid UTF-8"},
      {dir / "truncated.md", "File '" + (dir / "truncated.md").string() + "' is not valid UTF-8"},
      {dir / "surrogate.md", "File '" + (dir / "surrogate.md").string() + "' is not valid UTF-8"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    auto read = FileHandler::read(c.path);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, c.message);
  }
}

TEST(FileHandlerRead, NamesThePathAsGiven) {
  TempDir dir;
  write_file(dir / "bad.txt", "\xc0\xaf");
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  auto relative = FileHandler::read("./bad.txt");
  fs::current_path(old_cwd);
  ASSERT_FALSE(relative.has_value());
  EXPECT_EQ(relative.error().message, "File './bad.txt' is not valid UTF-8");
}

TEST(FileHandlerRead, UnreadableFileGivesPermissionDenied) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  write_file(dir / "secret.txt", "x");
  fs::permissions(dir / "secret.txt", fs::perms::owner_write);
  const fs::path path = dir / "secret.txt";
  const std::string result = run_unprivileged([&] {
    auto read = FileHandler::read(path);
    return read ? "read: " + *read : read.error().message;
  });
  EXPECT_EQ(result, "Permission denied");
}

TEST(ReadFileBytes, KeepsInvalidUtf8AndReadsPipes) {
  TempDir dir;
  const std::string bytes = "\xff\xfe\x00\x01 raw";
  write_file(dir / "b.bin", bytes);
  auto read = read_file_bytes(dir / "b.bin");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, bytes);

  // A FIFO has no size; the text must still arrive whole.
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string piped(100000, 'p');
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fd = ::open(fifo.c_str(), O_WRONLY);
    const bool ok =
        fd >= 0 && ::write(fd, piped.data(), piped.size()) == static_cast<ssize_t>(piped.size());
    _exit(ok ? 0 : 1);
  }
  auto from_fifo = read_file_bytes(fifo);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(from_fifo.has_value()) << from_fifo.error().message;
  EXPECT_EQ(*from_fifo, piped);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ReadFileBytes, FolderFails) {
  TempDir dir;
  auto read = read_file_bytes(dir.path());
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message, "Is a directory");
}

TEST(ReadRegularFileBytes, ReadsFilesAndRefusesEverythingElseWithoutWaiting) {
  TempDir dir;
  write_file(dir / "plain", "a = 1\n");
  fs::create_symlink(dir / "plain", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  struct Case {
    std::string path;
    std::optional<std::string> bytes;  // else the error message
    std::string error;
  };
  const Case kCases[] = {
      {(dir / "plain").string(), "a = 1\n", ""},
      {(dir / "link").string(), "a = 1\n", ""},
      // A pipe with no writer would block an ordinary open.
      {(dir / "fifo").string(), std::nullopt,
       "File '" + (dir / "fifo").string() + "' is not a regular file"},
      {"/dev/null", std::nullopt, "File '/dev/null' is not a regular file"},
      {(dir / "folder").string(), std::nullopt,
       "File '" + (dir / "folder").string() + "' is not a regular file"},
      {(dir / "missing").string(), std::nullopt, "No such file or directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    auto read = read_regular_file_bytes(c.path);
    if (c.bytes) {
      ASSERT_TRUE(read.has_value()) << read.error().message;
      EXPECT_EQ(*read, *c.bytes);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().message, c.error);
    }
  }
}

TEST(ReplaceFile, CreatesOrReplacesTheWholeContent) {
  TempDir dir;
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::string content;
  };
  const Case kCases[] = {
      {"new.txt", std::nullopt, "fresh\n"},
      {"new-empty.txt", std::nullopt, ""},
      {"longer.txt", "short", "a much longer text than before\n"},
      {"shorter.txt", std::string(10000, 'o'), "tiny"},
      {"emptied.txt", "gone", ""},
      {"binary.txt", "x", std::string("\0\xff\r\n", 4)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.before) write_file(dir / c.name, *c.before);
    auto result = replace_file(dir / c.name, c.content);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(read_file(dir / c.name), c.content);
  }
  // Nothing but the targets is left in the folder: no temporary file survives.
  EXPECT_EQ(list_names(dir.path()),
            (std::vector<std::string>{"binary.txt", "emptied.txt", "longer.txt", "new-empty.txt",
                                      "new.txt", "shorter.txt"}));
}

// A staged replacement leaves the target as it was until `finish`, and one dropped before it
// leaves nothing behind; a device target is written only at `finish`.
TEST(StagedReplacement, ChangesTheTargetOnlyWhenFinished) {
  TempDir dir;
  write_file(dir / "kept.txt", "old");
  write_file(dir / "done.txt", "old");
  {
    auto dropped = stage_replacement(dir / "kept.txt", "new");
    auto fresh = stage_replacement(dir / "fresh.txt", "fresh");
    auto done = stage_replacement(dir / "done.txt", "new");
    ASSERT_TRUE(dropped && fresh && done);
    EXPECT_EQ(read_file(dir / "done.txt"), "old");
    EXPECT_FALSE(fs::exists(dir / "fresh.txt"));
    EXPECT_EQ(list_names(dir.path()).size(), 5u);  // the two targets and three new files
    EXPECT_EQ(done->finish(), true);
    EXPECT_EQ(fresh->finish(), true);
    EXPECT_EQ(done->folder(), dir.path());
    EXPECT_EQ(read_file(dir / "done.txt"), "new");
    EXPECT_EQ(read_file(dir / "fresh.txt"), "fresh");
  }
  EXPECT_EQ(read_file(dir / "kept.txt"), "old");
  EXPECT_EQ(list_names(dir.path()),
            (std::vector<std::string>{"done.txt", "fresh.txt", "kept.txt"}));

  auto device = stage_replacement("/dev/null", "into the void");
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(device->finish(), false);

  // The checks of replace_file fail the staging itself.
  EXPECT_FALSE(stage_replacement(dir.path(), "x").has_value());
}

TEST(ReplaceFile, RelativePathInTheCurrentFolder) {
  TempDir dir;
  write_file(dir / "rel.txt", "old");
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  auto result = replace_file("rel.txt", "new");
  auto created = replace_file("made.txt", "made");
  fs::current_path(old_cwd);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_TRUE(created.has_value()) << created.error().message;
  EXPECT_EQ(read_file(dir / "rel.txt"), "new");
  EXPECT_EQ(read_file(dir / "made.txt"), "made");
  EXPECT_EQ(list_names(dir.path()), (std::vector<std::string>{"made.txt", "rel.txt"}));
}

TEST(ReplaceFile, KeepsThePermissionBitsOfTheOldFile) {
  TempDir dir;
  const mode_t kModes[] = {0600, 0644, 0640, 0755, 0700, 0666};
  for (mode_t mode : kModes) {
    SCOPED_TRACE(mode);
    const fs::path p = dir / "perm.sh";
    write_file(p, "before");
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    ASSERT_TRUE(replace_file(p, "after").has_value());
    EXPECT_EQ(mode_of(p), mode);
    EXPECT_EQ(read_file(p), "after");
  }
}

TEST(ReplaceFile, KeepsTheOwnerWhenPrivileged) {
  if (geteuid() != 0) GTEST_SKIP() << "only a privileged process can keep another's ownership";
  TempDir dir;
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const fs::path p = dir / "theirs.txt";
  write_file(p, "before");
  ASSERT_EQ(::chown(p.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_TRUE(replace_file(p, "after").has_value());
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  EXPECT_EQ(st.st_gid, nobody->pw_gid);
}

TEST(ReplaceFile, NewFileGetsTheDefaultPermissions) {
  TempDir dir;
  const mode_t old_mask = ::umask(022);
  auto result = replace_file(dir / "a.txt", "x");
  ::umask(027);
  auto other = replace_file(dir / "b.txt", "x");
  ::umask(old_mask);
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(mode_of(dir / "a.txt"), 0644u);
  EXPECT_EQ(mode_of(dir / "b.txt"), 0640u);
}

TEST(ReplaceFile, FollowsSymbolicLinksAndKeepsThem) {
  TempDir dir;
  fs::create_directory(dir / "real");
  write_file(dir / "real" / "target.md", "old text");
  // A relative link, and a link to that link from another folder.
  fs::create_symlink("real/target.md", dir / "link.md");
  fs::create_directory(dir / "elsewhere");
  fs::create_symlink(dir / "link.md", dir / "elsewhere" / "chain.md");

  ASSERT_TRUE(replace_file(dir / "link.md", "via link").has_value());
  EXPECT_TRUE(fs::is_symlink(dir / "link.md"));
  EXPECT_EQ(fs::read_symlink(dir / "link.md"), "real/target.md");
  EXPECT_EQ(read_file(dir / "real" / "target.md"), "via link");

  ASSERT_TRUE(replace_file(dir / "elsewhere" / "chain.md", "via chain").has_value());
  EXPECT_TRUE(fs::is_symlink(dir / "elsewhere" / "chain.md"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.md"));
  EXPECT_EQ(read_file(dir / "real" / "target.md"), "via chain");

  EXPECT_EQ(list_names(dir.path()), (std::vector<std::string>{"elsewhere", "link.md", "real"}));
  EXPECT_EQ(list_names(dir / "real"), (std::vector<std::string>{"target.md"}));
  EXPECT_EQ(list_names(dir / "elsewhere"), (std::vector<std::string>{"chain.md"}));
}

TEST(ReplaceFile, DanglingLinkCreatesItsTarget) {
  TempDir dir;
  fs::create_symlink("made.txt", dir / "link.txt");
  ASSERT_TRUE(replace_file(dir / "link.txt", "created").has_value());
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(read_file(dir / "made.txt"), "created");
}

TEST(ReplaceFile, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  write_file(dir / "folder" / "keep.txt", "inside");
  write_file(dir / "plain", "plain");
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");

  struct Case {
    fs::path path;
    std::string message;
  };
  const Case kCases[] = {
      {dir / "missing" / "out.txt", "No such file or directory"},
      {dir / "missing" / "deeper" / "out.txt", "No such file or directory"},
      {dir / "folder", "Is a directory"},
      {dir / "plain" / "out.txt", "Not a directory"},
      {dir / "loop1", "Too many levels of symbolic links"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    auto result = replace_file(c.path, "new content");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.message);
  }
  EXPECT_EQ(list_names(dir.path()),
            (std::vector<std::string>{"folder", "loop1", "loop2", "plain"}));
  EXPECT_EQ(list_names(dir / "folder"), (std::vector<std::string>{"keep.txt"}));
  EXPECT_EQ(read_file(dir / "plain"), "plain");
}

TEST(ReplaceFile, WritesIntoDevicesInsteadOfReplacingThem) {
  // /dev/null cannot be renamed over (and must not be): the text is written into it.
  auto result = replace_file("/dev/null", "discarded");
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(ReplaceFile, WritesIntoPipesReachedThroughDescriptorLinks) {
  // /proc/self/fd/N of a pipe links to "pipe:[inode]", which names no file: the text must go
  // into the pipe, however the path gets there.
  TempDir dir;
  struct Case {
    const char* what;
    std::string (*path)(int fd, const fs::path& dir);
  };
  const Case kCases[] = {
      {"/proc/self/fd",
       [](int fd, const fs::path&) { return "/proc/self/fd/" + std::to_string(fd); }},
      {"/dev/fd", [](int fd, const fs::path&) { return "/dev/fd/" + std::to_string(fd); }},
      {"a link of our own",
       [](int fd, const fs::path& d) {
         const fs::path link = d / ("to-" + std::to_string(fd));
         fs::create_symlink("/proc/self/fd/" + std::to_string(fd), link);
         return link.string();
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto result = replace_file(c.path(fds[1], dir.path()), "into the pipe\n");
    ::close(fds[1]);
    char buffer[64] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "into the pipe\n");
  }
  // Nothing was made beside the links.
  EXPECT_EQ(list_names(dir.path()).size(), 1u);
}

TEST(ReplaceFile, PermissionFailuresKeepTheOldFile) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  // A read-only file in a writable folder: the rename would work, but the owner asked for the
  // file to stay as it is.
  write_file(dir / "readonly.txt", "precious");
  fs::permissions(dir / "readonly.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A writable file in a folder we may not write: no temporary file can be made.
  fs::create_directory(dir / "locked");
  write_file(dir / "locked" / "open.txt", "also precious");
  fs::permissions(dir / "locked" / "open.txt", fs::perms::all);
  fs::permissions(dir / "locked",
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const fs::path readonly = dir / "readonly.txt";
  const fs::path locked = dir / "locked" / "open.txt";
  const fs::path locked_new = dir / "locked" / "new.txt";

  const std::string result = run_unprivileged([&] {
    std::string out;
    for (const fs::path& p : {readonly, locked, locked_new}) {
      auto r = replace_file(p, "overwritten");
      out += r ? "ok" : r.error().message;
      out += "\n";
    }
    return out;
  });
  EXPECT_EQ(result, "Permission denied\nPermission denied\nPermission denied\n");
  EXPECT_EQ(read_file(readonly), "precious");
  EXPECT_EQ(read_file(locked), "also precious");
  EXPECT_EQ(list_names(dir.path()), (std::vector<std::string>{"locked", "readonly.txt"}));
  EXPECT_EQ(list_names(dir / "locked"), (std::vector<std::string>{"open.txt"}));
}

}  // namespace
}  // namespace mendwise
