// The registry window's viewer of the highlighted member, by registry kind: texts,
// names, files of scripts and stylesheets, translations and transcriptions in an editor
// whose edits are written back when another member is shown or the window closes;
// pictures; sounds and videos in the window's player; the font sample. Also the tools
// on the member files (internalizing), the registry filter and the window's placement.
#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QShowEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QResizeEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/learning_queues.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/fonts.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/image_files_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/rtf_qt.h"
#include "foundation/html_text.h"
#include "foundation/rtf.h"
#include "foundation/message_boxes.h"
#include "foundation/progress_box.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "registries/font_registry.h"
#include "registries/forms/category_editor.h"
#include "registries/forms/pronunciation_dialogs.h"
#include "registries/forms/registry_form.h"
#include "registries/forms/registry_position.h"
#include "registries/internalize_files.h"
#include "registries/member_commands.h"
#include "registries/member_edits.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "registries/element_names.h"
#include "registries/rich_members.h"
#include "registries/web_members.h"

namespace qv {

namespace {

// The speed bar: its row of buttons at their natural width, cut off at the right when the
// window is narrower; then a "»" button at the right end offers every button the cut
// hides (or half hides) as a menu item, so that each command stays reachable.
class TSpeedBar final : public QWidget {
 public:
  explicit TSpeedBar(QWidget* parent) : QWidget(parent) {
    more_ = new QToolButton(this);
    more_->setObjectName("SpeedMore");
    more_->setText(QStringLiteral("\u00BB"));
    more_->setToolTip(QStringLiteral("More commands"));
    more_->setFocusPolicy(Qt::NoFocus);
    more_->setPopupMode(QToolButton::InstantPopup);
    more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(more_);
    menu->setObjectName("SpeedMoreMenu");
    more_->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillMenu(menu); });
    more_->hide();
  }
  void SetRow(QWidget* row) {
    row_ = row;
    row_->installEventFilter(this);
    FitRow();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Place();
  }
  // The row lays itself out anew whenever a button's caption needs another size (the
  // window's font set or changed, a caption changed): each button as wide and the bar as
  // high as the captions need, at any font.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == row_ && event->type() == QEvent::LayoutRequest) FitRow();
    return QWidget::eventFilter(watched, event);
  }

 private:
  // The buttons of the row in their order.
  QList<QAbstractButton*> Buttons() const {
    QList<QAbstractButton*> buttons;
    if (!row_ || !row_->layout()) return buttons;
    for (int i = 0; i < row_->layout()->count(); ++i)
      if (auto* b = qobject_cast<QAbstractButton*>(row_->layout()->itemAt(i)->widget())) buttons.push_back(b);
    return buttons;
  }
  // The left edge of what the bar shows whole: its width, less the "»" button when shown.
  int VisibleEdge() const { return more_->isHidden() ? width() : more_->x(); }
  void FitRow() {
    if (!row_) return;
    const QSize wanted = row_->sizeHint();
    if (row_->size() != wanted) row_->resize(wanted);
    if (height() != wanted.height()) setFixedHeight(wanted.height());
    Place();
  }
  void Place() {
    if (!row_) return;
    const bool cut = row_->width() > width();
    more_->setVisible(cut);
    if (!cut) return;
    const int w = std::max(more_->sizeHint().width(), 20);
    more_->setGeometry(width() - w, 0, w, height());
    more_->raise();
  }
  void FillMenu(QMenu* menu) {
    menu->clear();
    const int edge = VisibleEdge();
    for (QAbstractButton* b : Buttons()) {
      if (b->isHidden() || b->geometry().right() < edge) continue;
      QAction* item = menu->addAction(b->text());
      item->setObjectName(b->objectName());
      item->setToolTip(b->toolTip());
      item->setEnabled(b->isEnabled());
      item->setCheckable(b->isCheckable());
      item->setChecked(b->isChecked());
      QPointer<QAbstractButton> button = b;
      connect(item, &QAction::triggered, b, [button] {
        if (button) button->click();
      });
    }
  }

  QWidget* row_ = nullptr;
  QToolButton* more_ = nullptr;
};

bool Full() { return AccessMode() == amFull; }

// The open registry windows placed by the cascade.
int& CascadeCount() {
  static int count = 0;
  return count;
}

// Kinds whose viewer is an editor of the member's text (or of its file or partner).
bool EditorKind(TRegistryKind kind) {
  return kind == rkSound || kind == rkScript || kind == rkStyle || kind == rkTranslation ||
         kind == rkPhoneticSource || kind == rkPhoneticTranscription || kind == rkComment;
}

}  // namespace

// ---- Creation ------------------------------------------------------------------------------------

void TRegistryForm::CreateEditFields(QSplitter* right) {
  rightPanel_ = right;
  try {
    if (kind_ == rkTemplate) CreateTemplateViewer();
    if (kind_ == rkImage) {
      viewer_->hide();
      image_ = new QLabel(right);
      image_->setObjectName("MemberImage");
      image_->setAlignment(Qt::AlignCenter);
      image_->setMinimumSize(1, 1);
      image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
      right->insertWidget(0, image_);
    } else if (kind_ == rkVideo) {
      viewer_->hide();
      videoPanel_ = new QWidget(right);
      videoPanel_->setObjectName("RightPanelVideo");
      new QVBoxLayout(videoPanel_);
      videoPanel_->layout()->setContentsMargins(0, 0, 0, 0);
      right->insertWidget(0, videoPanel_);
    }
    if ((kind_ == rkText || kind_ == rkLexicon) && services_.makeWebView) {
      // Texts are shown (and edited) as HTML documents.
      web_ = services_.makeWebView(right);
      if (web_) {
        viewer_->hide();
        QWidget* view = web_->Widget();
        view->setObjectName("MemberWeb");
        right->insertWidget(0, view);
        // The view takes the panel's room; the element list below keeps its own height.
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        right->setStretchFactor(right->indexOf(view), 1);
        view->show();
        web_->SetReadOnly(true);
        web_->SetDefaultFont(CollectionOptions().contentsFont);
        // Entering the view starts editing (never in a read-only view).
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) { WebFocusChanged(from, to); });
      }
    }
    if (kind_ == rkScript || kind_ == rkStyle) viewer_->setAcceptRichText(false);
    if (HasTranslationField(db_, *registry_)) {
      translation_ = new QPlainTextEdit(right);
      translation_->setObjectName("TranslationEdit");
      translation_->setReadOnly(!Full());
      translation_->installEventFilter(this);
      // Above the element list.
      right->insertWidget(right->indexOf(users_), translation_);
    }
  } catch (const std::exception& e) {
    ReportException("Error creating registry edit fields", &e);
  }
}

// The font of the translation window's source text and member list: the knowledge tree's
// font under the collection's translation font.
TFont TRegistryForm::TranslationWindowFont() {
  TFont font = CollectionOptions().contentsFont;
  ApplyTranslationFont(font);
  return font;
}

void TRegistryForm::ApplyFonts() {
  setFont(MainWindowQFont());
  const TFont& tree = CollectionOptions().contentsFont;
  if (!tree.name.empty())
    for (QWidget* w : {static_cast<QWidget*>(combo_), static_cast<QWidget*>(list_), static_cast<QWidget*>(users_)})
      w->setFont(ToQFont(tree));
  QFont phonetic = font();
  phonetic.setFamily(ToQString(CollectionOptions().phoneticTranscriptionFont));
  auto blue = [](QWidget* w) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 255));
    w->setPalette(palette);
  };
  switch (kind_) {
    case rkTranslation: {
      const QFont translated = ToQFont(TranslationWindowFont());
      viewer_->setFont(translated);
      list_->setFont(translated);
      break;
    }
    case rkPhoneticSource: {
      QFont big = phonetic;
      big.setPointSize(19);
      viewer_->setFont(big);
      viewer_->document()->setDefaultFont(big);
      blue(viewer_);
      users_->setFont(phonetic);
      break;
    }
    case rkPhoneticTranscription:
      list_->setFont(phonetic);
      combo_->setFont(phonetic);
      blue(list_);
      blue(combo_);
      break;
    default: break;
  }
  // The rows as high as the list's font needs.
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
}

void TRegistryForm::BuildSpeedBar(QBoxLayout* layout) {
  // The speed bar at the top: the member commands of the menus and buttons as one row of
  // buttons, those of other kinds left out.
  auto* speedBar = new TSpeedBar(this);
  speedBar_ = speedBar;
  speedBar_->setObjectName("SpeedBar");
  // The row keeps its buttons whole: a narrow window cuts it off at the right rather than
  // being held wide by it or squeezing the captions; the cut-off buttons are offered by
  // the bar's "»" button.
  speedBar_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* row = new QWidget(speedBar_);
  row->setObjectName("SpeedRow");
  auto* bar = new QHBoxLayout(row);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(1);
  auto button = [&](const char* name, const QString& caption, const char* hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
  };
  auto command = [&](const char* name, const QString& caption, const char* hint, auto run) {
    QToolButton* b = button(name, caption, hint);
    connect(b, &QToolButton::clicked, this, run);
    return b;
  };
  // Every kind shows the same row; a button whose command does not serve the kind (or
  // the access) stays in its place, disabled.
  const bool phonetic = kind_ == rkPhoneticSource || kind_ == rkPhoneticTranscription;
  const bool files = kind_ == rkImage || kind_ == rkSound || kind_ == rkVideo || kind_ == rkScript ||
                     kind_ == rkBinary;
  popUpButton_ = command("PopUpButton", "Pop-up", "Open registry context menu (Alt+F10)", [this] { PopUpButtonClick(); });
  // The context menu holds untranslated captions: a translated interface goes without it.
  popUpButton_->setEnabled(!UsesTranslatedInterface());
  command("ListButton", "List", "List all elements using the current member", [this] { ListUsers(); });
  command("GoToButton", "Go to", "Go to the selected element (or the first element on the list)",
          [this] { GoToUserClick(); });
  command("ViewButton", "View", "View the selected element in the element window", [this] {
    ViewButtonClick();
  })->setEnabled(kind_ != rkTemplate && !phonetic && kind_ != rkCategory && kind_ != rkTasklist);
  command("FindButton", "Find", "Find substrings among registry members (Ctrl+S)", [this] {
    FindAllClick();
  })->setEnabled(AccessMode() != amRead);
  command("ReplaceButton", "Replace", "Find and replace text in registry items (Ctrl+R)", [this] {
    ReplaceClick();
  })->setEnabled(Full());
  superSet_ = command("SuperSet", "Superset", "View the superset of the current registry subset",
                      [this] { PreviousSubsetClick(); });
  subSet_ = command("SubSet", "Subset", "View the subsequent subset in registry subset hierarchy", [this] { NextSubsetClick(); });
  command("SpeedButton1", "Extract", "Create a new registry subset from the selected members",
          [this] { ExtractClick(); });
  command("RandomButton", "Random", "Switch to a randomly selected item in the registry (F11)",
          [this] { RandomPickClick(); });
  command("FontButton", "Font", "Change font in the font registry", [this] {
    FontButtonClick();
  })->setEnabled(Full() && kind_ == rkFont);
  command("PathButton", "Path", "Show the path to the currently selected object", [this] { PathClick(); })->setEnabled(files);
  command("TranscrButton", "IPA", "Insert a phonetic character at the current position", [this] {
    TranscrButtonClick();
  })->setEnabled((kind_ == rkLexicon || phonetic) && PhoneticPairOf(db_));
  command("SwitchRegistry", "Switch", "Switch to the twin registry", [this] {
    SwitchRegistryClick();
  })->setEnabled(kind_ == rkText || kind_ == rkLexicon || kind_ == rkTranslation || phonetic);
  command("BrowseBtn", "Browse", "Browse all elements using the currently selected registry subset", [this] {
    BrowseSubsetUsers();
  })->setEnabled(!phonetic);
  command("Import", "Import", "Import files to registry (e.g. bitmaps, wave files, etc.)", [this] {
    ImportFilesClick();
  })->setEnabled(files && Full());
  modeButton_ = button("ModeButton", "Stretch", "Stretch or unstretch images");
  modeButton_->setCheckable(true);
  modeButton_->setChecked(kind_ == rkImage);
  modeButton_->setEnabled(kind_ == rkImage);
  connect(modeButton_, &QToolButton::toggled, this, [this](bool on) {
    if (kind_ == rkImage) ModeButtonClick(on);
  });
  command("ExportButton", "Export", "Export an object to a file", [this] {
    ExportFileClick();
  })->setEnabled(kind_ == rkText || files);
  if (kind_ == rkOLE) {
    oleOpen_ = new QPushButton("&Open", this);
    oleOpen_->setObjectName("OleOpen");
    oleOpen_->setToolTip("Open the object in its own program");
    oleOpen_->setEnabled(false);
    bar->addWidget(oleOpen_);
    connect(oleOpen_, &QPushButton::clicked, this, [this] {
      int code = 0;
      if (!oleFile_.empty() && OpenOleObjectFile(oleFile_, &code) == TOleOpening::kFailed)
        ReportShellError(static_cast<unsigned char>(code), oleFile_);
    });
  }
  bar->addStretch(1);
  speedBar->SetRow(row);
  layout->insertWidget(0, speedBar_);
}

void TRegistryForm::PopUpButtonClick() {
  // At the button's left edge, just below the speed bar.
  const QPoint at = popUpButton_ ? popUpButton_->mapToGlobal(QPoint(0, popUpButton_->height()))
                                 : mapToGlobal(QPoint(0, 25));
  popup_->popup(at);
}

QPoint TRegistryForm::SearchDialogPlace() const {
  // The centre of the right panel, kept 400 pixels from the screen's right edge and 150
  // from its bottom, so that the dialog stands beside the member list.
  const QWidget* panel = rightPanel_ ? static_cast<const QWidget*>(rightPanel_) : this;
  QPoint place = panel->mapToGlobal(panel->rect().center());
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->geometry();
    place.setX(std::min(place.x(), area.right() + 1 - 400));
    place.setY(std::min(place.y(), area.bottom() + 1 - 150));
  }
  return place;
}

// ---- Showing -------------------------------------------------------------------------------------

bool TRegistryForm::ViewerEditable(std::int32_t member) {
  if (!Full() || member <= 0) return false;
  return EditorKind(kind_);
}

void TRegistryForm::ShowMemberByKind(std::int32_t member, std::string& path, bool& found) {
  found = true;
  std::int32_t m = member;
  auto file = [&] {
    std::int32_t f = member;
    found = GetMemberFile(db_, *registry_, f, fmSearch, path, false) == mfsFound;
  };
  switch (kind_) {
    case rkText: {
      const std::uint8_t format = registry_->GetMemberFormat(member);
      if (format == mfRtf) {
        path = RtfPoolFile(*registry_);
      } else if (format == mfHtml) {
        file();
      } else {
        std::string name;
        RegistryFormatName(kind_, format, name);
        pathNote_ = "Text format: " + name;
      }
      ShowTextMember(member);
      break;
    }
    case rkFont: {
      ApplyMemberFont(member);
      if (auto* fonts = dynamic_cast<TFontRegistry*>(registry_))
        viewer_->setPlainText(QString::fromStdU16String(FontSampleText(*fonts, member)));
      QTextCursor start = viewer_->textCursor();
      start.movePosition(QTextCursor::Start);
      viewer_->setTextCursor(start);
      break;
    }
    case rkLexicon:
      try {
        // The first text that holds the word.
        viewer_->setPlainText(QString::fromStdU16String(registry_->GetMemberText(m)));
        // A word typed in by hand is used by no text yet: there is no first text to show
        // (and no user list to walk).
        bool single = false;
        ShowTextMember(registry_->GetReferenceCount(member) > 0 ? registry_->GetFirstUser(member, single) : 0);
        if (translation_) {
          // The memo holds the word's transcription: the main window's font in the
          // collection's phonetic font (Qt has no character sets to choose from).
          QFont phonetic = MainWindowQFont();
          phonetic.setFamily(ToQString(CollectionOptions().phoneticTranscriptionFont));
          translation_->setFont(phonetic);
        }
      } catch (const std::exception& e) {
        ReportException("Cannot update lexicon object", &e);
      }
      break;
    case rkImage: {
      file();
      const std::string picture = found ? path : std::string();
      if (member != previewMember_ || picture != previewPath_) {
        previewMember_ = member;
        previewPath_ = picture;
        ShowImage(picture);
      }
      break;
    }
    case rkSound:
      file();
      viewer_->setPlainText(QString::fromStdU16String(registry_->GetMemberText(m)));
      if (found) OpenMemberPlayer(path);
      break;
    case rkVideo:
      file();
      if (!found || path != playerFile_) ClosePlayer();
      if (found) OpenMemberPlayer(path);
      break;
    case rkScript:
    case rkStyle:
    case rkBinary:
    case rkOLE:
      file();
      if (kind_ == rkOLE) {
        // The object is its file, opened in its own program.
        oleFile_ = found ? path : std::string();
        if (oleOpen_) oleOpen_->setEnabled(found);
      }
      if (kind_ == rkBinary || kind_ == rkOLE) viewer_->setPlainText(QString::fromStdU16String(registry_->GetMemberText(m)));
      else viewer_->setPlainText(found ? QString::fromStdU16String(MemberEditText(db_, *registry_, member)) : QString());
      break;
    case rkCategory:
      if (categoryEditor_) categoryEditor_->Load(member);
      break;
    case rkTemplate:
      ShowTemplateMember(member, path);
      break;
    case rkTranslation:
      viewer_->setPlainText(QString::fromStdU16String(MemberEditText(db_, *registry_, member)));
      ShowTranslationFonts(member);
      break;
    default:
      viewer_->setPlainText(QString::fromStdU16String(MemberEditText(db_, *registry_, member)));
      break;
  }
  if (kind_ == rkPhoneticSource) viewer_->selectAll();
  // The name box shows names in the comment's font.
  if (kind_ == rkComment) {
    QFont font = combo_->font();
    font.setFamily(viewer_->font().family());
    combo_->setFont(font);
  }
  viewer_->setReadOnly(!ViewerEditable(member));
  viewer_->document()->setModified(false);
  if (translation_) {
    translation_->setPlainText(QString::fromStdU16String(TranslationFieldText(db_, *registry_, member)));
    translation_->document()->setModified(false);
  }
}

void TRegistryForm::ShowImage(const std::string& path) {
  if (!image_) return;
  picture_.reset();
  image_->clear();
  if (path.empty()) return;
  QImage picture;
  if (!LoadPictureFile(picture, path)) return;
  picture_ = std::make_unique<QPixmap>(QPixmap::fromImage(picture));
  ModeButtonClick(stretch_);
}

void TRegistryForm::ModeButtonClick(bool stretch) {
  stretch_ = stretch;
  if (!image_ || !picture_ || picture_->isNull()) return;
  const QSize box = image_->size();
  // A picture is made to fill the panel only when stretching; it never grows beyond its
  // own size otherwise.
  if (stretch_ && box.width() > 0 && box.height() > 0)
    image_->setPixmap(picture_->scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    image_->setPixmap(*picture_);
}

void TRegistryForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (image_ && picture_) ModeButtonClick(stretch_);
}

void TRegistryForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Laid out now at its real size: the panes take the stored sizes, the picture its pane.
  if (panelsSized_) return;
  panelsSized_ = true;
  ApplyPanelSizes();
  if (image_ && picture_) ModeButtonClick(stretch_);
}

void TRegistryForm::ApplyMemberFont(std::int32_t fontMember) {
  try {
    TFont font = CollectionOptions().contentsFont;
    auto* fonts = dynamic_cast<TFontRegistry*>(db_.GetRegistry(rkFont));
    if (fonts && fontMember > 0 && fontMember <= fonts->GetMemberCount()) {
      std::int32_t m = fontMember;
      fonts->GetFont(m, font);
    }
    ApplyViewerFont(font);
  } catch (const std::exception& e) {
    ReportException("Cannot load font", &e);
  }
}

void TRegistryForm::ApplyViewerFont(const TFont& font) {
  try {
    const QFont qfont = ToQFont(font);
    viewer_->setFont(qfont);
    viewer_->document()->setDefaultFont(qfont);
    if (kind_ == rkFont || kind_ == rkTranslation) {
      // The text in the font's colour on the colour's complement (the translation beside
      // it on the same ground).
      const QColor ink = ToQColor(font.Color(), viewer_->palette());
      const QColor ground(255 - ink.red(), 255 - ink.green(), 255 - ink.blue());
      QPalette palette = viewer_->palette();
      palette.setColor(QPalette::Text, ink);
      palette.setColor(QPalette::Base, ground);
      viewer_->setPalette(palette);
      if (translation_ && kind_ == rkTranslation) {
        QPalette memo = translation_->palette();
        memo.setColor(QPalette::Base, ground);
        translation_->setPalette(memo);
      }
    }
  } catch (const std::exception& e) {
    ReportException("Cannot load font", &e);
  }
}

void TRegistryForm::ShowTranslationFonts(std::int32_t member) {
  // The source text in its own font when it is a plain text; the translation in that font
  // under the translation font's name.
  // Any other source (rich text, HTML, no text) stays in the window's translation font.
  TRegistry* texts = db_.GetRegistry(rkText);
  bool plain = false;
  if (texts && member > 0 && member <= texts->GetMemberCount()) {
    const std::uint8_t format = texts->GetMemberFormat(member);
    plain = format == mfAnsiText || format == mfUtf8Text;
  }
  if (plain)
    ApplyMemberFont(texts->GetFilespaceSlot(member));
  else
    ApplyViewerFont(TranslationWindowFont());
  if (!translation_) return;
  TFont font;
  QFontToFont(viewer_->font(), font);
  ApplyTranslationFont(font);
  translation_->setFont(ToQFont(font));
}

void TRegistryForm::ClearViewer() {
  shownMember_ = 0;
  viewer_->clear();
  viewer_->document()->setModified(false);
  if (web_) {
    // Emptied and read-only: nothing typed into it is saved anywhere.
    web_->SetEditing(false);
    if (TRegistry* texts = db_.GetRegistry(rkText)) {
      std::int32_t none = 0;
      LoadHTMLToBrowser(db_, *texts, *web_, none);
    }
    web_->SetReadOnly(true);
  }
  oleFile_.clear();
  if (oleOpen_) oleOpen_->setEnabled(false);
  if (translation_) {
    translation_->clear();
    translation_->document()->setModified(false);
  }
  if (image_) {
    picture_.reset();
    image_->clear();
  }
  previewMember_ = 0;
  previewPath_.clear();
  pathLabel_->clear();
}

// ---- Saving --------------------------------------------------------------------------------------

void TRegistryForm::SaveTranslation() {
  if (!translation_ || !translation_->document()->isModified() || shownMember_ <= 0) return;
  translation_->document()->setModified(false);
  SaveTranslationField(db_, *registry_, shownMember_, translation_->toPlainText().toStdU16String());
}

bool TRegistryForm::SaveMemberEditText() {
  viewer_->document()->setModified(false);
  if (shownMember_ <= 0 || !EditorKind(kind_)) return false;
  const std::u16string text = viewer_->toPlainText().toStdU16String();
  // An RTF sound or comment keeps the editor's formatting as its document.
  std::string rtf;
  if ((kind_ == rkSound || kind_ == rkComment) && registry_->GetMemberFormat(shownMember_) == mfRtf)
    rtf = WriteRtf(ReadTextDocument(*viewer_->document()));
  return qv::SaveMemberEditText(db_, *registry_, shownMember_, text, rtf);
}

void TRegistryForm::SaveWebEdit() {
  TRegistry* texts = db_.GetRegistry(rkText);
  if (!web_ || !texts || shownMember_ <= 0) return;
  web_->SetEditing(false);
  if (SaveWebText(db_, *texts, *web_, shownMember_, kind_ == rkLexicon) && services_.reloadElement)
    services_.reloadElement();
}

void TRegistryForm::WebFocusChanged(QWidget* from, QWidget* to) {
  if (!web_ || !web_->Widget()) return;
  QWidget* view = web_->Widget();
  const auto inside = [view](QWidget* w) { return w && (w == view || view->isAncestorOf(w)); };
  if (inside(to) && !inside(from) && shownMember_ > 0) web_->SetEditing(true);
}

bool TRegistryForm::SaveEdits() {
  const std::int32_t member = shownMember_;
  // A save that asks the user deactivates the window: that does not save again.
  if (saving_ || member <= 0 || member > registry_->GetMemberCount() || registry_->IsDeleted(member)) return false;
  struct TSaving {
    bool& flag;
    explicit TSaving(bool& f) : flag(f) { flag = true; }
    ~TSaving() { flag = false; }
  } saving(saving_);
  if (kind_ == rkTemplate) SaveTemplateEdits();
  std::int32_t m = member;
  const std::string before = registry_->GetMemberShortText(m);
  bool changed = false;
  if (viewer_->document()->isModified()) changed = SaveMemberEditText();
  if (web_ && web_->Modified()) SaveWebEdit();
  SaveTranslation();
  if (changed && services_.reloadElement) services_.reloadElement();
  m = member;
  if (registry_->GetMemberShortText(m) == before) return false;
  // The member may now stand elsewhere in the sorted list.
  model_->Reload();
  return true;
}

void TRegistryForm::EditTextClick() {
  if (viewer_->isVisible()) {
    viewer_->setFocus();
  } else if (web_ && web_->Widget()) {
    web_->Widget()->setFocus();
    if (shownMember_ > 0) web_->SetEditing(true);
  }
}

void TRegistryForm::EditTranslationClick() {
  if (translation_) translation_->setFocus();
}

// ---- Fonts, phonetic characters ------------------------------------------------------------------

void TRegistryForm::FontButtonClick() {
  if (kind_ != rkFont || !Full() || model_->rowCount() == 0) return;
  auto* fonts = dynamic_cast<TFontRegistry*>(registry_);
  const std::int32_t member = CurrentMember();
  if (!fonts || member <= 0) return;
  fonts->EditFont(member);
  ApplyMemberFont(member);
  viewer_->setPlainText(QString::fromStdU16String(FontSampleText(*fonts, member)));
  viewer_->document()->setModified(false);
}

void TRegistryForm::TranscrButtonClick() {
  if (kind_ != rkLexicon && kind_ != rkPhoneticSource && kind_ != rkPhoneticTranscription) {
    ReportBug("Wrong registry type in TranscrButtonClick");
    return;
  }
  const QString font = services_.phoneticFont ? services_.phoneticFont() : QString();
  const char chosen = PickPhoneticCharacter(this, font);
  if (chosen == 0 || chosen == ' ') return;
  const QString character = QString::fromStdString(Cp1252ToUtf8(std::string(1, chosen)));
  if (kind_ == rkPhoneticTranscription) {
    QLineEdit* edit = combo_->lineEdit();
    if (edit->cursorPosition() == 0) {
      edit->deselect();
      edit->end(false);
    }
    edit->insert(character);
  } else if (kind_ == rkPhoneticSource) {
    viewer_->textCursor().insertText(character);
  } else if (translation_) {
    translation_->textCursor().insertText(character);
  }
}

// ---- Sound and video -----------------------------------------------------------------------------

void TRegistryForm::OpenMemberPlayer(const std::string& path) {
  // While scripts and players are disabled, media are listed but never opened.
  if (CollectionOptions().blockPlayers || !isVisible() || !services_.makePlayer) return;
  try {
    if (!player_) player_ = services_.makePlayer(kind_ == rkVideo);
    if (!player_) return;
    // The same file shown again (the list redrawn) keeps playing.
    if (player_->IsOpen() && path == playerFile_) return;
    player_->Close();
    playerFile_.clear();
    if (player_->Open(path, videoPanel_)) {
      playerFile_ = path;
      player_->Play();
    }
  } catch (const std::exception& e) {
    ReportException("Cannot open registry player", &e);
  }
}

void TRegistryForm::PlayClick() {
  try {
    if (!CollectionOptions().blockPlayers && player_ && player_->IsOpen()) player_->Play();
  } catch (const std::exception& e) {
    ReportException("Cannot play the selected object", &e);
  }
}

void TRegistryForm::ClosePlayer() {
  if (player_) player_->Close();
  playerFile_.clear();
}

// ---- Member files and filters --------------------------------------------------------------------

void TRegistryForm::InternalizeClick() {
  if (!Full()) return;
  if (!KindInternalizesFiles(kind_)) {
    ReportBug("Wrong registry type");
    return;
  }
  const bool secondary = AskYesNo("Do you also want to internalize secondary storage") == idYes;
  if (!OpenReportFile("internalize", true)) return;
  {
    registry_detail::TFilesBracket files(*registry_);
    // The box is the current one, so that it writes the report's header, its lines and
    // its summary into the report file.
    TCurrentProgress progress;
    InternalizeFiles(db_, *registry_, secondary, progress.Box());
  }
  CloseReportFile(true);
  shownMember_ = -1;
  ShowCurrent();
}

void TRegistryForm::ApplyFilterClick() {
  if (!Full() || !services_.applyFilter) return;
  SaveEdits();
  if (services_.applyFilter(*registry_)) Refresh(std::string());
}

// ---- Placement -----------------------------------------------------------------------------------

void TRegistryForm::Cascade() {
  TRegistryWindowPlacement& p = CollectionOptions().registryWindow;
  if (CascadeCount() == 0 && services_.saveLayout) services_.saveLayout();
  if (p.maximized) {
    showMaximized();
  } else {
    // No size stored yet: the element window's.
    const QSize element = services_.elementWindowSize ? services_.elementWindowSize() : QSize();
    if (p.w <= 0 && element.width() > 0) p.w = element.width();
    if (p.h <= 0 && element.height() > 0) p.h = element.height();
    const int w = p.w > 0 ? p.w : 900;
    const int h = p.h > 0 ? p.h : 500;
    const QPoint requested = TakeRequestedRegistryPosition();
    if (requested.x() != 0 && requested.y() != 0) {
      // Near the requester, but never further right or down than 60 % of its screen, so
      // that the window stays in sight.
      const QScreen* screen = QGuiApplication::screenAt(requested);
      if (!screen) screen = QGuiApplication::primaryScreen();
      const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
      const int maxLeft = area.left() + static_cast<int>(std::lround(area.width() * 0.6));
      const int maxTop = area.top() + static_cast<int>(std::lround(area.height() * 0.6));
      setGeometry(std::min(requested.x(), maxLeft), std::min(requested.y(), maxTop), w, h);
    } else {
      // Each further window a step lower and to the right; a step that would take it past
      // the screen's edge starts the cascade again at the top.
      // (An axis the window does not fit on at all sets no limit.)
      const TWindowRect area = AvailableScreenRect(this);
      const int roomDown = area.top + area.height - h - p.y;
      const int roomRight = area.left + area.width - w - p.x;
      int fit = CascadeCount() + 1;
      if (roomDown >= 0) fit = std::min(fit, roomDown / 60 + 1);
      if (roomRight >= 0) fit = std::min(fit, roomRight / 30 + 1);
      const int step = CascadeCount() % fit;
      setGeometry(p.x + 30 * step, p.y + 60 * step, w, h);
    }
  }
  ApplyPanelSizes();
  ++CascadeCount();
  cascaded_ = true;
}

void TRegistryForm::ApplyPanelSizes() {
  const TRegistryWindowPlacement& p = CollectionOptions().registryWindow;
  if (split_) split_->setSizes({std::max(p.membersWidth, 1), std::max(width() - p.membersWidth, 1)});
  if (!rightPanel_ || !users_) return;
  // Every pane above the element list shares what the list leaves (a picture's label
  // asks for no room of its own and would otherwise get next to none).
  const int height = std::max(rightPanel_->height(), this->height());
  const int list = std::clamp(p.elementsHeight, 1, std::max(height - 2, 1));
  QList<int> sizes;
  int panes = 0;
  for (int i = 0; i < rightPanel_->count(); ++i)
    if (rightPanel_->widget(i) != users_ && rightPanel_->widget(i)->isVisibleTo(rightPanel_)) ++panes;
  for (int i = 0; i < rightPanel_->count(); ++i) {
    QWidget* pane = rightPanel_->widget(i);
    const bool isList = pane == users_;
    rightPanel_->setStretchFactor(i, isList ? 0 : 1);
    if (isList) sizes << list;
    else if (!pane->isVisibleTo(rightPanel_)) sizes << 0;
    else sizes << std::max((height - list) / std::max(panes, 1), 1);
  }
  rightPanel_->setSizes(sizes);
}

void TRegistryForm::ForgetCascade() {
  if (!cascaded_) return;
  cascaded_ = false;
  --CascadeCount();
}

void TRegistryForm::Uncascade() {
  if (!cascaded_) return;
  cascaded_ = false;
  try {
    if (--CascadeCount() > 0) return;
    TRegistryWindowPlacement& p = CollectionOptions().registryWindow;
    p.maximized = isMaximized();
    if (!p.maximized) {
      const QRect g = geometry();
      p.x = g.x();
      p.y = g.y();
      p.w = g.width();
      p.h = g.height();
    }
    if (split_ && !split_->sizes().isEmpty()) p.membersWidth = split_->sizes().front();
    if (users_) p.elementsHeight = users_->height();
    if (services_.restoreLayout) services_.restoreLayout();
  } catch (const std::exception& e) {
    ReportException("Error uncascading registries", &e);
  }
}

}  // namespace qv
