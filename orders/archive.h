// The door's ZIP archives, handled in memory: an archive is read whole into (name, bytes)
// members with its password, and written back with every member AES-256 encrypted into a
// temporary file that is synced and renamed over the old one, so a crash leaves the old or
// the new archive. Every read-change-write happens under the directory lock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qcc {

struct ArchiveMember {
  std::string name;   // as stored, no directory
  std::string bytes;  // the file's contents, byte for byte
};
using ArchiveMembers = std::vector<ArchiveMember>;

enum class ArchiveStatus {
  ok,
  missing,     // no such file: a first use
  unreadable,  // the file is there but cannot be opened: wrong password or damaged
};

struct ArchiveRead {
  ArchiveStatus status = ArchiveStatus::missing;
  ArchiveMembers members;  // in archive order; empty unless ok
  std::string error;       // what went wrong, for the sysop (never the password)
};

// The result of a step that can fail; `error` says why when `ok` is false.
struct ArchiveResult {
  bool ok = true;
  std::string error;
};

// Reads every member of the archive at `path` (found ignoring case), decrypting with any
// encryption the ZIP library knows; unencrypted members are read as they are. Members named
// in `skip` (ignoring case) are neither decoded nor returned.
ArchiveRead readArchive(const std::string& path, const std::string& password,
                        const std::vector<std::string>& skip = {});

// Replaces (or creates) the archive at `path` with `members`, each AES-256 encrypted with
// `password`: temp file, fsync, rename, directory fsync. Call it with the directory lock held.
// Members with the same bytes are compressed once.
ArchiveResult writeArchive(const std::string& path, const ArchiveMembers& members,
                           const std::string& password);

// The member whose name equals `name` ignoring case; null when there is none.
ArchiveMember* findMember(ArchiveMembers& members, std::string_view name);
const ArchiveMember* findMember(const ArchiveMembers& members, std::string_view name);

// A new file in `dir` under a temporary name of the door's own, opened for writing (O_EXCL);
// -1 when it cannot be made. The name is left in `tempPath`.
int createTempFile(const std::string& dir, std::string& tempPath);
// Removes the temporary files an interrupted run left in `dir`. Call it with the lock held.
void removeStrayTemps(const std::string& dir);
// Syncs the directory, so a rename in it survives a power loss.
void syncDirectory(const std::string& dir);
// The directory part of a path ("." when it has none).
std::string directoryOf(const std::string& path);

// The lock file every node takes before it changes the counter, the records or the screens.
constexpr const char* kLockFileName = "QCCDOOR.LCK";

// Holds the exclusive lock on `dir`/QCCDOOR.LCK from construction to destruction; waits for
// another node to finish first. `held()` is false (with `error()`) when it cannot be taken.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& dir);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace qcc
