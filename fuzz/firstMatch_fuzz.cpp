// Fuzz target: the matching decision against the plain model.
//
// A reference list (long enough, often, for the finder's index) and several
// card names, some references made from a name by a few edits so that the
// tolerance test is often near its boundary:
// FirstMatchFinder, prepared once, answers every name (one of them twice) with the index of the
// first reference that the plain scan (full-table distance, literal test, in
// list order) finds, in both precisions.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "matching/firstMatch.h"
#include "tests/model/plainModel.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// `base` changed by a few edits that the input chooses.
std::string edited(FuzzedDataProvider& in, std::string base) {
  const int edits = in.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < edits; ++i) {
    const int kind = in.ConsumeIntegralInRange(0, 2);
    const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, base.size());
    const char byte = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
    if (kind == 0) {
      base.insert(base.begin() + static_cast<std::ptrdiff_t>(at), byte);
    } else if (at < base.size()) {
      if (kind == 1)
        base.erase(at, 1);
      else
        base[at] = byte;
    }
  }
  return base;
}

// A card-like name of 4 to 40 letters and spaces, fixed by `seed`.
std::string filler(unsigned seed) {
  std::minstd_rand draw(seed + 1);
  std::string name(4 + draw() % 37, ' ');
  for (char& byte : name) byte = "abcdefghijklmnopqrstuvwxyz  "[draw() % 28];
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Precision precision = in.ConsumeBool() ? Precision::Single : Precision::Double;

  std::vector<std::string> names;
  const int nameCount = in.ConsumeIntegralInRange(1, 8);
  names.reserve(static_cast<std::size_t>(nameCount) + 1);
  for (int i = 0; i < nameCount; ++i) {
    if (in.ConsumeBool()) {
      names.push_back(in.ConsumeRandomLengthString(300));
    } else {  // the default once the input runs out
      names.push_back(edited(in, filler(in.ConsumeIntegralInRange(0U, 200U))));
    }
  }

  // Up to 160 references, so that lists long enough for the finder's index
  // come up often: fillers (made from their place in the list, costing no
  // input, the default once the input runs out), copies of a name with a
  // few edits, strings from the input, and empty names.
  std::vector<std::string> references;
  const int referenceCount = 160 - in.ConsumeIntegralInRange(0, 160);
  for (int i = 0; i < referenceCount; ++i) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: references.push_back(filler(static_cast<unsigned>(i))); break;
      case 1:
        references.push_back(edited(in, names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)]));
        break;
      case 2: references.push_back(in.ConsumeRandomLengthString(300)); break;
      default: references.emplace_back(); break;
    }
  }

  // The first name is asked again at the end: answers are remembered.
  names.push_back(names.front());
  FirstMatchFinder finder(references, precision);
  for (const std::string& name : names) {
    const long long expected = plainmodel::firstMatch(name, references, precision == Precision::Single);
    const std::size_t found = finder.find(name);
    check(expected < 0 ? found == FirstMatchFinder::none : found == static_cast<std::size_t>(expected));
  }
  return 0;
}
