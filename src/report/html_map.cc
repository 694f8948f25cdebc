/*
 * Draws a product's flash as inline SVG, with one bar for the partitions and one for each image
 * shown. productMap takes the sizes from the catalogue, addToMap ranks the images as they come in,
 * and renderMap turns the finished map into HTML. Both kinds of bar use the same Geometry, whose
 * unit is one byte, so an image's bar starts exactly below the firmware area. Sizes are clamped
 * for drawing only; the texts give the numbers as they are.
 */
#include "report/html_map.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "catalogue/size_text.h"
#include "report/html_text.h"

namespace {

// A size the catalogue may give as negative takes no room on the bar.
std::int64_t drawn(std::int64_t size) { return std::max<std::int64_t>(size, 0); }

// Where the firmware area starts, and the flash's drawn width: the bars
// measure in bytes, so that nothing is rounded before the browser draws it.
struct Geometry {
  // The sum of the drawn partitions, which come before the area.
  std::int64_t areaStart = 0;
  std::int64_t width = 0;
};

// Partitions of 100 and 200 bytes with an area of 700 give a start of 300 and a width of 1000.
Geometry geometryOf(const ProductMap& map) {
  const std::int64_t start =
      std::accumulate(map.partitions.begin(), map.partitions.end(), std::int64_t{0},
                      [](std::int64_t sum, std::int64_t size) { return sum + drawn(size); });
  return {start, start + drawn(map.firmwareArea)};
}

std::string exactly(std::int64_t bytes) {
  return readableSize(bytes) + " (" + std::to_string(bytes) + " bytes)";
}

// The view box is one unit high and as many units wide as the flash has bytes; without
// preserveAspectRatio="none" the browser would keep that extreme ratio instead of stretching the
// bar to its box. The label goes in as it is, so callers escape names first.
std::string svgOpen(std::string_view kind, std::int64_t width, const std::string& label) {
  return R"(<svg class=")" + std::string(kind) + R"(" viewBox="0 0 )" + std::to_string(width) +
         R"( 1" preserveAspectRatio="none" role="img" aria-label=")" + label + R"(">)";
}

// The title is inserted as HTML, so a caller has to escape what comes from outside.
std::string rect(std::string_view kind, std::int64_t x, std::int64_t width,
                 const std::string& title) {
  return R"(<rect class=")" + std::string(kind) + R"(" x=")" + std::to_string(x) + R"(" width=")" +
         std::to_string(width) + R"(" height="1"><title>)" + title + "</title></rect>";
}

// The line has no width in bytes. Without the non-scaling stroke its thickness would be scaled
// with the view box, where one unit is a single byte.
std::string mark(std::string_view kind, std::int64_t x, const std::string& title) {
  const std::string at = std::to_string(x);
  return R"(<line class=")" + std::string(kind) + R"(" x1=")" + at + R"(" x2=")" + at +
         R"(" y1="0" y2="1" vector-effect="non-scaling-stroke"><title>)" + title +
         "</title></line>";
}

std::string strip(const ProductMap& map, const Geometry& geometry) {
  std::string parts;
  std::string legend;
  std::string label = htmlText(map.productId) + ", flash " + readableSize(geometry.width);
  std::string_view separator = ": ";
  std::int64_t x = 0;
  // One pass more than there are partitions: the last one draws the firmware area.
  for (std::size_t at = 0; at <= map.partitions.size(); ++at) {
    const bool area = at == map.partitions.size();
    const std::int64_t size = area ? map.firmwareArea : map.partitions[at];
    // An empty partition gets neither a bar nor a legend entry, but the area is named even when it
    // is empty.
    if (drawn(size) == 0 && !area) continue;
    // The class comes from the partition's index, not from how many were drawn, so skipping an
    // empty one does not shift the colours of the rest.
    const std::string kind = area ? "area" : "p" + std::to_string(at);
    const std::string name =
        area ? "firmware area (image maximum)" : std::string(keyName(kPartitionFields[at]));
    parts += rect(kind, x, drawn(size), name + ": " + exactly(size));
    legend.append(R"(<li><i class="sw )").append(kind).append(R"("></i>)").append(name);
    legend.append(" ").append(readableSize(size)).append("</li>");
    label += std::string(separator) + name + " " + readableSize(size);
    separator = ", ";
    // Advancing by the drawn size brings x to geometry.areaStart when the area's turn comes.
    x += drawn(size);
  }
  return svgOpen("strip", geometry.width, label) + parts + "</svg><ul class=\"legend\">" + legend +
         "</ul>";
}

// The share of the firmware area, truncated to a tenth of a percent.
std::string share(std::int64_t size, std::int64_t whole) {
  // Without a positive whole there is no share to give, and the division below is never reached.
  if (whole <= 0) return "";
  // Size times 1000 could overflow 64-bit integers, hence long double. 1999 of 2000 bytes gives
  // 999.5, cut to 999 and shown as 99.9%, so an image that is not quite full never reads as
  // 100.0%.
  const auto tenths = static_cast<std::int64_t>(static_cast<long double>(size) * 1000 / whole);
  return " (" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%)";
}

std::string imageBar(const ProductMap& map, const Geometry& geometry, const MapImage& image) {
  const std::int64_t area = drawn(map.firmwareArea);
  // Taken from the sizes as they are, so an image over the maximum gives a negative number, worded
  // below as the amount over.
  const std::int64_t free = map.firmwareArea - image.size;
  const std::string name = htmlText(image.name);
  std::string numbers =
      readableSize(image.size) + " of " + readableSize(map.firmwareArea) +
      share(image.size, map.firmwareArea) +
      (free < 0 ? ", " + readableSize(-free) + " over" : ", " + readableSize(free) + " free");
  // SVG paints in document order: the whole area comes first, the image covers it from the left,
  // and what stays visible is the free space.
  std::string bar = rect("area", geometry.areaStart, area, "free: " + exactly(free));
  // An image larger than the area fills it and stops at the flash's end; its title still gives the
  // full size. The colour follows the outcome, so an image that failed for another reason than its
  // size is drawn as "over" too.
  bar += rect(image.failure.empty() ? "used" : "over", geometry.areaStart,
              std::min(drawn(image.size), area), name + ": " + exactly(image.size));
  // The line stands where the required free space begins: with an area of 1000 and 100 bytes to
  // keep free, at 900 within the area. A requirement larger than the area puts it at the area's
  // start.
  if (map.minFree) {
    bar +=
        mark("minfree", geometry.areaStart + std::clamp(area - *map.minFree, std::int64_t{0}, area),
             "-min-free: " + exactly(*map.minFree));
    numbers += ", -min-free " + readableSize(*map.minFree);
  }
  // The earlier size is kept within the area in the same way as the current one, while the change
  // is worked out from the sizes as they are.
  if (image.baselineSize) {
    bar += mark("before", geometry.areaStart + std::min(drawn(*image.baselineSize), area),
                "in the baseline: " + exactly(*image.baselineSize));
    numbers += ", " + readableChange(image.size - *image.baselineSize) + " since the baseline (" +
               readableSize(*image.baselineSize) + ")";
  }
  const std::string word =
      image.failure.empty() ? ""
                            : "<b class=\"word\">\xE2\x9C\x97 " + htmlText(image.failure) + "</b> ";
  return "<li class=\"" + std::string(image.failure.empty() ? "ok" : "bad") + "\">" + word +
         "<code>" + name + "</code> <span class=\"muted\">" + numbers + "</span>" +
         svgOpen("fill", geometry.width, name + ": " + numbers) + bar + "</svg></li>";
}

}  // namespace

ProductMap productMap(const OstrelRomConfig& product) {
  ProductMap map{.productId = product.ProductId, .firmwareArea = product.MaxRomSize};
  for (std::size_t at = 0; at < kPartitionFields.size(); ++at) {
    // A partition whose text gives no number counts as 0, so it takes no room and is left out of
    // the bar.
    map.partitions[at] = hex2int(product.*kPartitionFields[at]).value_or(0);
  }
  return map;
}

// Keeps the list sorted by size, largest first, and at most kImagesShown long, so memory does not
// grow with the number of images. The comparison is strict, so among equal sizes the one added
// first stays ahead. With a full list whose smallest is 50, another 50 is dropped, while a 60 goes
// in and pushes the last one out.
void addToMap(ProductMap& map, MapImage image) {
  // Counted before the early return, as the heading gives all images, not just those drawn.
  ++map.images;
  std::vector<MapImage>& fullest = map.fullest;
  const auto at = std::find_if(fullest.begin(), fullest.end(),
                               [&](const MapImage& shown) { return shown.size < image.size; });
  if (at == fullest.end() && fullest.size() == ProductMap::kImagesShown) return;
  fullest.insert(at, std::move(image));
  if (fullest.size() > ProductMap::kImagesShown) fullest.pop_back();
}

std::string renderMap(const ProductMap& map) {
  const Geometry geometry = geometryOf(map);
  std::string html = "<section class=\"map\"><h3>" + htmlText(map.productId) + "</h3>";
  // Signed like the count of images it is compared with.
  const auto shown = static_cast<std::int64_t>(map.fullest.size());
  html += "<p class=\"muted\">flash " + readableSize(geometry.width) + ", firmware area " +
          readableSize(map.firmwareArea) + "; " + std::to_string(map.images) +
          (map.images == 1 ? " image" : " images") +
          (shown < map.images ? ", the " + std::to_string(shown) + " fullest shown" : "") + "</p>";
  // A view box of no width draws nothing, so the map ends after its heading line.
  if (geometry.width <= 0) return html + "</section>";
  html += strip(map, geometry) + "<ul class=\"fills\">";
  for (const MapImage& image : map.fullest) html += imageBar(map, geometry, image);
  return html + "</ul></section>";
}
