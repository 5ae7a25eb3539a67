// In-place editing: the backup copy and the replacement of the input file.
//
// The backup name is the usual one, the input path with its last extension replaced by
// "bak", unless that file holds the backup of another file: "a.md" and "a.txt" share the name
// "a.bak", and the second one's backup must not destroy the first one's. Each backup made
// here records whose it is (the extended attribute user.mendwise.backup-of, the source's file
// name); a file under the backup name without that record (an older backup, a file system
// without extended attributes) is taken to be another file's when another file of the folder
// has it as its backup name. Then the backup goes under the next free name of
// "<input>.bak", "<input>.2.bak", ... "<input>.99.bak", judged the same way, and a message
// says so.
//
// The input was read at one moment and is replaced at a later one; a file changed in between
// (another program appended to it, rewrote it, or put a new file in its place) is left as it
// is and the run fails. The check compares the file's stamp (device, inode, size, the times
// of its last change of content and of status) with the one taken when the read began; it is
// made before anything is written and again just before each rename, so what can still slip
// through is a change in the microseconds between the last check and the rename, or one that
// leaves size and both times as they were.
#include <string>

#include "app/driver.h"

namespace mendwise::driver {
namespace {
namespace fs = std::filesystem;

constexpr const char* kBackupOf = "user.mendwise.backup-of";
// The numbered names tried after "<input>.bak".
constexpr int kLastNumberedBackup = 99;

/// Whose backup an existing regular file under a backup name holds, as far as can be told.
struct Holder {
  bool ours = true;
  std::string other;   // the other source's file name, when not ours
  bool known = false;  // recorded, rather than guessed from the folder's files
};

Holder holder_of(const fs::path& candidate, const std::string& input_name) {
  if (std::optional<std::string> owner = file_attribute(candidate, kBackupOf)) {
    if (*owner == input_name) return {};
    return {false, *owner, true};
  }
  // No record: another file of the folder whose backup name this is may own it.
  const fs::path folder = candidate.parent_path().empty() ? fs::path(".") : candidate.parent_path();
  const fs::path candidate_name = candidate.filename();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (name == input_name || name == candidate_name) continue;
    std::error_code kind_error;
    if (!it->is_regular_file(kind_error)) continue;
    if (fs::path(name).replace_extension("bak") == candidate_name) {
      return {false, name.string(), false};
    }
  }
  return {};
}

struct Backup {
  fs::path path;
  std::string note;  // why it is not under the usual name; empty when it is
};

std::unexpected<Error> backup_error(const fs::path& backup, const std::string& reason) {
  return make_error("Cannot create backup '" + backup.string() + "': " + reason);
}

/// The name the backup of `input` goes under. The usual name fails as it always did when
/// it is the input itself or something else than a regular file or a folder (a folder then
/// fails the write); another name that is taken that way is passed over.
std::expected<Backup, Error> choose_backup(const std::string& input) {
  const fs::path given(input);
  const std::string input_name = given.filename().string();
  const fs::path usual = fs::path(given).replace_extension("bak");
  std::vector<fs::path> candidates{usual};
  if (fs::path plain = given.string() + ".bak"; plain != usual) candidates.push_back(plain);
  for (int k = 2; k <= kLastNumberedBackup; ++k) {
    candidates.push_back(given.string() + "." + std::to_string(k) + ".bak");
  }

  std::string note;
  for (const fs::path& candidate : candidates) {
    const bool first = candidate == usual;
    std::error_code ec;
    // "notes.bak" is its own backup name; copying it onto itself would keep nothing.
    if (fs::equivalent(input, candidate, ec) && !ec) {
      if (first) {
        return backup_error(candidate,
                            "it is the input file itself (use --no-backup to edit it in place)");
      }
      continue;
    }
    const fs::file_status existing = fs::status(candidate, ec);
    if (!fs::exists(existing)) return Backup{candidate, first ? "" : note};
    if (!fs::is_regular_file(existing)) {
      // A pipe or device under the backup name would take the text away, or block the run.
      if (first && !fs::is_directory(existing)) {
        return backup_error(candidate, "it is not a regular file");
      }
      if (first) return Backup{candidate, ""};
      continue;
    }
    const Holder holder = holder_of(candidate, input_name);
    if (holder.ours) return Backup{candidate, first ? "" : note};
    if (first) {
      const fs::path other = given.parent_path() / holder.other;
      note = "instead of " + candidate.string() + ", which " +
             (holder.known ? "holds" : "may hold") + " the backup of " + other.string();
    }
  }
  return backup_error(usual,
                      "it holds the backup of another file, and so do the other "
                      "names tried, up to " +
                          candidates.back().string());
}

}  // namespace

std::expected<void, Error> edit_in_place(const InPlaceEdit& e) {
  const auto changed = [&e] {
    if (!e.read.regular) return false;  // a device or pipe has no stamp worth comparing
    const std::optional<FileStamp> now = file_stamp(e.input);
    return !now || *now != e.read;
  };
  const auto refuse = [&e] {
    return make_error("'" + e.input +
                      "' was changed by another program while it was being corrected; it is "
                      "left as it is");
  };
  if (changed()) return refuse();

  // Both new files are written first; then the backup is put in place, then the input.
  std::optional<StagedReplacement> backup_file;
  Backup backup;
  if (!e.no_backup) {
    auto chosen = choose_backup(e.input);
    if (!chosen) return std::unexpected(chosen.error());
    backup = std::move(*chosen);
    std::error_code ec;
    const fs::file_status source = fs::status(e.input, ec);
    if (ec) return backup_error(backup.path, ec.message());
    auto staged = stage_replacement(backup.path, e.text, source.permissions());
    if (!staged) return backup_error(backup.path, staged.error().message);
    // Whose backup it is, for the next in-place edit of a file with the same backup name.
    staged->set_attribute(kBackupOf, fs::path(e.input).filename().string());
    backup_file = std::move(*staged);
  }
  auto input_file = stage_replacement(e.input, e.corrected);
  if (!input_file) return std::unexpected(input_file.error());

  if (backup_file) {
    if (changed()) return refuse();
    auto renamed = backup_file->finish();
    if (!renamed) return backup_error(backup.path, renamed.error().message);
    if (*renamed) sync_folder(backup_file->folder());
    if (!e.quiet && !backup.note.empty()) {
      write_err("[mendwise] Backup saved to " + backup.path.string() + " " + backup.note + "\n");
    } else if (e.verbose && !e.quiet) {
      write_err("[mendwise] Backup saved to " + backup.path.string() + "\n");
    }
  }
  if (changed()) return refuse();
  auto renamed = input_file->finish();
  if (!renamed) return std::unexpected(renamed.error());
  if (*renamed) sync_folder(input_file->folder());
  if (!e.quiet) write_err("[mendwise] Corrected in-place: " + e.input + "\n");
  return {};
}

}  // namespace mendwise::driver
