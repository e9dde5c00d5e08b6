// Operations on whole collections from the File menu: new, delete, rename, move, copy,
// semi-copy, quick backup, merge (transfer of elements to another collection), garbage,
// properties and reset. Each closes the open collection where its files must be
// touched, works on the files and opens a collection again through the program shell.
//
// A collection is its header file (base + ".Kno") and its folder (base). Nothing is
// copied, moved or made where it would land inside the collection itself, where another
// collection's files would be destroyed or nested, or where no file can be written; a
// copy that fails part way removes what it made and never writes into the source.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TProgramShell;

// What the operations ask of the windows; each default does nothing.
class TCollectionFileWindows {
 public:
  virtual ~TCollectionFileWindows() = default;
  // The element window commits a grade it holds and stores the displayed element.
  virtual void StoreDisplayedElement() {}
  // The element window takes its default focus.
  virtual void SetDefaultFocus() {}
  // Posts the after-transfer message to the main window.
  virtual void PostAfterTransfer() {}
  // The element window shows the element and the contents window makes it visible.
  virtual void ShowElement(std::int32_t n) {}
  // The element window goes into the element mode.
  virtual void SetElementMode(std::uint8_t mode) {}
  // The element window's part of an element's transfer in the collection now open: once
  // the open's own messages are handled, a new item under the current category, shown
  // and filled from the element text. 0 when none was made.
  virtual std::int32_t AppendElementFromText(const std::string& text) { return 0; }
};

// The header file of a collection base (base + ".Kno") and the base of a header path.
std::string CollectionBaseOf(const std::string& path);

// Why a collection may not be put at `newBase` when it comes from `oldBase` (either may
// be a path with ".Kno"); "" when it may: not inside the old collection's folder nor
// holding it, not inside another collection's folder, not over a folder that holds other
// collections, and only where a file can be written.
std::string CollectionTargetRefusal(const std::string& oldBase, const std::string& newBase);

class TCollectionFiles {
 public:
  TCollectionFiles(TProgramShell& shell, TCollectionFileWindows* windows = nullptr);

  // "Error determining new collection path" on failure; "" when cancelled or refused.
  std::string ChooseNewCollectionPath(const std::string& defaultName, bool allowCurrent);
  // File > New collection.
  void NewCollection();
  bool CreateCollectionAt(const std::string& path);
  // Deletes the collection (path with its extension); with `confirm` after two Yes.
  bool DeleteCollection(const std::string& path, bool confirm);
  // File > Delete collection: the open one, then the most recent other is opened.
  void DeleteOpenCollection();
  // File > Tools > Rename collection.
  void RenameCollection();
  // Moves the header and the folder from one base to another; false when the folder move
  // failed (the files may then be split).
  bool MoveCollection(const std::string& oldBase, const std::string& newBase);
  // File > Copy collection (neither flag), Tools > Move collection (move) and Semi-copy.
  void MoveCopyCollection(bool semiCopy, bool move);
  // Copies the header and folder; false (the target removed again) on failure.
  bool CopyCollection(const std::string& oldBase, const std::string& newBase, bool move, bool clearTarget);
  // File > Tools > Quick backup.
  void QuickBackup();
  // Kind 0 a branch (1 the whole collection), 1 a subset file, 2 the current browser.
  void TransferElements(int kind, std::int32_t branch = 1);
  // The after-transfer message: the transfer file is imported into the open collection,
  // all of it or, when that fails or is cancelled, none of it. True when all came in.
  bool AfterTransfer();
  // The element window's Transfer: the element, with its components, learning data and
  // history, is copied as a new element under the current category of a collection
  // chosen from the known collections (the open one too), which stays open after the
  // copy unless the user returns to the source.
  void TransferElement(std::int32_t n);
  // File > Tools > Garbage.
  void Garbage();
  // File > Properties: the text shown (also for tests).
  void Properties();
  // File > Tools > Reset collection.
  void ResetCollection();
  // File > Reopen collection: one of the known collections is opened.
  void ReopenCollection();

  // The transfer file of the last transfer.
  const std::string& TransferFile() const { return transferFile_; }
  // The last text that Properties showed.
  const std::string& PropertiesText() const { return propertiesText_; }

 private:
  void ShowRootBeforeSwitch();
  TProgramShell& shell_;
  TCollectionFileWindows defaultWindows_;
  TCollectionFileWindows* windows_;
  std::string transferFile_;
  std::string propertiesText_;
};

}  // namespace qv
