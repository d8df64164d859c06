// The page: takes the two lists, starts a worker for each repair, shows its
// progress, result, warnings and table of changes, and offers the outputs
// as downloads. Nothing is sent anywhere and nothing is stored.
"use strict";

// The review applied as the programs' --apply applies a table, to the
// outputs of a run: the reviewed table (each chosen row's `new name`
// replaced) and the repaired cards (a listed card with a non-empty new name
// gets it, one with an empty new name is left out, every other card keeps
// its name as read). reviewIndex() reads once where each row of the run's
// table, each line of its echo (the cards as read, one a line, in order) and
// each line of its repairedCards.txt starts; reviewedOutputs() then copies
// the run's bytes between the chosen rows and writes only those anew, so a
// choice costs a copy of the outputs, not a pass over their rows.
const TAB = 9;
const NL = 10;
const CR = 13;

// Where each line of `bytes` starts, and one past its end: starts[i] to
// starts[i + 1] holds line i and its line end.
function lineStarts(bytes) {
  const starts = [0];
  for (let at = bytes.indexOf(NL); at >= 0; at = bytes.indexOf(NL, at + 1)) starts.push(at + 1);
  if (starts[starts.length - 1] !== bytes.length) starts.push(bytes.length);
  return Uint32Array.from(starts);
}

// `changes`, `echo` and `repairedCards`: the run's bytes; `lineEnd`: "\n"
// or "\r\n".
function reviewIndex(changes, echo, repairedCards, lineEnd) {
  const table = lineStarts(changes);
  const rowOfLine = new Map();  // line of the card list -> row of the table
  const rowStart = [];
  // leftOutBefore[k]: the rows before row k whose card the run left out (an
  // empty new name), which repairedCards.txt has no line for.
  const leftOutBefore = [0];
  for (let i = 1; i + 1 < table.length; ++i) {  // line 0 is the header
    const start = table[i];
    if (table[i + 1] - start <= lineEnd.length) continue;  // an empty line
    let tab = start;
    for (let n = 0; n < 3; ++n) tab = changes.indexOf(TAB, tab) + 1;
    rowOfLine.set(String.fromCharCode(...changes.subarray(start, changes.indexOf(TAB, start))), rowStart.length);
    rowStart.push(i);
    const next = changes[tab];
    leftOutBefore.push(leftOutBefore[leftOutBefore.length - 1] + (next === TAB ? 1 : 0));
  }
  return { changes, echo, repairedCards, lineEnd, end: new TextEncoder().encode(lineEnd), table, rowOfLine,
           rowStart, leftOutBefore, echoStarts: lineStarts(echo), repairedStarts: lineStarts(repairedCards) };
}

const HEX = "0123456789ABCDEF";
// A name's bytes as the table writes them, and back.
function escapeName(bytes) {
  const out = [];
  for (const b of bytes) {
    if (b === TAB) out.push(92, 116);
    else if (b === CR) out.push(92, 114);
    else if (b === 92 || b === 34) out.push(92, b);
    else if (b < 0x20 || b === 0x7F) out.push(92, 120, HEX.charCodeAt(b >> 4), HEX.charCodeAt(b & 15));
    else out.push(b);
  }
  return Uint8Array.from(out);
}

// null when an escape is none of the table's.
function unescapeName(bytes) {
  if (bytes.indexOf(92) < 0) return bytes;
  const out = [];
  const hex = (i) => /^[0-9A-Fa-f]{2}$/.test(String.fromCharCode(bytes[i] ?? 0, bytes[i + 1] ?? 0));
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] !== 92) {
      out.push(bytes[i]);
      continue;
    }
    const code = bytes[++i];
    if (code === 116) out.push(TAB);
    else if (code === 114) out.push(CR);
    else if (code === 92 || code === 34) out.push(code);
    else if (code === 120 && hex(i + 1)) {
      out.push(parseInt(String.fromCharCode(bytes[i + 1], bytes[i + 2]), 16));
      i += 2;
    } else return null;
  }
  return Uint8Array.from(out);
}

// Line `i` of bytes whose line starts are `starts`, without its line end.
function lineOf(bytes, starts, i, lineEnd) {
  let end = starts[i + 1];
  if (end > starts[i] && bytes[end - 1] === NL) --end;
  if (lineEnd === "\r\n" && end > starts[i] && bytes[end - 1] === CR) --end;
  return bytes.subarray(starts[i], end);
}

function joinBytes(parts) {
  const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

const QUOTE = 34;
const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

// The fields of a line of a table: tab-separated, a field that begins with
// '"' quoted as spreadsheets and Python's csv module quote it ('""' for a
// quote inside); null when a quoted field does not end with its quote
// before the next tab or the end of the line.
function tableFields(line) {
  const out = [];
  for (let at = 0; ;) {
    if (line[at] === QUOTE) {
      const field = [];
      for (++at; ;) {
        if (at >= line.length) return null;
        if (line[at] === QUOTE) {
          if (line[at + 1] !== QUOTE) break;
          ++at;
        }
        field.push(line[at++]);
      }
      if (++at < line.length && line[at] !== TAB) return null;
      out.push(Uint8Array.from(field));
    } else {
      const tab = line.indexOf(TAB, at);
      out.push(line.subarray(at, tab < 0 ? line.length : tab));
      at = tab < 0 ? line.length : tab;
    }
    if (at >= line.length) return out;
    ++at;  // the tab
  }
}

// The choices that a table of changes (a review begun elsewhere and its
// table edited, or a changes-reviewed.tsv) makes on the rows of the run's
// table `changes`, read as --apply reads a table: a row's new name is the
// run's (no choice), its name as read, its nearest name or a name typed;
// a run's row that the table leaves out keeps the name as read. A table
// that does not fit the run's rows gives { refusal: "line N: why" }.
function reviewChoicesOf(bytes, changes) {
  const refuse = (row, why) => ({ refusal: `line ${row}: ${why}` });
  const ascii = (field) => String.fromCharCode(...field);
  const rows = new Map();  // line of the card list -> the run's names, unescaped
  let at = changes.indexOf(NL) + 1;
  while (at > 0 && at < changes.length) {
    const end = changes.indexOf(NL, at);
    let line = changes.subarray(at, end < 0 ? changes.length : end);
    at = end + 1;
    if (line[line.length - 1] === CR) line = line.subarray(0, line.length - 1);
    if (line.length === 0) continue;
    const fields = tableFields(line);
    rows.set(ascii(fields[0]), { asRead: unescapeName(fields[2]), newName: unescapeName(fields[3]),
                                 nearest: unescapeName(fields[6] || fields[3].subarray(0, 0)), listed: 0 });
  }
  const header = ["line", "status", "name as read", "new name", "distance", "largest passing", "nearest name",
    "nearest distance"].join("\t");
  const utf8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
  if (bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF) bytes = bytes.subarray(3);
  const choices = new Map();
  let headerSeen = false;
  let row = 0;
  for (let start = 0; start < bytes.length;) {
    const end = bytes.indexOf(NL, start) < 0 ? bytes.length : bytes.indexOf(NL, start);
    let line = bytes.subarray(start, end);
    start = end + 1;
    ++row;
    if (line[line.length - 1] === CR) line = line.subarray(0, line.length - 1);
    if (line.length === 0) continue;
    const fields = tableFields(line);
    if (!headerSeen) {
      const names = fields && fields.map(ascii).join("\t");
      if (names !== header && names !== header.split("\t").slice(0, 6).join("\t")) {
        return refuse(row, "not the header of a table of changes");
      }
      headerSeen = true;
      continue;
    }
    if (!fields) return refuse(row, "a quoted field does not end with its quote");
    if (fields.length < 4) return refuse(row, `${fields.length} fields, not 8`);
    const number = ascii(fields[0]);
    const run = rows.get(number);
    if (!run) {
      return refuse(row, `${number || "an empty line number"} is no line of a row of this result's table ` +
        "(give this table to the console program's --apply)");
    }
    if (run.listed) return refuse(row, `line ${number} of the card list is listed again (first on line ${run.listed})`);
    run.listed = row;
    const asRead = unescapeName(fields[2]);
    const name = unescapeName(fields[3]);
    if (!asRead || !name) return refuse(row, "a name holds a backslash that is no escape of the table");
    if (!sameBytes(asRead, run.asRead)) return refuse(row, `the name as read is not that of line ${number} of the card list`);
    if (sameBytes(name, run.newName)) continue;
    if (sameBytes(name, asRead)) {
      choices.set(number, { kind: "asread", typed: "" });
    } else if (run.nearest.length > 0 && sameBytes(name, run.nearest)) {
      choices.set(number, { kind: "nearest", typed: "" });
    } else {
      let typed;
      try {
        typed = utf8.decode(name);
      } catch {
        return refuse(row, "the new name is not UTF-8 text (give this table to the console program's --apply)");
      }
      choices.set(number, { kind: "typed", typed });
    }
  }
  if (!headerSeen) return refuse(1, "not the header of a table of changes");
  for (const [number, run] of rows) if (!run.listed) choices.set(number, { kind: "asread", typed: "" });
  return { choices };
}

// The outputs of the run of `index` with `choices` (line -> { kind:
// "asread", "nearest" or "typed", typed: the name typed }); a line not in
// it keeps the run's row.
function reviewedOutputs(index, choices) {
  const { changes, echo, repairedCards, lineEnd, end, table, rowStart, leftOutBefore, echoStarts, repairedStarts } = index;
  const rows = [...choices.keys()].map((line) => index.rowOfLine.get(line)).filter((k) => k !== undefined)
    .sort((a, b) => a - b);
  const tableParts = [];
  const repairedParts = [];
  let tableAt = 0;
  let repairedAt = 0;
  const encoder = new TextEncoder();
  for (const k of rows) {
    const i = rowStart[k];
    const fields = [];
    const line = lineOf(changes, table, i, lineEnd);
    for (let start = 0; ;) {
      const tab = line.indexOf(TAB, start);
      fields.push(line.subarray(start, tab < 0 ? line.length : tab));
      if (tab < 0) break;
      start = tab + 1;
    }
    const lineText = String.fromCharCode(...fields[0]);
    const number = Number(lineText);
    const choice = choices.get(lineText);
    const wasLeftOut = fields[3].length === 0;
    fields[3] = choice.kind === "asread" ? fields[2] : choice.kind === "nearest" ? fields[6]
      : escapeName(encoder.encode(choice.typed));
    tableParts.push(changes.subarray(tableAt, table[i]));
    fields.forEach((field, n) => tableParts.push(...(n ? [Uint8Array.of(TAB)] : []), field));
    tableParts.push(end);
    tableAt = table[i + 1];
    // The card's line in repairedCards.txt (none when the run left it out).
    const out = number - 1 - leftOutBefore[k];
    repairedParts.push(repairedCards.subarray(repairedAt, repairedStarts[out]));
    repairedAt = wasLeftOut ? repairedStarts[out] : repairedStarts[out + 1];
    const name = unescapeName(fields[3]);
    if (name.length > 0) {
      const asRead = unescapeName(fields[2]).length;
      repairedParts.push(name, lineOf(echo, echoStarts, number - 1, lineEnd).subarray(asRead), end);
    }
  }
  tableParts.push(changes.subarray(tableAt));
  repairedParts.push(repairedCards.subarray(repairedAt));
  return { table: joinBytes(tableParts), repairedCards: joinBytes(repairedParts) };
}

(() => {
  const $ = (id) => document.getElementById(id);
  const TABLE_PAGE_ROWS = 500;  // rows of the table shown at once
  const COLUMNS = ["line", "status", "name as read", "new name", "distance", "largest passing", "nearest name",
    "nearest distance"];
  const workerUrl = URL.createObjectURL(new Blob([$("worker-source").textContent], { type: "text/javascript" }));
  const files = { card: null, reference: null };
  let worker = null;
  let downloadUrls = [];
  // The rows of the table: each its text, its line and status (split
  // further only when drawn, which keeps a million rows small), and (made
  // at the first search) its names as shown, in lower case, for the search.
  let tableRows = [];
  let filteredRows = [];  // the rows of tableRows that the filter shows
  let tableStart = 0;  // the index in filteredRows of the first row shown
  let nameColumns = [];  // the columns of the table that hold names
  // The review: per line of the card list, the choice made for its row
  // ("asread", "nearest" or "typed", with the name typed); a row not in it
  // keeps the repair. The bytes of the run's table and echo, to apply it.
  const choices = new Map();
  // { changes, echo, repairedCards: Uint8Array, lineEnd: string, index: its
  // reviewIndex(), made at the first choice }
  let run = null;
  let reviewDirty = false;

  const number = (n) => n.toLocaleString("en-US");
  // A message under the form: a failure, or (kind "info") a plain notice.
  const message = (text, kind = "error") => {
    $("message").textContent = text;
    $("message").className = text ? kind : "";
  };
  const describe = (file) => `${file.name} (${number(file.size)} bytes)`;
  // The engine is WebAssembly run in a worker; a browser without either is
  // told so on opening the page and on each Repair.
  const canRun = () => typeof WebAssembly === "object" && typeof Worker !== "undefined";
  const TOO_OLD = "This browser is too old for this page: it cannot run WebAssembly. " +
    "Open the page in a current Chrome, Edge, Firefox or Safari.";

  // The file input of `which` shows `file` too, as if it had been chosen
  // there (a dropped or swapped file).
  function showInInput(which, file) {
    const chosen = new DataTransfer();
    if (file) chosen.items.add(file);
    $(`${which}-file`).files = chosen.files;
  }

  function choose(which, file) {
    files[which] = file || null;
    $(`${which}-chosen`).textContent = file ? describe(file) : "or drop the file here";
    if (file) message("");
    inputsChanged();
  }

  // A result shown is that of the files and choices it was made from: once
  // one of them changes, it goes, links and all, so that no download can
  // give the previous run's bytes for the new choices.
  function inputsChanged() {
    clearResults();
    showProgress(0, 0);  // a full bar would read as a repair done
  }

  for (const which of ["card", "reference"]) {
    const input = $(`${which}-file`);
    const drop = $(`${which}-drop`);
    input.addEventListener("change", () => choose(which, input.files[0]));
    drop.addEventListener("dragover", (event) => {
      event.preventDefault();
      drop.classList.add("over");
    });
    drop.addEventListener("dragleave", () => drop.classList.remove("over"));
    drop.addEventListener("drop", (event) => {
      event.preventDefault();
      drop.classList.remove("over");
      const file = event.dataTransfer.files[0];
      if (file && !$("repair").disabled) {
        showInInput(which, file);
        choose(which, file);
      }
    });
  }
  for (const radio of document.querySelectorAll('input[name="rules"], input[name="lineends"]')) {
    radio.addEventListener("change", inputsChanged);
  }
  // A file dropped beside a drop zone is not opened in place of the page.
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.preventDefault());

  function clearResults() {
    for (const url of downloadUrls) URL.revokeObjectURL(url);
    downloadUrls = [];
    for (const link of document.querySelectorAll(".downloads a")) {
      link.removeAttribute("href");
      link.textContent = link.download;
    }
    tableRows = [];
    filteredRows = [];
    choices.clear();
    run = null;
    reviewDirty = false;
    $("search").value = "";
    $("line-number").value = "";
    $("review-file").value = "";
    $("review-loaded").textContent = "";
    for (const count of document.querySelectorAll(".counts dd")) count.textContent = "";
    $("results").hidden = true;
    $("changes").tBodies[0].replaceChildren();
  }

  function busy(running) {
    $("repair").disabled = running;
    $("cancel").disabled = !running;
    for (const input of document.querySelectorAll("input")) input.disabled = running;
  }

  function stopWorker() {
    if (worker) worker.terminate();
    worker = null;
  }

  function showProgress(done, total) {
    $("progress").max = Math.max(total, 1);
    $("progress").value = done;
    $("progress-text").textContent = total > 0 ? `${number(done)} of ${number(total)} cards` : "";
  }

  async function start() {
    clearResults();
    message("");
    if (!canRun()) {
      message(TOO_OLD);
      return;
    }
    if (!files.card || !files.reference) {
      const missing = !files.card && !files.reference ? "the card list and the reference list"
        : !files.card ? "the card list (step 1)" : "the reference list (step 2): the file of correctly spelt names";
      message(`Choose ${missing} first; the repair needs both files.`);
      ($(!files.card ? "card-file" : "reference-file")).focus();
      return;
    }
    busy(true);
    showProgress(0, 0);
    $("progress-text").textContent = "Reading the files…";
    let cardList;
    let references;
    try {
      [cardList, references] = await Promise.all([files.card.arrayBuffer(), files.reference.arrayBuffer()]);
    } catch (error) {
      busy(false);
      message(`The files could not be read: ${error.message}. Choose them again.`);
      return;
    }
    const doublePrecision = $("rules-double").checked;
    const windowsLineEnds = $("lineends-windows").checked;
    // One worker serves every repair until a Cancel or a failure ends it.
    if (!worker) worker = new Worker(workerUrl);
    worker.onmessage = (event) => {
      const data = event.data;
      if (data.type === "progress") {
        showProgress(data.done, data.total);
        return;
      }
      busy(false);
      if (data.type === "done") {
        showResult(data, doublePrecision, windowsLineEnds);
        return;
      }
      stopWorker();
      if (data.outOfMemory) {
        showProgress(0, 0);
        message("These lists are too large for the memory that this browser gives the page (at most 2 GiB). " +
                "Split the card list into smaller files and repair them one by one, or use the console program.");
      } else {
        showProgress(0, 0);
        message(`The repair failed: ${data.message}`);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      stopWorker();
      busy(false);
      showProgress(0, 0);
      message(`The repair failed: ${event.message || "the worker stopped"}`);
    };
    worker.postMessage({ cardList, references, cardListName: files.card.name, referenceName: files.reference.name,
                         doublePrecision, windowsLineEnds }, [cardList, references]);
  }

  // A warning of the engine (the console's words, which point to the
  // README) in the words of this page, with what the other choice gives.
  function pageWarning(text, data) {
    const crLf = text.match(/^(.*) has Windows \(CR LF\) line ends; each CR is kept as part of its line \(README: "Line ends"\)$/s);
    if (crLf) {
      const figures = data.windowsRepaired === undefined ? ""
        : ` Here ${number(data.counts.repaired)} cards were repaired; with Windows line ends ${number(data.windowsRepaired)} would be.`;
      return `${crLf[1]} has Windows line ends (CR LF), but Linux line ends are chosen, so each of its lines ends in ` +
        `an invisible CR character that counts as part of the name, and fewer names match.${figures} ` +
        "Choose Windows line ends if the file was made on Windows.";
    }
    const bom = text.match(/^(.*) starts with a UTF-8 byte-order mark; its three bytes are kept as the start of the first name \(README: "Byte-order mark"\)$/s);
    if (bom) {
      return `${bom[1]} starts with a byte-order mark, three invisible bytes that some Windows editors put first: ` +
        "they count as part of the first name, which then matches less often. To drop them, save the file again " +
        "as \"UTF-8\" rather than \"UTF-8 with BOM\" and choose it again.";
    }
    return text;
  }

  // A name of the table as it is: the table writes a tab, a CR and other
  // control bytes as \t, \r and \xHH (shown here as the visible marks of
  // Unicode's control pictures, ␉, ␍, ␇) and a backslash and a quote as \\
  // and \" (shown as themselves). The downloads keep the bytes.
  const showName = (field) => field.replace(/\\(t|r|\\|"|x[0-9A-F]{2})/g, (_, code) => {
    if (code === "t") return "\u2409";
    if (code === "r") return "\u240D";
    if (code.length === 1) return code;
    const byte = parseInt(code.slice(1), 16);
    return String.fromCharCode(byte === 0x7F ? 0x2421 : 0x2400 + byte);
  });

  function offer(id, bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    downloadUrls.push(url);
    const link = $(id);
    link.href = url;
    link.download = name;
    link.textContent = `${name} (${number(bytes.byteLength)} bytes)`;
  }

  function showResult(data, doublePrecision, windowsLineEnds) {
    $("progress-text").dataset.milliseconds = data.milliseconds.toFixed(1);
    $("progress-text").dataset.engine = data.engine;
    const took = data.milliseconds < 1000 ? `${Math.max(1, Math.round(data.milliseconds))} ms`
      : `${(data.milliseconds / 1000).toFixed(1)} s`;
    // The live region says what the counts below say.
    $("progress-text").textContent = `Done in ${took}: ${number(data.counts.repaired)} of ` +
      `${number(data.counts.scrambled)} cards repaired, ${number(data.counts.unmatched)} matched no name.`;
    $("count-scrambled").textContent = number(data.counts.scrambled);
    $("count-repaired").textContent = number(data.counts.repaired);
    $("count-unmatched").textContent = number(data.counts.unmatched);
    $("warnings").replaceChildren(...data.warnings.map((text) => {
      const item = document.createElement("li");
      item.textContent = `Warning: ${pageWarning(text, data)}`;
      return item;
    }));
    $("switch-box").hidden = !(data.crLfKept && !windowsLineEnds);
    $("swapped-text").textContent = data.swappedLists ? `Warning: ${data.swappedLists}.` : "";
    $("swapped").hidden = !data.swappedLists;
    offer("download-repaired", data.repairedCards, "repairedCards.txt");
    offer("download-echo", data.echo, doublePrecision ? "cardOutput.txt" : "scrambledList.txt");
    offer("download-changes", data.changes, "changes.tsv");
    run = { changes: new Uint8Array(data.changes), echo: new Uint8Array(data.echo),
            repairedCards: new Uint8Array(data.repairedCards), lineEnd: windowsLineEnds ? "\r\n" : "\n", index: null };
    offerReview();
    // The table's names are shown as UTF-8 text; bytes that are not are
    // shown as U+FFFD (the download keeps them).
    const lines = new TextDecoder().decode(data.changes).split("\n")
      .map((line) => (line.endsWith("\r") ? line.slice(0, -1) : line));
    nameColumns = lines[0].split("\t").flatMap((title, i) => (title.includes("name") ? [i] : []));
    tableRows = lines.slice(1).filter((line) => line !== "").map((text) => {
      const tab = text.indexOf("\t");
      const status = text.slice(tab + 1, text.indexOf("\t", tab + 1));
      return { text, line: Number(text.slice(0, tab)), search: null,
               status: status === "repaired" ? "repaired" : status === "unmatched" ? "unmatched" : status };
    });
    const listed = tableRows.filter((row) => row.status === "repaired").length;
    $("count-own").textContent = number(data.counts.repaired - listed);
    $("results").hidden = false;
    // On a small screen the results start below the form: they come into
    // view, and the focus goes to their heading, as they are ready.
    const top = $("results").getBoundingClientRect().top;
    if (top < 0 || top > window.innerHeight * 0.6) $("results").scrollIntoView({ block: "start" });
    $("results-heading").focus({ preventScroll: true });
    showTable();
  }

  // The rows that the filter chooses, shown from the first.
  function showTable() {
    const filter = $("filter").value;
    const search = $("search").value.trim().toLowerCase();
    if (search && tableRows.length > 0 && tableRows[0].search === null) {
      // The names of a row as shown, one a line (a search holds no line
      // break, so it cannot match across two).
      for (const row of tableRows) {
        const fields = row.text.split("\t");
        row.search = nameColumns.map((i) => {
          const field = fields[i] || "";
          return field.includes("\\") ? showName(field) : field;
        }).join("\n").toLowerCase();
      }
    }
    filteredRows = tableRows.filter((row) => (filter === "all" || row.status === filter) &&
      (!search || row.search.includes(search)));
    showTablePage(0);
  }

  // TABLE_PAGE_ROWS rows of filteredRows from `start`, the note saying
  // which, and buttons for the rows before and after them.
  function showTablePage(start) {
    tableStart = start;
    const end = Math.min(start + TABLE_PAGE_ROWS, filteredRows.length);
    const body = document.createElement("tbody");
    for (const { text } of filteredRows.slice(start, end)) {
      const fields = text.split("\t");
      const row = body.insertRow();
      row.className = fields[1];
      // A repair with a nearer name later in the list is worth a second look.
      if (fields[1] === "repaired" && fields[7] !== undefined && fields[7] !== "-") {
        row.classList.add("nearer");
        row.title = "A reference name nearer than the new name comes later in reference.txt";
      }
      fields.forEach((field, i) => {
        const cell = row.insertCell();
        cell.textContent = nameColumns.includes(i) ? showName(field) : field;
        cell.dataset.label = COLUMNS[i];
      });
      row.insertCell().append(...reviewControls(fields));
      row.cells[row.cells.length - 1].className = "review";
      row.cells[row.cells.length - 1].dataset.label = "review";
    }
    $("changes").tBodies[0].replaceWith(body);
    const filter = $("filter").value;
    const total = filteredRows.length;
    const kind = ($("search").value.trim() ? "matching " : "") + (filter === "all" ? "rows" : `${filter} rows`);
    const paged = total > TABLE_PAGE_ROWS;
    $("table-note").textContent = paged
      ? `(rows ${number(start + 1)} to ${number(end)} of ${number(total)} ${kind}; changes.tsv has them all)`
      : `(${number(total)} ${total === 1 ? kind.replace("rows", "row") : kind})`;
    $("table-pages").hidden = !paged;
    const pages = Math.max(1, Math.ceil(total / TABLE_PAGE_ROWS));
    $("page-number").max = pages;
    $("page-number").value = Math.floor(start / TABLE_PAGE_ROWS) + 1;
    $("page-count").textContent = `of ${number(pages)}`;
    // Every page but the last has TABLE_PAGE_ROWS rows.
    $("page-previous").disabled = start === 0;
    $("page-previous").textContent = `Previous ${number(TABLE_PAGE_ROWS)} rows`;
    const next = Math.min(TABLE_PAGE_ROWS, total - end);
    $("page-next").disabled = next === 0;
    $("page-next").textContent = next === 0 ? "Next rows" : `Next ${number(next)} ${next === 1 ? "row" : "rows"}`;
  }

  // The choice of a row (a <select>) and, for "type a name", its text input.
  function reviewControls(fields) {
    const line = fields[0];
    const choice = choices.get(line);
    const select = document.createElement("select");
    select.dataset.line = line;
    select.setAttribute("aria-label", `Review of line ${line}`);
    const options = [["repair", fields[1] === "repaired" ? "keep the repair" : "keep it left out"],
      ["asread", "keep the name as read"]];
    if (fields[6]) options.push(["nearest", "take the nearest name"]);
    options.push(["typed", "type a name"]);
    for (const [value, text] of options) select.add(new Option(text, value));
    select.value = choice ? choice.kind : "repair";
    select.classList.toggle("reviewed", Boolean(choice));  // a row reviewed stands out
    const input = document.createElement("input");
    input.type = "text";
    input.dataset.line = line;
    input.setAttribute("aria-label", `New name for line ${line}`);
    input.autocomplete = "off";
    input.value = choice && choice.kind === "typed" ? choice.typed : "";
    input.hidden = !(choice && choice.kind === "typed");
    return [select, input];
  }

  function reviewChanged(event) {
    const target = event.target;
    const line = target.dataset.line;
    if (!line || !run) return;
    const input = target.parentElement.querySelector("input");
    if (target.tagName === "SELECT") {
      input.hidden = target.value !== "typed";
      target.classList.toggle("reviewed", target.value !== "repair");
      if (target.value === "repair") {
        choices.delete(line);
      } else {
        choices.set(line, { kind: target.value, typed: input.value });
      }
      if (target.value === "typed") input.focus();
    } else if (target.tagName === "INPUT") {
      choices.set(line, { kind: "typed", typed: target.value });
    } else {
      return;
    }
    reviewDirty = true;
    clearTimeout(reviewChanged.timer);
    // A choice is in the downloads at once; a name being typed, once the
    // typing pauses (or its download is clicked).
    if (target.tagName === "SELECT") offerReview();
    else reviewChanged.timer = setTimeout(() => { if (reviewDirty) offerReview(); }, 200);
  }

  // The reviewed table and the repaired cards that --apply gives with it.
  function offerReview() {
    reviewDirty = false;
    const began = performance.now();
    if (choices.size > 0 && !run.index) run.index = reviewIndex(run.changes, run.echo, run.repairedCards, run.lineEnd);
    const outputs = choices.size === 0 ? { table: run.changes, repairedCards: run.repairedCards }
      : reviewedOutputs(run.index, choices);
    for (const id of ["download-repaired", "download-reviewed"]) {
      const old = $(id).href;
      if (old) {
        URL.revokeObjectURL(old);
        downloadUrls = downloadUrls.filter((url) => url !== old);
      }
    }
    offer("download-repaired", outputs.repairedCards, "repairedCards.txt");
    offer("download-reviewed", outputs.table, "changes-reviewed.tsv");
    $("download-reviewed").dataset.milliseconds = (performance.now() - began).toFixed(1);
  }
  for (const id of ["download-repaired", "download-reviewed"]) {
    // A choice made just before the click is in the download.
    $(id).addEventListener("click", () => { if (reviewDirty && run) offerReview(); });
  }
  // A review begun elsewhere, taken up here: the table's new names become
  // the choices, in place of those made here; a table that does not fit
  // this result changes nothing.
  $("review-file").addEventListener("change", async () => {
    const file = $("review-file").files[0];
    const shown = run;
    if (!file || !shown) return;
    const said = $("review-loaded");
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      said.textContent = `${file.name} could not be read: ${error.message}.`;
      said.className = "error";
      return;
    }
    if (run !== shown) return;  // another repair began meanwhile
    const loaded = reviewChoicesOf(bytes, run.changes);
    if (loaded.refusal) {
      said.textContent = `${file.name} does not fit this result, so nothing changed: ${loaded.refusal}.`;
      said.className = "error";
      return;
    }
    choices.clear();
    for (const [line, choice] of loaded.choices) choices.set(line, choice);
    clearTimeout(reviewChanged.timer);
    offerReview();
    showTablePage(tableStart);
    said.textContent = `${file.name}: ${number(choices.size)} ${choices.size === 1 ? "row" : "rows"} ` +
      "with a choice other than the run's.";
    said.className = "";
  });
  $("changes").addEventListener("change", reviewChanged);
  $("changes").addEventListener("input", reviewChanged);

  // Another page of the table, seen from its top.
  function turnPage(step) {
    const start = tableStart + step * TABLE_PAGE_ROWS;
    if (start < 0 || start >= filteredRows.length) return;
    showTablePage(start);
    const top = $("filter").getBoundingClientRect().top;
    if (top < 0 || top > window.innerHeight) $("filter").scrollIntoView();
  }

  $("form").addEventListener("submit", (event) => {
    event.preventDefault();
    start();
  });
  $("cancel").addEventListener("click", () => {
    stopWorker();
    busy(false);
    showProgress(0, 0);
    message("Cancelled: nothing was repaired. Change the files or the rules and start again.", "info");
  });
  $("switch-windows").addEventListener("click", () => {
    $("lineends-windows").checked = true;
    start();
  });
  $("swap-lists").addEventListener("click", () => {
    const { card, reference } = files;
    for (const [which, file] of [["card", reference], ["reference", card]]) {
      showInInput(which, file);
      choose(which, file);
    }
    start();
  });
  $("filter").addEventListener("change", showTable);
  $("search").addEventListener("input", showTable);
  $("page-number").addEventListener("change", () => {
    const pages = Math.max(1, Math.ceil(filteredRows.length / TABLE_PAGE_ROWS));
    const page = Math.min(pages, Math.max(1, Math.round(Number($("page-number").value)) || 1));
    showTablePage((page - 1) * TABLE_PAGE_ROWS);
  });
  // The page of the row of a line of the card list, the row brought into
  // view and its review focused; the rows are in line order.
  $("line-number").addEventListener("change", () => {
    const line = Math.round(Number($("line-number").value));
    let low = 0;
    let high = filteredRows.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (filteredRows[middle].line < line) low = middle + 1;
      else high = middle;
    }
    if (low === filteredRows.length || filteredRows[low].line !== line) {
      $("table-note").textContent = `(line ${number(line)} has no row among the rows shown)`;
      return;
    }
    showTablePage(low - (low % TABLE_PAGE_ROWS));
    const select = $("changes").querySelector(`select[data-line="${line}"]`);
    select.scrollIntoView({ block: "center" });
    select.focus({ preventScroll: true });
  });
  $("page-previous").addEventListener("click", () => turnPage(-1));
  $("page-next").addEventListener("click", () => turnPage(1));
  if (!canRun()) message(TOO_OLD);
})();
