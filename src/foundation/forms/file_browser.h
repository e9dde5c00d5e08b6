// The program's own file browser ("FBrowser"): a folder list, a file list with multiple
// selection, the name box and the filter box, and beside them a preview of the
// highlighted file (collection summaries, texts, pictures, sounds and videos). Files are
// opened (F3), edited (F9), renamed (F6), previewed in full (F5) and deleted (Delete,
// guarding the open collection); OK works out the result from the name box
// (file_browser_names.h). TFileBrowserChooser makes it the program's file choice.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file_choosing.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMediaPlayer;
class QAudioOutput;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;
class QScrollArea;
class QTextEdit;

namespace qv {

class TVideoPicture;

// What the browser asks of the collection: the summary of a collection file shown (and
// coloured) in the preview box, with whether it can be chosen; the deletion of a whole
// collection; the open collection's folder.
struct TFileBrowserCollections {
  std::function<bool(const std::string& path, QTextEdit* box)> preview;
  std::function<bool(const std::string& path)> deleteCollection;
  std::function<std::string()> openCollectionFolder;
};
TFileBrowserCollections& FileBrowserCollections();

class TFileBrowser final : public QDialog {
  Q_OBJECT

 public:
  TFileBrowser(QWidget* owner, const TFileRequest& request);
  ~TFileBrowser() override;

  std::string ResultName() const { return resultName_; }
  const std::vector<std::string>& ResultList() const { return resultList_; }
  std::string CurrentFolder() const { return folder_; }
  std::string CurrentFile() const { return currentFile_; }
  // The open browser, nullptr when none.
  static TFileBrowser* Instance();
  // The player of the sound or video previewed; nullptr while none is.
  QMediaPlayer* Player() const { return player_.get(); }

  // Shows the folder (its subfolders and the files that match the mask).
  void SetFolder(const std::string& folder);
  void SelectCurrentFile();
  void ShowPreview(const std::string& path);
  void LoadTextPreview(const std::string& path, std::uint64_t limit);
  // Deletes the file after the question (a collection through the collection's own
  // deletion); true when it went.
  bool DeleteFileGuarded(const std::string& path, bool ask);
  void DeleteHighlightedFolder();
  // The folder list's highlighted folder (or ".." for the one above) becomes the folder shown.
  void OpenHighlightedFolder();
  void RenameCurrentFile();

 protected:
  void accept() override;
  void done(int result) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void BuildWindow();
  void FillLists();
  void HidePreview();
  // The picture shown, scaled to the pane (within 95% of it) while Stretch is checked.
  void FitPicture();
  void ClosePlayer();
  // Plays the medium from where it stands, or from the start once it ended; a sound played
  // without a sound device runs on the silent clock, which stops it when its time is up.
  void PlayMedium();
  void StopMedium();
  void StartSilentClock();
  // Where the play stands (milliseconds), on the silent clock while the sound is silent.
  qint64 MediumPosition() const;
  void DeleteSelectedFiles();
  void ShowSelectionStatus();
  // Mode 0: the plain status bar with the highlighted file's details after `text`;
  // mode 1: `text` as a highlighted hint. Nothing while the file list is empty.
  void ShowStatusMessage(const QString& text, int mode);
  void ShowFileStatus();
  // Play only while stopped, Stop only while playing; the progress bar follows the medium.
  void UpdatePlayerButtons();
  // The parts shown for the window's height.
  void ShowPartsForSize();
  // The lists' widths for the window's width and the preview switch.
  void ArrangeLists();
  // The box with the focus takes the window colour, the other boxes the button face.
  void ColourFocusedBox(QWidget* focused);
  QString MaskOfFilter() const;

  TFileRequest request_;
  // The window's caption: the caller's own, else the kind's.
  std::string Caption() const {
    return !request_.title.empty() ? request_.title : FileKindTitle(request_.kind);
  }
  std::string folder_;
  std::string mask_;
  std::string currentFile_;
  std::string resultName_;
  std::vector<std::string> resultList_;
  std::string defaultExtension_;
  TFileKind previewKind_ = 255;
  QComboBox* filterBox_ = nullptr;
  QListWidget* dirBox_ = nullptr;
  QListWidget* fileBox_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QCheckBox* previewBox_ = nullptr;
  QCheckBox* stretchChk_ = nullptr;
  QCheckBox* hiddenBox_ = nullptr;
  QTextEdit* richEdit_ = nullptr;
  QLabel* image_ = nullptr;
  QImage picture_;  // the previewed picture at its own size
  QWidget* mediaPanel_ = nullptr;
  QPushButton* playBtn_ = nullptr;
  QPushButton* stopBtn_ = nullptr;
  TVideoPicture* video_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* folderLabel_ = nullptr;  // the folder shown, in full
  QWidget* topPanel_ = nullptr;
  QWidget* optionPanel_ = nullptr;
  QWidget* bottomPanel_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QTimer* mediaTimer_ = nullptr;
  bool typingInName_ = false;  // keys typed in the lists go on into the name box
  bool statusHighlighted_ = false;  // the status bar shows a press's hint
  QPushButton* ok_ = nullptr;
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> audio_;
  // A sound previewed without a sound device: the player runs with no output and no end
  // of its own, so a clock of the sound's length ends the play.
  bool silent_ = false;
  QTimer* silentClock_ = nullptr;
  QElapsedTimer silentRun_;
};

// The program's file choice: files in the file browser, folders in the desktop's folder
// dialog. Installs itself for its life.
class TFileBrowserChooser final : public TFileChooser {
 public:
  explicit TFileBrowserChooser(QWidget* owner);
  ~TFileBrowserChooser() override;
  std::string ChooseFile(const TFileRequest& request, std::vector<std::string>* list) override;
  bool BrowseFolder(std::string& folder) override;
  // The window whose right and bottom edges the browser opens on (the element window);
  // without one, or when it is not shown, the browser opens in the middle of the screen.
  std::function<QWidget*()> alignTo;

 private:
  QWidget* Owner() const;
  std::string Choose(const TFileRequest& request, std::vector<std::string>* list);
  QPointer<QWidget> owner_;
  TFileChooser* previous_ = nullptr;
};

}  // namespace qv
