#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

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

// Hashes an id held as a string or viewed in place, such as in an image's
// header, so that looking a product up makes no string of it. Not noexcept:
// the standard library then keeps each id's hash beside it, and a lookup
// hashes only the id it looks for.
struct ProductIdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};

// The products by id; ids are exact bytes, neither trimmed nor case-folded.
using RomConfigs = std::unordered_map<std::string, OstrelRomConfig, ProductIdHash, std::equal_to<>>;

using TextField = std::string OstrelRomConfig::*;
using NumberField = std::int64_t OstrelRomConfig::*;
using Field = std::variant<TextField, NumberField>;

// A key of a catalogue record and the field it fills: the field's own name.
struct CatalogueKey {
  std::string_view name;
  Field field;
};

inline constexpr CatalogueKey kCatalogueKeys[] = {
    {"ProductId", &OstrelRomConfig::ProductId},
    {"FlashSize", &OstrelRomConfig::FlashSize},
    {"MaxRomSize", &OstrelRomConfig::MaxRomSize},
    {"RomSize", &OstrelRomConfig::RomSize},
    {"FreeSize", &OstrelRomConfig::FreeSize},
    {"Bootloader", &OstrelRomConfig::Bootloader},
    {"BootEnv", &OstrelRomConfig::BootEnv},
    {"Config", &OstrelRomConfig::Config},
    {"Factory", &OstrelRomConfig::Factory},
    {"Kernel", &OstrelRomConfig::Kernel},
    {"RootFS", &OstrelRomConfig::RootFS},
    {"Storage", &OstrelRomConfig::Storage},
    {"RWFS", &OstrelRomConfig::RWFS},
    {"OtherPartitionTotal", &OstrelRomConfig::OtherPartitionTotal},
};

constexpr std::string_view keyName(const Field& field) {
  for (const CatalogueKey& key : kCatalogueKeys) {
    if (key.field == field) return key.name;
  }
  return {};
}

// The partitions that take their room of the flash before the image, in the
// order the flash is laid out; the image may have what is left.
inline constexpr std::array<TextField, 7> kPartitionFields = {
    &OstrelRomConfig::Bootloader,
    &OstrelRomConfig::BootEnv,
    &OstrelRomConfig::Config,
    &OstrelRomConfig::Factory,
    &OstrelRomConfig::Storage,
    &OstrelRomConfig::RWFS,
    &OstrelRomConfig::OtherPartitionTotal};
