#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/removal_list.h"

namespace platform {

const PathRules kPathRules = PathRules::kPosix;
const char* const kHomeVariable = "HOME";

namespace {

int descriptor(const File& file) { return static_cast<int>(file.handle); }

Error systemError(const char* operation, const std::string& path) {
  const bool outOfResources = errno == EMFILE || errno == ENFILE || errno == ENOMEM;
  std::string text = std::strerror(errno);
  return {std::string(operation) + " " + path + ": " + text, std::move(text), outOfResources};
}

std::string joined(const File& dir, const std::string& name) {
  return joinedPath(dir.path, name, PathRules::kPosix);
}

// O_NONBLOCK keeps a FIFO without a writer from stalling the run.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

Result<File> opened(int fd, std::string path) {
  if (fd < 0) {
    Error error = systemError("open", path);
    return {{-1, std::move(path)}, std::move(error)};
  }
  return {{fd, std::move(path)}, {}};
}

RemovalList<char> removals;

// Once the files are removed the signal is raised again, with its default
// action back, so the run ends as it would have.
extern "C" void removeAndEnd(int signal) {
  removeArmed(removals, [](const char* name) { ::unlink(name); });
  ::raise(signal);
}

// Every signal whose default action ends the process, but those a fault
// raises (a crash ends as it does, core and all): an interrupt, a closed
// terminal or pipe, a CI's timeout, a limit on processor time, a timer, and
// those a user or another program chooses to send.
std::vector<int> endingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGTERM, SIGALRM,
                              SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
#ifdef SIGPOLL
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

// A signal the run was started to ignore (nohup's SIGHUP) stays ignored.
void removeOnSignals() {
  for (const int signal : endingSignals()) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = removeAndEnd;
    action.sa_flags = SA_RESETHAND;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

// A closed standard stream would hand its number to the next file opened, a
// report, which would then take in what was meant for the stream. Each closed
// one is opened on the null device the other way round, so that a write to
// it fails as a lost output does, and so does a read. The lowest number free
// is the one an open takes, so going up from 0 fills each in place.
Error occupyStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) < 0) {
      return systemError("open", "/dev/null");
    }
  }
  return {};
}

// What `path` finally names: each link followed in turn, one that leads to a
// relative name from the link's own folder. A name not there yet, or one
// that cannot be looked at, is final; creating it says what is wrong.
Result<std::string> finalName(const std::string& given) {
  constexpr int kMostLinks = 40;  // as many as the system itself follows
  std::string path = given;
  for (int link = 0; link < kMostLinks; ++link) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return {path, {}};
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return {given, systemError("open", given)};
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/')
               ? target
               : joinedPath(directoryPart(path, PathRules::kPosix), target, PathRules::kPosix);
  }
  errno = ELOOP;
  return {given, systemError("open", given)};
}

EntryKind entryKind(unsigned char type) {
  switch (type) {
    case DT_DIR:
      return EntryKind::kDirectory;
    case DT_REG:
      return EntryKind::kFile;
    case DT_LNK:
    case DT_UNKNOWN:
      return EntryKind::kUnknown;
    default:
      return EntryKind::kOther;
  }
}

}  // namespace

File::~File() {
  if (handle != -1) ::close(descriptor(*this));
}

// An oversized write then fails as any other write does, in place of ending
// the run with its temporary files left behind.
Error prepareProcess() {
  if (Error error = occupyStandardDescriptors()) return error;
  ::signal(SIGXFSZ, SIG_IGN);
  removeOnSignals();
  return {};
}

// A closed pipe never gets here: SIGPIPE ends the process first, unless the
// parent chose to ignore it.
Error writeStream(Stream stream, std::string_view text) {
  const int fd = stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO;
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return systemError("write", streamName(stream));
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

bool isConsole(Stream stream) {
  return ::isatty(stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

std::string localTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

Result<std::string> executablePath() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length < 0 || static_cast<std::size_t>(length) == sizeof buffer) {
    return {{}, systemError("readlink", "/proc/self/exe")};
  }
  return {std::string(buffer, static_cast<std::size_t>(length)), {}};
}

std::string environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string temporaryFolder() {
  const std::string folder = environmentVariable("TMPDIR");
  return folder.empty() ? "/tmp" : folder;
}

std::string entryPath(const File& dir, const std::string& name) { return joined(dir, name); }

Result<File> openForReading(const std::string& path) {
  return opened(::open(path.c_str(), kReadFlags), path);
}

Result<File> openStandardInput() {
  return opened(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0), "standard input");
}

Result<File> openEntry(const File& dir, const DirEntry& entry, std::string pathRoom) {
  assignJoinedPath(pathRoom, dir.path, entry.name, PathRules::kPosix);
  return opened(::openat(descriptor(dir), entry.name.c_str(), kReadFlags), std::move(pathRoom));
}

Result<File> openDirectory(const std::string& path) {
  return opened(::open(path.c_str(), kDirectoryFlags), path);
}

Result<File> openDirectoryEntry(const File& dir, const DirEntry& entry) {
  return opened(::openat(descriptor(dir), entry.name.c_str(), kDirectoryFlags),
                joined(dir, entry.name));
}

Result<FileStatus> fileStatus(const File& file) {
  struct stat status {};
  if (::fstat(descriptor(file), &status) != 0) return {{}, systemError("stat", file.path)};
  const FileKind kind = S_ISREG(status.st_mode)   ? FileKind::kRegular
                        : S_ISDIR(status.st_mode) ? FileKind::kDirectory
                                                  : FileKind::kOther;
  return {{kind, kind == FileKind::kOther ? 0 : status.st_size}, {}};
}

Result<std::size_t> readSome(const File& file, char* buffer, std::size_t size) {
  ssize_t count;
  do {
    count = ::read(descriptor(file), buffer, size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return {0, systemError("read", file.path)};
  return {static_cast<std::size_t>(count), {}};
}

Error letReadsWait(const File& file) {
  const int flags = ::fcntl(descriptor(file), F_GETFL);
  if (flags < 0 || ::fcntl(descriptor(file), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return systemError("open", file.path);
  }
  return {};
}

Error closeFile(File& file) {
  const int fd = descriptor(file);
  file.handle = -1;
  if (::close(fd) != 0) return systemError("close", file.path);
  return {};
}

// A report put in place of the file a standard stream writes to (as
// `-json /dev/stdout > out.txt` would) leaves the stream writing to a file
// that is gone; "-" is how a report goes to standard output.
Error checkNoStreamsFile(const std::string& path, const struct stat& status) {
  for (const Stream stream : {Stream::kOut, Stream::kErr}) {
    struct stat streamStatus {};
    const int fd = stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO;
    if (::fstat(fd, &streamStatus) == 0 && streamStatus.st_dev == status.st_dev &&
        streamStatus.st_ino == status.st_ino) {
      const std::string text = std::string("the file ") + streamName(stream) + " goes to";
      return {("open " + path).append(": ").append(text), text};
    }
  }
  return {};
}

Error checkReplaceable(const std::string& path) {
  struct stat status {};
  // What cannot be reached is said when the file is created.
  if (::stat(path.c_str(), &status) != 0) return {};
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return systemError("open", path);
  }
  if (!S_ISREG(status.st_mode))
    return {"open " + path + ": not a regular file", "not a regular file"};
  return checkNoStreamsFile(path, status);
}

std::string finalPath(const std::string& path) { return finalName(path).value; }

bool sameName(const std::string& a, const std::string& b) { return a == b; }

// The name is armed before the file exists, so that no signal finds a file
// it does not know of.
Result<Replacement> createdBeside(const std::string& path, std::string target) {
  constexpr int kAttempts = 100;
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  std::random_device random;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::uint64_t draw = std::uint64_t{random()} << 32 | random();
    std::string temporary = temporaryNameBeside(target, draw, kPathRules);
    arm(removals, temporary);
    const int fd = ::open(temporary.c_str(), kFlags, 0666);
    if (fd >= 0) return {{{fd, path}, std::move(target), std::move(temporary)}, {}};
    const int code = errno;
    disarm(removals, temporary);
    errno = code;
    if (errno != EEXIST) break;
  }
  return {{{-1, path}, {}, {}}, systemError("open", path)};
}

Result<Replacement> createReplacement(const std::string& path) {
  Result<std::string> target = finalName(path);
  if (target.error) return {{{-1, path}, {}, {}}, target.error};
  return createdBeside(path, std::move(target.value));
}

Result<Replacement> createTemporary(const std::string& path) { return createdBeside(path, path); }

Error writeAll(const File& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor(file), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return systemError("write", file.path);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Error putInPlace(Replacement& replacement) {
  File& file = replacement.file;
  Error error;
  if (::fsync(descriptor(file)) != 0) error = systemError("write", file.path);
  if (::close(descriptor(file)) != 0 && !error) error = systemError("write", file.path);
  file.handle = -1;
  if (!error && ::rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
    error = systemError("rename", file.path);
  }
  if (error) ::unlink(replacement.temporary.c_str());
  disarm(removals, replacement.temporary);
  return error;
}

void discard(Replacement& replacement) {
  if (replacement.file.handle >= 0) ::close(descriptor(replacement.file));
  replacement.file.handle = -1;
  ::unlink(replacement.temporary.c_str());
  disarm(removals, replacement.temporary);
}

Result<std::vector<DirEntry>> listDirectory(const File& dir) {
  // fdopendir takes the descriptor it is given, so it gets a copy.
  const int copy = ::fcntl(descriptor(dir), F_DUPFD_CLOEXEC, 0);
  DIR* stream = copy < 0 ? nullptr : ::fdopendir(copy);
  if (!stream) {
    if (copy >= 0) ::close(copy);
    return {{}, systemError("open", dir.path)};
  }
  Result<std::vector<DirEntry>> listing;
  // Room for a folder of a release's size at once, rather than moving every
  // entry each time the list doubles; the list lasts until it is sorted.
  constexpr std::size_t kListingRoom = 256;
  listing.value.reserve(kListingRoom);
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.value.push_back({std::string(name), entryKind(entry->d_type), {}});
  }
  if (errno != 0) listing.error = systemError("read directory", dir.path);
  ::closedir(stream);
  return listing;
}

Result<FileId> fileId(const File& file) {
  struct stat status {};
  if (::fstat(descriptor(file), &status) != 0) return {{}, systemError("stat", file.path)};
  return {{.volume = static_cast<std::uint64_t>(status.st_dev),
           .node = static_cast<std::uint64_t>(status.st_ino),
           .known = true},
          {}};
}

Result<bool> entryIsDirectory(const File& dir, const DirEntry& entry) {
  struct stat status {};
  if (::fstatat(descriptor(dir), entry.name.c_str(), &status, 0) != 0) {
    return {false, systemError("stat", joined(dir, entry.name))};
  }
  return {S_ISDIR(status.st_mode), {}};
}

}  // namespace platform
