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

// The review as the page applies it (reviewIndex() and reviewedOutputs()
// of its script, which copy the run's bytes between the rows chosen)
// against a plain model that rebuilds every row, on runs of the engine over
// random lists (names with the table's escapes, not ASCII, empty), by both
// line ends, with random choices from a fixed seed.
{
  const html = fs.readFileSync(pagePath, "utf8");
  const script = html.slice(html.lastIndexOf("<script>") + "<script>".length);
  const review = new Function(`${script.slice(0, script.indexOf("\n(() => {\n"))}\nreturn { reviewIndex, reviewedOutputs, reviewChoicesOf };`)();
  let seed = 28;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor((seed / 2147483648) * n);
  };
  const pick = (items) => items[random(items.length)];
  const pieces = ["a", "b", "c", "é", "\t", "\r", "\\", "\"", "\x07", "\x7F", "Drake", "Ω"];
  const name = (most) => Array.from({ length: random(most + 1) }, () => pick(pieces)).join("");
  for (let round = 0; round < 40; ++round) {
    const names = Array.from({ length: 1 + random(30) }, () => name(6));
    const misspelt = (n) => (n.length > 0 && random(2) ? n.slice(0, -1) + pick(pieces) : n);
    const cards = Array.from({ length: random(60) }, () => (random(5) ? misspelt(pick(names)) : name(8)));
    const windowsLineEnds = round % 2 === 1;
    const lineEnd = windowsLineEnds ? "\r\n" : "\n";
    const result = await page.repair({
      cardList: Buffer.from(cards.map((c) => `${c}|{1}|1|Creature|1${random(4) ? lineEnd : pick(["\n", "\r\n"])}`).join("")),
      references: Buffer.from(names.join("\n") + "\n"), cardListName: "a", referenceName: "b",
      doublePrecision: round % 4 >= 2, windowsLineEnds,
    });
    const changes = new Uint8Array(result.changes);
    const echo = new Uint8Array(result.echo);
    const repaired = new Uint8Array(result.repairedCards);
    const rows = new TextDecoder().decode(changes).split("\n").slice(1).filter((l) => l.replace("\r", "") !== "")
      .map((l) => l.split("\t"));
    const index = review.reviewIndex(changes, echo, repaired, lineEnd);
    for (let trial = 0; trial < 5; ++trial) {
      const choices = new Map();
      for (const fields of rows) {
        if (trial === 0 || random(3) === 0) continue;
        const kind = pick(["asread", "typed", ...(fields[6] ? ["nearest"] : [])]);
        choices.set(fields[0], { kind, typed: name(5) });
      }
      const label = `the review, round ${round}, trial ${trial} (${choices.size} of ${rows.length} rows chosen)`;
      const want = plainReviewedOutputs(changes, echo, lineEnd, choices);
      const got = review.reviewedOutputs(index, choices);
      expectSame(`${label}: the reviewed table`, Buffer.from(want.table), got.table);
      expectSame(`${label}: repairedCards.txt`, Buffer.from(want.repairedCards), got.repairedCards);
      if (trial === 0) expectSame(`${label}: no choice, the run's repairedCards.txt`, Buffer.from(repaired), got.repairedCards);
      // The reviewed table taken up again gives the same outputs.
      const back = review.reviewChoicesOf(got.table, changes);
      expectSame(`${label}: the reviewed table taken up again`, Buffer.from("no refusal"),
                 Buffer.from(back.refusal || "no refusal"));
      if (back.choices) {
        const again = review.reviewedOutputs(index, back.choices);
        expectSame(`${label}: the table of the review taken up`, Buffer.from(got.table), again.table);
        expectSame(`${label}: repairedCards.txt of the review taken up`, Buffer.from(got.repairedCards),
                   again.repairedCards);
      }
    }
  }
}

// A table taken up into the page as --apply reads one: what spreadsheets
// and Python's csv module save (quoted fields, a byte-order mark, CR LF, the
// six columns of older tables), and each refusal, naming the table's line.
{
  const html = fs.readFileSync(pagePath, "utf8");
  const script = html.slice(html.lastIndexOf("<script>") + "<script>".length);
  const { reviewChoicesOf } = new Function(`${script.slice(0, script.indexOf("\n(() => {\n"))}\nreturn { reviewChoicesOf };`)();
  const head = "line\tstatus\tname as read\tnew name\tdistance\tlargest passing\tnearest name\tnearest distance\n";
  const run = Buffer.from(`${head}2\trepaired\tGlomfen\tGloomfen\t1\t3\t\t-\n` +
    `3\tunmatched\tQa\\"x\t\t-\t0\tQuarry\t2\n5\trepaired\tIpm\tImp\t1\t1\tIma\t0\n`);
  const choicesOf = (result) => (result.refusal ? result.refusal
    : [...result.choices].sort().map(([line, c]) => `${line}:${c.kind}${c.typed ? `=${c.typed}` : ""}`).join(" "));
  for (const [what, table, want] of [
    ["the run's own table", run.toString(), ""],
    ["rows left out keep the name as read", head, "2:asread 3:asread 5:asread"],
    ["each kind of new name", `${head}2\trepaired\tGlomfen\tGlomfen\n3\tunmatched\tQa\\"x\tQuarry\n` +
      "5\trepaired\tIpm\tIm\\tp\\x07", "2:asread 3:nearest 5:typed=Im\tp\x07"],
    ["saved by a spreadsheet: a byte-order mark, CR LF, quotes, six columns",
      "\uFEFFline\tstatus\tname as read\tnew name\tdistance\tlargest passing\r\n" +
      '2\trepaired\tGlomfen\t"Gloom ""fen"""\r\n\r\n3\t"unmatched"\t"Qa\\""x"\t\r\n5\trepaired\tIpm\tImp\r\n',
      '2:typed=Gloom "fen"'],
    ["a header that is not the table's", "line\tname\n", "line 1: not the header of a table of changes"],
    ["a line without a row", `${head}4\trepaired\tX\tY\n`, "line 2: 4 is no line of a row"],
    ["a line twice", `${head}2\trepaired\tGlomfen\tA\n2\trepaired\tGlomfen\tB\n`,
      "line 3: line 2 of the card list is listed again (first on line 2)"],
    ["another name as read", `${head}2\trepaired\tGlomfenn\tA\n`,
      "line 2: the name as read is not that of line 2 of the card list"],
    ["an escape that is none", `${head}2\trepaired\tGlomfen\tA\\q\n`,
      "line 2: a name holds a backslash that is no escape of the table"],
    ["a quote not closed", `${head}2\trepaired\tGlomfen\t"A\n`, "line 2: a quoted field does not end with its quote"],
    ["too few fields", `${head}\n\n2\trepaired\tGlomfen\n`, "line 4: 3 fields, not 8"],
  ]) {
    const got = choicesOf(reviewChoicesOf(new Uint8Array(Buffer.from(table)), new Uint8Array(run)));
    expectSame(`a table taken up: ${what}`, Buffer.from(want), Buffer.from(got.slice(0, want.length || undefined)));
  }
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

// The plain model of the review: every row of the table and every card
// rebuilt, as the programs' --apply reads a table.
function plainReviewedOutputs(changes, echo, lineEnd, choices) {
  const TAB = 9;
  const NL = 10;
  const CR = 13;
  const TAB_BYTES = Uint8Array.of(TAB);
  const lines = (bytes) => {
    const out = [];
    let start = 0;
    while (start < bytes.length) {
      let end = bytes.indexOf(NL, start);
      if (end < 0) end = bytes.length;
      out.push(bytes.subarray(start, end > start && bytes[end - 1] === CR && lineEnd === "\r\n" ? end - 1 : end));
      start = end + 1;
    }
    return out;
  };
  const fields = (line) => {
    const out = [];
    let start = 0;
    for (;;) {
      const tab = line.indexOf(TAB, start);
      out.push(line.subarray(start, tab < 0 ? line.length : tab));
      if (tab < 0) return out;
      start = tab + 1;
    }
  };
  const ascii = (bytes) => String.fromCharCode(...bytes);
  const hex = "0123456789ABCDEF";
  // A name's bytes as the table writes them, and back.
  const escape = (bytes) => {
    const out = [];
    for (const b of bytes) {
      if (b === TAB) out.push(92, 116);
      else if (b === CR) out.push(92, 114);
      else if (b === 92 || b === 34) out.push(92, b);
      else if (b < 0x20 || b === 0x7F) out.push(92, 120, hex.charCodeAt(b >> 4), hex.charCodeAt(b & 15));
      else out.push(b);
    }
    return Uint8Array.from(out);
  };
  const unescape = (bytes) => {
    if (bytes.indexOf(92) < 0) return bytes;
    const out = [];
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] !== 92) {
        out.push(bytes[i]);
        continue;
      }
      const code = bytes[++i];
      if (code === 116) out.push(TAB);
      else if (code === 114) out.push(CR);
      else if (code === 120) {
        out.push(parseInt(ascii(bytes.subarray(i + 1, i + 3)), 16));
        i += 2;
      } else out.push(code);
    }
    return Uint8Array.from(out);
  };
  const end = new TextEncoder().encode(lineEnd);
  const table = [];
  // card line -> its new name's bytes (empty: left out) and the length of
  // its name as read, the start of its line in the echo
  const renamed = [];
  const tableLines = lines(changes).filter((line) => line.length > 0);
  tableLines.forEach((line, row) => {
    if (row === 0) {
      table.push(line, end);
      return;
    }
    const row8 = fields(line);
    const number = ascii(row8[0]);
    const choice = choices.get(number);
    if (choice) {
      row8[3] = choice.kind === "asread" ? row8[2] : choice.kind === "nearest" ? row8[6]
        : escape(new TextEncoder().encode(choice.typed));
      row8.forEach((field, i) => table.push(...(i ? [TAB_BYTES] : []), field));
    } else {
      table.push(line);
    }
    renamed[Number(number)] = { name: unescape(row8[3]), asRead: unescape(row8[2]).length };
    table.push(end);
  });
  const repaired = [];
  lines(echo).forEach((line, card) => {
    const listed = renamed[card + 1];
    if (listed === undefined) {
      repaired.push(line, end);
    } else if (listed.name.length > 0) {
      repaired.push(listed.name, line.subarray(listed.asRead), end);
    }
  });
  const join = (parts) => {
    const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  };
  return { table: join(table), repairedCards: join(repaired) };
}
