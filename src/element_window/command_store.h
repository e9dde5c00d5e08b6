// A command of the element window that changes the displayed element is one store
// operation: what it writes (registry uses, texts) and what it marks modified in the
// window (the element's own data, its template's) reach the disk together before it
// returns, so that a program killed afterwards loses nothing the window shows as done.
#pragma once

#include "foundation/store_journal.h"

namespace qv {

class TComponentHost;
class TDatabase;

// Opened where a command begins; when the outermost one ends, the element is saved when
// the command marked it modified (the open editors' texts are stored with it, their caret,
// selection and typing staying as they are). A command run inside another is stored with
// the outer one.
class TCommandStore {
 public:
  explicit TCommandStore(TComponentHost& w);
  ~TCommandStore();
  TCommandStore(const TCommandStore&) = delete;
  TCommandStore& operator=(const TCommandStore&) = delete;

 private:
  TComponentHost& window_;
  TStoreOperation operation_;
  bool outermost_;
};

// A collection value that a command keeps for later use (a default of new components, a
// switch of the text commands): a changed value is written to the collection's options
// file at once, so that it is on disk when the command returns.
void WriteChangedCollectionOptions(TDatabase& db);
template <class T, class V>
void SetCollectionOption(TDatabase& db, T& option, V value) {
  if (option == static_cast<T>(value)) return;
  option = static_cast<T>(value);
  WriteChangedCollectionOptions(db);
}

}  // namespace qv
