#include "report/reports.h"

#include "platform/console.h"
#include "report/text_report.h"

namespace {

void count(ImageCounts& counts, ImageOutcome outcome) {
  ++counts.images;
  switch (outcome) {
    case ImageOutcome::kFits:
      ++counts.fits;
      break;
    case ImageOutcome::kTooLarge:
      ++counts.tooLarge;
      break;
    case ImageOutcome::kUnknownProduct:
      ++counts.unknownProduct;
      break;
    case ImageOutcome::kNotChecked:
      break;
  }
}

}  // namespace

Result<bool> reportResult(Reports& reports, const ImageResult& result) {
  if (reports.text) {
    printOut(textBlock(result));
    if (!result.problem) endReportBlock();
  }
  if (result.problem) return {false, result.problem};
  count(reports.counts, result.outcome);
  return {result.outcome == ImageOutcome::kFits, {}};
}
