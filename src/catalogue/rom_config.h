#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// One product: its hardware facts, then its partition sizes as hexadecimal
// byte counts, side by side as the catalogue's keys have them.
struct OstrelRomConfig {
  // OstrelHwInfo
  std::string ProductId;
  std::string FlashSize;
  std::int64_t MaxRomSize = 0;  // always derived from the sizes on loading
  std::int64_t RomSize = 0;
  std::int64_t FreeSize = 0;
  // OstrelRomLayout
  std::string Bootloader;
  std::string BootEnv;
  std::string Config;
  std::string Factory;
  std::string Kernel;
  std::string RootFS;
  std::string Storage;
  std::string RWFS;
  std::string OtherPartitionTotal;
};

// The products by id; ids are exact bytes, neither trimmed nor case-folded.
using RomConfigs = std::unordered_map<std::string, OstrelRomConfig>;
