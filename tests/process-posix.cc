/*
 * Runs a program on POSIX and collects its exit status and output. The child's streams go to files
 * rather than pipes, so runProcess can simply wait for it to end and then read them back. The
 * argument and environment strings are built first, because the spawn call takes only pointers
 * into them.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "process.h"

const long long kErrorStatus = 255;
const char* const kExecutableSuffix = "";

std::string directoryReadText() { return "Is a directory"; }

namespace {

// Inherited variables that an override names are dropped first, so with HOME overridden, "HOME=/a"
// is left out and the new value appended.
std::vector<std::string> mergedEnvironment(const Environment& overrides) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view variable = *entry;
    const std::string_view name = variable.substr(0, variable.find('='));
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || key == name;
    if (!replaced) merged.emplace_back(variable);
  }
  for (const auto& [key, value] : overrides)
    merged.push_back(std::string(key).append("=").append(value));
  return merged;
}

// The result points into `texts`, which must outlive it unchanged; the closing null marks the end
// for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

Outcome runProcess(const Launch& launch) {
  const std::string& outPath = launch.outPath;
  const std::string& errPath = launch.errPath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), kFlags, 0644);
  if (errPath == outPath) {
    // Sharing one open file gives both streams one offset, so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), kFlags, 0644);
  }
  // Actions run in order, so relative output paths are opened before the directory changes.
  posix_spawn_file_actions_addchdir_np(&actions, launch.workingDirectory.c_str());
  std::vector<std::string> argumentTexts = launch.arguments;
  std::vector<std::string> environmentTexts = mergedEnvironment(launch.environment);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, launch.program.c_str(), &actions, nullptr, pointers(argumentTexts).data(),
                  pointers(environmentTexts).data());
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (spawned != 0) {
    outcome.status = -1000;
    outcome.err = std::strerror(spawned);
    return outcome;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by signal 9 gives 137, as in a shell.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = captured(outPath);
  outcome.err = errPath == outPath ? "" : captured(errPath);
  return outcome;
}

void removeTree(const std::string& path) { std::filesystem::remove_all(path); }
