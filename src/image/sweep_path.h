#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/platform.h"

// One directory on the path from the top of the sweep to where it stands.
struct Level {
  platform::DirEntry entry;  // as listed in the level above; the top's name is the path given
  // None while the handle limit keeps it shut. Images of the directory that
  // are still to be checked share it, so it closes once the last is checked.
  std::shared_ptr<const platform::File> dir;
  std::size_t pathLength = 0;  // of dir.path, which begins the path of every level below
  platform::FileId id;
  std::vector<platform::DirEntry> entries;  // in byte order of the names
  std::size_t next = 0;
  bool isImage = false;  // to be checked as an image once swept
};

// At most this many directory handles stay open, however deep the tree.
inline constexpr std::size_t kMaxHeldDirectories = 32;

// The walk's path, with no more than kMaxHeldDirectories handles open: the
// first levels stay open and, below them, a set that thins out upwards, so
// that reopening the levels of a very deep tree on the way back costs about
// log(depth) opens a level.
struct SweepPath {
  std::vector<Level> levels;
  std::map<platform::FileId, std::size_t> onPath;  // the level of each directory on the path
};

// Opens and lists the top of the sweep.
Error enterTop(SweepPath& path, const std::string& dir);
// Opens and lists `entry` of the deepest level, which becomes the deepest.
Error enter(SweepPath& path, const platform::DirEntry& entry, bool isImage);
// Gives up the deepest level.
void leave(SweepPath& path);
// Makes sure the deepest level's directory is open: when it was closed, it is
// reopened one name at a time from the nearest level above that is open, and
// must be the very directory that was listed.
Error holdDeepest(SweepPath& path);
