/*
 * Prepares a result on the thread that checked it or finishes it in its turn, with the readied
 * flag telling passOn whether the budgets are still due.
 */
#include "stages.h"

#include "report/json_report.h"
#include "report/text_report.h"

void readyAhead(const Stages& stages, ImageResult& result) {
  if (stages.baseline) return;
  applyBudgets(stages.budgets, result);
  if (stages.textBlocks) {
    result.textAhead.clear();
    appendTextBlock(result.textAhead, result);
  }
  if (stages.jsonObjects) {
    result.jsonAhead.clear();
    appendImageJson(result.jsonAhead, result);
  }
  // Set last: an exception while appending skips it, so passOn applies the budgets itself.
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
  // Stages and reports are held by reference and must outlive the sink; onProblem is copied.
  return [&stages, &reports, onProblem](ImageResult& result) {
    return passOn(stages, reports, onProblem, result);
  };
}
