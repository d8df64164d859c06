// Writes a card list "scrambled.txt" and a reference list "reference.txt"
// into the current directory, drawn from a fixed seed, for comparing the
// three programs on the same input:
//
//   generateCorpus [SEED]
//   generateCorpus --long [SEED]
//
// The reference names are words of letters, spaces and a few UTF-8 and
// other high bytes, with duplicates, empty lines, names containing "|" and
// names ending in CR. The cards are mostly reference names with up to a
// handful of random edits (many near the tolerance limit of their length),
// in five "|"-separated fields with runs of "|", stray "|" at either end,
// missing and surplus fields; among them are junk lines, empty lines, lines
// of only "|", CR bytes inside and at the end of lines, NUL bytes and names
// of up to 399 bytes (a CR of the line end included). No card name reaches
// 400 bytes, where the single- and double-precision tests part.
//
// With --long every card name is 399 to 3000 bytes long, many of them at
// lengths where the two precisions accept different distances (400, 800,
// 1200, ...), and each has one reference name of its own at a known distance
// around the largest accepted one. As no other reference name comes near, the
// repaired cards follow from the tolerance test alone; the generator writes
// them, computed in each precision with the test as the programs state it,
// to "expect-single.txt" and "expect-double.txt".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Draws from the generator directly (no standard distributions), so that a
// seed gives the same corpus with every standard library.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine(seed) {}
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine() % n); }
  bool chance(unsigned percent) { return below(100) < percent; }

 private:
  std::mt19937 engine;
};

const char* const kHighBytes[] = {"\xC3\xA9", "\xC3\xB6", "\xE2\x80\x99", "\xC2\xAE", "\xFF", "\x80"};

std::string word(Draw& draw) {
  std::string w;
  const std::size_t length = 1 + draw.below(9);
  for (std::size_t i = 0; i < length; ++i) {
    if (draw.chance(3)) {
      w += kHighBytes[draw.below(sizeof kHighBytes / sizeof *kHighBytes)];
    } else {
      const char first = i == 0 ? 'A' : 'a';
      w += static_cast<char>(first + draw.below(26));
    }
  }
  return w;
}

std::string referenceName(Draw& draw) {
  if (draw.chance(2)) return std::string(1, static_cast<char>('A' + draw.below(3)));  // very short
  std::string name = word(draw);
  const std::size_t words = draw.below(5);
  for (std::size_t i = 0; i < words; ++i) name += (draw.chance(10) ? ", " : " ") + word(draw);
  if (draw.chance(2)) name.insert(draw.below(name.size() + 1), "|");
  return name;
}

std::string longName(Draw& draw) {
  std::string name;
  const std::size_t target = 200 + draw.below(200);  // below 400 bytes
  while (name.size() < target) name += word(draw) + " ";
  name.resize(target);
  return name;
}

// Applies `edits` random single-byte edits; the result lies within that
// distance of `name`.
std::string typo(std::string name, std::size_t edits, Draw& draw) {
  for (std::size_t i = 0; i < edits; ++i) {
    const std::size_t kind = draw.below(4);
    const char byte = draw.chance(10) ? '\r' : static_cast<char>('a' + draw.below(26));
    if (kind == 0 || name.empty()) {
      name.insert(draw.below(name.size() + 1), 1, byte);
    } else if (kind == 1) {
      name.erase(draw.below(name.size()), 1);
    } else if (kind == 2) {
      name[draw.below(name.size())] = byte;
    } else if (name.size() >= 2) {
      const std::size_t at = draw.below(name.size() - 1);
      std::swap(name[at], name[at + 1]);
    }
  }
  return name;
}

std::string separator(Draw& draw) { return std::string(draw.chance(15) ? 2 + draw.below(3) : 1, '|'); }

std::string cardLine(const std::string& name, Draw& draw) {
  const std::string fields[] = {std::to_string(draw.below(5)) + "{G}", std::to_string(draw.below(12)),
                                draw.chance(50) ? "Creature - Elf" : "Instant", "0" + std::to_string(draw.below(4))};
  std::string line;
  if (draw.chance(5)) line += separator(draw);
  line += name;
  std::size_t count = 4;
  if (draw.chance(10)) count = draw.below(4);  // missing fields
  for (std::size_t i = 0; i < count; ++i) line += separator(draw) + fields[i];
  if (draw.chance(5)) line += "|extra|more";  // six or more fields
  if (draw.chance(5)) line += separator(draw);
  return line;
}

std::string junkLine(Draw& draw) {
  switch (draw.below(6)) {
    case 0: return "";
    case 1: return std::string(1 + draw.below(6), '|');
    case 2: return "\r";
    case 3: return word(draw) + std::string(1, '\0') + "|after NUL";
    case 4: return "# " + word(draw) + " " + word(draw);
    default: {
      std::string bytes;
      const std::size_t length = draw.below(40);
      for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(1 + draw.below(255));
      return bytes;
    }
  }
}

bool writeAll(const char* path, const std::string& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

// The tolerance test as the programs state it: the distance below the
// length times 0.2675, converted and multiplied in the one precision.
bool passesSingle(std::size_t length, std::size_t distance) {
  volatile float product = static_cast<float>(length) * 0.2675F;
  return static_cast<float>(distance) < product;
}

bool passesDouble(std::size_t length, std::size_t distance) {
  volatile double product = static_cast<double>(length) * 0.2675;
  return static_cast<double>(distance) < product;
}

std::size_t largestPassing(std::size_t length, bool (*passes)(std::size_t, std::size_t)) {
  std::size_t d = length * 2675 / 10000 + 2;
  while (d > 0 && !passes(length, d)) --d;
  return d;
}

int longNameCorpus(Draw& draw) {
  static const std::size_t kLengths[] = {399, 400, 401, 799, 800, 801, 1200, 1600, 2400, 2800};
  std::string cardText, referenceText, expectSingle, expectDouble;
  for (int i = 0; i < 150; ++i) {
    const std::size_t length =
        draw.chance(60) ? kLengths[draw.below(sizeof kLengths / sizeof *kLengths)] : 399 + draw.below(2602);
    std::string name;
    for (std::size_t j = 0; j < length; ++j) name += static_cast<char>('a' + draw.below(26));
    // Replacing k bytes by "#", which the name lacks, puts the reference at
    // distance exactly k: each "#" needs an edit of its own.
    const std::size_t single = largestPassing(length, passesSingle);
    const std::size_t distance = single - 2 + draw.below(4);
    std::string reference = name;
    std::vector<bool> taken(length, false);
    for (std::size_t k = 0; k < distance;) {
      const std::size_t at = draw.below(length);
      if (taken[at]) continue;
      taken[at] = true;
      reference[at] = '#';
      ++k;
    }
    const std::string rest =
        "|" + std::to_string(length) + "|" + std::to_string(distance) + "|Long|" + std::to_string(i);
    cardText += name + rest + "\n";
    referenceText += reference + "\n";
    if (passesSingle(length, distance)) expectSingle += reference + rest + "\n";
    if (passesDouble(length, distance)) expectDouble += reference + rest + "\n";
  }
  if (!writeAll("scrambled.txt", cardText) || !writeAll("reference.txt", referenceText) ||
      !writeAll("expect-single.txt", expectSingle) || !writeAll("expect-double.txt", expectDouble)) {
    std::perror("generateCorpus");
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  const bool longNames = argc > 1 && std::string(argv[1]) == "--long";
  const int seedArg = longNames ? 2 : 1;
  const std::uint32_t seed =
      argc > seedArg ? static_cast<std::uint32_t>(std::strtoul(argv[seedArg], nullptr, 10)) : 20261222U;
  Draw draw(seed);
  if (longNames) return longNameCorpus(draw);

  std::vector<std::string> references;
  for (int i = 0; i < 400; ++i) {
    if (draw.chance(2)) {
      references.emplace_back();
    } else if (draw.chance(3) && !references.empty()) {
      references.push_back(references[draw.below(references.size())]);  // duplicate
    } else if (draw.chance(2)) {
      references.push_back(longName(draw));
    } else {
      references.push_back(referenceName(draw));
    }
  }
  std::string referenceText;
  for (const std::string& name : references) referenceText += name + (draw.chance(3) ? "\r\n" : "\n");

  std::string cardText;
  for (int i = 0; i < 3000; ++i) {
    std::string line;
    if (draw.chance(8)) {
      line = junkLine(draw);
    } else {
      const std::string& base = references[draw.below(references.size())];
      // Around the limit of the length: floor(0.2675 * n) edits and one more.
      const std::size_t limit = base.size() * 2675 / 10000;
      const std::size_t edits = draw.chance(50) ? limit + draw.below(2) : draw.below(4);
      std::string name = typo(base, edits, draw);
      if (name.size() > 398) name.resize(398);     // a CR from the line end may follow
      name.erase(0, name.find_first_not_of('|'));  // a leading "|" would move the fields
      line = cardLine(name, draw);
    }
    cardText += line + (draw.chance(3) ? "\r\n" : "\n");
  }
  if (draw.chance(50)) cardText.pop_back();  // last line without a line end

  if (!writeAll("scrambled.txt", cardText) || !writeAll("reference.txt", referenceText)) {
    std::perror("generateCorpus");
    return 1;
  }
  return 0;
}
