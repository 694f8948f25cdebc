/*
 * Looks a format up by its exact name, giving its index or nothing.
 */
#include "report/report_formats.h"

std::optional<std::size_t> reportFormatNamed(std::string_view name) {
  for (std::size_t format = 0; format < kReportFormatCount; ++format) {
    if (kReportFormats[format].name == name) return format;
  }
  return std::nullopt;
}
