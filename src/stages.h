#pragma once

#include <optional>

#include "image/budgets.h"
#include "image/image_result.h"
#include "platform/error.h"
#include "report/json_baseline.h"
#include "report/reports.h"

// The steps a result takes between its check and the reports, and the
// threads that may take each:
// - ahead, on whichever thread checked it, in no order, once it is made:
//   its budgets, its text block and its JSON object, unless they wait for
//   the baseline;
// - in turn, on the sweep's thread alone, in sweep order: the baseline's
//   match, which marks what the run found, then the budgets not met ahead,
//   which may measure growth since the baseline; then, with -keep-going,
//   the problem set aside as the result's own; then the reports.
// A result records whether it was readied ahead, so that its turn does what
// is left and no more, whichever thread readied it, if any.
struct Stages {
  std::optional<Baseline> baseline;
  Budgets budgets;
  bool textBlocks = false;   // the text report shows a block for each result
  bool jsonObjects = false;  // the JSON report holds an object for each
};

// What a problem with one entry does to the run.
enum class OnProblem {
  kEnd,       // it ends the run, once the results before it are reported
  kSetAside,  // it is that entry's failing result, and the run goes on
};

// Any thread: only what depends on the result alone.
void readyAhead(const Stages& stages, ImageResult& result);
// The sweep's thread, in sweep order: the rest, then the reports; yes when
// the image fits. A problem that ends the run comes back.
Result<bool> passOn(Stages& stages, Reports& reports, OnProblem onProblem, ImageResult& result);

// The two as the checks take them.
ResultHook readyingAhead(const Stages& stages);
ResultSink passingOn(Stages& stages, Reports& reports, OnProblem onProblem);
