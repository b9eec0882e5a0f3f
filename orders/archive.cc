// ZIP archives in memory through libzip, written back durably, and the directory lock.
// libzip writes into a memory buffer here; the bytes then go to a temp file of our own, so
// the file is synced before it is renamed (zip_close alone renames without a sync).
#include "orders/archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "util/files.h"

namespace qcc {

namespace {

// Temporary files of the door start with this; nothing the door keeps does.
constexpr const char* kTempPrefix = ".qcctmp-";
// Records are plain text that deflate shrinks about tenfold even at its fastest level, and
// the whole archive is rewritten for every order: speed matters more than the last percent.
constexpr zip_uint32_t kCompressionLevel = 1;

std::string libzipText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

bool readAllFd(int fd, std::string& out) {
  struct stat st{};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

bool writeAllFd(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Reads the members of an open archive; false with `error` set on the first bad one.
bool readMembers(zip_t* za, const std::string& password, ArchiveMembers& out,
                 std::string& error) {
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    zip_stat_t st;
    if (!name || zip_stat_index(za, index, 0, &st) != 0) {
      error = zip_strerror(za);
      return false;
    }
    std::string member = name;
    if (!member.empty() && member.back() == '/') continue;  // a folder entry holds nothing
    zip_file_t* f = zip_fopen_index_encrypted(za, index, 0, password.c_str());
    if (!f) {
      error = member + ": " + zip_strerror(za);
      return false;
    }
    std::string bytes;
    if (st.valid & ZIP_STAT_SIZE) bytes.reserve(st.size);
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
    std::string readError = n < 0 ? zip_file_strerror(f) : "";
    int closeError = zip_fclose(f);
    if (n < 0 || closeError != 0) {
      if (readError.empty()) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, closeError);
        readError = libzipText(&ze);
      }
      error = member + ": " + readError;
      return false;
    }
    out.push_back({std::move(member), std::move(bytes)});
  }
  return true;
}

// Builds the archive in memory; false with `error` set when libzip refuses.
bool buildArchive(const ArchiveMembers& members, const std::string& password, std::string& out,
                  std::string& error) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (!buffer) {
    error = libzipText(&ze);
    return false;
  }
  zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
  if (!za) {
    zip_source_free(buffer);
    error = libzipText(&ze);
    return false;
  }
  zip_source_keep(buffer);  // the bytes are taken out of it after zip_close
  bool ok = true;
  for (const ArchiveMember& m : members) {
    zip_source_t* s = zip_source_buffer(za, m.bytes.data(), m.bytes.size(), 0);
    zip_int64_t index =
        s ? zip_file_add(za, m.name.c_str(), s, ZIP_FL_ENC_CP437 | ZIP_FL_OVERWRITE) : -1;
    if (index < 0) {
      if (s) zip_source_free(s);
      ok = false;
      break;
    }
    auto idx = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, kCompressionLevel) != 0 ||
        zip_file_set_encryption(za, idx, ZIP_EM_AES_256, password.c_str()) != 0) {
      ok = false;
      break;
    }
  }
  if (!ok || zip_close(za) != 0) {
    error = zip_strerror(za);
    zip_discard(za);
    zip_source_free(buffer);
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  ok = zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
       zip_source_open(buffer) == 0;
  if (ok) {
    out.resize(st.size);
    ok = zip_source_read(buffer, out.data(), st.size) == static_cast<zip_int64_t>(st.size);
    zip_source_close(buffer);
  }
  if (!ok) error = zip_error_strerror(zip_source_error(buffer));
  zip_source_free(buffer);
  return ok;
}

// Puts `bytes` in place of `path` by temp file, fsync, rename and directory fsync.
bool replaceFileDurably(const std::string& path, const std::string& bytes, std::string& error) {
  std::string dir = directoryOf(path);
  std::string temp;
  int fd = createTempFile(dir, temp);
  if (fd < 0) {
    error = "cannot create a file in " + dir + ": " + std::strerror(errno);
    return false;
  }
  struct stat old{};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  bool ok = writeAllFd(fd, bytes) && ::fsync(fd) == 0;
  int savedErrno = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) {
    syncDirectory(dir);
    return true;
  }
  if (ok) savedErrno = errno;
  error = "cannot write " + path + ": " + std::strerror(savedErrno);
  ::unlink(temp.c_str());
  return false;
}

}  // namespace

ArchiveRead readArchive(const std::string& path, const std::string& password) {
  ArchiveRead result;
  std::string file = resolvePath(path);
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.status = errno == ENOENT ? ArchiveStatus::missing : ArchiveStatus::unreadable;
    result.error = path + ": " + std::strerror(errno);
    return result;
  }
  std::string data;
  bool readOk = readAllFd(fd, data);
  ::close(fd);
  result.status = ArchiveStatus::unreadable;
  if (!readOk) {
    result.error = path + ": " + std::strerror(errno);
    return result;
  }
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &ze);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze) : nullptr;
  if (!za) {
    if (src) zip_source_free(src);
    result.error = path + ": " + libzipText(&ze);
    return result;
  }
  std::string error;
  bool ok = readMembers(za, password, result.members, error);
  zip_discard(za);
  if (!ok) {
    result.members.clear();
    result.error = path + ": " + error;
    return result;
  }
  result.status = ArchiveStatus::ok;
  return result;
}

ArchiveResult writeArchive(const std::string& path, const ArchiveMembers& members,
                           const std::string& password) {
  ArchiveResult result;
  std::string bytes;
  if (members.empty()) {
    result = {false, path + ": nothing to store"};
  } else if (!buildArchive(members, password, bytes, result.error)) {
    result.ok = false;
    result.error = path + ": " + result.error;
  } else if (!replaceFileDurably(resolvePath(path), bytes, result.error)) {
    result.ok = false;
  }
  return result;
}

ArchiveMember* findMember(ArchiveMembers& members, std::string_view name) {
  for (ArchiveMember& m : members)
    if (equalNoCase(m.name, name)) return &m;
  return nullptr;
}

const ArchiveMember* findMember(const ArchiveMembers& members, std::string_view name) {
  return findMember(const_cast<ArchiveMembers&>(members), name);
}

void putMember(ArchiveMembers& members, const std::string& name, std::string bytes) {
  if (ArchiveMember* m = findMember(members, name)) {
    m->bytes = std::move(bytes);
  } else {
    members.push_back({name, std::move(bytes)});
  }
}

int createTempFile(const std::string& dir, std::string& tempPath) {
  static std::atomic<unsigned> sequence{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = dir + "/" + kTempPrefix + std::to_string(::getpid()) + "-" +
               std::to_string(sequence++);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void removeStrayTemps(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> strays;
  while (dirent* e = ::readdir(d))
    if (std::strncmp(e->d_name, kTempPrefix, std::strlen(kTempPrefix)) == 0)
      strays.push_back(dir + "/" + e->d_name);
  ::closedir(d);
  for (const std::string& p : strays) ::unlink(p.c_str());
}

void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

DirectoryLock::DirectoryLock(const std::string& dir) {
  std::string path = dir + "/" + kLockFileName;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error_ = "cannot lock " + path + ": " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace qcc
