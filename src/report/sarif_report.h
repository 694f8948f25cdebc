#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/path.h"
#include "report/report_writer.h"

// A path as a SARIF location names it: a relative one as a URI reference
// with "/" between the names, an absolute one as a file: URI; every byte but
// URI's unreserved characters percent-encoded.
std::string sarifUri(std::string_view path, PathRules rules);

// SARIF 2.1.0, for GitHub code scanning and other static-analysis
// dashboards: one rule per kind of finding, each catalogue finding a result
// at its line and column, each image that does not fit a result at its path
// below the swept directory.
Result<std::unique_ptr<ReportWriter>> openSarifWriter(const std::string& path,
                                                      const ReportSettings& settings);
