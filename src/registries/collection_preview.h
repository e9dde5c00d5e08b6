// What a collection file holds, read straight from its header without opening it: the
// counts, burdens, repetitions, measured forgetting index, first and last day, filespace
// and format version, and whether the collection is the open one, of an old format, in
// use by another program, missing, or lacking its folders.
#pragma once

#include <string>

namespace qv {

class TDatabase;

enum class TPreviewState { Normal, CurrentlyOpened, OldFormat, InUse, NotFound };

struct TCollectionPreview {
  std::string text;
  TPreviewState state = TPreviewState::Normal;
  bool missingFolders = false;
  // In use, not found or without its folders: the collection cannot be chosen.
  bool problem = false;
};

// The preview of the header file at `path`; the collection object's in-memory header
// stands for the file when it is the open collection.
// Implausible counts are reported ("Burden is greater than Total!", "Memorized is
// greater than Total!"); a failure reports "Error previewing collection data: ".
TCollectionPreview CollectionPreview(TDatabase& db, const std::string& path);

}  // namespace qv
