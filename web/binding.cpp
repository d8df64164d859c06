// The page's way into the engine: plain C functions exported from the
// WebAssembly module, called by the worker (page/worker.js).
//
// The worker asks for two byte buffers (cardrestore_bytes), fills them with
// the files' bytes straight in the module's memory, runs the repair
// (cardrestore_run, which takes both buffers over) and copies each output
// out (cardrestore_output, cardrestore_output_size) before freeing the
// result (cardrestore_free). Progress goes to Module.onProgress(done, total).

#include <emscripten.h>

#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "web/pageRun.h"

EM_JS(void, reportProgress, (double done, double total), {
  if (Module["onProgress"]) Module["onProgress"](done, total);
});

// Exhausted memory ends the call with a JavaScript exception that the
// worker recognises; the module is not used again after it.
EM_JS(void, throwOutOfMemory, (), { throw new Error("cardrestore: out of memory"); });

namespace {

// What cardrestore_output gives, by number: the three files, then the
// warnings, one a line, then the one that the lists look swapped.
struct PageResult {
  PageOutputs outputs;
  std::string warnings;
};

// 0: repairedCards.txt, 1: the echo, 2: changes.tsv, 3: the warnings, 4:
// the warning that the lists look swapped (empty: none).
const std::string& output(const PageResult* result, int which) {
  switch (which) {
    case 0:
      return result->outputs.repairedCards;
    case 1:
      return result->outputs.echo;
    case 2:
      return result->outputs.changes;
    case 4:
      return result->outputs.swappedLists;
    default:
      return result->warnings;
  }
}

}  // namespace

extern "C" {

// A buffer of `size` bytes for the worker to fill.
EMSCRIPTEN_KEEPALIVE std::string* cardrestore_bytes(std::size_t size) { return new std::string(size, '\0'); }
EMSCRIPTEN_KEEPALIVE char* cardrestore_bytes_data(std::string* bytes) { return bytes->data(); }

// Runs the repair on the two buffers, which it deletes, with the file names
// that the warnings give.
EMSCRIPTEN_KEEPALIVE PageResult* cardrestore_run(std::string* cardList, std::string* references,
                                                 const char* cardListName, const char* referenceName,
                                                 int doublePrecision, int windowsLineEnds) {
  std::string cardBytes = std::move(*cardList);
  delete cardList;
  std::string referenceBytes = std::move(*references);
  delete references;
  std::set_new_handler(throwOutOfMemory);
  PageRules rules;
  rules.doublePrecision = doublePrecision != 0;
  rules.windowsLineEnds = windowsLineEnds != 0;
  auto* result = new PageResult;
  result->outputs = runForPage(std::move(cardBytes), std::move(referenceBytes), cardListName, referenceName, rules,
                               [](std::size_t done, std::size_t total) {
                                 reportProgress(static_cast<double>(done), static_cast<double>(total));
                               });
  for (const std::string& warning : result->outputs.warnings) result->warnings += warning + "\n";
  return result;
}

EMSCRIPTEN_KEEPALIVE const char* cardrestore_output(const PageResult* result, int which) {
  return output(result, which).data();
}
EMSCRIPTEN_KEEPALIVE double cardrestore_output_size(const PageResult* result, int which) {
  return static_cast<double>(output(result, which).size());
}

// 0: scrambled cards, 1: repaired cards, 2: unmatched cards, 3: 1 when an
// input has CR LF line ends that the rules keep as data (a warning said so).
EMSCRIPTEN_KEEPALIVE double cardrestore_count(const PageResult* result, int which) {
  const PageOutputs& o = result->outputs;
  switch (which) {
    case 0:
      return static_cast<double>(o.scrambledCards);
    case 1:
      return static_cast<double>(o.repairedCount);
    case 2:
      return static_cast<double>(o.unmatchedCount);
    default:
      return o.crLfKept ? 1 : 0;
  }
}

EMSCRIPTEN_KEEPALIVE void cardrestore_free(PageResult* result) { delete result; }

}  // extern "C"
