#pragma once

#include <memory>
#include <string>

#include "image/image_result.h"
#include "report/report_writer.h"

// What -v says of an image that does not fit: a line for each failure, each
// naming it by its path as reached, so that a log of a sweep tells which image
// failed; none for one that fits.
std::string failingLines(const ImageResult& result);

// What -v says on standard error: the catalogue in use, then at the end what
// failed and the counts, or where a fatal run stopped.
std::unique_ptr<ReportWriter> openVerboseWriter();
