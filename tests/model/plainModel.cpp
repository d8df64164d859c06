#include "tests/model/plainModel.h"

#include <algorithm>
#include <stdexcept>

namespace plainmodel {

std::vector<std::string> fieldsOf(std::string_view line) {
  std::vector<std::string> fields;
  std::string current;
  bool inField = false;
  for (char byte : line) {
    if (byte == '\0') break;
    if (byte == '|') {
      if (inField) fields.push_back(current);
      current.clear();
      inField = false;
    } else {
      current += byte;
      inField = true;
    }
  }
  if (inField) fields.push_back(current);
  return fields;
}

Record parseLine(std::string_view line) {
  const std::vector<std::string> fields = fieldsOf(line);
  Record record;
  for (std::size_t i = 0; i < fields.size() && i < 4; ++i) record[i] = fields[i];
  if (fields.size() == 5) record[4] = fields[4];
  if (fields.size() > 5) {
    // Find where the fifth field starts and the last one ends in the line.
    std::string_view text = line.substr(0, std::min(line.size(), line.find('\0')));
    std::size_t start = 0;
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '|' && (i == 0 || text[i - 1] == '|')) {
        if (++seen == 5) {
          start = i;
          break;
        }
      }
    }
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '|') --end;
    record[4] = std::string(text.substr(start, end - start));
  }
  return record;
}

std::string writeLine(const Record& record, std::string_view lineEnd) {
  return record[0] + "|" + record[1] + "|" + record[2] + "|" + record[3] + "|" + record[4] + std::string(lineEnd);
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;
  for (char byte : text) {
    if (byte == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
    } else {
      current += byte;
      pending = true;
    }
  }
  if (pending) lines.push_back(current);
  return lines;
}

int fullTableDistance(std::string_view zeile, std::string_view spalte) {
  const std::size_t n = zeile.size();
  const std::size_t m = spalte.size();
  std::vector<std::vector<int>> M(n + 1, std::vector<int>(m + 1));
  for (std::size_t ZEILE = 0; ZEILE <= n; ++ZEILE) {
    for (std::size_t SPALTE = 0; SPALTE <= m; ++SPALTE) {
      M[ZEILE][SPALTE] = 0;
      if (ZEILE == 0) M[ZEILE][SPALTE] = static_cast<int>(SPALTE);
      if (SPALTE == 0) M[ZEILE][SPALTE] = static_cast<int>(ZEILE);
    }
  }
  for (std::size_t ZEILE = 1; ZEILE <= n; ++ZEILE) {
    for (std::size_t SPALTE = 1; SPALTE <= m; ++SPALTE) {
      const int c = zeile[ZEILE - 1] == spalte[SPALTE - 1] ? 0 : 1;
      const int rep = M[ZEILE - 1][SPALTE - 1] + c;
      const int ins = M[ZEILE][SPALTE - 1] + 1;
      const int del = M[ZEILE - 1][SPALTE] + 1;
      M[ZEILE][SPALTE] = std::min(rep, std::min(ins, del));
    }
  }
  return M[n][m];
}

bool passes(long long distance, std::size_t nameLength, bool singlePrecision) {
  if (singlePrecision) {
    const volatile float factor = 0.2675F;
    const volatile float length = static_cast<float>(nameLength);
    const volatile float product = length * factor;
    const volatile float d = static_cast<float>(distance);
    return d < product;
  }
  const volatile double factor = 0.2675;
  const volatile double length = static_cast<double>(nameLength);
  const volatile double product = length * factor;
  const volatile double d = static_cast<double>(distance);
  return d < product;
}

bool suggested(long long distance, std::size_t nameLength, bool singlePrecision) {
  if (singlePrecision) {
    const volatile float factor = 0.2675F;
    const volatile float length = static_cast<float>(nameLength);
    const volatile float product = length * factor;
    const volatile float twice = 2 * product;
    const volatile float d = static_cast<float>(distance);
    return d < twice;
  }
  const volatile double factor = 0.2675;
  const volatile double length = static_cast<double>(nameLength);
  const volatile double product = length * factor;
  const volatile double twice = 2 * product;
  const volatile double d = static_cast<double>(distance);
  return d < twice;
}

Program programNamed(std::string_view name) {
  if (name == "cardrestore") return {"cardrestore", "scrambledList.txt", "Repaired card: ", true, true};
  if (name == "cardrestore-plain")
    return {"cardrestore-plain", "scrambledList.txt", "repaired card named: ", false, true};
  if (name == "cardrestore-onepass") return {"cardrestore-onepass", "cardOutput.txt", "", false, false};
  throw std::invalid_argument("unknown program " + std::string(name));
}

Outcome repair(std::string_view scrambled, std::string_view reference, const Program& program) {
  const std::vector<std::string> lines = splitLines(scrambled);
  const std::vector<std::string> references = splitLines(reference);
  Outcome out;
  std::size_t repairedCount = 0;
  for (const std::string& line : lines) {
    Record card = parseLine(line);
    out.echo += writeLine(card);
    const long long match = firstMatch(card[0], references, program.singlePrecision);
    if (match < 0) continue;
    card[0] = references[static_cast<std::size_t>(match)];
    out.repaired += writeLine(card);
    ++repairedCount;
    if (!program.repairPrefix.empty()) out.console += program.repairPrefix + card[0] + "\n";
  }
  if (program.statistics) {
    out.console += "scrambled cards: " + std::to_string(lines.size()) + "\n";
    out.console += "repaired cards: " + std::to_string(repairedCount) + "\n";
  }
  return out;
}

}  // namespace plainmodel
