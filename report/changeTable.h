#ifndef REPORT_CHANGETABLE_H
#define REPORT_CHANGETABLE_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "cards/Cards.h"
#include "matching/tolerance.h"
#include "report/runStatus.h"

// The table that --changes prints on standard output in place of the usual
// console lines: tab-separated, a header line
//   line  status  name as read  new name  distance  largest passing
// then one row per card, in list order, whose name the repair changed
// ("repaired", with the distance to the new name) or that no reference name
// passes ("unmatched", an empty new name and "-" as distance). A card whose
// first passing name is its own is not listed. "line" is the card's line in
// the card-list file, counted from 1; "largest passing" the largest distance
// that the tolerance allows for the name's length, "-" for an empty name,
// which nothing passes. Names are written by escapeName(), so that every
// row has six fields. A table is the `onCard` of the repair pass
// (matching/repairPass.h); finish() prints what is left after the pass.
class ChangeTable {
 public:
  // Starts with the header line. `print(lines)` takes the table in pieces of
  // whole lines, each line but the last ending in '\n', and ends the last
  // one itself, as RunStatus::printLine does.
  ChangeTable(std::function<void(std::string_view)> print, Tolerance tolerance);
  // The table printed on standard output through `status`, which must
  // outlive the table.
  ChangeTable(RunStatus& status, Tolerance programTolerance)
      : ChangeTable([&status](std::string_view lines) { status.printLine(lines); }, programTolerance) {}

  // One card of the repair pass: `index` is its place in the card list
  // (one less than its line number, as every line read is one card),
  // `newName` the name it got, or nullptr when no reference name passes.
  void operator()(std::size_t index, const CardView& read, const std::string_view* newName);

  // Prints the rows not printed yet. The rows are printed in pieces of
  // about 64 KiB, not flushed one by one.
  void finish();

 private:
  static constexpr std::size_t kPiece = std::size_t{64} * 1024;

  std::function<void(std::string_view)> print;
  Tolerance tolerance;
  std::string pending;  // whole lines, each ending in '\n'
};

// `name` with each tab, CR, backslash and double quote written as \t, \r,
// \\ and \", and every other byte below 0x20 and 0x7F as \x and two
// upper-case hex digits (\x0A, \x7F); all other bytes, those of UTF-8
// included, as they are. So a field never holds a tab, and never begins
// with the quote mark by which readers of TSV (spreadsheets, Python's csv)
// would start a quoted field, so that they read back the six fields as
// written, and awk -F'\t' does too.
std::string escapeName(std::string_view name);

#endif
