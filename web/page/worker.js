// The worker of the page: runs one repair per message in the engine
// (createCardrestoreEngine and its two modules in base64,
// cardrestoreEngineWasm, above it in the same source) and posts its
// progress and its outputs back. The module built with WebAssembly SIMD
// runs where the browser validates a small SIMD module, the portable one
// (the same engine and outputs, slower) elsewhere; nothing in a message
// chooses. Each repair gets an engine of its own, made from the module
// compiled once in this worker, so that a later run finds the code the
// browser has optimised meanwhile; the page ends the worker with
// terminate() to cancel.
//
// Message in: { cardList, references: ArrayBuffer; cardListName,
// referenceName: string; doublePrecision, windowsLineEnds: boolean }.
// Messages out: { type: "progress", done, total }, then
// { type: "done", repairedCards, echo, changes: ArrayBuffer, warnings: [],
// crLfKept, windowsRepaired (where crLfKept under Linux line ends: the
// cards that Windows line ends repair), swappedLists: string ("": the
// lists look right), counts:
// { scrambled, repaired, unmatched }, milliseconds,
// engine: "simd" or "portable" } or
// { type: "failed", outOfMemory: boolean, message }.
"use strict";

function copyIn(engine, bytes) {
  const buffer = engine._cardrestore_bytes(bytes.byteLength);
  engine.HEAPU8.set(new Uint8Array(bytes), engine._cardrestore_bytes_data(buffer));
  return buffer;
}

function cString(engine, text) {
  const bytes = new TextEncoder().encode(text);
  const at = engine._malloc(bytes.length + 1);
  engine.HEAPU8.set(bytes, at);
  engine.HEAPU8[at + bytes.length] = 0;
  return at;
}

// A copy of output `which` (see web/binding.cpp) of its own.
function copyOut(engine, result, which) {
  const at = engine._cardrestore_output(result, which);
  const size = engine._cardrestore_output_size(result, which);
  return engine.HEAPU8.slice(at, at + size).buffer;
}

function isOutOfMemory(error) {
  const text = String(error && error.message ? error.message : error);
  return error instanceof RangeError || /out of memory|Cannot enlarge memory|OOM|Array buffer allocation failed/i.test(text);
}

// A function () -> v128 (i32.const 0, i8x16.splat, i8x16.popcnt): valid
// only where the browser has WebAssembly's final 128-bit SIMD.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
                                   65, 0, 253, 15, 253, 98, 11]);
const engineKind = () => (WebAssembly.validate(SIMD_PROBE) ? "simd" : "portable");

const compiledEngines = {};
function compiledModule(kind) {
  if (!compiledEngines[kind]) {
    compiledEngines[kind] = WebAssembly.compile(Uint8Array.from(atob(cardrestoreEngineWasm[kind]), (c) => c.charCodeAt(0)));
  }
  return compiledEngines[kind];
}

function newEngine(kind, quiet = false) {
  return new Promise((resolve, reject) => {
    createCardrestoreEngine({
      instantiateWasm: (imports, receiveInstance) => {
        compiledModule(kind).then((module) => WebAssembly.instantiate(module, imports))
          .then((instance) => receiveInstance(instance), reject);
        return {};
      },
      onProgress: (done, total) => { if (!quiet) postMessage({ type: "progress", done, total }); },
      print: () => {},
      printErr: () => {},
    }).then(resolve, reject);
  });
}

// `kind` is left to the browser's abilities but in the tests under Node.
// The engine's result of `job` with the line ends `windowsLineEnds`.
async function run(job, kind, windowsLineEnds, quiet) {
  const engine = await newEngine(kind, quiet);
  const cards = copyIn(engine, job.cardList);
  const references = copyIn(engine, job.references);
  const cardListName = cString(engine, job.cardListName);
  const referenceName = cString(engine, job.referenceName);
  const result = engine._cardrestore_run(cards, references, cardListName, referenceName,
                                         job.doublePrecision ? 1 : 0, windowsLineEnds ? 1 : 0);
  return { engine, result };
}

async function repair(job, kind = engineKind()) {
  const started = performance.now();
  const { engine, result } = await run(job, kind, job.windowsLineEnds, false);
  const milliseconds = performance.now() - started;
  const done = {
    type: "done",
    repairedCards: copyOut(engine, result, 0),
    echo: copyOut(engine, result, 1),
    changes: copyOut(engine, result, 2),
    warnings: new TextDecoder().decode(copyOut(engine, result, 3)).split("\n").filter((line) => line !== ""),
    crLfKept: engine._cardrestore_count(result, 3) !== 0,
    swappedLists: new TextDecoder().decode(copyOut(engine, result, 4)),
    counts: {
      scrambled: engine._cardrestore_count(result, 0),
      repaired: engine._cardrestore_count(result, 1),
      unmatched: engine._cardrestore_count(result, 2),
    },
    milliseconds,
    engine: kind,
  };
  engine._cardrestore_free(result);
  // Kept CRs cost repairs: the warning says how many cards the Windows
  // line ends would repair, from a second run that shows no progress.
  if (done.crLfKept && !job.windowsLineEnds) {
    try {
      const other = await run(job, kind, true, true);
      done.windowsRepaired = other.engine._cardrestore_count(other.result, 1);
      other.engine._cardrestore_free(other.result);
    } catch (error) {
      // Without the room for a second run the warning goes without the figure.
    }
  }
  return done;
}

if (typeof self !== "undefined" && typeof WorkerGlobalScope !== "undefined" && self instanceof WorkerGlobalScope) {
  self.onmessage = async (event) => {
    try {
      const done = await repair(event.data);
      postMessage(done, [done.repairedCards, done.echo, done.changes]);
    } catch (error) {
      postMessage({ type: "failed", outOfMemory: isOutOfMemory(error), message: String(error && error.message ? error.message : error) });
    }
  };
}
