#pragma once

#include <string_view>

// A catalogue with every mistake -lint finds, among records that have none,
// and the lines -lint gives for it as "products.json".
inline constexpr std::string_view kFaultyCatalogue = R"([
  {
    "ProductId": "CLEAN-1",
    "FlashSize": "1000000",
    "Bootloader": "30000",
    "Config": "10000",
    "Factory": "10000",
    "Storage": "10000"
  },
  {
    "ProductId": "DECIMAL",
    "FlashSize": "33554432",
    "Bootloader": "40000",
    "Configs": "10000",
    "Comment": {"MaxRomSize": 1, "Configs": ["spare board"]},
    "Storage": "65536"
  },
  {
    "ProductId": "NEGATIVE",
    "FlashSize": "1000000",
    "Storage": "-10000",
    "MaxRomSize": 16000000,
    "RomSize": 1
  },
  {
    "ProductId": "FULL",
    "FlashSize": "800000",
    "Bootloader": "400000",
    "RWFS": "410000",
    "FreeSize": 0
  },
  {
    "ProductId": "NO-FLASH",
    "Bootloader": "30000"
  },
  {"ProductId": "NULL-FLASH", "FlashSize": null},
  {"ProductId": "EMPTY-FLASH", "FlashSize": ""},
  {"ProductId": "THIRTEEN-LONG", "FlashSize": "1000000"},
  {"ProductId": "PADDED ", "FlashSize": "1000000"},
  {"ProductId": "TAB\tID", "FlashSize": "1000000"},
  {"FlashSize": "1000000"},
  {"ProductId": "CLEAN-1", "FlashSize": "2000000"},
  {
    "ProductId": "TWICE",
    "FlashSize": "1000000",
    "Config": "10000",
    "config": "20000",
    "MaxRomSize": 16646144
  },
  {
    "ProductId": "BIG-IMAGE",
    "FlashSize": "1000000",
    "Bootloader": "30000",
    "Kernel": "200000",
    "RootFS": "E00000"
  },
  {
    "productid": "TWELVE-CHARS",
    "FlashSize": "8192000",
    "Bootloader": "40000",
    "BootEnv": "10000",
    "Config": "10000",
    "Factory": "20000",
    "Kernel": "300000",
    "RootFS": "1800000",
    "Storage": "100000",
    "RWFS": "200000",
    "OtherPartitionTotal": "10000"
  },
  null
]
)";

// Each raw string ends with a newline inside its quotes, because every finding closes its own
// line. The figures follow from the hexadecimal sizes. FULL: 0x400000 + 0x410000 = 8454144 bytes
// against a flash of 0x800000 = 8388608, hence -65536. BIG-IMAGE: 0x200000 + 0xE00000 = 16777216,
// above 0x1000000 - 0x30000 = 16580608. NEGATIVE: subtracting -0x10000 raises the maximum to
// 16842752, which differs from the 16000000 given, so both are quoted; TWICE gives exactly the
// derived 16646144, so its message has no numbers. The null record has no keys to point at, so its
// three findings share the record's start.
inline constexpr std::string_view kFaultyCatalogueFindings =
    R"(products.json:12:18: product "DECIMAL": FlashSize "33554432" is read as hexadecimal (0x33554432 = 861226034 bytes); as decimal it would be 32 MiB
)"
    R"(products.json:14:5: product "DECIMAL": unknown key "Configs" is ignored; did you mean "Config"?
)"
    R"(products.json:15:5: product "DECIMAL": unknown key "Comment" is ignored
)"
    R"(products.json:16:16: product "DECIMAL": Storage "65536" is read as hexadecimal (0x65536 = 415030 bytes); as decimal it would be 64 KiB
)"
    R"(products.json:21:16: product "NEGATIVE": Storage "-10000" is a negative size (-65536 bytes)
)"
    R"(products.json:22:5: product "NEGATIVE": MaxRomSize is ignored: the maximum is always derived from the sizes, here 16842752 bytes, not 16000000
)"
    R"(products.json:23:5: product "NEGATIVE": RomSize is ignored: nothing uses it
)"
    R"(products.json:27:18: product "FULL": the partitions outside the image add up to 8454144 bytes, while the flash holds 8388608, so MaxRomSize is -65536
)"
    R"(products.json:30:5: product "FULL": FreeSize is ignored: nothing uses it
)"
    R"(products.json:32:3: product "NO-FLASH": FlashSize is missing: the flash counts as 0 bytes, so MaxRomSize is -196608
)"
    R"(products.json:36:44: product "NULL-FLASH": FlashSize is null: the flash counts as 0 bytes, so MaxRomSize is 0
)"
    R"(products.json:37:45: product "EMPTY-FLASH": FlashSize is empty: the flash counts as 0 bytes, so MaxRomSize is 0
)"
    R"(products.json:38:17: product "THIRTEEN-LONG": ProductId is 13 bytes long; an image header holds 12, so no image can match it
)"
    R"(products.json:39:17: product "PADDED ": ProductId begins or ends with a space: it matches only an image id with the same spaces
)"
    R"(products.json:40:17: product "TAB\tID": ProductId holds a control character: it matches only an image id with the same one
)"
    R"(products.json:41:3: product "": ProductId is missing: only an image without a product id matches it
)"
    R"(products.json:42:17: product "CLEAN-1": ProductId repeats the one on line 3, whose record this one replaces
)"
    R"(products.json:47:5: product "TWICE": "config" sets Config again (first on line 46); this later value counts
)"
    R"(products.json:48:5: product "TWICE": MaxRomSize is ignored: the maximum is always derived from the sizes
)"
    R"(products.json:54:15: product "BIG-IMAGE": Kernel and RootFS add up to 16777216 bytes, more than the MaxRomSize of 16580608 bytes
)"
    R"(products.json:70:3: product "": ProductId is missing: only an image without a product id matches it
)"
    R"(products.json:70:3: product "": FlashSize is missing: the flash counts as 0 bytes, so MaxRomSize is 0
)"
    R"(products.json:70:3: product "": ProductId repeats the one on line 41, whose record this one replaces
)";

// The same catalogue with its mistakes mended.
inline constexpr std::string_view kMendedCatalogue = R"([
  {
    "ProductId": "CLEAN-1",
    "FlashSize": "1000000",
    "Bootloader": "30000",
    "Config": "10000",
    "Factory": "10000",
    "Storage": "10000"
  },
  {
    "ProductId": "DECIMAL",
    "FlashSize": "2000000",
    "Bootloader": "40000",
    "Config": "10000",
    "Storage": "10000"
  },
  {
    "ProductId": "NEGATIVE",
    "FlashSize": "1000000",
    "Storage": "10000"
  },
  {
    "ProductId": "FULL",
    "FlashSize": "800000",
    "Bootloader": "400000",
    "RWFS": "200000"
  },
  {
    "ProductId": "NO-FLASH",
    "FlashSize": "1000000",
    "Bootloader": "30000"
  },
  {"ProductId": "NULL-FLASH", "FlashSize": "1000000"},
  {"ProductId": "EMPTY-FLASH", "FlashSize": "1000000"},
  {"ProductId": "THIRTEEN", "FlashSize": "1000000"},
  {"ProductId": "PADDED", "FlashSize": "1000000"},
  {"ProductId": "TAB-ID", "FlashSize": "1000000"},
  {"ProductId": "NAMED", "FlashSize": "1000000"},
  {"ProductId": "CLEAN-3", "FlashSize": "2000000"},
  {
    "ProductId": "TWICE",
    "FlashSize": "1000000",
    "Config": "20000"
  },
  {
    "ProductId": "BIG-IMAGE",
    "FlashSize": "1000000",
    "Bootloader": "30000",
    "Kernel": "200000",
    "RootFS": "C00000"
  },
  {
    "productid": "TWELVE-CHARS",
    "FlashSize": "8192000",
    "Bootloader": "40000",
    "BootEnv": "10000",
    "Config": "10000",
    "Factory": "20000",
    "Kernel": "300000",
    "RootFS": "1800000",
    "Storage": "100000",
    "RWFS": "200000",
    "OtherPartitionTotal": "10000"
  }
]
)";
