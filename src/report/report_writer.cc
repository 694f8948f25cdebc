/*
 * Runs a report's ending and keeps its first error, leaving the file work to the report file
 * functions.
 */
#include "report/report_writer.h"

#include <new>

Error ReportWriter::end(const Ending& ending) {
  Error error;
  try {
    error = writeEnding(ending, ended);
  } catch (const std::bad_alloc&) {
    error = {"out of memory"};
  }
  // Set after a failure too, so a second call asks for the report to be written again.
  ended = true;
  if (error) remember(error);
  return failure();
}

Destination FileReportWriter::destination() const {
  return toStandardOutput(file()) ? Destination::kStandardOutput : Destination::kFile;
}

const Error& FileReportWriter::failure() const { return file().failed; }

Error FileReportWriter::commit() { return commitReportFile(file()); }

void FileReportWriter::remember(const Error& error) {
  if (!file().failed) file().failed = error;
}
