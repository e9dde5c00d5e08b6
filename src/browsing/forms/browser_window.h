// The element browser TBrowser: a grid of the elements of one browser kind over a table
// model that asks the core (browsing/browser_grid.h) for the cells of the rows it draws,
// so that a browser of a million elements opens at once. Its tool bar and context menu
// run the selection, child-browser, subset, search and sort commands; the element window
// follows the current row while Synch is down.
//
// Wiring (by the main window, shell/forms/browser_windows.h): at most one browser is
// open; the services say how the browser reaches the element window, the file choices,
// the filter dialog, the find dialogs and the opening of other browsers.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "browsing/browser_grid.h"

class QMenu;
class QTableView;
class QToolBar;
class QToolButton;

namespace qv {

class TDatabase;
class TQueue;
class TBrowser;

// What a browser asks of the other windows. Unset entries do nothing (or cancel).
struct TBrowserServices {
  // The standard browser layout: the browser and the windows beside it put in their places.
  std::function<void()> standardLayout;
  // The user resized the open browser: the windows beside it follow its right edge.
  std::function<void()> resized;
  std::function<void(std::int32_t)> goToElement;
  std::function<std::int32_t()> displayedElement;
  std::function<void()> bringElementWindowToFront;
  // Opens a browser of kind 17 on the subset file (this browser may close); the browser
  // opened, nullptr when none.
  std::function<TBrowser*(const std::string&)> openSubsetBrowser;
  // An existing subset file / a name to save a subset file under; "" when cancelled.
  std::function<std::string()> chooseSubsetFile;
  std::function<std::string()> chooseSubsetFileName;
  // The filter dialog in the mode (0 the current filter); true for OK.
  std::function<bool(std::uint8_t)> openFilterDialog;
  // The find dialog of the search kind (5 find, 6 find all).
  std::function<void(std::uint8_t)> openFindDialog;
  // Closes the open search dialog, taking its values into the search state.
  std::function<void()> closeSearchDialog;
  // The repetitions graph of the list.
  std::function<void(const std::vector<std::int32_t>&)> repetitionsGraph;
  std::function<bool()> usesTranslatedInterface;
  // The element window shows the element and deletes it, with its questions; memorizes
  // the element it shows.
  std::function<void(std::int32_t)> deleteElement;
  std::function<void()> memorizeShown;
  // Learning the list saved in the file: kind 3 subset learning, 4 material review, 5
  // topic review, with the caption as the run's name; true when a run started.
  std::function<bool(std::uint8_t kind, const std::string& file, const std::string& caption)> learnList;
  // The element window learns the list in random order (Random test; with `memorize`,
  // Random learning, which also memorizes pending elements).
  std::function<void(std::unique_ptr<TQueue> list, bool memorize)> startListLearning;
  // The branch operation menu of the contents window, popped up at the point with this
  // browser as the side its commands go to; the contents tree reloaded after an operation.
  std::function<void(const QPoint&)> popupProcessMenu;
  std::function<void()> reloadContents;
  // The main window's browser of the outstanding elements (after a postpone moved some).
  std::function<void()> openOutstanding;
  // A, E and Q: the element window comes to the front and takes the key as its own.
  std::function<void(char)> keyToElementWindow;
  // The Tools menu's exports of the list: 0 XML, 1 Q&A text, 2 all texts, 3 element text.
  std::function<void(const TQueue&, std::uint8_t)> exportList;
  // The element window shows its element again (after the list's components changed).
  std::function<void()> refreshShownElement;
  // The main window transfers the browser's list, saved as BrowserTransfer.sub, to
  // another collection.
  std::function<void()> transferList;
  // The contents window picks a branch, starting at the element; the answer gets the
  // element the user accepted.
  std::function<void(std::int32_t, std::function<void(std::int32_t)>)> pickBranch;
};

class TBrowserModel final : public QAbstractTableModel {
 public:
  explicit TBrowserModel(TBrowserGrid& grid, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The header of a view column.
  const std::string& Header(int column) const;
  int ColumnOf(const std::string& header) const;
  // The grid's font: the Type cells take it shrunk when it is large.
  void SetGridFont(const QFont& font);
  // Everything drawn again (the list changed).
  void Reset();
  // The headers become the names of the program's column table, in its order.
  void TakeTableHeaders();
  void RowChanged(int row);

 private:
  TBrowserGrid& grid_;
  std::vector<std::string> headers_;
  std::optional<QFont> typeFont_;
};

class TBrowser final : public QWidget {
  Q_OBJECT

 public:
  TBrowser(TDatabase& db, TBrowserServices services, QWidget* parent = nullptr);
  ~TBrowser() override;

  // Fills the list of the kind from the parameters and shows it; the window's caption
  // says the kind and count.
  void Fill(std::uint8_t kind, const TBrowserParameters& parameters);
  TBrowserGrid& Grid() { return *grid_; }
  TBrowserModel& Model() { return *model_; }
  QTableView* Table() const { return table_; }
  std::uint8_t Kind() const { return grid_->Kind(); }
  int GetCount() const { return grid_->Count(); }

  // Rebuilds the rows from the list: mode 0 keeps the row, 1 goes to the first row, 2
  // to the row of the element window's element.
  void RefreshBrowser(int mode);
  // Selects the element's row; with `report` an absent element is said.
  bool LocateElement(std::int32_t element, bool report);
  int CurrentRow() const;
  void SetCurrentRow(int row);
  void UpdateCaption();
  // Sets a caption of its own (the search results).
  void SetCaption(const std::string& caption);

  // ---- Commands ----
  void GoToCurrent();
  void SortByKey(std::uint8_t key);
  void SortByColumn(int column);
  // A child browser of the kind; kind 11 keeps the descendants of `branchRoot`. With
  // `sortByTitle` the child comes sorted as by a click on this browser's Title header.
  void OpenChild(std::uint8_t childKind, std::int32_t branchRoot = 0, bool sortByTitle = false);
  // Child > Branch: the contents window picks the branch root, then the child of kind 11.
  void BranchChild();
  // Tools > Transfer: the list saved as BrowserTransfer.sub goes to the main window's
  // transfer.
  void TransferList();
  void SaveAll();
  void SaveSelection();
  void SubsetOperation(std::uint8_t op);
  void DeleteSubsetFile();
  void SelectRange(bool rows, bool selected);
  void UnselectBySubset(bool intersect);
  void RandomReview();
  // Random test (Ctrl+F11) and, with `memorize`, Random learning of the list: the list
  // becomes the collection's random-test set, the browser closes and the element window
  // learns the list.
  void RandomTest(bool memorize);
  void Randomize();
  // "For Review" (Ctrl+S): the list saved as review.sub, sorted as outstanding
  // repetitions are (randomization 6, topics 66 %) and shown in that order.
  void SortForReview();
  // "Swap Q&A" over the list.
  void SwapQA();
  // Hands the list to learning (kind 3, 4 or 5); the browser closes when a run starts.
  void LearnList(std::uint8_t kind);
  // The list replaces the pending queue / the final-drill queue (after asking); the list
  // is rescheduled from the browser's days to today.
  void SavePending();
  void SaveDrill();
  void SaveRepetitions();
  // The postpone dialog over the list, the advance of its topics (1) or items (2), and a
  // branch operation of the code over the list.
  void Postpone();
  void Advance(std::uint8_t kind);
  void ProcessBrowser(std::uint8_t code);
  // The listed elements moved under the target, each given the category (0 none).
  void MoveListTo(std::int32_t target, std::int32_t category);
  // The title search with the search state's text and options (kind 5 and F3).
  void Find();
  void FindAll();

  // Called when the window closes.
  std::function<void()> onClosed;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  // Runs a command of the window's buttons, menus or keys. A command that closes the window
  // (a child browser, learning, a random test) leaves it standing until the command is done:
  // the button, menu or action that ran it is still used when the command returns.
  void RunCommand(const std::function<void()>& run);
  // Shows the model's columns in the order and at the widths of the program's column table.
  void ApplyColumnTable();
  // The standard columns: the column table's names and widths from level Middle on; below
  // it the title alone, as wide as the grid's inside less 20 pixels.
  void StandardColumns();
  void FitTitleColumn();
  QToolButton* AddButton(const char* name, const QString& caption, const QString& hint, std::function<void()> run);
  void Synchronise();
  void AfterSelectionChange();
  // The program's column table from the grid: headers and widths in their shown order.
  void StoreColumnTable();

  TDatabase& db_;
  TBrowserServices services_;
  std::unique_ptr<TBrowserGrid> grid_;
  TBrowserModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QToolBar* speedbar_ = nullptr;
  QToolButton* synch_ = nullptr;
  QMenu* menu_ = nullptr;
  std::string ownCaption_;
  bool busy_ = false;
  int commandDepth_ = 0;
  bool deleteWhenDone_ = false;
  bool applyingColumns_ = false;
};

}  // namespace qv
