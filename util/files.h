// Files as the door sees them: names found without regard to case, component by component,
// as on DOS; DOS wildcards; text lines with LF or CR LF ends; lines written with CR LF; and
// files replaced atomically and durably.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qcc {

// The existing path that matches `path` ignoring case, component by component; when there
// is none, the path with its existing directories resolved and the rest as given.
std::string resolvePath(const std::string& path);

// True when any directory entry matches the name, which may hold * and ? in its last
// component (DOS rules: "*.*" also matches names without a dot).
bool fileExists(const std::string& pattern);
// The paths of the entries that match, sorted.
std::vector<std::string> matchingFiles(const std::string& pattern);
// True when `name` matches a DOS wildcard pattern, ignoring case.
bool wildcardMatch(const std::string& pattern, const std::string& name);

std::optional<std::string> readWholeFile(const std::string& path);
// Lines ended by CR LF, LF or a lone CR; no empty line after a final line end.
std::vector<std::string> splitLines(const std::string& bytes);
std::optional<std::vector<std::string>> readLines(const std::string& path);

// Writes all of `bytes` to a descriptor, going on after interruptions; false on failure.
bool writeAllFd(int fd, const std::string& bytes);
// Appends each line followed by CR LF, creating the file; false when it cannot.
bool appendLines(const std::string& path, const std::vector<std::string>& lines);
// Writes a temporary file beside `path`, syncs it, renames it over `path`, syncs the directory.
bool writeFileAtomic(const std::string& path, const std::string& bytes);
// Plain replace (truncate and write).
bool writeWholeFile(const std::string& path, const std::string& bytes);

}  // namespace qcc
