#include "stages.h"

#include <string>

#include "report/json_report.h"
#include "report/text_report.h"

namespace {

// Rendered into room the thread keeps for the largest, then kept at its own
// size: room for the largest in each of the window's results was a page
// fault, which costs as much as a check, for every few images.
void renderAhead(std::string& kept, void (*render)(std::string&, const ImageResult&),
                 const ImageResult& result) {
  thread_local std::string scratch;
  scratch.clear();
  render(scratch, result);
  kept.assign(scratch);
}

}  // namespace

void readyAhead(const Stages& stages, ImageResult& result) {
  if (stages.baseline) return;
  applyBudgets(stages.budgets, result);
  if (stages.textBlocks) renderAhead(result.textAhead, appendTextBlock, result);
  if (stages.jsonObjects) renderAhead(result.jsonAhead, appendImageJson, result);
  result.readied = true;
}

Result<bool> passOn(Stages& stages, Reports& reports, OnProblem onProblem, ImageResult& result) {
  if (!result.readied) {
    if (stages.baseline) compareWithBaseline(*stages.baseline, result);
    applyBudgets(stages.budgets, result);
  }
  if (onProblem == OnProblem::kSetAside) result.problem = {};
  return reportResult(reports, result);
}

ResultHook readyingAhead(const Stages& stages) {
  return [&stages](ImageResult& result) { readyAhead(stages, result); };
}

ResultSink passingOn(Stages& stages, Reports& reports, OnProblem onProblem) {
  return [&stages, &reports, onProblem](ImageResult& result) {
    return passOn(stages, reports, onProblem, result);
  };
}
