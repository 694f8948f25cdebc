#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/image_result.h"

// A number of bytes, given as such ("65536"), with a unit of powers of 1024
// ("64K", "64KiB", "1.5MiB") or of 1000 ("64KB"), or as a share of another
// size ("5%", "2.5%").
struct Amount {
  std::string number;  // as given, without its unit
  std::string unit;    // "", "KiB", "MiB", "GiB", "KB", "MB", "GB" or "%"
  std::int64_t bytes = 0;
  std::int64_t basisPoints = 0;  // of a share: hundredths of a percent

  bool operator==(const Amount&) const = default;
};

// The forms parseAmount takes, for a message about one it does not.
inline constexpr std::string_view kAmountForms =
    "give bytes (65536), K, M or G or KiB, MiB or GiB (powers of 1024), KB, MB or GB (powers "
    "of 1000), as in 64K or 1.5MiB, or a share such as 5%";

std::optional<Amount> parseAmount(std::string_view text);
// The bytes `amount` stands for, of `whole` when it is a share; a share
// rounds down to whole bytes.
std::int64_t bytesOf(const Amount& amount, std::int64_t whole);

// What an image may use up beyond fitting its product.
struct Budgets {
  std::optional<Amount> minFree;    // -min-free: of the product's maximum
  std::optional<Amount> maxGrowth;  // -max-growth: of the size in the baseline
};

// Fails a checked image that fits but breaks a budget: the first one broken
// gives the outcome, each one a finding.
void applyBudgets(const Budgets& budgets, ImageResult& result);
