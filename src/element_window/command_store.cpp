#include "element_window/command_store.h"

#include "collection/database.h"
#include "element_window/component_host.h"

namespace qv {

namespace {

// Commands under way (the element window runs on the GUI thread only).
int openCommands = 0;

}  // namespace

TCommandStore::TCommandStore(TComponentHost& w) : window_(w), outermost_(openCommands == 0) { ++openCommands; }

TCommandStore::~TCommandStore() {
  --openCommands;
  if (!outermost_ || window_.ModifiedFlags() == 0) return;
  // SaveElement reports its own failures and leaves the stored data as it was.
  try {
    window_.SaveElement();
  } catch (...) {
  }
}

void WriteChangedCollectionOptions(TDatabase& db) {
  if (!db.CollectionOpen()) return;
  TStoreOperation operation;
  db.WriteCollectionOptions();
}

}  // namespace qv
