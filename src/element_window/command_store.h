// A command of the element window that changes the displayed element is one store
// operation: what it writes (registry uses, texts) and what it marks modified in the
// window (the element's own data, its template's) reach the disk together before it
// returns, so that a program killed afterwards loses nothing the window shows as done.
#pragma once

#include "foundation/store_journal.h"

namespace qv {

class TComponentHost;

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

}  // namespace qv
