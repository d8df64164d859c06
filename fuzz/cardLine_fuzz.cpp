// Fuzz target: the card-line reader and writer against the plain model.
//
// For any bytes taken as one line: the fields read are the model's; the
// written form is the model's; reading the written form again gives the same
// record; only the count field can hold "|", and only when the line had six
// or more fields; every byte before the first NUL that is not a "|"
// reaches a field, in order; and a card list holding the bytes as lines,
// the record and the record renamed gives the same fields for each line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cardLine.h"
#include "cards/cardList.h"
#include "cards/lines.h"
#include "tests/model/plainModel.h"
#include "tests/support/lists.h"

namespace {

plainmodel::Record fieldsOf(const Cards& card) {
  const CardView fields = card.view();
  return {std::string(fields.name), std::string(fields.mana), std::string(fields.cmc), std::string(fields.type),
          std::string(fields.count)};
}

std::string withoutBars(std::string_view text) {
  std::string out;
  for (char byte : text) {
    if (byte != '|') out += byte;
  }
  return out;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  const Cards card = recordOf(splitCardLine(line));
  const plainmodel::Record read = fieldsOf(card);
  check(read == plainmodel::parseLine(line));

  std::string written;
  appendCardLine(written, card.view(), "\n");
  check(written == plainmodel::writeLine(read, "\n"));

  // Read, write, read again: the same record, and the same written form.
  const std::string_view writtenLine(written.data(), written.size() - 1);
  const Cards again = recordOf(splitCardLine(writtenLine));
  check(fieldsOf(again) == read);
  std::string rewritten;
  appendCardLine(rewritten, again.view(), "\n");
  check(rewritten == written);

  // "|" only where the six-or-more-field rule put it.
  const bool sixOrMore = plainmodel::fieldsOf(line).size() >= 6;
  for (std::size_t i = 0; i < 4; ++i) check(read[i].find('|') == std::string::npos);
  check(sixOrMore || read[4].find('|') == std::string::npos);

  // Nothing before the NUL is lost: the bytes other than "|" of the fields,
  // in order, are those of the line up to its first NUL.
  const std::string_view beforeNul = line.substr(0, line.find('\0'));
  check(withoutBars(read[0] + read[1] + read[2] + read[3] + read[4]) == withoutBars(beforeNul));
  for (const std::string& field : read) check(field.find('\0') == std::string::npos);

  // The same bytes in a card list, as lines (in both line-end rules), then
  // the record added whole and renamed.
  for (const bool crLf : {false, true}) {
    CardList list;
    std::vector<plainmodel::Record> lines;
    forEachLine(line, crLf, [&](std::string_view one) { lines.push_back(plainmodel::parseLine(one)); });
    check(list.appendLines(std::string(line), crLf) == lines.size());
    appendCard(list, card);
    CardList renamed;
    renamed.appendRenamed(list[list.size() - 1], read[4]);
    check(list.size() == lines.size() + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) check(fieldsOf(recordOf(list[i])) == lines[i]);
    check(fieldsOf(recordOf(list[lines.size()])) == read);
    plainmodel::Record named = read;
    named[0] = read[4];
    check(fieldsOf(recordOf(renamed[0])) == named);
  }
  return 0;
}
