#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/junit_report.h"
#include "report/markdown_report.h"
#include "report/report_writer.h"
#include "report/sarif_report.h"

// Opens a report at `path`, "-" being standard output; the temporary file is
// made at once, so that a path that cannot be written ends the run before
// any image is checked.
using OpenReport = Result<std::unique_ptr<ReportWriter>> (*)(const std::string& path,
                                                             const ReportSettings& settings);

// A report the command line can ask for, by the option that names its path.
struct ReportFormat {
  std::string_view name;  // the option's, without its dash
  std::string_view usage;
  OpenReport open = nullptr;
  // Its report serves a later run as the baseline, and so may take the place
  // of the one this run reads: that is read whole before any report is put
  // in place.
  bool servesAsBaseline = false;
};

// Every format there is; the usage text lists them by name among the other
// options. The reports are opened in this order and put in place in the
// reverse one: the JSON report, the one dearest to write again, last.
inline constexpr ReportFormat kReportFormats[] = {
    {"json", "also write a JSON report to this file (\"-\": standard output, in place of the text)",
     openJsonWriter, true},
    {"junit", "also write a JUnit XML report to this file (\"-\": standard output)",
     openJunitWriter},
    {"markdown",
     "also write a summary in GitHub-flavoured Markdown to this file, for a pull request or a CI "
     "job's summary (\"-\": standard output, in place of the text)",
     openMarkdownWriter},
    {"sarif",
     "also write a SARIF 2.1.0 log to this file, for GitHub code scanning and other "
     "static-analysis dashboards (\"-\": standard output, in place of the text)",
     openSarifWriter},
    {"html",
     "also write a page of HTML to this file that draws each product's flash and every "
     "image's fill, for a person to look at (\"-\": standard output, in place of the text)",
     openHtmlWriter},
};
inline constexpr std::size_t kReportFormatCount = std::size(kReportFormats);

// Each format's path, in the order of kReportFormats; an empty one asks for
// no such report, and "-" puts one on standard output in place of the text.
using ReportPaths = std::array<std::string, kReportFormatCount>;

// The format an option names, by its place in kReportFormats, if any.
std::optional<std::size_t> reportFormatNamed(std::string_view name);
