#include "image/validate_rom_dir.h"

#include <concepts>
#include <functional>
#include <optional>
#include <utility>

#include "image/sweep_entry.h"
#include "image/sweep_path.h"
#include "image/sweep_queue.h"
#include "image/sweep_results.h"
#include "image/validate_rom.h"
#include "platform/path.h"
#include "platform/platform.h"

namespace {

struct Sweep {
  const std::string& root;
  const ResultHook& ahead;
  SweepPath path;
  SweepQueue& queue;
  const CheckSettings& settings;
  const ResultSink& sink;
  SweepSummary summary;
};

// Named below the swept directory when that is wanted, and readied, by
// whichever thread made the result, so that the sweep's own thread, which
// reports them all, need not.
void ready(const std::string& root, const CheckSettings& settings, const ResultHook& ahead,
           ImageResult& result) {
  if (settings.belowTop) {
    assignRelativePath(result.relativePath, root, result.path, platform::kPathRules);
  }
  ahead(result);
}

// A result the walk found itself.
void found(Sweep& sweep, ImageResult result) {
  ready(sweep.root, sweep.settings, sweep.ahead, result);
  sweep.queue.addResult(std::move(result));
}

// Folds one result's verdict in; an error from the sink ends the run.
Error report(Sweep& sweep, ImageResult& result) {
  sweep.summary.imageFound = sweep.summary.imageFound || isImage(result);
  Result<bool> fits = sweep.sink(result);
  sweep.summary.allFit = sweep.summary.allFit && fits.value;
  return std::move(fits.error);
}

// Reports the results the queue hands back in order: those due, or all.
Error handBack(Sweep& sweep, bool all) {
  while (ImageResult* result = all ? sweep.queue.takeAny() : sweep.queue.takeDue()) {
    if (Error error = report(sweep, *result)) return error;
  }
  return {};
}

// A problem met by the walk comes after the results before it, and only when
// none of them has one.
Error endWith(Sweep& sweep, Error problem) {
  if (Error earlier = handBack(sweep, true)) return earlier;
  return problem;
}

// What the walk could not do for want of open files or memory is done once
// more as one image at a time would do it: after every result queued before
// it is reported, so that no check ahead, nor a directory held open for one,
// is in the way. The walk's own problem is the value; the error beside it,
// from reporting, ends the run. The walk is taken as it is, not as a
// std::function, which would allocate for every entry.
Result<Error> alone(Sweep& sweep, const std::invocable auto& walk) {
  Error problem = walk();
  if (!problem.outOfResources || sweep.queue.workerCount() == 0) return {std::move(problem), {}};
  if (Error ended = handBack(sweep, true)) return {{}, std::move(ended)};
  // Memory that ran out while handing back has ended the pool already, and
  // given back its room: the walk is done again all the same.
  if (sweep.queue.workerCount() == 0) return {walk(), {}};
  sweep.queue.doAlone([&] {
    problem = walk();
    return problem.outOfResources;
  });
  return {std::move(problem), {}};
}

// An entry the walk could not look at or go into stands for itself.
Error unswept(Sweep& sweep, const platform::File& dir, const std::string& name,
              const Result<Error>& walked) {
  if (walked.value) found(sweep, unsweptEntry(platform::entryPath(dir, name), walked.value));
  return walked.error;
}

// The one thing the walk does with an entry of the deepest level, by what
// its listing told (`listed`) or else by looking; an error ends the run.
Error visit(Sweep& sweep, platform::DirEntry& entry, std::optional<Visit> listed) {
  const std::shared_ptr<const platform::File>& dir = sweep.path.levels.back().dir;
  Result<Visit> visit{listed.value_or(Visit::kSkip), {}};
  if (!listed) {
    const Result<Error> looked =
        alone(sweep, [&] { return (visit = visitOf(*dir, entry, sweep.settings)).error; });
    if (looked.value || looked.error) return unswept(sweep, *dir, entry.name, looked);
  }
  switch (visit.value) {
    case Visit::kSkip:
      return {};
    case Visit::kEnter: {
      // Entering moves the levels, and with them `dir`.
      const std::shared_ptr<const platform::File> parent = dir;
      return unswept(sweep, *parent, entry.name, alone(sweep, [&] {
                       return enter(sweep.path, entry,
                                    isImageName(sweep.settings.names, entry.name));
                     }));
    }
    case Visit::kCheckAhead:
      sweep.queue.addImage(dir, std::move(entry));
      return {};
    case Visit::kCheckInTurn:
      sweep.queue.addInTurn(dir, std::move(entry));
      return {};
    case Visit::kMiscased:
      found(sweep, miscasedImage(platform::entryPath(*dir, entry.name), sweep.settings.names));
      return {};
  }
  return {};
}

// A directory named like an image is checked as one once it is swept.
Result<Error> leaveLevel(Sweep& sweep) {
  Level& level = sweep.path.levels.back();
  const bool image = level.isImage;
  platform::DirEntry entry = std::move(level.entry);
  leave(sweep.path);
  if (!image) return {};
  Result<Error> held = alone(sweep, [&] { return holdDeepest(sweep.path); });
  if (!held.value && !held.error) {
    sweep.queue.addInTurn(sweep.path.levels.back().dir, std::move(entry));
  }
  return held;
}

// Whether -exclude leaves `name` of the deepest level alone, matched by its
// path below the top with "/" between folders whatever the system's own.
bool excluded(const Sweep& sweep, std::string_view name) {
  if (sweep.settings.names.excluded.empty()) return false;
  std::string below;
  for (std::size_t level = 1; level < sweep.path.levels.size(); ++level) {
    below += sweep.path.levels[level].entry.name + '/';
  }
  return isExcluded(sweep.settings.names, below += name);
}

// One step of the walk: the next entry of the deepest level, or leaving that
// level once it has none left. A problem of the walk's comes after the
// results before it; the error beside it ends the run at once.
Result<Error> step(Sweep& sweep) {
  Level& level = sweep.path.levels.back();
  if (level.next == level.entries.size()) return leaveLevel(sweep);
  platform::DirEntry entry = std::move(level.entries[level.next++]);
  if (excluded(sweep, entry.name)) return {};
  const std::optional<Visit> listed = visitByListing(entry, sweep.settings);
  if (listed == Visit::kSkip) return {};
  // The deepest level is let go only on a way back up past levels the walk
  // closed, and only then opened again.
  if (!level.dir) {
    Result<Error> held = alone(sweep, [&] { return holdDeepest(sweep.path); });
    if (held.value || held.error) return held;
  }
  return {{}, visit(sweep, entry, listed)};
}

Error sweepTree(Sweep& sweep, const std::string& dir) {
  if (Error error = enterTop(sweep.path, dir)) return error;
  while (!sweep.path.levels.empty()) {
    Result<Error> stepped = step(sweep);
    if (stepped.error) return stepped.error;
    if (stepped.value) return endWith(sweep, std::move(stepped.value));
    if (Error error = handBack(sweep, false)) return error;
  }
  return handBack(sweep, true);
}

}  // namespace

// The walk keeps its own stack, so a deep tree cannot overflow the program's.
Result<SweepSummary> ValidateRomDir(const std::string& dir, const RomConfigs& romConfigs,
                                    const CheckSettings& settings, int threads,
                                    const ResultHook& ahead, const ResultSink& sink) {
  SweepQueue queue(threads, [&](const platform::File& parent, const platform::DirEntry& entry,
                                const std::stop_token& ending, ImageResult& result) {
    // The record lends the room of its path to the open, and takes it back.
    checkRomInto(result, platform::openEntry(parent, entry, std::move(result.path)), entry.name,
                 romConfigs, settings, ending);
    ready(dir, settings, ahead, result);
  });
  Sweep sweep{dir, ahead, {}, queue, settings, sink};
  Error error = sweepTree(sweep, dir);
  return {sweep.summary, std::move(error)};
}
