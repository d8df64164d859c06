// Writes a card list and a reference list that look like real ones, from a
// fixed seed, into the current directory as scrambled.txt and reference.txt.
//
//   cardbench-generate CARDS REFERENCES [SEED [NAME_LENGTH]]
//   cardbench-generate --long-pair LENGTH EDITS [SEED]
//
// Reference names: 1 to 5 words (mostly 2 or 3) from a vocabulary of made-up
// words whose use follows a Zipf law, capitalised, with small joining words
// ("of", "the"), some apostrophes, commas and hyphens; mostly 5 to 30 bytes
// with a tail to about 60; about 0.5% duplicates. Cards: about 20% repeat an
// earlier card's name; of the others about 10% are junk names made the same
// way but not taken from the list, the rest are reference names with 0 to 3
// typing errors (substitution by a neighbouring key, insertion, deletion,
// swapped neighbours). Other fields are realistic costs, types and counts.
// With NAME_LENGTH, every reference name is instead words of the vocabulary
// joined by spaces up to a length drawn evenly from 0.9 to 1.1 times
// NAME_LENGTH, and a typed card has the same 0 to 3 typing errors per 20
// bytes of its name (edits in proportion to the length).
// --long-pair writes one card and one reference of LENGTH bytes, EDITS edits
// apart. Both files are written by the programs' own list-file code.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "cards/Cards.h"
#include "listfiles/listFiles.h"
#include "listfiles/replacementFile.h"
#include "report/runStatus.h"
#include "runner/fileReport.h"
#include "tests/support/lists.h"

namespace {

std::mt19937_64 rng;

std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng() % n); }
bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

const char* const kOnsets[] = {"b",  "br", "c", "ch", "cr", "d", "dr", "f",  "fl", "g", "gl", "gr",
                               "h",  "j",  "k", "l",  "m",  "n", "p",  "pr", "r",  "s", "sh", "sk",
                               "sl", "st", "t", "th", "tr", "v", "w",  "wr", "z",  "",  "",   ""};
const char* const kVowels[] = {"a", "e", "i", "o", "u", "ae", "ai", "ea", "ee", "ia", "io", "oo", "ou", "y"};
const char* const kCodas[] = {"", "", "", "n", "r", "l", "s", "th", "nd", "rn", "st", "x", "k", "m", "ck", "ld", "rd"};

std::string makeWord() {
  std::string w;
  const std::size_t syllables = 1 + below(2) + (chance(0.15) ? 1 : 0);
  for (std::size_t s = 0; s < syllables; ++s) {
    w += kOnsets[below(std::size(kOnsets))];
    w += kVowels[below(std::size(kVowels))];
    w += kCodas[below(std::size(kCodas))];
  }
  if (w.size() > 10) w.resize(10);
  w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

struct Vocabulary {
  std::vector<std::string> words;
  std::discrete_distribution<std::size_t> zipf;
  Vocabulary() {
    std::vector<double> weights;
    for (std::size_t i = 0; i < 4000; ++i) {
      words.push_back(makeWord());
      weights.push_back(1.0 / std::pow(static_cast<double>(i + 1), 0.9));
    }
    zipf = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }
  const std::string& pick() { return words[zipf(rng)]; }
};

std::string makeName(Vocabulary& vocabulary) {
  static const double kWordCounts[] = {0.15, 0.42, 0.27, 0.11, 0.05};
  std::discrete_distribution<int> count(std::begin(kWordCounts), std::end(kWordCounts));
  const int words = 1 + count(rng);
  std::string name;
  for (int i = 0; i < words; ++i) {
    if (i > 0) {
      if (i == 1 && words >= 3 && chance(0.12)) {
        name += ", the ";
      } else if (chance(0.12)) {
        name += chance(0.6) ? " of " : (chance(0.5) ? " the " : " and ");
      } else if (chance(0.04)) {
        name += '-';
      } else {
        name += ' ';
      }
    }
    name += vocabulary.pick();
    if (i == 0 && words > 1 && chance(0.08)) name += "'s";
  }
  return name;
}

// A key next to the given one on a QWERTY keyboard, same case.
char neighbourKey(char c) {
  static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const bool upper = c >= 'A' && c <= 'Z';
  const char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
  for (int r = 0; r < 3; ++r) {
    const std::string row = kRows[r];
    const std::size_t at = row.find(lower);
    if (at == std::string::npos) continue;
    std::size_t to = at == 0 ? 1 : (at + 1 == row.size() ? at - 1 : (chance(0.5) ? at - 1 : at + 1));
    const char k = row[to];
    return upper ? static_cast<char>(k - 'a' + 'A') : k;
  }
  return static_cast<char>('a' + below(26));
}

std::string typo(std::string s) {
  if (s.size() < 2) return s;
  const std::size_t at = below(s.size());
  switch (below(4)) {
    case 0: s[at] = neighbourKey(s[at]); break;
    case 1: s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), neighbourKey(s[at])); break;
    case 2: s.erase(at, 1); break;
    default:
      if (at + 1 < s.size()) std::swap(s[at], s[at + 1]);
      break;
  }
  return s;
}

// A card named `name` with realistic other fields.
Cards makeCard(std::string name) {
  static const char* const kColours[] = {"{W}", "{U}", "{B}", "{R}", "{G}"};
  static const char* const kTypes[] = {"Creature — Elf Warrior",
                                       "Creature — Human Wizard",
                                       "Instant",
                                       "Sorcery",
                                       "Enchantment",
                                       "Artifact",
                                       "Creature — Dragon",
                                       "Land",
                                       "Legendary Creature — Vampire Noble",
                                       "Artifact — Equipment",
                                       "Enchantment — Aura",
                                       "Creature — Zombie"};
  std::string mana;
  int cmc = 0;
  const std::size_t generic = below(5);
  if (generic > 0) {
    mana += "{" + std::to_string(generic) + "}";
    cmc += static_cast<int>(generic);
  }
  const std::size_t coloured = below(3) + (generic == 0 ? 1 : 0);
  const char* colour = kColours[below(5)];
  for (std::size_t i = 0; i < coloured; ++i) {
    mana += chance(0.8) ? colour : kColours[below(5)];
    ++cmc;
  }
  const std::size_t count = 1 + below(4);
  const char* type = kTypes[below(std::size(kTypes))];
  Cards card;
  card.setName(std::move(name));
  card.setMana(mana);
  card.setCmc(std::to_string(cmc));
  card.setType(type);
  card.setCount(std::to_string(count));
  return card;
}

RunStatus status("cardbench-generate");

// Writes the reference list, one name per line.
void writeReferences(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  ReplacementFile file("reference.txt");
  int err = file.open();
  if (err == 0) err = file.write(text);
  if (err == 0) err = file.commit();
  if (err != 0) status.fail("cannot write", "reference.txt", err);
}

// A name of words joined by spaces, cut to about `length` bytes.
std::string makeLongName(Vocabulary& vocabulary, std::size_t length) {
  const std::size_t spread = length / 5;
  const std::size_t target = std::max<std::size_t>(1, length - spread / 2 + (spread > 0 ? below(spread + 1) : 0));
  std::string name;
  while (name.size() < target) {
    if (!name.empty()) name += ' ';
    name += vocabulary.pick();
  }
  name.resize(target);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

int longPair(std::size_t length, std::size_t edits) {
  // Words of the vocabulary, so the text has the repetitions of real names.
  Vocabulary vocabulary;
  std::string reference;
  while (reference.size() < length) reference += vocabulary.pick() + " ";
  reference.resize(length);
  std::string card = reference;
  for (std::size_t e = 0; e < edits; ++e) {
    const std::size_t at = below(card.size());
    switch (below(3)) {
      case 0: card[at] = neighbourKey(card[at]); break;
      case 1: card.insert(card.begin() + static_cast<std::ptrdiff_t>(at), 'q'); break;
      default: card.erase(at, 1); break;
    }
  }
  Cards pair;
  pair.setName(card);
  pair.setMana("{1}");
  pair.setCmc("1");
  pair.setType("Instant");
  pair.setCount("1");
  CardList cards;
  appendCard(cards, pair);
  reportWrite("scrambled.txt", writeCardList("scrambled.txt", cards), status);
  writeReferences({reference});
  return status.exitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--long-pair") {
    rng.seed(argc >= 5 ? std::strtoull(argv[4], nullptr, 10) : 1);
    return longPair(std::strtoull(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10));
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CARDS REFERENCES [SEED [NAME_LENGTH]] | --long-pair LENGTH EDITS [SEED]\n",
                 argv[0]);
    return 2;
  }
  const std::size_t cardCount = std::strtoull(argv[1], nullptr, 10);
  const std::size_t referenceCount = std::strtoull(argv[2], nullptr, 10);
  rng.seed(argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : 1);
  const std::size_t nameLength = argc >= 5 ? std::strtoull(argv[4], nullptr, 10) : 0;
  auto newName = [&](Vocabulary& vocabulary) {
    return nameLength == 0 ? makeName(vocabulary) : makeLongName(vocabulary, nameLength);
  };

  Vocabulary vocabulary;
  std::vector<std::string> references;
  std::unordered_set<std::string> known;
  while (references.size() < referenceCount) {
    std::string name =
        !references.empty() && chance(0.005) ? references[below(references.size())] : newName(vocabulary);
    if (known.count(name) != 0 && !chance(0.005)) continue;  // keep duplicates few
    known.insert(name);
    references.push_back(std::move(name));
  }

  CardList cards;
  std::vector<std::string> cardNames;
  for (std::size_t i = 0; i < cardCount; ++i) {
    std::string name;
    if (!cardNames.empty() && chance(0.2)) {
      name = cardNames[below(cardNames.size())];
    } else if (chance(0.1)) {
      do name = newName(vocabulary);
      while (known.count(name) != 0);
    } else {
      name = references[below(references.size())];
      static const double kTypos[] = {0.25, 0.35, 0.25, 0.15};
      std::discrete_distribution<int> typos(std::begin(kTypos), std::end(kTypos));
      const std::size_t per = nameLength == 0 ? 1 : std::max<std::size_t>(1, (name.size() + 10) / 20);
      for (std::size_t t = static_cast<std::size_t>(typos(rng)) * per; t > 0; --t) name = typo(name);
    }
    appendCard(cards, makeCard(name));
    cardNames.push_back(std::move(name));
  }
  writeReferences(references);
  reportWrite("scrambled.txt", writeCardList("scrambled.txt", cards), status);
  return status.exitStatus();
}
