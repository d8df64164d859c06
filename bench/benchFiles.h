#ifndef BENCH_BENCHFILES_H
#define BENCH_BENCHFILES_H

// Plain file handling shared by the benchmark programs: whole-file reads,
// lines, and the card-line splitting rule (runs of '|' are one separator,
// at most five fields, the fifth running to the last field of the line).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

inline std::string readWhole(const char* path) {
  std::string text;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return text;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  std::fclose(f);
  return text;
}

inline std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// Splits a card line into its five fields.
struct CardFields {
  std::string_view field[5];
};

inline CardFields splitCard(std::string_view line) {
  const std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  CardFields card;
  int found = 0;
  std::size_t pos = 0;
  while (pos < line.size() && found < 5) {
    if (line[pos] == '|') {
      ++pos;
      continue;
    }
    std::size_t end = line.find('|', pos);
    if (end == std::string_view::npos) end = line.size();
    if (found == 4) end = line.find_last_not_of('|') + 1;
    card.field[found++] = line.substr(pos, end - pos);
    pos = end;
  }
  return card;
}

// Appends the written form of a card (five fields, four '|', '\n') to `out`,
// with `name` in place of its own name when given.
inline void appendCard(const CardFields& card, std::string& out, const std::string_view* name = nullptr) {
  for (int i = 0; i < 5; ++i) {
    out += i == 0 && name != nullptr ? *name : card.field[i];
    out += i < 4 ? '|' : '\n';
  }
}

// Appends the written form of a card line to `out` and returns the name.
inline std::string_view appendEcho(std::string_view line, std::string& out) {
  const CardFields card = splitCard(line);
  appendCard(card, out);
  return card.field[0];
}

// Writes `text` to `path` and flushes it to disk (fsync), as the programs do
// with their output files, so that whole-program times compare like with like.
inline bool writeWhole(const char* path, const std::string& text) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0 && ok;
  return std::fclose(f) == 0 && ok;
}

// The card list of a peer that matches only a prefix of it (the full-table
// program and the edlib scan): the cards split, their echo, and how many
// cards to match (PREFIX, the first argument; all by default).
struct PrefixRun {
  std::string cardText;
  std::vector<CardFields> cards;
  std::string echo;
  std::size_t prefix = 0;
};

inline PrefixRun readPrefixRun(int argc, char** argv) {
  PrefixRun run;
  run.cardText = readWhole("scrambled.txt");
  for (const std::string_view line : splitLines(run.cardText)) {
    run.cards.push_back(splitCard(line));
    appendCard(run.cards.back(), run.echo);
  }
  run.prefix = run.cards.size();
  if (argc > 1) run.prefix = std::min<std::size_t>(std::strtoull(argv[1], nullptr, 10), run.prefix);
  return run;
}

// Writes both output files and reports "cards=N prefix=P match_seconds=S"
// on standard error, S being the time since `start`.
inline void finishPrefixRun(const PrefixRun& run, const std::string& repaired,
                            std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  writeWhole("repairedCards.txt", repaired);
  writeWhole("scrambledList.txt", run.echo);
  std::cerr << "cards=" << run.cards.size() << " prefix=" << run.prefix << " match_seconds=" << seconds << "\n";
}

#endif
