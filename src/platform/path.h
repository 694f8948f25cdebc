#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// POSIX paths separate with "/" alone; Windows paths with "\" and "/", and may
// start with a drive ("C:") or a share ("\\host\share"). Both rule sets are
// plain functions, so each is tested wherever the tests run.
enum class PathRules { kPosix, kWindows };

char pathSeparator(PathRules rules);

// What follows the last separator, once trailing separators and any drive or
// share are dropped.
std::string_view baseName(std::string_view path, PathRules rules);
// Everything before the last separator: "" when there is none; the root or
// the drive itself when the separator is the first one after it.
std::string_view directoryPart(std::string_view path, PathRules rules);
// `path`, reached below `root`, as the part below it with "/" between the
// names on every platform: a name for the same image however the root was
// spelled. Into `relative`, whose room a sweep reuses from image to image.
void assignRelativePath(std::string& relative, std::string_view root, std::string_view path,
                        PathRules rules);
// A path as a list of images gives it, as the name the image goes by from
// run to run: without the leading "." folders that `find .` writes, and with
// "/" between the names on every platform, so that the list of a tree read
// from its top names each image as a sweep of the tree does.
std::string listedRelativePath(std::string_view path, PathRules rules);
// `name` as listed in `dir`: the separator between them, unless `dir` ends in
// one or is empty, or is a drive alone ("C:" names the drive's current
// directory, so "C:" and "fw.trx" join to "C:fw.trx", not to "C:\fw.trx").
std::string joinedPath(std::string_view dir, std::string_view name, PathRules rules);
// The same into `path`, whose room is kept: a sweep names every image it opens.
void assignJoinedPath(std::string& path, std::string_view dir, std::string_view name,
                      PathRules rules);
// Joins the non-empty parts with the separator, in clean form: single
// separators, no "." elements, each ".." resolved against the element before.
std::string joinClean(std::initializer_list<std::string_view> parts, PathRules rules);

// A name for a file that is written whole before it takes `path`'s place: in
// the same folder, so that the rename stays one step, with `random` making it
// one no one can foresee. A name too long for a file system (255 bytes) gives
// up its own base name for a short one.
std::string temporaryNameBeside(std::string_view path, std::uint64_t random, PathRules rules);
