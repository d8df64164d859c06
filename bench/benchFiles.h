#ifndef BENCH_BENCHFILES_H
#define BENCH_BENCHFILES_H

// Plain file handling shared by the benchmark programs: whole-file reads,
// lines, and the card-line splitting rule (runs of '|' are one separator,
// at most five fields, the fifth running to the last field of the line).

#include <cstdio>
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

// Appends the written form of a card line (five fields, four '|', '\n') to
// `out` and returns the name field.
inline std::string_view appendEcho(std::string_view line, std::string& out) {
  const std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  std::string_view fields[5];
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
    fields[found++] = line.substr(pos, end - pos);
    pos = end;
  }
  for (int i = 0; i < 5; ++i) {
    out += fields[i];
    out += i < 4 ? '|' : '\n';
  }
  return fields[0];
}

inline bool writeWhole(const char* path, const std::string& text) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

#endif
