// The program's own file browser (file_browser.h).
#include "foundation/forms/file_browser.h"

#include <QApplication>
#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaPlayer>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "foundation/dates.h"
#include "foundation/file_browser_names.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/image_files_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/video_picture.h"
#include "foundation/forms/sound_output.h"
#include "foundation/forms/rtf_qt.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

// Paths are the file system's bytes, not texts.
QString QPath(const std::string& path) { return PathToQString(path); }
std::string Path(const QString& path) { return PathFromQString(path); }

TFileBrowser* gInstance = nullptr;

std::string WithSlash(const std::string& folder) { return folder.empty() || folder.back() == '/' ? folder : folder + "/"; }

}  // namespace

TFileBrowserCollections& FileBrowserCollections() {
  static TFileBrowserCollections collections;
  return collections;
}

TFileBrowser* TFileBrowser::Instance() { return gInstance; }

TFileBrowser::TFileBrowser(QWidget* owner, const TFileRequest& request) : QDialog(owner), request_(request) {
  gInstance = this;
  setObjectName("FBrowser");
  setFont(MainWindowQFont());
  setWindowTitle(ToQString(Caption()));
  setSizeGripEnabled(true);
  defaultExtension_ = ExtractExtension(request.name);
  BuildWindow();
  resize(782, 590);
  // In the middle of the screen the user works on (the main window may be parked off it).
  if (const QScreen* screen = QGuiApplication::primaryScreen()) CentreFrameOn(this, screen->availableGeometry());
  // The start folder: the folder given, else its folder, else the collections' folder.
  std::string start = request.startFolder;
  if (!DirectoryFound(start)) start = ParentDirectory(start);
  if (!DirectoryFound(start)) start = JoinPath(ProgramFolder(), "systems");
  if (!DirectoryFound(start)) start = PathFromQString(QDir::homePath());
  mask_ = Path(MaskOfFilter());
  SetFolder(start);
  if (!request.name.empty()) nameEdit_->setText(QPath(request.name));
  nameEdit_->selectAll();
  if (request.mustExist) fileBox_->setFocus();
  else nameEdit_->setFocus();
  // The caption names the kind of file chosen until another file is previewed.
  setWindowTitle(ToQString(Caption()));
}

TFileBrowser::~TFileBrowser() {
  ClosePlayer();
  if (gInstance == this) gInstance = nullptr;
}

void TFileBrowser::BuildWindow() {
  auto* layout = new QVBoxLayout(this);
  optionPanel_ = new QWidget(this);
  optionPanel_->setObjectName("OptionPanel");
  auto* options = new QHBoxLayout(optionPanel_);
  options->setContentsMargins(0, 0, 0, 0);
  previewBox_ = new QCheckBox(" &Preview", this);
  previewBox_->setObjectName("PreviewBox");
  previewBox_->setChecked(true);
  stretchChk_ = new QCheckBox("&Stretch", this);
  stretchChk_->setObjectName("StretchChk");
  stretchChk_->setChecked(true);
  hiddenBox_ = new QCheckBox("&Hidden", this);
  hiddenBox_->setObjectName("HiddenBox");
  options->addWidget(previewBox_);
  options->addWidget(stretchChk_);
  options->addWidget(hiddenBox_);
  options->addStretch();
  layout->addWidget(optionPanel_);
  // The folder the lists show, so that the user always knows where the browser is.
  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName("FolderLabel");
  folderLabel_->setTextFormat(Qt::PlainText);
  folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(folderLabel_);
  topPanel_ = folderLabel_;

  auto* splitter = new QSplitter(this);
  splitter_ = splitter;
  splitter->setChildrenCollapsible(false);
  dirBox_ = new QListWidget(splitter);
  dirBox_->setObjectName("DirBox");
  fileBox_ = new QListWidget(splitter);
  fileBox_->setObjectName("FileBox");
  // Several files can be selected in every mode (to delete them together, say); only a
  // choice of several files takes them all.
  fileBox_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* pane = new QWidget(splitter);
  pane->setObjectName("ScrollBox1");
  // The lists take their shares of the width first; the pane and what it holds (the
  // player's controls) make do with the rest.
  pane->setMinimumWidth(1);
  auto* paneLayout = new QVBoxLayout(pane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  richEdit_ = new QTextEdit(pane);
  richEdit_->setObjectName("RichEdit1");
  richEdit_->setReadOnly(true);
  image_ = new QLabel(pane);
  image_->setObjectName("Image1");
  image_->setAlignment(Qt::AlignCenter);
  image_->setMinimumSize(1, 1);
  // The pane decides the picture's room, not the picture the pane's.
  image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  video_ = new TVideoPicture(pane);
  video_->setObjectName("VideoPane");
  mediaPanel_ = new QWidget(pane);
  mediaPanel_->setObjectName("MediaPanel");
  auto* media = new QHBoxLayout(mediaPanel_);
  playBtn_ = new QPushButton("Play", mediaPanel_);
  playBtn_->setObjectName("PlayBtn");
  playBtn_->setToolTip("Click here to play sound");
  stopBtn_ = new QPushButton("Stop", mediaPanel_);
  stopBtn_->setObjectName("StopBtn");
  stopBtn_->setToolTip("Click here to stop sound");
  progressBar_ = new QProgressBar(mediaPanel_);
  progressBar_->setObjectName("ProgressBar");
  progressBar_->setTextVisible(false);
  // Narrowed first when the pane is narrow, so that Play and Stop keep their size.
  progressBar_->setMinimumWidth(1);
  media->addWidget(playBtn_);
  media->addWidget(stopBtn_);
  media->addWidget(progressBar_, 1);
  // While a medium is open the buttons and the progress bar follow it.
  mediaTimer_ = new QTimer(this);
  mediaTimer_->setObjectName("MediaTimer");
  mediaTimer_->setInterval(10);
  connect(mediaTimer_, &QTimer::timeout, this, [this] { UpdatePlayerButtons(); });
  silentClock_ = new QTimer(this);
  silentClock_->setObjectName("SilentClock");
  silentClock_->setSingleShot(true);
  connect(silentClock_, &QTimer::timeout, this, [this] {
    if (!player_ || player_->playbackState() != QMediaPlayer::PlayingState) return;
    player_->stop();
    UpdatePlayerButtons();
  });
  paneLayout->addWidget(richEdit_, 1);
  paneLayout->addWidget(image_, 1);
  paneLayout->addWidget(video_, 1);
  // The player's controls sit at the pane's foot, below a video, at their own height.
  paneLayout->addWidget(mediaPanel_, 0, Qt::AlignBottom);
  layout->addWidget(splitter, 1);

  bottomPanel_ = new QWidget(this);
  bottomPanel_->setObjectName("BottomPanel");
  auto* bottom = new QHBoxLayout(bottomPanel_);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto* fields = new QVBoxLayout;
  nameEdit_ = new QLineEdit("*.*", this);
  nameEdit_->setObjectName("FileNameEdit");
  nameEdit_->setToolTip("Enter file name and press Enter");
  filterBox_ = new QComboBox(this);
  filterBox_->setObjectName("FilterBox");
  filterBox_->setToolTip("File type filter");
  if (!request_.filter.empty()) {
    // The caller's own filters only, each shown with its masks.
    const std::vector<std::string> parts = SplitAt(request_.filter, '|');
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      const std::string& masks = parts[i + 1];
      const bool named = parts[i].find('(') != std::string::npos || parts[i] == masks;
      filterBox_->addItem(ToQString(named ? parts[i] : parts[i] + " (" + masks + ")"), ToQString(masks));
    }
  } else {
    const std::string filter = FileFilterForKind(request_.kind);
    const std::size_t bar = filter.find('|');
    // The kind's filter only: a mask asked for stands in the name box, where Enter makes it
    // the list's mask.
    filterBox_->addItem(ToQString(filter.substr(0, bar)), ToQString(bar == std::string::npos ? "*.*" : filter.substr(bar + 1)));
  }
  fields->addWidget(nameEdit_);
  fields->addWidget(filterBox_);
  bottom->addLayout(fields, 1);
  auto* buttons = new QVBoxLayout;
  ok_ = new QPushButton("&OK", this);
  ok_->setObjectName("OK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("Cancel");
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  bottom->addLayout(buttons);
  layout->addWidget(bottomPanel_);
  status_ = new QLabel(this);
  status_->setObjectName("StatusBar");
  status_->setTextFormat(Qt::PlainText);
  status_->setAutoFillBackground(true);
  layout->addWidget(status_);
  HidePreview();

  connect(ok_, &QPushButton::clicked, this, &TFileBrowser::accept);
  connect(cancel, &QPushButton::clicked, this, &TFileBrowser::reject);
  // A double click opens the folder (Enter is OK's, which opens it as well).
  connect(dirBox_, &QListWidget::itemDoubleClicked, this, [this] { OpenHighlightedFolder(); });
  // A selection the user makes in the list shows its count and size at once; the mouse
  // releases below show it as well.
  connect(fileBox_, &QListWidget::currentRowChanged, this, [this] {
    SelectCurrentFile();
    // Whatever the user types next replaces the name shown.
    nameEdit_->selectAll();
    if (fileBox_->hasFocus()) ShowSelectionStatus();
  });
  connect(fileBox_, &QListWidget::itemSelectionChanged, this, [this] {
    if (fileBox_->hasFocus()) ShowSelectionStatus();
  });
  // A click puts the file's name into the name box, so that OK (or the double click) takes it.
  connect(fileBox_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    SelectCurrentFile();
    nameEdit_->setText(item->text());
    // The click ends with the selection's count and size, as the button's release does.
    ShowSelectionStatus();
  });
  connect(fileBox_, &QListWidget::itemDoubleClicked, this, [this] {
    if (ok_->isEnabled()) accept();
  });
  connect(filterBox_, &QComboBox::currentIndexChanged, this, [this] {
    mask_ = Path(MaskOfFilter());
    FillLists();
    SelectCurrentFile();
  });
  connect(hiddenBox_, &QCheckBox::toggled, this, [this] {
    FillLists();
    SelectCurrentFile();
  });
  connect(previewBox_, &QCheckBox::toggled, this, [this](bool on) {
    ArrangeLists();
    if (on) {
      fileBox_->setFocus();
      SelectCurrentFile();
    } else {
      HidePreview();
      stretchChk_->setEnabled(false);
    }
  });
  connect(stretchChk_, &QCheckBox::toggled, this, [this] { ShowPreview(currentFile_); });
  connect(playBtn_, &QPushButton::clicked, this, [this] { PlayMedium(); });
  connect(stopBtn_, &QPushButton::clicked, this, [this] {
    StopMedium();
    dirBox_->repaint();
  });
  for (QWidget* w : std::initializer_list<QWidget*>{fileBox_, dirBox_, nameEdit_, ok_, cancel, playBtn_, stopBtn_})
    w->installEventFilter(this);
  // Presses on the list and the buttons show what they do in the status bar.
  fileBox_->viewport()->installEventFilter(this);
  // The lists' widths are set once the splitter has its new width.
  splitter_->installEventFilter(this);
  // A stretched picture follows the pane's size (it has none before the window shows).
  pane->installEventFilter(this);

  // The pop-up menu of the file list and its keys.
  fileBox_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto action = [this](const char* name, const char* caption, const QKeySequence& key, std::function<void()> run) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, std::move(run));
    fileBox_->addAction(a);
    addAction(a);
  };
  action("MIPreview", "&Preview", Qt::Key_F5, [this] {
    if (!currentFile_.empty()) LoadTextPreview(currentFile_, kFullPreviewLimit);
  });
  // Opening, editing and renaming act on the file list's file, so only while the list has
  // the keyboard (a right click on the list gives it the keyboard first).
  action("MIView", "&View", Qt::Key_F3, [this] {
    if (fileBox_->hasFocus() && !currentFile_.empty()) ShellOpenFile(currentFile_);
  });
  action("Edit1", "&Edit...", Qt::Key_F9, [this] {
    if (fileBox_->hasFocus() && !currentFile_.empty()) ShellEditFile(currentFile_);
  });
  action("MIRename", "&Rename", Qt::Key_F6, [this] {
    if (fileBox_->hasFocus()) RenameCurrentFile();
  });
}

QString TFileBrowser::MaskOfFilter() const { return filterBox_->currentData().toString(); }

void TFileBrowser::SetFolder(const std::string& folder) {
  try {
    if (!DirectoryFound(folder)) return;
    const bool folderChanged = !folder_.empty();
    folder_ = folder.size() > 1 ? RemoveTrailingBackslash(folder) : folder;
    folderLabel_->setText(QPath(folder_));
    FillLists();
    // The name or pattern the browser started with comes back with every folder (what was
    // typed for the folder left goes, even when the browser started with no name).
    if (folderChanged || !request_.name.empty()) nameEdit_->setText(QPath(request_.name));
    if (fileBox_->count() > 0) {
      fileBox_->setCurrentRow(0);
      SelectCurrentFile();
    } else {
      // Nothing of the folder left before stays named in the status bar.
      currentFile_.clear();
      status_->clear();
      HidePreview();
    }
  } catch (const std::exception& e) {
    ReportException("Error changing directory", &e);
  }
}

void TFileBrowser::FillLists() {
  const QDir::Filters hidden = hiddenBox_->isChecked() ? QDir::Hidden | QDir::System : QDir::Filters();
  QDir dir(QPath(folder_));
  dirBox_->clear();
  if (!IsRootPath(folder_)) dirBox_->addItem("..");
  dirBox_->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | hidden, QDir::Name | QDir::IgnoreCase));
  QStringList masks;
  for (const QString& m : QPath(mask_).split(';', Qt::SkipEmptyParts))
    masks << (m == "*.*" ? QStringLiteral("*") : m);
  dir.setNameFilters(masks);
  // The rows that go are not previewed on their way out; the caller chooses the row shown.
  const QSignalBlocker quiet(fileBox_);
  fileBox_->clear();
  fileBox_->addItems(dir.entryList(QDir::Files | hidden, QDir::Name | QDir::IgnoreCase));
}

void TFileBrowser::SelectCurrentFile() {
  try {
    if (fileBox_->count() == 0) {
      currentFile_.clear();
      status_->clear();
      HidePreview();
      return;
    }
    if (fileBox_->currentRow() < 0) {
      // The row is previewed here, once.
      const QSignalBlocker quiet(fileBox_);
      fileBox_->setCurrentRow(0);
    }
    currentFile_ = WithSlash(folder_) + Path(fileBox_->currentItem()->text());
    ShowFileStatus();
    ShowPreview(currentFile_);
  } catch (const std::exception& e) {
    ReportException("Error viewing current file", &e);
  }
}

void TFileBrowser::HidePreview() {
  richEdit_->hide();
  // A collection's colours stay with its own preview.
  richEdit_->setStyleSheet(QString());
  image_->hide();
  image_->clear();
  picture_ = QImage();
  video_->hide();
  ClosePlayer();
}

void TFileBrowser::FitPicture() {
  if (picture_.isNull()) return;
  const QSize room = image_->parentWidget()->size() * 0.95;
  if (stretchChk_->isChecked() && !room.isEmpty())
    image_->setPixmap(QPixmap::fromImage(picture_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  else
    image_->setPixmap(QPixmap::fromImage(picture_));
}

void TFileBrowser::ClosePlayer() {
  if (mediaTimer_) mediaTimer_->stop();
  if (silentClock_) silentClock_->stop();
  silent_ = false;
  if (player_) player_->stop();
  player_.reset();
  audio_.reset();
  mediaPanel_->hide();
}

void TFileBrowser::PlayMedium() {
  if (!player_) return;
  player_->play();
  if (silent_) {
    silentRun_.start();
    StartSilentClock();
  }
  UpdatePlayerButtons();
}

void TFileBrowser::StopMedium() {
  if (silentClock_) silentClock_->stop();
  if (player_) player_->stop();
  UpdatePlayerButtons();
}

void TFileBrowser::StartSilentClock() {
  // The length is known only once the file is read: a play started before waits for it.
  if (!silent_ || !player_ || player_->playbackState() != QMediaPlayer::PlayingState) return;
  const qint64 length = player_->duration();
  if (length <= 0 || !silentRun_.isValid()) return;
  silentClock_->start(static_cast<int>(std::clamp<qint64>(length - silentRun_.elapsed(), 0, 24 * 3600 * 1000)));
}

qint64 TFileBrowser::MediumPosition() const {
  if (!player_) return 0;
  if (!silent_ || !silentClock_->isActive()) return player_->position();
  const qint64 length = player_->duration();
  return length > 0 ? std::min(silentRun_.elapsed(), length) : silentRun_.elapsed();
}

void TFileBrowser::ShowPreview(const std::string& path) {
  try {
    HidePreview();
    ok_->setEnabled(true);
    if (path.empty() || !FileFound(path)) return;
    // Named before the preview, which may fail (and whose message box then takes the
    // mouse button's release from the list).
    if (request_.mustExist) nameEdit_->setText(QPath(path.substr(path.find_last_of('/') + 1)));
    // The status names this file before its preview runs: a question the preview asks
    // must not stand beside the details of the file highlighted before.
    ShowFileStatus();
    if (!previewBox_->isChecked()) return;
    const TFileKind kind = FileKindFromExtension(path);
    stretchChk_->setEnabled(kind == fkGraphic);
    // Another kind than the one shown last: the pane starts afresh.
    if (kind != previewKind_) {
      setWindowTitle("Opening file...");
      image_->clear();
      ClosePlayer();
    }
    previewKind_ = kind;
    switch (kind) {
      case fkCollection: {
        const auto& preview = FileBrowserCollections().preview;
        bool usable = true;
        if (preview) usable = preview(path, richEdit_);
        else richEdit_->clear();
        richEdit_->show();
        ok_->setEnabled(usable);
        break;
      }
      case fkText: LoadTextPreview(path, kAutomaticPreviewLimit); break;
      case fkGraphic: {
        // The picture checks of the program (an extension that names no picture may be
        // opened in the desktop's program instead), which say themselves what failed.
        QImage picture;
        if (!ShowWholeImageFile(picture, path)) break;
        picture_ = picture;
        FitPicture();
        image_->show();
        break;
      }
      case fkSound:
      case fkVideo: {
        player_ = std::make_unique<QMediaPlayer>();
        // Without a sound device the file plays silently (a video still shows).
        audio_ = MakeSoundOutput();
        if (audio_) player_->setAudioOutput(audio_.get());
        silent_ = !audio_ && kind == fkSound;
        if (kind == fkVideo) {
          player_->setVideoSink(video_->Sink());
          video_->show();
        }
        connect(player_.get(), &QMediaPlayer::errorOccurred, this,
                [](QMediaPlayer::Error, const QString& text) { ReportError(ScreenTextFromQString(text)); });
        connect(player_.get(), &QMediaPlayer::durationChanged, this,
                [this](qint64 length) {
                  progressBar_->setMaximum(static_cast<int>(std::min<qint64>(length, INT_MAX)));
                  if (!silentClock_->isActive()) StartSilentClock();
                });
        player_->setSource(QUrl::fromLocalFile(QPath(path)));
        progressBar_->setRange(0, static_cast<int>(std::min<qint64>(player_->duration(), INT_MAX)));
        progressBar_->setValue(0);
        mediaPanel_->show();
        mediaPanel_->raise();
        mediaTimer_->start();
        PlayMedium();
        break;
      }
      default: break;
    }
    ShowFileStatus();
    setWindowTitle(QPath(path));
  } catch (const std::exception& e) {
    ReportError("Error viewing file:\r\n" + path);
  }
}

void TFileBrowser::LoadTextPreview(const std::string& path, std::uint64_t limit) {
  richEdit_->clear();
  const std::uint64_t size = FileFound(path) ? static_cast<std::uint64_t>(QFileInfo(QPath(path)).size()) : 0;
  if (size <= limit) {
    const std::string text = ReadTextFile(path);
    // A rich text document shows formatted; every other text as its plain lines.
    if (UpperCase(ExtractExtension(path)) == "RTF") FillTextDocument(*richEdit_->document(), ReadRtf(text));
    else richEdit_->setPlainText(ScreenTextToQString(text));
  } else {
    richEdit_->setPlainText(ScreenTextToQString(TooLargeToPreviewText(path, size, limit)));
  }
  richEdit_->moveCursor(QTextCursor::Start);
  image_->hide();
  richEdit_->show();
}

void TFileBrowser::ShowSelectionStatus() {
  if (!request_.multiple) return;
  const QList<QListWidgetItem*> selected = fileBox_->selectedItems();
  const bool listFocused = fileBox_->hasFocus();
  if (listFocused && selected.size() < 2) {
    ShowFileStatus();
    return;
  }
  // The sizes are added only while the list has the keyboard.
  std::uint64_t total = 0;
  if (listFocused) {
    for (const QListWidgetItem* item : selected)
      total += static_cast<std::uint64_t>(QFileInfo(QPath(WithSlash(folder_) + Path(item->text()))).size());
    setWindowTitle("Import " + QString::number(selected.size()) + " selected files");
  }
  status_->setText(" Selected: " + QString::number(selected.size()) + " files, " + ToQString(FormatByteSize(total)));
}

void TFileBrowser::ShowFileStatus() {
  if (currentFile_.empty()) return;
  if (!FileFound(currentFile_)) {
    status_->setText("-");
    return;
  }
  const TFileKind kind = FileKindFromExtension(currentFile_);
  // A collection's details are its preview's: the status bar stays as it was.
  if (kind == fkCollection) return;
  // A picture's status names its size: the file's own, else the previewed picture's
  // (nothing shown: 0x0).
  if (kind == fkGraphic) {
    QSize size = QImageReader(QPath(currentFile_)).size();
    if (!size.isValid()) size = picture_.isNull() ? QSize(0, 0) : picture_.size();
    status_->setText(ScreenTextToQString(BrowserFileStatus(currentFile_, size.width(), size.height())));
    return;
  }
  status_->setText(ScreenTextToQString(BrowserFileStatus(currentFile_)));
}

void TFileBrowser::ShowStatusMessage(const QString& text, int mode) {
  if (fileBox_->count() == 0) return;
  statusHighlighted_ = mode == 1;
  QPalette colours = status_->palette();
  if (mode == 1) {
    colours.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    colours.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    status_->setPalette(colours);
    status_->setText(" " + text);
    return;
  }
  colours.setColor(QPalette::Window, palette().color(QPalette::Button));
  colours.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
  status_->setPalette(colours);
  status_->setText(text);
  ShowFileStatus();
}

void TFileBrowser::UpdatePlayerButtons() {
  try {
    if (!player_) return;
    const QMediaPlayer::PlaybackState state = player_->playbackState();
    playBtn_->setEnabled(state == QMediaPlayer::StoppedState);
    stopBtn_->setEnabled(state == QMediaPlayer::PlayingState);
    if (player_->duration() > 0 && progressBar_->maximum() != player_->duration())
      progressBar_->setMaximum(static_cast<int>(std::min<qint64>(player_->duration(), INT_MAX)));
    progressBar_->setValue(static_cast<int>(std::min<qint64>(MediumPosition(), INT_MAX)));
  } catch (const std::exception&) {
    ReportError("Error updating player buttons");
  }
}

void TFileBrowser::ShowPartsForSize() {
  const int h = height();
  status_->setVisible(h > 400);
  optionPanel_->setVisible(h > 350);
  topPanel_->setVisible(h > 300);
  bottomPanel_->setVisible(h > 220);
}

void TFileBrowser::ArrangeLists() {
  const int w = width();
  // The lists take their share of the window's width (more without the preview); the
  // file list never narrower than 240 pixels.
  const bool preview = previewBox_->isChecked();
  QWidget* pane = splitter_->widget(2);
  if (!preview) {
    // Without the preview its pane goes, and the two lists share the whole width.
    pane->hide();
    const int total = splitter_->width() - splitter_->handleWidth();
    const int folders = static_cast<int>(std::lround(total * 0.4));
    splitter_->setSizes({folders, std::max(240, total - folders), 0});
    return;
  }
  pane->show();
  const int files = std::max(240, static_cast<int>(std::lround(w * 0.35)));
  const int folders = static_cast<int>(std::lround(w * 0.31));
  const int total = splitter_->width() - 2 * splitter_->handleWidth();
  splitter_->setSizes({folders, files, std::max(0, total - folders - files)});
}

void TFileBrowser::ColourFocusedBox(QWidget* focused) {
  for (QWidget* box : std::initializer_list<QWidget*>{dirBox_, fileBox_, nameEdit_}) {
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, palette().color(box == focused ? QPalette::Base : QPalette::Button));
    box->setPalette(colours);
  }
}

void TFileBrowser::done(int result) {
  SaveWindowPlacement(this, "FBrowser");
  QDialog::done(result);
}

void TFileBrowser::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Where the user left the browser last time replaces where the caller put it.
  RestoreWindowPlacement(this, "FBrowser", true, true);
}

void TFileBrowser::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) SaveWindowPlacement(this, "FBrowser");
  // Back from a message box shown while a button was held (a preview that failed): the
  // release went to the box, and the press's hint gives way to the plain status bar.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && statusHighlighted_ &&
      QGuiApplication::mouseButtons() == Qt::NoButton)
    ShowStatusMessage(QString(), 0);
}

void TFileBrowser::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The window's layout has placed its parts for the new size by now: parts shown here are
  // placed anew by the layout's next pass (shown while it places the others, they would
  // keep the empty place they had while hidden).
  ShowPartsForSize();
  ArrangeLists();
}

bool TFileBrowser::DeleteFileGuarded(const std::string& path, bool ask) {
  try {
    if (UpperCase(path).find(".KNO") != std::string::npos) {
      const auto& remove = FileBrowserCollections().deleteCollection;
      const bool deleted = remove && remove(path);
      if (deleted) {
        FillLists();
        raise();
      }
      return deleted;
    }
    if (UpperCase(path).find(".HTM") != std::string::npos && HtmlFilesFolderFound(path))
      if (DeleteDirectoryTree(HtmlFilesFolder(path), true)) FillLists();
    if (!ConfirmDeleteReadOnly(path)) return false;
    if (ask && AskYesNo("Delete file:\r\n" + path) != idYes) return false;
    if (!RemoveFile(path)) {
      ReportError("Cannot delete " + path);
      return false;
    }
    return true;
  } catch (const std::exception&) {
    ReportError("Error deleting file: " + path);
  }
  return false;
}

void TFileBrowser::DeleteSelectedFiles() {
  const QList<QListWidgetItem*> selected = fileBox_->selectedItems();
  const int row = fileBox_->currentRow();
  if (selected.size() < 2) {
    if (row < 0) return;
    const std::string path = WithSlash(folder_) + Path(fileBox_->item(row)->text());
    if (DeleteFileGuarded(path, true)) {
      FillLists();
      fileBox_->setCurrentRow(std::min(row, fileBox_->count() - 1));
    }
  } else {
    if (AskYesNoCancelDefaultNo("Delete " + std::to_string(selected.size()) + " selected files?") != idYes) return;
    std::vector<std::string> paths;
    for (int k = fileBox_->count() - 1; k >= 0; --k)
      if (fileBox_->item(k)->isSelected()) paths.push_back(WithSlash(folder_) + Path(fileBox_->item(k)->text()));
    for (const std::string& path : paths)
      if (!DeleteFileGuarded(path, false) && AskYesNo("Continue deleting?") != idYes) break;
    FillLists();
    if (fileBox_->count() > 0) fileBox_->setCurrentRow(std::min(std::max(row, 0), fileBox_->count() - 1));
  }
  SelectCurrentFile();
}

void TFileBrowser::DeleteHighlightedFolder() {
  QListWidgetItem* item = dirBox_->currentItem();
  if (!item || item->text() == "..") return;
  const std::string folder = JoinPath(folder_, Path(item->text()));
  const auto& open = FileBrowserCollections().openCollectionFolder;
  const std::string collection = open ? open() : std::string();
  if (!collection.empty() && PathsOverlap(folder, collection)) {
    ReportWarning("Cannot delete directories of the current collection\r\n   Collection=" + collection + ".Kno" +
                  "\r\n   Directory=" + folder);
    return;
  }
  const int row = dirBox_->currentRow();
  if (DeleteDirectoryTree(folder, true)) {
    FillLists();
    SelectCurrentFile();
  }
  dirBox_->setCurrentRow(std::min(row, dirBox_->count() - 1));
}

void TFileBrowser::OpenHighlightedFolder() {
  QListWidgetItem* item = dirBox_->currentItem();
  if (!item) return;
  const std::string name = Path(item->text());
  SetFolder(name == ".." ? ParentDirectory(folder_) : JoinPath(folder_, name));
}

void TFileBrowser::RenameCurrentFile() {
  if (currentFile_.empty()) return;
  std::string name = currentFile_.substr(currentFile_.find_last_of('/') + 1);
  if (!MessageBoxes().InputQuery("Change filename", "New name:", name, TTextForm::Utf8) || name.empty()) return;
  const std::string target = WithSlash(folder_) + name;
  if (target == currentFile_) return;
  // A rename never replaces another file or folder of that name: the system would drop
  // the file that stood there without a word.
  struct stat taken {};
  if (!IsValidFileName(name) || lstat(target.c_str(), &taken) == 0 ||
      std::rename(currentFile_.c_str(), target.c_str()) != 0) {
    ReportError("Cannot rename to: " + target);
    return;
  }
  const int row = fileBox_->currentRow();
  FillLists();
  fileBox_->setCurrentRow(std::min(row, fileBox_->count() - 1));
}

void TFileBrowser::accept() {
  try {
    resultName_.clear();
    // OK while the folder list has the keyboard opens the highlighted folder; the browser
    // stays open either way.
    if (dirBox_->hasFocus()) {
      OpenHighlightedFolder();
      return;
    }
    TBrowserNameRequest name;
    name.folder = folder_;
    name.typed = Path(nameEdit_->text());
    name.kind = request_.kind;
    name.mustExist = request_.mustExist;
    name.multiple = request_.multiple;
    name.defaultExtension = defaultExtension_;
    const TBrowserNameOutcome out = DecideBrowserName(name);
    switch (out.action) {
      case TBrowserNameOutcome::kUp: SetFolder(ParentDirectory(folder_)); return;
      case TBrowserNameOutcome::kFolder:
        SetFolder(out.folder);
        if (out.clearName) nameEdit_->clear();
        nameEdit_->setFocus();
        nameEdit_->selectAll();
        return;
      case TBrowserNameOutcome::kMask:
        if (!out.folder.empty() && out.folder != folder_) SetFolder(out.folder);
        mask_ = out.mask;
        FillLists();
        // The first file that matches is previewed; with none the pane is cleared.
        SelectCurrentFile();
        return;
      case TBrowserNameOutcome::kStay: nameEdit_->setFocus(); return;
      case TBrowserNameOutcome::kClose: break;
    }
    resultName_ = out.result;
    if (request_.multiple && !out.typedFile.empty()) {
      // A path typed with its folder: the browser shows that folder, and the file is the choice.
      if (out.folder != folder_) SetFolder(out.folder);
      resultList_ = {out.typedFile};
    } else if (request_.multiple) {
      resultList_.clear();
      for (int k = 0; k < fileBox_->count(); ++k)
        if (fileBox_->item(k)->isSelected()) resultList_.push_back(WithSlash(folder_) + Path(fileBox_->item(k)->text()));
      // A name typed without selecting anything is the one file chosen.
      if (resultList_.empty() && FileFound(WithSlash(folder_) + name.typed))
        resultList_.push_back(WithSlash(folder_) + name.typed);
      if (resultList_.empty()) return;
    }
    QDialog::accept();
  } catch (const std::exception& e) {
    ReportException("Error processing filename", &e);
  }
}

void TFileBrowser::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Enter in the folder list opens its folder, also while OK is disabled (an unusable
    // collection highlighted in the file list).
    if (dirBox_->hasFocus()) {
      OpenHighlightedFolder();
      return;
    }
    if (!ok_->isEnabled()) return;
  }
  QDialog::keyPressEvent(e);
}

bool TFileBrowser::eventFilter(QObject* watched, QEvent* e) {
  // Typing in the lists writes into the name box: a path or a name typed anywhere in the
  // browser is what OK (Enter) takes.
  if (e->type() == QEvent::Resize && watched == splitter_) ArrangeLists();
  if (e->type() == QEvent::Resize && watched == image_->parentWidget()) FitPicture();
  if (e->type() == QEvent::FocusIn && (watched == fileBox_ || watched == dirBox_)) typingInName_ = false;
  if (e->type() == QEvent::FocusIn && (watched == fileBox_ || watched == dirBox_ || watched == nameEdit_))
    ColourFocusedBox(static_cast<QWidget*>(watched));
  // A left press shows what the control does; its release brings the file's details back.
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    const QString name = watched->objectName();
    if (watched == fileBox_->viewport()) ShowStatusMessage("Right mouse button opens a popup menu...", 1);
    else if (name == "OK") ShowStatusMessage("Accept file(s) and exit.", 1);
    else if (name == "Cancel") ShowStatusMessage("Exit", 1);
    else if (name == "PlayBtn") ShowStatusMessage("Play file...", 1);
    else if (name == "StopBtn") ShowStatusMessage("Stop file...", 1);
  }
  if (e->type() == QEvent::MouseButtonRelease &&
      (watched == fileBox_->viewport() || watched == ok_ || watched->objectName() == "Cancel" || watched == playBtn_ ||
       watched == stopBtn_)) {
    ShowStatusMessage(QString(), 0);
    ShowSelectionStatus();
  }
  if (e->type() == QEvent::KeyPress && (watched == fileBox_ || watched == dirBox_)) {
    const auto* key = static_cast<QKeyEvent*>(e);
    const QString text = key->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                           (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (printable) {
      // The first key replaces what the name box held; the following ones go on after it.
      if (!typingInName_) nameEdit_->selectAll();
      typingInName_ = true;
      nameEdit_->setFocus();
      QApplication::sendEvent(nameEdit_, e);
      return true;
    }
  }
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
    if (watched == fileBox_) {
      DeleteSelectedFiles();
      return true;
    }
    if (watched == dirBox_) {
      DeleteHighlightedFolder();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// ---- The program's file choice -------------------------------------------------------------------

TFileBrowserChooser::TFileBrowserChooser(QWidget* owner) : owner_(owner) { previous_ = InstallFileChooser(this); }

TFileBrowserChooser::~TFileBrowserChooser() { InstallFileChooser(previous_); }

QWidget* TFileBrowserChooser::Owner() const { return DialogOwner(owner_.data()); }

std::string TFileBrowserChooser::ChooseFile(const TFileRequest& request, std::vector<std::string>* list) {
  return Choose(request, list);
}

std::string TFileBrowserChooser::Choose(const TFileRequest& request, std::vector<std::string>* list) {
  TFileBrowser browser(Owner(), request);
  if (QWidget* reference = alignTo ? alignTo() : nullptr; reference && reference->isVisible()) {
    AlignFormBottomRight(&browser, reference);
    // Not where the user cannot reach it: the screen's middle instead.
    const QScreen* screen = QGuiApplication::screenAt(reference->frameGeometry().center());
    if (!screen || !screen->availableGeometry().contains(browser.frameGeometry()))
      if (const QScreen* primary = QGuiApplication::primaryScreen())
        CentreFrameOn(&browser, primary->availableGeometry());
  }
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int result = browser.exec();
  QApplication::restoreOverrideCursor();
  if (result != QDialog::Accepted) return "";
  if (list) *list = browser.ResultList();
  return browser.ResultName();
}

bool TFileBrowserChooser::BrowseFolder(std::string& folder) {
  QWidget* owner = Owner();
  QFileDialog dialog(owner, "Choose folder", QPath(folder));
  dialog.setObjectName("FolderBrowser");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  folder = Path(dialog.selectedFiles().front());
  return true;
}

}  // namespace qv
