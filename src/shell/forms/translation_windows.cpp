// The localized captions on the windows and the localization table window.
#include "shell/forms/translation_windows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

#include "browsing/forms/contents_window.h"
#include "collection/database.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"
#include "shell/forms/program_services.h"
#include "statistics/forms/stats_form.h"
#include "shell/forms/toolbars.h"
#include "shell/main_menu.h"
#include "foundation/current_path.h"
#include "foundation/file_choosing.h"

namespace qv {

namespace {

// The caption of a menu item keeps the key shown after its tab.
void SetItemCaption(QAction* action, const std::string& caption) {
  // Lets callers pass the result of a lookup unchecked; a null action is skipped.
  if (!action) return;
  const QString text = action->text();
  const int tab = text.indexOf('\t');
  // With text "Exit\tAlt+X" and caption "Quit", the tab is at 4 and mid(4) is "\tAlt+X", giving
  // "Quit\tAlt+X". Without a tab, indexOf gives -1 and nothing is appended.
  action->setText(ToQString(caption) + (tab >= 0 ? text.mid(tab) : QString()));
}

std::string WithoutAmpersands(const std::string& text) { return TranslationKey(text); }

QString TranslationFolder() { return PathToQString(JoinPath(ProgramFolder(), "translat")); }

}  // namespace

// ---- The captions on the windows -----------------------------------------------------------------

TProgramTranslationWindows::TProgramTranslationWindows(TProgramMainForm& main) : main_(main) {
  previous_ = InstallInterfaceTranslationWindows(this);
}

// Puts back the handler found at construction. Instances that overlap must therefore be destroyed
// in reverse order of creation, or one already gone could be installed again.
TProgramTranslationWindows::~TProgramTranslationWindows() { InstallInterfaceTranslationWindows(previous_); }

TFont TProgramTranslationWindows::MainFont() {
  TFont font;
  QFontToFont(main_.font(), font);
  return font;
}

void TProgramTranslationWindows::HintsOff() {
  // The setting changes first, so that whatever the menu refresh reads from it is already the new
  // value.
  Settings().hints = false;
  if (main_.Toolbars()) main_.Toolbars()->ShowHintsState(false);
  main_.RefreshMenus();
}

// Pushes the current captions onto whichever windows exist; an absent one is skipped, so this can
// run before all of them are created. Widgets are found by object name, and renaming one silently
// leaves its caption untranslated.
void TProgramTranslationWindows::ApplyInterfaceTranslation() {
  const TInterfaceTranslation& t = InterfaceTranslation();
  auto caption = [&t](int i) { return t.LocalizedCaption(i); };
  using C = TMenuCommand;
  if (TToolbarDock* dock = main_.Toolbars())
    if (QToolBar* compose = dock->ToolbarByName("Compose")) compose->setWindowTitle(ToQString(caption(15)));
  // The numbers are entries of the caption table, not menu positions: Exit is entry 3 although it
  // comes after the levels. Reordering the table would put wrong texts here.
  const std::pair<C, int> items[] = {{C::MenuFile, 0},          {C::NewCollection, 1},     {C::OpenCollection, 2},
                                     {C::MenuLevel, 4},         {C::LevelBeginner, 5},     {C::LevelBasic, 6},
                                     {C::LevelMiddle, 7},       {C::LevelProfessional, 8}, {C::Exit, 3}};
  for (const auto& [command, entry] : items) SetItemCaption(main_.ActionOf(command), caption(entry));

  const QFont font = ToQFont(t.InterfaceFont());
  if (TElWindForm* form = main_.ElementWindowForm()) {
    // Entries may serve several buttons: 26 is used for both ShowAnswerCancel and CancelAtGrade,
    // and 19 again for the Learn button of the contents window.
    const std::pair<const char*, int> buttons[] = {
        {"ContentsButton", 9}, {"SearchButton", 10},    {"HistoryButton", 13},     {"Learn", 19},
        {"AddNew", 20},        {"Commit", 22},          {"ResetButton", 23},       {"Dismiss", 24},
        {"ShowAnswer", 25},    {"ShowAnswerCancel", 26}, {"Bright", 28},           {"Good", 29},
        {"Pass", 30},          {"Fail", 31},            {"Bad", 32},               {"Null", 33},
        {"CancelAtGrade", 26}, {"StopButton", 42},      {"NextRepetition", 27},    {"RepetitionCancel", 43}};
    for (const auto& [name, entry] : buttons)
      if (auto* button = form->findChild<QAbstractButton*>(name)) {
        button->setText(ToQString(caption(entry)));
        button->setFont(font);
      }
    if (auto* grades = form->findChild<QComboBox*>("GradeCombo")) {
      // Clearing the box loses its selection, and adding the first item selects row 0. The saved
      // index is put back afterwards; the six items keep their order, so index 2 is entry 30
      // before and after, and -1 still means no selection.
      const int index = grades->currentIndex();
      grades->clear();
      // Combo box items do not treat an ampersand as a shortcut mark the way buttons do, so the
      // captions are converted before they are added.
      for (int i = 28; i <= 33; ++i) grades->addItem(ToQString(WithoutAmpersands(caption(i))));
      grades->setCurrentIndex(index);
      grades->setFont(font);
    }
    if (QWidget* date = form->findChild<QWidget*>("DatePanel")) date->setFont(font);
  }
  if (TContents* contents = main_.ContentsWindow()) {
    if (QWidget* bar = contents->findChild<QWidget*>("BottomBar")) {
      // Children without a font of their own inherit the bar's, so the buttons below get only
      // their texts.
      bar->setFont(font);
      const std::pair<const char*, int> buttons[] = {{"View", 34}, {"Learn", 19}, {"Add", 35}, {"Insert", 37},
                                                     {"Delete", 38}};
      for (const auto& [name, entry] : buttons)
        if (auto* button = bar->findChild<QAbstractButton*>(name)) button->setText(ToQString(caption(entry)));
    }
    // The order of the tests matters: Database() is reached only once HasDatabase() holds, and the
    // collection name only with a collection open. If caption 9 is "Inhalt" and the collection
    // "Bio", the title reads "Inhalt [Bio]".
    if (HasInterfaceLanguage() && main_.Shell().HasDatabase() && main_.Shell().Database().CollectionOpen())
      contents->setWindowTitle(
          ScreenTextToQString(WithoutAmpersands(caption(9)) + " [" + main_.Shell().Database().CollectionName() + "]"));
  }
}

// ---- The localization table -----------------------------------------------------------------------

TTranslationTable::TTranslationTable(TInterfaceTranslationWindows& windows, QWidget* owner)
    : QDialog(owner), windows_(windows) {
  setObjectName("TTranslationTable");
  setWindowTitle(ToQString("Localization table " + Settings().interfaceLanguage + " (" +
                           TranslationFilePath(Settings().interfaceLanguage) + ")"));
  if (owner) setFont(owner->font());
  auto makeGrid = [this](const char* name, const char* title) {
    // Both grids have one row per caption entry, so a row number is the entry number; Fill and
    // TakeGrid rely on this.
    auto* grid = new QTableWidget(kCaptionCount, 1, this);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels({title});
    grid->horizontalHeader()->setStretchLastSection(true);
    // Rows grow with a large font but never shrink below the default: a font height of 30 against
    // a default of 30 gives 35, while a height of 16 gives 21 and the default stays.
    grid->verticalHeader()->setDefaultSectionSize(std::max(grid->fontMetrics().height() + 5,
                                                           grid->verticalHeader()->defaultSectionSize()));
    return grid;
  };
  original_ = makeGrid("StringGrid1", "Original");
  original_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  translation_ = makeGrid("StringGrid2", "Translation");
  // The two grids scroll together and select the same row.
  connect(original_->verticalScrollBar(), &QScrollBar::valueChanged, translation_->verticalScrollBar(),
          &QScrollBar::setValue);
  // The two opposite connections do not loop, because a scroll bar set to the value it already has
  // emits no valueChanged.
  connect(translation_->verticalScrollBar(), &QScrollBar::valueChanged, original_->verticalScrollBar(),
          &QScrollBar::setValue);
  auto follow = [this](QTableWidget* from, QTableWidget* to) {
    connect(from, &QTableWidget::currentCellChanged, this, [this, to](int row) {
      // Moving the other grid's current cell fires its own signal, which would come back here; the
      // flag ends that echo after one step.
      if (syncing_) return;
      syncing_ = true;
      to->setCurrentCell(row, 0);
      syncing_ = false;
    });
  };
  follow(original_, translation_);
  follow(translation_, original_);
  auto* grids = new QHBoxLayout;
  grids->addWidget(original_);
  grids->addWidget(translation_);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* row = new QHBoxLayout(panel);
  auto button = [&](const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(name);
    b->setToolTip(hint);
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter would then press
    // one of them.
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* fontButton = button("FontButton", "Font", "Font used by translated interface buttons");
  fontName_ = new QLabel(panel);
  fontName_->setObjectName("FontName");
  fontName_->setToolTip("Font used by translated interface buttons");
  QPushButton* cancel = button("Cancel", "&Cancel", "");
  QPushButton* ok = button("OK", "&OK", "Save the translation table and update the current Quelvaron interface");
  QPushButton* import = button("Import", "&Import", "Import translation table from a file");
  QPushButton* exportButton = button("Export", "&Export", "Export translation table to a file");
  QPushButton* del = button("Delete", "&Delete", "Delete the current translation table");
  row->addWidget(fontButton);
  row->addWidget(fontName_, 1);
  for (QPushButton* b : {ok, cancel, import, exportButton, del}) row->addWidget(b);
  connect(fontButton, &QPushButton::clicked, this, [this] { FontClick(); });
  // Cancel goes straight to reject without TakeGrid, unlike OK and Export, which first copy the
  // cells into the translation.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(import, &QPushButton::clicked, this, [this] { ImportClick(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(del, &QPushButton::clicked, this, [this] { DeleteClick(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grids, 1);
  layout->addWidget(panel);
  // Must come after both grids and the font label exist, since it writes to all three.
  Fill();
  resize(640, 560);
  translation_->setFocus();
}

// Shows the shared translation in the grids. It can be repeated, as setItem deletes the item it
// replaces, but cell edits not yet taken by TakeGrid are overwritten.
void TTranslationTable::Fill() {
  const TInterfaceTranslation& t = InterfaceTranslation();
  const QFont font = ToQFont(t.InterfaceFont());
  translation_->setFont(font);
  fontName_->setText(font.family());
  for (int i = 0; i < kCaptionCount; ++i) {
    original_->setItem(i, 0, new QTableWidgetItem(ToQString(EnglishCaptions()[i])));
    translation_->setItem(i, 0, new QTableWidgetItem(ToQString(t.Entry(i))));
  }
}

// The reverse of Fill for the texts: a cell without an item counts as an empty entry. The font is
// not handled here, because FontClick stores it as soon as it is chosen.
void TTranslationTable::TakeGrid() {
  for (int i = 0; i < kCaptionCount; ++i) {
    const QTableWidgetItem* item = translation_->item(i, 0);
    InterfaceTranslation().SetEntry(i, item ? FromQString(item->text()) : std::string());
  }
}

// Copies the cells, saves them, then updates the windows, in that order, since the save and the
// update both work from the shared translation. The dialog is accepted only when all steps
// succeed; an exception is reported and leaves it open with the edits in place.
void TTranslationTable::OKClick() {
  const std::string path = TranslationFilePath(Settings().interfaceLanguage);
  try {
    TakeGrid();
    // The table stays open when the file was not written (the save said why).
    if (!InterfaceTranslation().SaveInterfaceTranslation(path, windows_)) return;
    qv::ApplyInterfaceTranslation(windows_);
  } catch (const std::exception& e) {
    ReportException("Cannot save translation to " + path, &e);
    return;
  }
  accept();
}

namespace {

// The choice of a translation table file in the translation folder.
std::string ChooseTranslationFile(const char* title, const std::string& name, bool save) {
  TFileRequest request{PathFromQString(TranslationFolder()), name, fkBinary, !save, false, title, "Translation|*.TRA"};
  // Callers take an empty result as nothing chosen and stop.
  return ChooseRequestedFile(request);
}

}  // namespace

void TTranslationTable::ExportClick() {
  // The folder is created first because the file dialog is asked to start in it.
  MakeDirectory(PathFromQString(TranslationFolder()), false, false);
  QString file = PathToQString(ChooseTranslationFile("Save translation table", Settings().interfaceLanguage, true));
  if (file.isEmpty()) return;
  // Done before the overwrite question, so that it asks about the name really written. "Klingon"
  // becomes "Klingon.TRA", while "my.table" already has a suffix and is kept.
  if (QFileInfo(file).suffix().isEmpty()) file += ".TRA";
  if (!ConfirmOverwrite(PathFromQString(file))) return;
  // The export holds what the grid shows, including edits not yet confirmed with OK. It neither
  // closes the table nor updates the windows.
  TakeGrid();
  InterfaceTranslation().SaveInterfaceTranslation(PathFromQString(file), windows_);
}

void TTranslationTable::ImportClick() {
  const QString file = PathToQString(ChooseTranslationFile("Load translation table", "*.TRA", false));
  if (file.isEmpty()) return;
  // Loads into the shared translation, not into the current language's own file; that file is
  // written when OK saves.
  InterfaceTranslation().LoadInterfaceTranslation(PathFromQString(file), true, windows_);
  Fill();
}

void TTranslationTable::DeleteClick() {
  // Taken before the language is switched to NONE below, because the path depends on the current
  // language.
  const std::string path = TranslationFilePath(Settings().interfaceLanguage);
  if (AskYesNo("Do you want to delete " + path) != idYes) return;
  RemoveFile(path);
  SetInterfaceLanguage("NONE", true, false, windows_);
  // The callback is optional, and calling an empty std::function would throw. It runs after the
  // file is removed and the language switched, so a listener sees the final state.
  if (languagesChanged) languagesChanged();
  Fill();
}

void TTranslationTable::FontClick() {
  bool ok = false;
  QFont font = QFontDialog::getFont(&ok, WithItsStyleName(translation_->font()), this, "Font");
  if (!ok) return;
  translation_->setFont(font);
  fontName_->setText(font.family());
  // The chosen font is written over a copy of the current interface font, and its colour is always
  // set to black. It reaches the shared translation at once, without waiting for OK.
  TFont interfaceFont = InterfaceTranslation().InterfaceFont();
  QFontToFont(font, interfaceFont);
  interfaceFont.SetColor(kColorBlack);
  InterfaceTranslation().SetInterfaceFont(interfaceFont);
}

// Runs the table modally for the given language and returns the language in force afterwards, or
// an empty string when the name prompt is cancelled, answered with NONE or given an invalid name.
std::string OpenLocalizationTable(const std::string& comboLanguage, QWidget* owner,
                                  const std::function<void()>& languagesChanged) {
  std::string language = comboLanguage;
  try {
    // These two choices, in any letter case, do not name a table to edit, so the user is asked for
    // a language name.
    if (UpperCase(language) == "NONE" || UpperCase(language) == "ENGLISH") {
      std::string name;
      if (!MessageBoxes().InputQuery("Localization language", "Language name", name, TTextForm::Utf8)) return "";
      if (UpperCase(name) == "NONE") return "";
      language = name.empty() ? "New" : name;
      // The name becomes part of the table's file path, so it has to be usable as a file name. An
      // empty answer has already become "New".
      if (!IsValidFileName(language)) {
        ReportWarning("Invalid language name: " + language);
        return "";
      }
    }
    TInterfaceTranslationWindows& windows = InterfaceTranslationWindows();
    // The table is edited at Beginner, where the translation counts in full.
    const std::uint8_t level = Settings().level;
    Settings().level = 0;
    // Must precede the table's construction, which reads the title, texts and font of the current
    // language.
    SetInterfaceLanguage(language, true, true, windows);
    {
      // The inner block destroys the dialog before the level and the language are set again below.
      TTranslationTable table(windows, owner);
      table.languagesChanged = languagesChanged;
      table.exec();
    }
    Settings().level = level;
    // Reads the setting instead of `language`, because Delete in the table may have switched to
    // NONE. The level is restored first, so the captions are applied at the user's own level.
    SetInterfaceLanguage(Settings().interfaceLanguage, true, false, windows);
  } catch (const std::exception& e) {
    ReportException("Cannot create localization file", &e);
  }
  return Settings().interfaceLanguage;
}

}  // namespace qv
