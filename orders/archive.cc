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

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "util/files.h"
#include "util/text.h"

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

// Splits work over two threads when there is enough of it; `work(0)` and `work(1)` each
// get their own share. Inflating and deflating the records dominate an order's recording.
template <class Work>
void runInTwo(bool parallel, Work work) {
  if (!parallel) {
    work(0);
    work(1);
    return;
  }
  std::thread second(work, 1);
  work(0);
  second.join();
}

// Below this many bytes a second thread costs more than it saves.
constexpr zip_uint64_t kParallelBytes = 256 * 1024;

// Deals sizes out to two shares, biggest first, each to the lighter share.
std::vector<int> shareOut(const std::vector<zip_uint64_t>& sizes) {
  std::vector<size_t> order(sizes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
  std::vector<int> share(sizes.size());
  zip_uint64_t load[2] = {0, 0};
  for (size_t i : order) {
    share[i] = load[1] < load[0] ? 1 : 0;
    load[share[i]] += sizes[i];
  }
  return share;
}

// An archive over bytes held elsewhere (not copied); null with `error` set.
zip_t* openBytes(const std::string& data, int flags, std::string& error) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &ze);
  zip_t* za = src ? zip_open_from_source(src, flags, &ze) : nullptr;
  if (!za) {
    if (src) zip_source_free(src);
    error = libzipText(&ze);
  }
  return za;
}

// The bytes a memory archive source holds after zip_close.
bool takeBuffer(zip_source_t* buffer, std::string& out, std::string& error) {
  zip_stat_t st;
  zip_stat_init(&st);
  bool ok = zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            zip_source_open(buffer) == 0;
  if (ok) {
    out.resize(st.size);
    ok = zip_source_read(buffer, out.data(), st.size) == static_cast<zip_int64_t>(st.size);
    zip_source_close(buffer);
  }
  if (!ok) error = zip_error_strerror(zip_source_error(buffer));
  return ok;
}

struct Entry {
  zip_uint64_t index;
  std::string name;
  zip_uint64_t size;
};

bool skipped(const std::string& name, const std::vector<std::string>& skip) {
  if (!name.empty() && name.back() == '/') return true;  // a folder entry holds nothing
  for (const std::string& s : skip)
    if (equalNoCase(s, name)) return true;
  return false;
}

bool listEntries(zip_t* za, const std::vector<std::string>& skip, std::vector<Entry>& out,
                 std::string& error) {
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    if (zip_stat_index(za, index, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      error = zip_strerror(za);
      return false;
    }
    if (!skipped(st.name, skip))
      out.push_back({index, st.name, (st.valid & ZIP_STAT_SIZE) ? st.size : 0});
  }
  return true;
}

bool readEntry(zip_t* za, const Entry& e, const std::string& password, std::string& bytes,
               std::string& error) {
  zip_file_t* f = zip_fopen_index_encrypted(za, e.index, 0, password.c_str());
  if (!f) {
    error = e.name + ": " + zip_strerror(za);
    return false;
  }
  bytes.reserve(e.size);
  char buf[65536];
  zip_int64_t n;
  while ((n = zip_fread(f, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
  std::string readError = n < 0 ? zip_file_strerror(f) : "";
  int closeError = zip_fclose(f);
  if (n >= 0 && closeError == 0) return true;
  if (readError.empty()) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, closeError);
    readError = libzipText(&ze);
  }
  error = e.name + ": " + readError;
  return false;
}

// Reads the listed entries of the archive in `data`, two shares side by side when large.
bool readEntries(const std::string& data, zip_t* za, const std::vector<Entry>& entries,
                 const std::string& password, ArchiveMembers& out, std::string& error) {
  std::vector<zip_uint64_t> sizes;
  zip_uint64_t total = 0;
  for (const Entry& e : entries) sizes.push_back(e.size), total += e.size;
  std::vector<int> share = shareOut(sizes);
  std::vector<std::string> bytes(entries.size());
  std::string errors[2];
  runInTwo(total >= kParallelBytes, [&](int s) {
    zip_t* own = s == 0 ? za : openBytes(data, ZIP_RDONLY, errors[s]);
    if (!own) return;
    for (size_t i = 0; i < entries.size() && errors[s].empty(); ++i)
      if (share[i] == s) readEntry(own, entries[i], password, bytes[i], errors[s]);
    if (own != za) zip_discard(own);
  });
  error = errors[0].empty() ? errors[1] : errors[0];
  if (!error.empty()) return false;
  for (size_t i = 0; i < entries.size(); ++i)
    out.push_back({entries[i].name, std::move(bytes[i])});
  return true;
}

// A new, empty archive written into a memory buffer that outlives it (kept for takeBuffer;
// the caller frees it); null with the reason when libzip refuses.
zip_t* newMemoryArchive(zip_source_t*& buffer, std::string& error) {
  zip_error_t ze;
  zip_error_init(&ze);
  buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_t* za = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &ze) : nullptr;
  if (!za) {
    if (buffer) zip_source_free(buffer);
    buffer = nullptr;
    error = libzipText(&ze);
    return nullptr;
  }
  zip_source_keep(buffer);
  return za;
}

// A member's bytes compressed on their own into a one-member archive in memory, not yet
// encrypted: the parts are compressed side by side and then joined and encrypted.
bool compressPart(const ArchiveMember& m, std::string& part, std::string& error) {
  zip_source_t* buffer = nullptr;
  zip_t* za = newMemoryArchive(buffer, error);
  if (!za) return false;
  zip_source_t* s = zip_source_buffer(za, m.bytes.data(), m.bytes.size(), 0);
  zip_int64_t index = s ? zip_file_add(za, m.name.c_str(), s, ZIP_FL_ENC_CP437) : -1;
  if (index < 0 && s) zip_source_free(s);
  bool ok = index >= 0 &&
            zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     kCompressionLevel) == 0 &&
            zip_close(za) == 0;
  if (!ok) {
    error = zip_strerror(za);
    zip_discard(za);
  } else {
    ok = takeBuffer(buffer, part, error);
  }
  zip_source_free(buffer);
  return ok;
}

// Joins the compressed parts into one archive, each member AES-256 encrypted.
bool joinParts(const ArchiveMembers& members, const std::vector<size_t>& partOf,
               const std::vector<std::string>& parts, const std::string& password,
               std::string& out, std::string& error) {
  zip_source_t* buffer = nullptr;
  zip_t* za = newMemoryArchive(buffer, error);
  if (!za) return false;
  std::vector<zip_t*> opened(parts.size(), nullptr);
  bool ok = true;
  for (size_t i = 0; i < members.size() && ok; ++i) {
    size_t p = partOf[i];
    if (!opened[p] && !(opened[p] = openBytes(parts[p], ZIP_RDONLY, error))) {
      ok = false;
      break;
    }
    // The compressed data is taken as it is; only the encryption is added.
    zip_source_t* s = zip_source_zip(za, opened[p], 0, ZIP_FL_COMPRESSED, 0, -1);
    zip_int64_t index =
        s ? zip_file_add(za, members[i].name.c_str(), s, ZIP_FL_ENC_CP437 | ZIP_FL_OVERWRITE)
          : -1;
    if (index < 0 && s) zip_source_free(s);
    ok = index >= 0 && zip_file_set_encryption(za, static_cast<zip_uint64_t>(index),
                                               ZIP_EM_AES_256, password.c_str()) == 0;
    if (!ok) error = zip_strerror(za);
  }
  if (ok && zip_close(za) != 0) {
    ok = false;
    error = zip_strerror(za);
  }
  if (!ok) zip_discard(za);
  for (zip_t* p : opened)
    if (p) zip_discard(p);
  ok = ok && takeBuffer(buffer, out, error);
  zip_source_free(buffer);
  return ok;
}

// Builds the encrypted archive in memory; false with `error` set when libzip refuses.
bool buildArchive(const ArchiveMembers& members, const std::string& password, std::string& out,
                  std::string& error) {
  // Equal members (the batch and its copy) share one compressed part.
  std::vector<size_t> partOf(members.size());
  std::vector<const ArchiveMember*> unique;
  for (size_t i = 0; i < members.size(); ++i) {
    partOf[i] = unique.size();
    for (size_t u = 0; u < unique.size(); ++u)
      if (unique[u]->bytes == members[i].bytes) partOf[i] = u;
    if (partOf[i] == unique.size()) unique.push_back(&members[i]);
  }
  std::vector<zip_uint64_t> sizes;
  zip_uint64_t total = 0;
  for (const ArchiveMember* m : unique) sizes.push_back(m->bytes.size()), total += m->bytes.size();
  std::vector<int> share = shareOut(sizes);
  std::vector<std::string> parts(unique.size());
  std::string errors[2];
  runInTwo(total >= kParallelBytes, [&](int s) {
    for (size_t u = 0; u < unique.size() && errors[s].empty(); ++u)
      if (share[u] == s) compressPart(*unique[u], parts[u], errors[s]);
  });
  error = errors[0].empty() ? errors[1] : errors[0];
  return error.empty() && joinParts(members, partOf, parts, password, out, error);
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

ArchiveRead readArchive(const std::string& path, const std::string& password,
                        const std::vector<std::string>& skip) {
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
  int readErrno = errno;
  ::close(fd);
  result.status = ArchiveStatus::unreadable;
  if (!readOk) {
    result.error = path + ": " + std::strerror(readErrno);
    return result;
  }
  if (data.empty()) {  // libzip would take it for an empty archive; it is none
    result.error = path + ": empty file, not an archive";
    return result;
  }
  std::string error;
  zip_t* za = openBytes(data, ZIP_RDONLY | ZIP_CHECKCONS, error);
  std::vector<Entry> entries;
  bool ok = za && listEntries(za, skip, entries, error) &&
            readEntries(data, za, entries, password, result.members, error);
  if (za) zip_discard(za);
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
