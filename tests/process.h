#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// What a finished program left behind.
struct Outcome {
  std::string out;
  std::string err;
  long long status = 0;
};

// The whole content of the file named `path` (UTF-8), or "" when it cannot be read.
inline std::string contentOf(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// What a run left in the file at `path`; a device such as /dev/full keeps
// nothing to read back.
inline std::string captured(const std::string& path) {
  return std::filesystem::is_regular_file(std::filesystem::u8path(path)) ? contentOf(path) : "";
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// The exit status of a run that ends with "Error", as this system reports it.
extern const long long kErrorStatus;
extern const char* const kExecutableSuffix;
// What the system says when a directory is read as a file.
std::string directoryReadText();

// Runs `program` as a separate process with `arguments` (its own name comes
// first), the variables of `environment` set on top of this one's, and its
// output streams captured in the files `outPath` and `errPath` (one file when
// they are the same), which are then read back (see `captured`).
struct Launch {
  std::string program;
  std::vector<std::string> arguments;
  Environment environment;
  std::string workingDirectory;
  std::string outPath;
  std::string errPath;
};

Outcome runProcess(const Launch& launch);

// Removes the tree at `path`, an absolute path, however deep it goes.
void removeTree(const std::string& path);
