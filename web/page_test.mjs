// Runs the engine of the built page under Node on the end-to-end cases and
// compares every output byte for byte with what the console programs write.
//
//   node page_test.mjs PAGE CASES_DIR [SMALL_PAGE]
//
// PAGE is cardrestore.html; its worker's source is taken out of it and run
// here as the page's worker runs it, once with each of its engines (with
// SIMD, which Node has and so the worker picks by itself, and the portable
// one, which the test asks for). Each case of CASES_DIR that has both
// input files runs by both rules (cardrestore: single precision and the
// echo scrambledList.txt; cardrestore-onepass: double precision and
// cardOutput.txt) and with both line ends (Linux; Windows, whose expected
// texts are the Linux ones with CR LF line ends but where the case says
// otherwise, as tests/e2e/run_case.sh reads them): repairedCards.txt, the
// echo, the table of a --changes case (its standard output), the warnings
// (its standard error) and cardrestore's counts. Cases that expect a
// failure are left out: the page always has both lists. SMALL_PAGE, a page whose engine may take only
// 64 MiB, must report a list too large for that as out of memory.
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

const [pagePath, casesDir, smallPagePath] = process.argv.slice(2);
process.setMaxListeners(0);  // each engine started listens for uncaught exceptions

function workerOf(page) {
  const html = fs.readFileSync(page, "utf8");
  const found = /<script type="text\/plain" id="worker-source">([\s\S]*?)<\/script>/.exec(html);
  if (!found) throw new Error(`${page}: no worker source`);
  const run = new Function("postMessage", "require", "__dirname", "module", "exports",
                           `${found[1]}\nreturn { repair, isOutOfMemory };`);
  const progress = [];
  const worker = run((message) => progress.push(message), createRequire(import.meta.url), path.dirname(page),
                     undefined, undefined);
  return { ...worker, progress };
}

// The layers of a case's expectations of a program, most specific first, as
// tests/e2e/run_case.sh reads them: what a Windows build does differently
// beyond its line ends, then the program's own items, then those shared by
// the three programs (whose echo is files/scrambledList.txt).
function expectationLayers(dir, program, windows) {
  const layers = [];
  if (windows) {
    layers.push({ dir: path.join(dir, `expect-${program}.windows`), crlf: false, shared: false });
    layers.push({ dir: path.join(dir, "expect.windows"), crlf: false, shared: true });
  }
  layers.push({ dir: path.join(dir, `expect-${program}`), crlf: windows, shared: false });
  layers.push({ dir: path.join(dir, "expect"), crlf: windows, shared: true });
  return layers;
}

// The expected bytes of `item` (stdout, stderr, status, files/NAME) from the
// first layer that has it, or null.
function expectedItem(layers, item, echoName) {
  for (const layer of layers) {
    const name = layer.shared && item === `files/${echoName}` ? "files/scrambledList.txt" : item;
    const file = path.join(layer.dir, name);
    if (fs.existsSync(file)) return layer.crlf ? withCrLf(fs.readFileSync(file)) : fs.readFileSync(file);
  }
  return null;
}

const withCrLf = (bytes) => Buffer.from(bytes.toString("latin1").replace(/\n/g, "\r\n"), "latin1");

let failures = 0;
let checks = 0;
function expectSame(what, expected, actual) {
  ++checks;
  if (expected === null) {
    ++failures;
    console.log(`--- ${what}: the case expects nothing`);
    return;
  }
  const a = Buffer.from(actual);
  if (Buffer.compare(expected, a) === 0) return;
  ++failures;
  console.log(`--- ${what} differs\nexpected: ${JSON.stringify(expected.toString("latin1"))}\nactual:   ${JSON.stringify(a.toString("latin1"))}`);
}

const programs = [
  { name: "cardrestore", doublePrecision: false, echo: "scrambledList.txt" },
  { name: "cardrestore-onepass", doublePrecision: true, echo: "cardOutput.txt" },
];

const page = workerOf(pagePath);
let cases = 0;
for (const kind of ["simd", "portable"])
for (const caseName of fs.readdirSync(casesDir).sort()) {
  const dir = path.join(casesDir, caseName);
  const scrambled = path.join(dir, "input", "scrambled.txt");
  const reference = path.join(dir, "input", "reference.txt");
  if (!fs.existsSync(scrambled) || !fs.existsSync(reference)) continue;  // the page always has both lists
  const args = fs.existsSync(path.join(dir, "args")) ? fs.readFileSync(path.join(dir, "args"), "utf8").split("\n") : [];
  // The page has no --apply: a case of an applied table is the programs' alone.
  if (args.some((arg) => arg.startsWith("--apply"))) continue;
  if (kind === "simd") ++cases;
  const changes = args.includes("--changes");
  for (const program of programs) {
    for (const windowsLineEnds of [false, true]) {
      const layers = expectationLayers(dir, program.name, windowsLineEnds);
      if (!layers.some((layer) => fs.existsSync(layer.dir))) continue;
      const expected = (item) => expectedItem(layers, item, program.echo);
      if (Number(String(expected("status") || "0").trim()) !== 0) continue;
      const label = `${caseName} (${program.name}, ${windowsLineEnds ? "Windows" : "Linux"} line ends, ${kind})`;
      const result = await page.repair({
        cardList: fs.readFileSync(scrambled), references: fs.readFileSync(reference),
        cardListName: "scrambled.txt", referenceName: "reference.txt",
        doublePrecision: program.doublePrecision, windowsLineEnds,
      }, kind);
      expectSame(`${label}: engine`, Buffer.from(kind), Buffer.from(result.engine));
      expectSame(`${label}: repairedCards.txt`, expected("files/repairedCards.txt"), new Uint8Array(result.repairedCards));
      expectSame(`${label}: ${program.echo}`, expected(`files/${program.echo}`), new Uint8Array(result.echo));
      const stdout = expected("stdout") || Buffer.alloc(0);
      if (changes) expectSame(`${label}: changes.tsv`, stdout, new Uint8Array(result.changes));
      // The console gives the warning of swapped lists after those of the files.
      const warnings = [...result.warnings, ...(result.swappedLists ? [result.swappedLists] : [])]
        .map((line) => `${program.name}: warning: ${line}\n`).join("");
      expectSame(`${label}: warnings`, expected("stderr") || Buffer.alloc(0),
                 windowsLineEnds ? withCrLf(Buffer.from(warnings)) : Buffer.from(warnings));
      if (program.name === "cardrestore" && !changes) {
        const counts = `scrambled cards: ${result.counts.scrambled}\nrepaired cards: ${result.counts.repaired}\n`;
        const lines = stdout.toString("latin1").replace(/\r/g, "").split("\n");
        expectSame(`${label}: counts`, Buffer.from(lines.slice(-3).join("\n"), "latin1"), Buffer.from(counts));
      }
      expectSame(`${label}: repaired and unmatched cards add up`, Buffer.from(String(result.counts.scrambled)),
                 Buffer.from(String(result.counts.repaired + result.counts.unmatched)));
    }
  }
}
if (cases === 0) {
  console.log(`no cases with both inputs in ${casesDir}`);
  process.exit(1);
}

// Progress: posted by 4,096 cards and at the end, never past the total;
// and the engine that the worker picks by itself under Node.
{
  const lines = Array.from({ length: 10000 }, (_, i) => `Lanterm ${i % 7}|{1}|1|Artifact|1\n`).join("");
  page.progress.length = 0;
  const result = await page.repair({ cardList: Buffer.from(lines), references: Buffer.from("Lantern 1\n"),
                                     cardListName: "a", referenceName: "b", doublePrecision: false,
                                     windowsLineEnds: false });
  const done = page.progress.map((m) => `${m.done}/${m.total}`).join(" ");
  expectSame("progress", Buffer.from("4096/10000 8192/10000 10000/10000"), Buffer.from(done));
  expectSame("the engine picked under Node", Buffer.from("simd"), Buffer.from(result.engine));
}

if (smallPagePath) {
  const small = workerOf(smallPagePath);
  const card = "Emberclaw Drkae|{3}{R}{R}|5|Creature — Dragon|2\n";
  const cardList = Buffer.from(card.repeat(Math.ceil((48 << 20) / card.length)));
  let outcome = "no failure";
  try {
    await small.repair({ cardList, references: Buffer.from("Emberclaw Drake\n"), cardListName: "a", referenceName: "b",
                         doublePrecision: false, windowsLineEnds: false });
  } catch (error) {
    outcome = small.isOutOfMemory(error) ? "out of memory" : `another failure: ${error}`;
  }
  expectSame("a 48 MiB list in 64 MiB", Buffer.from("out of memory"), Buffer.from(outcome));
}

console.log(`${cases} cases, ${checks} checks, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
