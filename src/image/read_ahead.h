#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/rom_config.h"
#include "image/image_result.h"
#include "image/validate_rom.h"
#include "platform/platform.h"

// One image to check ahead: `entry`, listed in `dir`. The directory's handle
// stays open until the image's result has been handed back.
struct ReadAheadSlot {
  platform::File dir;
  platform::DirEntry entry;
  ImageResult result;
  // What kept the check from ending (memory that ran out), for the sweep to
  // end the run on, rather than the worker ending the process.
  std::exception_ptr failure;
  bool done = false;
};

// A directory given up by the sweep while images read ahead still need it.
struct ParkedDirectory {
  platform::File dir;
  std::uint64_t lastUse = 0;  // closed once this many results have been handed back
};

// Worker threads that check the images the sweep hands in, each as soon as a
// worker is free, while the sweep takes the results back strictly in the
// order it handed them in.
struct ReadAhead {
  const RomConfigs* romConfigs = nullptr;
  const CheckSettings* settings = nullptr;
  std::vector<std::thread> workers;
  // A ring: image n in slot n % size. A slot's image and result belong to
  // whoever took the image until its `done`.
  std::vector<ReadAheadSlot> window;

  // Under `mutex`: what the workers and the sweep share.
  std::mutex mutex;
  std::condition_variable imageWaiting;
  std::condition_variable resultWaiting;
  std::uint64_t handedIn = 0;
  std::uint64_t taken = 0;     // images taken to be checked, in order
  std::size_t awake = 0;       // workers not waiting for an image
  std::size_t wakesDue = 0;    // workers told to wake that have not yet
  std::uint64_t awaited = -1;  // the image whose result the sweep waits for
  bool stopping = false;

  // The sweep's own.
  std::uint64_t handedBack = 0;
  // Once the window is full, half of it is handed back before more is handed
  // in, so that workers find work in runs rather than waking for every image.
  bool draining = false;
  std::vector<ParkedDirectory> parked;
};

// With `threads` of 1 or less, nothing is started and nothing is read ahead.
void startReadAhead(ReadAhead& ahead, int threads, const RomConfigs& romConfigs,
                    const CheckSettings& settings);
// Ends the workers, dropping what they have not handed back; closes every
// directory still parked.
void stopReadAhead(ReadAhead& ahead);

bool readsAhead(const ReadAhead& ahead);
bool hasResultsAhead(const ReadAhead& ahead);
// No image may be handed in, nor directory parked, before a result is taken back.
bool mustHandBack(const ReadAhead& ahead);

void handIn(ReadAhead& ahead, const platform::File& dir, const platform::DirEntry& entry);
// The result of the oldest image handed in and not yet handed back; waits for
// it. What kept that image's check from ending is thrown here.
ImageResult handBack(ReadAhead& ahead);
// Closes `dir` at once, or once the results of the images read ahead in it
// have been handed back.
void closeWhenRead(ReadAhead& ahead, platform::File dir);
