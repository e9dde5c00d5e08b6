// The registry window: the browser and editor of one registry. The member list is a
// model over the registry's current subset that reads only the rows the view shows, so
// a registry of millions of members opens at once. Beside it: the viewer of the
// highlighted member, the elements that use it, the status line, the name box with its
// history, the buttons and the context menu of the member commands, subsets, sorting,
// find and replace and the member files. In link mode another window asks for a member
// and Accept hands it over.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/strings.h"
#include "registries/registry_records.h"
#include "registries/web_members.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTableView;
class QTextEdit;
class QDialog;
class QPlainTextEdit;
class QPixmap;
class QSplitter;
class QToolButton;

namespace qv {

class TDatabase;
class TFont;
class TRegistry;

// The member list: one row per member of the current subset, its text made one line, a
// check mark per member number.
class TRegistryForm;

class TRegistryModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  TRegistryModel(TRegistry& registry, std::vector<std::uint8_t>& checked, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // After the subset or its members changed.
  void Reload();
  // The member of a 0-based row; 0 outside the subset.
  std::int32_t MemberAt(int row) const;

 private:
  TRegistry& registry_;
  std::vector<std::uint8_t>& checked_;
  // The subset the rows come from: an inactive window leaves the main subset current.
  int subset_ = 0;
  int rows_ = 0;
};

// A member's name as one line for the list and the name box, every letter kept; a name
// that is an HTML document's code shows the text the code makes.
QString RegistryMemberLine(TRegistry& registry, std::int32_t member);

// What a requester wants done with the member accepted in link mode.
struct TLinkRequest {
  int code = 0;
  std::int32_t element = 0;
  std::uint8_t component = 0;
  std::int32_t initialMember = 0;
  // Receives the accepted member.
  std::function<void(std::int32_t member)> accept;
};

// The player of the sound and video windows: opens a file (a video shows its picture in
// `display`), plays it from the start, and closes.
class TRegistryPlayer {
 public:
  virtual ~TRegistryPlayer() = default;
  virtual bool Open(const std::string& path, QWidget* display) = 0;
  virtual void Play() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

// The template window that the template registry window embeds beside its member list:
// it shows a template for editing with the element window's commands.
class TTemplateViewer {
 public:
  virtual ~TTemplateViewer() = default;
  virtual QWidget* Widget() = 0;
  // Saves the template shown so far, then shows member n; false when it could not be
  // loaded (reported).
  virtual bool EditTemplate(std::int32_t member) = 0;
  // Writes the edits of the shown template into its record.
  virtual void SaveTemplate() = 0;
  // Esc in the template window: what is edited or dragged there is left and stored, as
  // the element window's Esc does; false when nothing there was left to leave.
  virtual bool Escape() = 0;
};

// The HTML view of the text and lexicon windows: a member web view on a widget.
class TRegistryWebView : public TMemberWebView {
 public:
  virtual QWidget* Widget() = 0;
};

// What the window asks of the rest of the program (installed by the main window).
struct TRegistryWindowServices {
  // Browses the elements of a subset file under the caption; false when none opened.
  std::function<bool(const std::string& file, const std::string& caption)> browseFile;
  // The element window shows the element.
  std::function<void(std::int32_t element)> goToElement;
  // Makes another category or tasklist (by the kind) than `given` current, as the main
  // window's boxes do; false when none could be.
  std::function<bool(TRegistryKind kind, std::int32_t given)> selectAnother;
  // Puts the member into the displayed element (Insert), or into a new element appended
  // after it (Generate elements); the element that got it, 0 when none could.
  std::function<std::int32_t(TRegistryKind kind, std::int32_t member, bool newElement)> insertMember;
  // Opens (or fronts) the window of another kind at the name (twin registries).
  std::function<void(TRegistryKind kind, const std::string& name)> openAt;
  // Chooses the file to write the text export to ("" cancels).
  std::function<std::string(const std::string& folder, const std::string& proposed)> chooseExportFile;
  // Opens the template registry in link mode with the request code and starting member;
  // the accepted member goes to `answer`.
  std::function<void(int code, std::int32_t initial, std::function<void(std::int32_t)> answer)> requestTemplate;
  // Chooses files of the registry's kind to import, starting in the folder (none chosen:
  // empty).
  std::function<std::vector<std::string>(const std::string& folder, TRegistryKind kind)> chooseImportFiles;
  // Chooses a file for the registry's kind: to write (the proposed name; it need not
  // exist) or an existing one to read; a name without a folder starts in the folder last
  // used for the kind. "" cancels.
  std::function<std::string(const std::string& proposed, TRegistryKind kind, bool mustExist)> chooseMemberFile;
  // The main window's category box shows the category, which becomes current.
  std::function<void(std::int32_t member)> selectCategory;
  // The element window's selected text (the word a new pronunciation starts with).
  std::function<std::string()> selectedText;
  // Chooses a subset file of elements ("" cancels).
  std::function<std::string()> chooseSubsetFile;
  // The phonetic transcription font's family.
  std::function<QString()> phoneticFont;
  // Reads a registry text file chosen in the folder back into the registry (the texts
  // of the members its records name); false when nothing was imported.
  std::function<bool(TRegistry& registry, const std::string& folder)> importText;
  // Picks a branch in the contents window for the category editor (code 23 the root, 24
  // the hook), starting at the element; the answer is called with the accepted element.
  std::function<void(int code, std::int32_t initial, std::function<void(std::int32_t)> answer)> requestBranch;
  // The contents window leaves its element-picking mode (a branch pick pending there is
  // dropped): another member comes to the viewer, or the category editor goes.
  std::function<void()> endPick;
  // Applies a chosen filter file to every member of the registry's current subset; true
  // when a member changed.
  std::function<bool(TRegistry& registry)> applyFilter;
  // Opens the category registry in link mode with the request code and starting member;
  // the accepted member goes to `answer` (the tasklist editor's categories).
  std::function<void(int code, std::int32_t initial, std::function<void(std::int32_t)> answer)> requestCategory;
  // Makes the player of the sound or video window; nullptr when none can play.
  std::function<std::unique_ptr<TRegistryPlayer>(bool video)> makePlayer;
  // The element window reloads its components after a member's text changed.
  std::function<void()> reloadElement;
  // After a replace: the element window reloads its components at once, whatever it was
  // told before, and the contents window its tree.
  std::function<void()> reloadComponents;
  // Makes the template window embedded in `parent` (the template registry window's
  // viewer); nullptr when there is none.
  std::function<std::unique_ptr<TTemplateViewer>(QWidget* parent)> makeTemplateViewer;
  // Makes the HTML view of the text and lexicon windows on the parent.
  std::function<std::unique_ptr<TRegistryWebView>(QWidget* parent)> makeWebView;
  // Saves the windows as the layout "Last used" / puts the last saved layout back, when
  // the first registry window opens and the last one closes.
  std::function<void()> saveLayout;
  std::function<void()> restoreLayout;
  // The element window's size: the size of a registry window none was stored for.
  std::function<QSize()> elementWindowSize;
  // The program's search dialog opened for the window: Find (kind 0) or Find first (1);
  // its Find calls the window's ExecuteFindAll with the kind.
  std::function<void(TRegistryForm* form, int kind)> openSearchDialog;
  // The program-wide search text (UTF-8), shared with the main window's find dialogs, and
  // the search dialog's options (direction, match case, whole word).
  std::function<std::string()> searchText;
  std::function<void(const std::string& utf8)> setSearchText;
  std::function<TFindOptions()> searchOptions;
  // The search of the registry's text pool for the program-wide search text: the members
  // of the current subset that hold it become the next subset. The number found; -1
  // when the search failed or was cancelled.
  std::function<std::int32_t(TRegistryKind kind)> searchTextPool;
  // The window became the active registry window (true) or was left or closed (false):
  // the main window's context-menu key follows it, and its floating toolbars are hidden
  // while it is active.
  std::function<void(TRegistryForm* form, bool active)> activeChanged;
};

class TRegistryForm final : public QWidget {
  Q_OBJECT

 public:
  TRegistryForm(TDatabase& db, TRegistryKind kind, TRegistryWindowServices services, QWidget* parent = nullptr);
  ~TRegistryForm() override;

  // Sets the window up on the subset.
  void OpenRegistry(int subset);
  void SetCurrentSubset(int subset);
  TRegistryKind Kind() const { return kind_; }
  TRegistry& Registry() { return *registry_; }
  TRegistryModel& Model() { return *model_; }
  QTableView* MemberList() const { return list_; }
  QMenu* PopupMenu() const { return popup_; }
  // The category registry's editor panel; nullptr in other windows.
  class TCategoryEditor* CategoryEditor() const { return categoryEditor_; }
  // The tasklist registry's editor panel; nullptr in other windows.
  class TTasklistEditor* TasklistEditor() const { return tasklistEditor_; }

  // ---- The member list ----
  // 1-based subset index of the highlighted member, 0 for none.
  std::int32_t CurrentIndex() const;
  std::int32_t CurrentMember() const;
  // Makes the index current and visible.
  void ShowIndex(std::int32_t index);
  void GoToMember(std::int32_t member);
  // Moves the list to the first member whose name is not below the text (UTF-8).
  void LocateName(const std::string& text);
  // After a command that changed members: the list rebuilt, moved to the name (UTF-8).
  void Refresh(const std::string& name);
  // The list rebuilt at the same top and current rows, the current member shown again.
  void Redisplay();
  bool NoMemberSelected();

  // Brings the open window back to front (restored when minimized) for another use; the
  // window that was active until now is the one Accept returns to.
  void Reactivate();

  // ---- Link mode ----
  void RequestMember(const TLinkRequest& request);
  bool InLinkMode() const { return linkActive_; }
  void AcceptClick();
  void EndLinkMode();

  // ---- Commands ----
  void ListUsers();
  void AddClick();
  void RenameClick();
  void DeleteClick();
  void RecoverClick();
  void DeleteUnusedClick();
  void RandomPickClick();
  void SelectPositionClick();
  void Utf8CodesClick();
  void BrowseCurrent();
  // The lexicon window's browse: a browser on the elements whose texts hold the word;
  // the window closes when one opened.
  void BrowseWordUsers(std::int32_t word);
  void BrowseSubsetUsers();
  void GoToUserClick();
  // Tools : Import text: a text file written by Export as text read back.
  void ImportTextClick();
  // The twin registry's window at the current member's partner: texts and their
  // translations, the lexicon and the phonetic words, words and their transcriptions.
  void SwitchRegistryClick();
  // Before the current category or tasklist is deleted another one becomes current;
  // false (with a warning) when none can.
  bool ReleaseCurrentChoice(std::int32_t member);
  // The lexicon window: the text of the highlighted user in the viewer; a user opened
  // in the text registry window.
  void ShowSelectedUserText();
  void ViewLexiconUser(int row);
  void InsertClick();
  // Every undeleted member in an element of its own, appended one after the other.
  void GenerateElementsClick();
  // View element: the highlighted user in the element window (a lexicon word's text in the
  // text window, a phonetic member's partner in the other half's window).
  void ViewButtonClick();
  void ViewUser(int row);
  void ExportTextClick();
  void SizeStatisticsClick();
  void CopyPathClick();
  void PathClick();
  void AddPredefinedClick();
  // Member files.
  void ImportFilesClick();
  void ExportFileClick();
  void OverwriteFileClick();
  TRegistryWindowServices& Services() { return services_; }
  // Find and replace. Find (all) and Find first open the program's search dialog, whose
  // text and options the main window's finds share; its Find comes back to ExecuteFindAll
  // (kind 0: the members holding the text become the next subset; 1: the next member).
  void FindAllClick();
  void FindFirstClick();
  void FindNextClick();
  void ExecuteFindAll(int kind);
  // The next member (down or up from the current one) whose text holds the UTF-8 text.
  void FindInList(const std::string& utf8, TFindOptions options);
  void ReplaceClick();
  void ReplaceAll(const std::u16string& find, const std::u16string& replacement, TFindOptions options);
  void ReplaceOne(const std::u16string& find, const std::u16string& replacement, TFindOptions options);
  // The windows that show texts of the registry show the replaced ones.
  void ShowReplacedTexts();
  // The text the finds look for (UTF-8), and their options.
  std::string FindText() const;
  TFindOptions FindOptions() const;
  // Closes the window with the replace dialog (the main window's "Search and replace").
  void SetCloseAfterReplace(bool on) { closeAfterReplace_ = on; }
  QDialog* ReplaceDialog() const { return replaceDialog_; }
  // Subsets and selection.
  void ExtractClick();
  void SelectAll(bool on);
  void PreviousSubsetClick();
  void NextSubsetClick();
  void DeleteSubsetClick();
  void SortClick(int mode);
  void SelectFormatClick(TRegistryKind kind, std::uint8_t format);
  void SizeRangeClick();
  // The text members without a translation become the next subset (the last such
  // selection reused when the user asks).
  void SelectUntranslatedClick();
  void MatchToSubsetClick();
  void BrowseSelectedClick();
  bool Ranked() const { return ranked_; }
  std::vector<std::uint8_t>& Selection() { return checked_; }

  // The speed bar's Pop-up: the context menu at the button, below the bar.
  void PopUpButtonClick();
  // Esc ("&Clear"): back from the viewers and the element list to the members, from the
  // members to an empty name box; in the name box a typed text is emptied, else the
  // window closes.
  void ProcessEscape();
  // Where the search and replace dialogs open: beside the member list, at the centre of
  // the right panel as far as the screen leaves room (screen coordinates).
  QPoint SearchDialogPlace() const;

  // The status line's texts, for tests and the window.
  QString StatusText(const char* label) const;

  // ---- The viewer ----
  // Writes the pending edits of the shown member back; true when a name changed (the
  // list was rebuilt).
  bool SaveEdits();
  void ClearViewer();
  std::int32_t ShownMember() const { return shownMember_; }
  QTextEdit* Viewer() const { return viewer_; }
  // The HTML view of the text and lexicon windows; nullptr in other windows.
  TRegistryWebView* WebView() const { return web_.get(); }
  QPlainTextEdit* TranslationEdit() const { return translation_; }
  QLabel* ImageView() const { return image_; }
  TRegistryPlayer* Player() const { return player_.get(); }
  // The template registry window's embedded template window; nullptr in other windows.
  TTemplateViewer* TemplateViewer() const { return templateViewer_.get(); }
  void EditTextClick();
  void EditTranslationClick();
  // The image window: pictures stretched to the panel (keeping their proportions) or
  // shown at their own size.
  void ModeButtonClick(bool stretch);
  void FontButtonClick();
  void TranscrButtonClick();
  void PlayClick();
  // Tools : Internalize files; Search and replace : Apply filter.
  void InternalizeClick();
  void ApplyFilterClick();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildWindow();
  void BuildMenu();
  QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QString& key,
                   const std::function<void()>& run);
  void ShowCurrent();
  // The text registry's member in the viewer (the lexicon window shows texts).
  void ShowTextMember(std::int32_t textMember);
  void ShowStatus(std::int32_t member, const std::string& path);
  // The viewers (registry_viewers.cpp).
  void CreateEditFields(QSplitter* right);
  // The window in the main window's font, the name box and the lists in the knowledge
  // tree's; the translation window's text and list in the translation font; the phonetic
  // windows' transcriptions in the phonetic font, in blue.
  void ApplyFonts();
  void BuildSpeedBar(class QBoxLayout* layout);
  // Shows the member in the viewer of the window's kind; `found` false when its file is
  // missing.
  void ShowMemberByKind(std::int32_t member, std::string& path, bool& found);
  void ShowImage(const std::string& path);
  void ShowTranslationFonts(std::int32_t member);
  void ApplyMemberFont(std::int32_t fontMember);
  // The viewer's font (with the colours that go with it in the font and translation
  // windows).
  void ApplyViewerFont(const TFont& font);
  static TFont TranslationWindowFont();
  void OpenMemberPlayer(const std::string& path);
  void ClosePlayer();
  void SaveTranslation();
  // The web view's edit saved into the text member it shows (kinds 1 and 3).
  void SaveWebEdit();
  // The rich edit's edit saved back by kind.
  bool SaveMemberEditText();
  // Leaving or entering the web view: its edit is saved / editing starts.
  void WebFocusChanged(QWidget* from, QWidget* to);
  // The registry window is no longer the active window: player closed, edits saved, the
  // main subset made current, Accept disabled, no longer on top, the toolbars shown.
  void Deactivated();
  // Runs a command of the window on the window's own subset; see LeaveSubsetWhenInactive.
  void RunCommand(const std::function<void()>& run);
  // When the window is not the active one, the whole registry becomes current again (the
  // window's subset comes back with its activation).
  void LeaveSubsetWhenInactive();
  // The window is active again: its own subset is current again and shown as it stands
  // now; it is the active registry window, on top, with the main window's floating
  // toolbars hidden.
  void Activated();
  bool ViewerEditable(std::int32_t member);
  // The template window (template_viewer.cpp): made in the right panel, shown a member,
  // its edits written back, freed.
  void CreateTemplateViewer();
  void ShowTemplateMember(std::int32_t member, std::string& path);
  void SaveTemplateEdits();
  void FreeTemplateViewer();
  // The window's place: cascaded from the stored placement when it opens, stored back
  // when the last registry window closes.
  void Cascade();
  // The member list the stored width, the element list the stored height; the viewer the
  // rest.
  void ApplyPanelSizes();
  void Uncascade();
  // A window freed without closing leaves the cascade without storing its place.
  void ForgetCascade();
  void UpdateCaption();
  void UpdateSubsetButtons();
  void AddToHistory(const std::string& utf8);
  void AddToHistory(const QString& line);
  // The next subset a selecting command writes; false (reported) when subset 5 is current.
  bool TargetSubset(int& k);
  void EnterRankedSubset();
  void LeaveRankedSubset(int target);
  void DeleteCurrentSubset();
  void FillUsers();
  void EnsureReplaceDialog();
  // The shared search text taken (the replace dialog's when there is none yet) and given
  // to the replace dialog's find and replacement texts.
  void SyncFindTexts();
  void OpenSearchDialog(int kind);
  // Imports chosen files as new members; the short text of the last one.
  std::string ImportFiles();
  // Add in the category and tasklist windows: a new member made with its record after the
  // user's name and consent; its text (UTF-8), "" when none was made.
  std::string AddCategory();
  std::string AddTasklist();
  std::string SubsetsFile(const std::string& name) const;

  TDatabase& db_;
  TRegistryKind kind_;
  TRegistry* registry_ = nullptr;
  TRegistryWindowServices services_;
  std::vector<std::uint8_t> checked_;
  TRegistryModel* model_ = nullptr;
  QTableView* list_ = nullptr;
  QComboBox* combo_ = nullptr;
  QTextEdit* viewer_ = nullptr;
  class TCategoryEditor* categoryEditor_ = nullptr;
  class TTasklistEditor* tasklistEditor_ = nullptr;
  QListWidget* users_ = nullptr;
  QLabel* indexLabel_ = nullptr;
  QLabel* userLabel_ = nullptr;
  QLabel* positLabel_ = nullptr;
  QLabel* slotLabel_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  QPushButton* accept_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* rename_ = nullptr;
  QPushButton* insert_ = nullptr;
  QMenu* popup_ = nullptr;
  QToolButton* popUpButton_ = nullptr;
  QToolButton* superSet_ = nullptr;
  QToolButton* subSet_ = nullptr;
  QAction* previousSubset_ = nullptr;
  QAction* nextSubset_ = nullptr;
  QAction* deleteSubset_ = nullptr;
  QDialog* replaceDialog_ = nullptr;
  QSplitter* split_ = nullptr;
  // The speed buttons above the list, the status line and the buttons below it.
  QWidget* speedBar_ = nullptr;
  QWidget* pathPanel_ = nullptr;
  QWidget* buttonPanel_ = nullptr;
  // The panes took the stored sizes once the window was first laid out.
  bool panelsSized_ = false;
  QPlainTextEdit* translation_ = nullptr;
  QLabel* image_ = nullptr;
  QWidget* videoPanel_ = nullptr;
  QToolButton* modeButton_ = nullptr;
  std::unique_ptr<QPixmap> picture_;
  // The member and file whose picture was read last: showing them again (the window
  // activated, the list read again) keeps what was read, so a picture that cannot be read
  // is reported once per member shown.
  std::int32_t previewMember_ = 0;
  std::string previewPath_;
  std::unique_ptr<TRegistryPlayer> player_;
  QSplitter* rightPanel_ = nullptr;
  std::unique_ptr<TTemplateViewer> templateViewer_;
  std::unique_ptr<TRegistryWebView> web_;
  // The OLE window's button that opens the object in its own program.
  QPushButton* oleOpen_ = nullptr;
  std::string oleFile_;
  bool saving_ = false;
  // A long command runs (Generate elements): activation and deactivation do nothing.
  bool busy_ = false;
  // Between the opening of the registry and the close of the window.
  bool opened_ = false;
  // Shown in the status line instead of a path (the text window's plain texts).
  std::string pathNote_;
  std::string playerFile_;
  bool stretch_ = true;
  bool cascaded_ = false;
  QLineEdit* replaceFind_ = nullptr;
  QLineEdit* replaceWith_ = nullptr;
  QCheckBox* replaceCase_ = nullptr;
  std::int32_t usersIndex_ = 0;
  std::int32_t shownMember_ = 0;
  // The HTML text whose lost file has been reported: shown again (the window activated
  // anew when the report closes), it shows its plain text without a second report.
  std::int32_t lostFileSaid_ = 0;
  int savedSubset_ = 0;
  bool ranked_ = false;
  bool linkActive_ = false;
  // The window that was active when this one was opened or brought back; Accept returns
  // to it.
  QPointer<QWidget> openedFrom_;
  bool closeAfterReplace_ = false;
  bool locating_ = false;
  TLinkRequest link_;
};

}  // namespace qv
