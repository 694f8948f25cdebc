/*
 * Cuts, joins and cleans paths purely as text, without asking the file system, so either rule set
 * gives the same answers on any platform. Most functions first measure the drive or share at the
 * front, then look for separators, so that a cut never lands inside that prefix. The functions
 * returning a string_view point into the caller's path and last no longer than it does.
 */
#include "platform/path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool isSeparator(char c, PathRules rules) {
  return c == '/' || (rules == PathRules::kWindows && c == '\\');
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of a leading "C:" or "\\host\share"; always 0 under POSIX rules.
std::size_t volumeLength(std::string_view path, PathRules rules) {
  if (rules != PathRules::kWindows) return 0;
  if (path.size() >= 2 && path[1] == ':' && isLetter(path[0])) return 2;
  // A share begins with exactly two separators; with a third the path is an ordinary rooted one
  // and has no volume.
  if (path.size() < 3 || !isSeparator(path[0], rules) || !isSeparator(path[1], rules) ||
      isSeparator(path[2], rules)) {
    return 0;
  }
  std::size_t end = 3;
  while (end < path.size() && !isSeparator(path[end], rules)) ++end;  // host
  // Needs at least one character of share name after the host, so "//host" and "//host/" have no
  // volume. For "//host/share/x" the host ends at 6 and the share at 12, which is the length
  // returned.
  if (end + 1 >= path.size() || isSeparator(path[end + 1], rules)) return 0;
  ++end;
  while (end < path.size() && !isSeparator(path[end], rules)) ++end;  // share
  return end;
}

std::size_t lastSeparator(std::string_view path, PathRules rules) {
  // Counts one above the index, so the unsigned counter can stop at 0; an empty path falls
  // straight through to npos.
  for (std::size_t i = path.size(); i > 0; --i) {
    if (isSeparator(path[i - 1], rules)) return i - 1;
  }
  return std::string_view::npos;
}

}  // namespace

char pathSeparator(PathRules rules) { return rules == PathRules::kWindows ? '\\' : '/'; }

std::string_view baseName(std::string_view path, PathRules rules) {
  while (!path.empty() && isSeparator(path.back(), rules)) path.remove_suffix(1);
  // Dropped before the search, since a drive need not be followed by a separator: "C:fw.trx" has
  // none and would otherwise come back whole.
  path.remove_prefix(volumeLength(path, rules));
  const std::size_t separator = lastSeparator(path, rules);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view directoryPart(std::string_view path, PathRules rules) {
  const std::size_t volume = volumeLength(path, rules);
  const std::size_t separator = lastSeparator(path, rules);
  // A separator inside the volume belongs to the share's own name. In "//host/share" the last one
  // is at 6, below the volume's 12, so the whole share is returned and not "//host".
  if (separator == std::string_view::npos || separator < volume) return path.substr(0, volume);
  // The first separator after the volume is the root and is kept: "/rsv" gives "/", and
  // "C:\rsv.exe" gives "C:\" where "C:" would mean the drive's current directory.
  return path.substr(0, separator == volume ? separator + 1 : separator);
}

// `dir` and `name` must not be views into `path`, whose text is overwritten, and perhaps moved,
// before they have been read to the end.
void assignJoinedPath(std::string& path, std::string_view dir, std::string_view name,
                      PathRules rules) {
  const bool bare = dir.empty() || isSeparator(dir.back(), rules) ||
                    (rules == PathRules::kWindows && dir.size() == 2 && dir[1] == ':');
  path.reserve(dir.size() + 1 + name.size());
  path.assign(dir);
  if (!bare) path += pathSeparator(rules);
  path += name;
}

std::string joinedPath(std::string_view dir, std::string_view name, PathRules rules) {
  std::string path;
  assignJoinedPath(path, dir, name, rules);
  return path;
}

void assignRelativePath(std::string& relative, std::string_view root, std::string_view path,
                        PathRules rules) {
  // The root is compared as text, so `path` has to spell it the same way and lie below it; a path
  // that does not start with it loses only its leading separators.
  if (path.starts_with(root)) path.remove_prefix(root.size());
  while (!path.empty() && isSeparator(path.front(), rules)) path.remove_prefix(1);
  relative.assign(path);
  if (rules == PathRules::kWindows) std::ranges::replace(relative, '\\', '/');
}

std::string listedRelativePath(std::string_view path, PathRules rules) {
  // The size test leaves a bare "./" as it is. From ".//./a/fw.img" the first round drops "./" and
  // the extra "/", and the second drops the next "./".
  while (path.size() > 2 && path[0] == '.' && isSeparator(path[1], rules)) {
    path.remove_prefix(2);
    while (!path.empty() && isSeparator(path.front(), rules)) path.remove_prefix(1);
  }
  std::string relative(path);
  if (rules == PathRules::kWindows) std::ranges::replace(relative, '\\', '/');
  return relative;
}

std::string joinClean(std::initializer_list<std::string_view> parts, PathRules rules) {
  const char separator = pathSeparator(rules);
  std::string path;
  for (const std::string_view part : parts) {
    if (part.empty()) continue;
    if (!path.empty()) path += separator;
    path += part;
  }
  // Measured on the joined text, where a separator already stands after a drive: "C:" and "go"
  // give "C:\go" here, while joinedPath gives "C:go".
  const std::size_t volume = volumeLength(path, rules);
  std::string clean = path.substr(0, volume);
  const std::string_view rest = std::string_view(path).substr(volume);
  if (rest.empty() && volume > 2) return clean;  // a share alone is clean already
  const bool rooted = !rest.empty() && isSeparator(rest[0], rules);
  // These are views into `path`, which must stay unchanged until `clean` has been built from them.
  std::vector<std::string_view> elements;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !isSeparator(rest[end], rules)) ++end;
    const std::string_view element = rest.substr(start, end - start);
    if (element == "..") {
      // A ".." removes the name before it, but never another "..", so "../../a/.." comes to
      // "../..". With nothing to remove it is kept in a relative path and dropped at a root, which
      // has no parent.
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
    } else if (!element.empty() && element != ".") {
      elements.push_back(element);
    }
    start = end + 1;
  }
  if (rooted) clean += separator;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) clean += separator;
    clean += elements[i];
  }
  // Nothing left means the current directory; a drive alone becomes "C:." for the same reason.
  if (!rooted && elements.empty()) clean += '.';
  // The volume was copied as written, so a "//host/share" in front still needs its separators
  // turned.
  for (char& c : clean) {
    if (isSeparator(c, rules)) c = separator;
  }
  return clean;
}

std::string temporaryNameBeside(std::string_view path, std::uint64_t random, PathRules rules) {
  constexpr std::size_t kLongestName = 255;
  constexpr std::string_view kShortName = "rom-size-validator";
  const std::size_t separator = lastSeparator(path, rules);
  // Without a separator the folder is just the drive, if there is one, so the temporary for
  // "C:r.json" stays in that drive's current directory.
  const std::size_t folderEnd =
      separator == std::string_view::npos ? volumeLength(path, rules) : separator + 1;
  // Five characters of ".tmp-", sixteen hex digits and the closing null take 22 of the 24 bytes.
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(random));
  std::string_view name = path.substr(folderEnd);
  // The suffix is 21 bytes long, so a name of up to 234 bytes is kept and a longer one is replaced
  // whole.
  if (name.size() + std::strlen(suffix) > kLongestName) name = kShortName;
  std::string temporary(path.substr(0, folderEnd));
  return temporary.append(name).append(suffix);
}
