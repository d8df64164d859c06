#ifndef RUNNER_OUTPUTRULE_H
#define RUNNER_OUTPUTRULE_H

// The outputs of a run and the inputs each is made from: the repaired cards
// from the card list and the reference names, the echo file (the card list
// as read) from the card list alone. An output replaces the file there only
// when every input it is made from was read completely; after a failed
// reading the file is left as it was, or not created. The three drivers ask
// here before they write.
enum class Output { repairedCards, echo };

// How the latest reading of each input of a run went: true when it was
// read completely. An input not read yet counts as complete.
struct InputsRead {
  bool cardList = true;
  bool references = true;
};

// True when every input that `output` is made from was read completely.
bool mayReplace(Output output, const InputsRead& read);

#endif
