#include "image/budgets.h"

#include <limits>

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

struct Unit {
  std::string_view name;
  std::string_view shownAs;
  std::int64_t bytes;
};

constexpr std::int64_t kKibi = 1024;
constexpr std::int64_t kKilo = 1000;

// As truncate(1) and dd(1) write them: a letter alone is binary.
constexpr Unit kUnits[] = {
    {"", "", 1},
    {"K", "KiB", kKibi},
    {"KiB", "KiB", kKibi},
    {"KB", "KB", kKilo},
    {"M", "MiB", kKibi* kKibi},
    {"MiB", "MiB", kKibi* kKibi},
    {"MB", "MB", kKilo* kKilo},
    {"G", "GiB", kKibi* kKibi* kKibi},
    {"GiB", "GiB", kKibi* kKibi* kKibi},
    {"GB", "GB", kKilo* kKilo* kKilo},
};

// Places finer than a byte of the largest unit, which keep the fraction's
// product with it within 64 bits.
constexpr std::size_t kMostPlaces = 9;

const Unit* findUnit(std::string_view name) {
  for (const Unit& unit : kUnits) {
    if (unit.name == name) return &unit;
  }
  return nullptr;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits, at least one; none too many for the result.
std::optional<std::int64_t> parseDigits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char digit : digits) {
    if (!isDigit(digit) || value > (kLargest - (digit - '0')) / 10) return std::nullopt;
    value = value * 10 + (digit - '0');
  }
  return value;
}

// "5", "2.5", "0.25": a whole number, then maybe a point and its decimal
// places, no more than `mostPlaces` of them.
struct Decimal {
  std::int64_t whole = 0;
  std::int64_t fraction = 0;  // the places as a whole number
  std::int64_t scale = 1;     // 10 to the number of places
};

std::optional<Decimal> parseDecimal(std::string_view text, std::size_t mostPlaces) {
  const std::size_t point = text.find('.');
  const std::string_view places = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (point != std::string_view::npos && (places.empty() || places.size() > mostPlaces)) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> whole = parseDigits(text.substr(0, point));
  const std::optional<std::int64_t> fraction = places.empty() ? 0 : parseDigits(places);
  if (!whole || !fraction) return std::nullopt;
  Decimal decimal{*whole, *fraction, 1};
  for (std::size_t place = 0; place < places.size(); ++place) decimal.scale *= 10;
  return decimal;
}

// Hundredths of a percent at most.
std::optional<std::int64_t> parseBasisPoints(std::string_view percent) {
  const std::optional<Decimal> share = parseDecimal(percent, 2);
  // A million percent is more than any budget means.
  if (!share || share->whole > 1000000) return std::nullopt;
  return share->whole * 100 + share->fraction * 100 / share->scale;
}

// "64" or "1.5" of `unit`, rounded down to a byte; a fraction only with a
// unit, since a byte has none.
std::optional<std::int64_t> bytesIn(std::string_view number, const Unit& unit) {
  const std::optional<Decimal> count = parseDecimal(number, unit.bytes == 1 ? 0 : kMostPlaces);
  if (!count) return std::nullopt;
  const std::int64_t part = count->fraction * unit.bytes / count->scale;
  if (count->whole > (kLargest - part) / unit.bytes) return std::nullopt;
  return count->whole * unit.bytes + part;
}

std::string sizeText(std::int64_t bytes, bool inKib) {
  return inKib ? std::to_string(bytes / 1024) + " KiB" : byteCount(bytes);
}

// The amount as the option gave it, with the bytes a share came to.
std::string amountText(const Amount& amount, std::int64_t bytes, bool inKib) {
  if (amount.unit == "%") return amount.number + "% (" + sizeText(bytes, inKib) + ")";
  if (amount.unit.empty()) return byteCount(bytes);
  return amount.number + " " + amount.unit;
}

// Whole KiB as the block shows them, unless the amount was given in bytes or
// the KiB hide the difference that decides.
bool inKib(const Amount& amount, std::int64_t smallerKib, std::int64_t largerKib) {
  return !amount.unit.empty() && smallerKib < largerKib;
}

void fail(ImageResult& result, ImageOutcome failure) {
  if (result.outcome == ImageOutcome::kFits) result.outcome = failure;
  result.failures.push_back(failure);
}

void checkMinFree(const Amount& minFree, ImageResult& result) {
  const std::int64_t max = *result.maxRomSize;
  const std::int64_t required = bytesOf(minFree, max);
  if (max - result.size >= required) return;
  const std::int64_t freeKib = max / 1024 - result.size / 1024;
  const bool kib = inKib(minFree, freeKib, required / 1024);
  result.headroomFinding = sizeText(kib ? freeKib * 1024 : max - result.size, kib) +
                           " free, less than the " + amountText(minFree, required, kib) +
                           " asked by -min-free";
  fail(result, ImageOutcome::kLowHeadroom);
}

void checkGrowth(const Amount& maxGrowth, ImageResult& result) {
  const std::int64_t before = *result.baselineSize;
  const std::int64_t allowed = bytesOf(maxGrowth, before);
  if (result.size - before <= allowed) return;
  const std::int64_t grownKib = result.size / 1024 - before / 1024;
  const bool kib = inKib(maxGrowth, allowed / 1024, grownKib);
  result.growthFinding = "grew by " + sizeText(kib ? grownKib * 1024 : result.size - before, kib) +
                         ", more than the " + amountText(maxGrowth, allowed, kib) +
                         " allowed by -max-growth";
  fail(result, ImageOutcome::kGrewTooMuch);
}

}  // namespace

std::optional<Amount> parseAmount(std::string_view text) {
  if (text.ends_with('%')) {
    text.remove_suffix(1);
    const std::optional<std::int64_t> basisPoints = parseBasisPoints(text);
    if (!basisPoints) return std::nullopt;
    return Amount{.number = std::string(text), .unit = "%", .basisPoints = *basisPoints};
  }
  std::size_t length = 0;
  while (length < text.size() && (isDigit(text[length]) || text[length] == '.')) ++length;
  const std::string_view number = text.substr(0, length);
  const Unit* unit = findUnit(text.substr(length));
  if (!unit) return std::nullopt;
  const std::optional<std::int64_t> bytes = bytesIn(number, *unit);
  if (!bytes) return std::nullopt;
  return Amount{.number = std::string(number), .unit = std::string(unit->shownAs), .bytes = *bytes};
}

std::int64_t bytesOf(const Amount& amount, std::int64_t whole) {
  if (amount.unit != "%") return amount.bytes;
  // In two parts, so that no product overflows for any size a file can have.
  const std::int64_t high = whole / 10000;
  const std::int64_t low = whole % 10000;
  if (amount.basisPoints != 0 && high > kLargest / amount.basisPoints) return kLargest;
  return high * amount.basisPoints + low * amount.basisPoints / 10000;
}

void applyBudgets(const Budgets& budgets, ImageResult& result) {
  if (result.outcome == ImageOutcome::kNotChecked) return;
  // Only an image that fits, checksums or not, has room to measure.
  const bool fits = result.maxRomSize && result.size <= *result.maxRomSize;
  if (budgets.minFree && fits) checkMinFree(*budgets.minFree, result);
  if (budgets.maxGrowth && result.baselineSize) checkGrowth(*budgets.maxGrowth, result);
}
