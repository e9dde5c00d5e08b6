// The options dialog.
#include "shell/forms/options_dialog.h"

#include "element_window/forms/stylesheet_editor.h"
#include "foundation/stylesheets.h"
#include "shell/forms/translation_windows.h"
#include "shell/interface_translation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/file_ops.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/message_boxes.h"
#include "registries/phonetic_dictionaries.h"
#include "registries/registry_records.h"
#include "shell/collection_password.h"
#include "shell/main_menu.h"
#include "shell/user_levels.h"
#include "foundation/current_path.h"
#include "foundation/file_choosing.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

// Points at a dialog that lives on the stack of OpenOptionsDialog. A QPointer turns null when its
// object is destroyed, so the guard there needs no reset, even when an exception ends the dialog.
QPointer<TOptions> openDialog;

QSlider* Slider(const char* name, int low, int high) {
  auto* s = new QSlider(Qt::Horizontal);
  s->setObjectName(name);
  s->setRange(low, high);
  // Qt's default page step of 10 would cross more than half of the 3 to 20 range in one click
  // beside the handle. BuildQuelvaron raises the step again for its longer slider.
  s->setPageStep(1);
  return s;
}

QCheckBox* Check(const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption);
  c->setObjectName(name);
  return c;
}

QLineEdit* Edit(const char* name) {
  auto* e = new QLineEdit;
  e->setObjectName(name);
  return e;
}

QPushButton* Button(const char* name, const QString& caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  // In a QDialog a push button is auto-default unless told otherwise, and with the focus on it
  // would take the Enter key from OK.
  b->setAutoDefault(false);
  return b;
}

// A track bar with the label that shows its position (the number and `unit`) at its
// right, as one row.
QHBoxLayout* SliderRow(QSlider* slider, QLabel*& label, const QString& unit, int widest) {
  // The label goes back through the reference to a member pointer, because Show writes the first
  // text into it later.
  label = new QLabel;
  // Room for the widest text is reserved at the start, so the slider keeps its length while the
  // number grows. For 20 and " %" that is the width of "20 %" plus 8 pixels.
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString::number(widest) + unit) + 8);
  QObject::connect(slider, &QSlider::valueChanged, label,
                   [label, unit](int v) { label->setText(QString::number(v) + unit); });
  auto* row = new QHBoxLayout;
  row->addWidget(slider, 1);
  row->addWidget(label);
  return row;
}

// A row's caption whose access key moves to the row's control.
QLabel* Caption(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

// The items are names of files (interface translations, translation registries,
// phonetic dictionaries): UTF-8.
void FillCombo(QComboBox* combo, const std::vector<std::string>& items, const std::string& current) {
  combo->clear();
  for (const std::string& item : items) combo->addItem(Utf8ToQString(item));
  // MatchFixedString ignores case, so a kept "none" finds an item "NONE" and no second entry is
  // added.
  int index = combo->findText(Utf8ToQString(current), Qt::MatchFixedString);
  // A kept name that is not in the list, such as that of a file since removed, is appended and
  // selected. Without this the combo would have no match to show, and Values would read back
  // something other than the setting.
  if (index < 0) {
    combo->addItem(Utf8ToQString(current));
    index = combo->count() - 1;
  }
  combo->setCurrentIndex(index);
}

}  // namespace

// Builds the pages, fills them from the options in force and sizes the window. Some controls act
// at once, through the settings, the collection options or windows_; the others wait for accept,
// which gathers them with Values and hands them to TakeOverOptions. Both db and parent are tested
// before use elsewhere in the class, so the dialog also opens without a collection.
TOptions::TOptions(TDatabase* db, TOptionsWindows& windows, QWidget* parent)
    : QDialog(parent), db_(db), windows_(windows) {
  setProperty(kHelpContextProperty, 3);
  setObjectName("TOptions");
  setWindowTitle("Options");
  // This snapshot fills the controls, is the base that Values starts from, and is the earlier
  // state that accept compares against. The password is copied apart because PasswordEdited and
  // accept ask for the old one.
  before_ = CurrentOptionsValues(db);
  oldPassword_ = before_.password;
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  // Every page's tab shows; the dialog is as wide as they need.
  pages_->setUsesScrollButtons(false);
  // The order of these calls is the order of the tabs, and done stores the current tab by its
  // index, so moving a page changes which one a stored index opens. They all have to run before
  // Show, which writes to the controls they create.
  BuildLearning();
  BuildAccess();
  BuildLanguage();
  BuildQuelvaron();
  BuildMouse();
  BuildLeeches();
  BuildFonts();
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("CancelBtn");
  // Help opens the options' help page; the dialog stays as it is.
  QPushButton* help = buttons->addButton("Help", QDialogButtonBox::HelpRole);
  help->setObjectName("Help");
  help->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &TOptions::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TOptions::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [] { OpenHelpTopic("options"); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(buttons);
  // Setting a control emits the same signals as a click. With filling_ set, the handlers that act
  // at once return early; otherwise just opening the dialog would call SetLevel, SetAccessMode and
  // the like.
  filling_ = true;
  Show(before_);
  filling_ = false;
  // The header of a read-only collection fixes the access mode.
  if (db && db->CollectionOpen() && db->IsReadOnly())
    for (QRadioButton* b : modes_) b->setEnabled(false);
  // As large as its pages need (the window would otherwise take at most two thirds of the
  // screen and cut the tab row and the rows' buttons), within the screen.
  QSize size = sizeHint().expandedTo(minimumSizeHint());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableGeometry().size());
  resize(size);
}

// The tab widget takes ownership of the page, and the page's layout gives the controls their
// parent, so all of them are deleted with the dialog.
QWidget* TOptions::Page(const char* name, const QString& caption) {
  auto* page = new QWidget;
  page->setObjectName(name);
  pages_->addTab(page, caption);
  return page;
}

void TOptions::BuildLearning() {
  QWidget* page = Page("LearningTab", "&Learning");
  auto* form = new QFormLayout(page);
  // The slider's limits keep the input within 3 to 20 percent; Values still passes the number
  // through ClampForgettingIndex.
  fi_ = Slider("FI", 3, 20);
  QHBoxLayout* fiRow = SliderRow(fi_, fiLabel_, " %", 20);
  fiLabel_->setObjectName("FILabel");
  form->addRow(Caption("&Forgetting index", fi_), fiRow);
  midnight_ = Slider("MidnightShiftBar", 0, 16);
  QHBoxLayout* midRow = SliderRow(midnight_, midnightLabel_, "", 16);
  form->addRow(Caption("Midnight clock shift (hours)", midnight_), midRow);
  randomizeDrill_ = Check("RandomizeDrillBtn", "Always randomize final drill");
  skipDrill_ = Check("SkipDrillBtn", "Skip final drill");
  form->addRow(randomizeDrill_);
  form->addRow(skipDrill_);
  auto* group = new QGroupBox("Sound Feedback");
  group->setObjectName("SoundModeGroup");
  auto* g = new QVBoxLayout(group);
  soundNone_ = new QRadioButton("None");
  soundNone_->setObjectName("smNoneButton");
  soundDefault_ = new QRadioButton("Default");
  soundDefault_->setObjectName("smDefaultButton");
  soundCustom_ = new QRadioButton("Custom");
  soundCustom_->setObjectName("smCustomButton");
  auto* modes = new QHBoxLayout;
  for (QRadioButton* b : {soundNone_, soundDefault_, soundCustom_}) {
    modes->addWidget(b);
    // A change of choice emits toggled twice, false from the button left and true from the one
    // chosen. Going from None to Custom therefore calls SoundModeChosen once, for Custom.
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on && !filling_) SoundModeChosen();
    });
  }
  g->addLayout(modes);
  customSounds_ = new QGroupBox("Custom sounds");
  auto* c = new QFormLayout(customSounds_);
  successSound_ = Edit("SuccessSoundEdit");
  failureSound_ = Edit("FailureSoundEdit");
  // Captures by reference because it runs only inside this method, for the two rows below.
  auto addSound = [&](QLineEdit* edit, const char* button, const QString& label, bool success) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    QPushButton* play = Button(button, "Play");
    // The click comes long after this method has returned, so edit and success are captured by
    // value.
    connect(play, &QPushButton::clicked, this, [this, edit, success] { PlaySound(edit, success); });
    row->addWidget(play);
    c->addRow(label, row);
  };
  addSound(successSound_, "PlaySuccess", "Success", true);
  addSound(failureSound_, "PlayFailure", "Failure", false);
  g->addWidget(customSounds_);
  form->addRow(group);
}

void TOptions::BuildAccess() {
  QWidget* page = Page("DataAccessTab", "A&ccess");
  auto* form = new QFormLayout(page);
  secondary_ = Edit("SecondaryStorageEdit");
  auto* secRow = new QHBoxLayout;
  secRow->addWidget(secondary_, 1);
  QPushButton* folder = Button("SecondaryStorageButton", "...");
  connect(folder, &QPushButton::clicked, this, [this] {
    // The chooser starts at the folder in the box, or at the collection's own folder when the box
    // is empty.
    std::string folder = PathFromQString(secondary_->text());
    if (folder.empty()) folder = OpenCollectionFolder();
    // The chooseFolder callback, when set, replaces the system's folder dialog. Either way an
    // empty answer means nothing was chosen, and the box keeps its text.
    const QString chosen = chooseFolder ? chooseFolder(secondary_->text())
                                        : (ChooseFolder(folder) ? PathToQString(folder) : QString());
    if (!chosen.isEmpty()) secondary_->setText(chosen);
  });
  secRow->addWidget(folder);
  form->addRow(Caption("Seco&ndary storage", secondary_), secRow);
  password_ = Edit("PasswordEdit");
  password_->setMaxLength(10);
  password_->setEchoMode(QLineEdit::Password);
  // textEdited reports typing but not setText, so filling the box or putting the old password back
  // does not ask for the password.
  connect(password_, &QLineEdit::textEdited, this, [this] { PasswordEdited(); });
  // "&Professional" on this page holds Alt+P.
  form->addRow(Caption("Pass&word", password_), password_);
  defaultElementBox_ = Edit("DefaultElement");
  defaultElementBox_->setReadOnly(true);
  auto* defRow = new QHBoxLayout;
  defRow->addWidget(defaultElementBox_, 1);
  QPushButton* pick = Button("DefaultElementButton", "...");
  connect(pick, &QPushButton::clicked, this, [this] {
    // The click first goes back to 0, which Show also displays as "Last used". Cancelling the
    // choice that follows, or having no open collection, therefore leaves "Last used" in place;
    // this is how a default element is cleared.
    defaultElement_ = 0;
    defaultElementBox_->setText("Last used");
    if (!db_ || !db_->CollectionOpen()) return;
    try {
      // Number and text change together here. DescribeElement comes after the number is stored,
      // and an exception from it is reported by the handler below.
      auto take = [this](std::int32_t n) {
        defaultElement_ = n;
        defaultElementBox_->setText(ScreenTextToQString(db_->DescribeElement(n)));
      };
      // The callback, when set, gets the first try and delivers its element through take. If it
      // returns false, or there is none, the user is asked for a number, and 0 or less counts as
      // no choice.
      if (pickDefaultElement && pickDefaultElement(take)) return;
      if (const std::int32_t n = AskElementNumber(*db_, 1); n > 0) take(n);
    } catch (const std::exception& e) {
      ReportException("Cannot select a new default element", &e);
    }
  });
  defRow->addWidget(pick);
  form->addRow(Caption("&Default element", defaultElementBox_), defRow);
  auto* levels = new QGroupBox("Access level");
  levels->setObjectName("GroupBox2");
  auto* l = new QHBoxLayout(levels);
  // The position in this list is the level's number: the index goes to SetLevel, and Show and
  // Values use it the same way. Reordering the names would change what each button sets.
  const char* levelNames[] = {"BeginnerBtn", "BasicBtn", "MiddleBtn", "ProfessionalBtn"};
  // "M&iddle": the Mouse tab holds Alt+M.
  const char* levelCaptions[] = {"&Beginner", "Ba&sic", "M&iddle", "&Professional"};
  for (int i = 0; i < 4; ++i) {
    levels_[i] = new QRadioButton(levelCaptions[i]);
    levels_[i]->setObjectName(levelNames[i]);
    l->addWidget(levels_[i]);
    connect(levels_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // The level changes at once, before OK. That is why accept takes the earlier level from
      // Level() and not from the snapshot.
      if (on && !filling_) windows_.SetLevel(static_cast<std::uint8_t>(i));
    });
  }
  form->addRow(levels);
  // Radio buttons exclude one another among the children of one parent, so the levels and the
  // modes on this page each need a group box of their own.
  auto* modes = new QGroupBox("Access mode");
  modes->setObjectName("RadioGroup1");
  auto* m = new QHBoxLayout(modes);
  // Kept in the order of TAccessMode, since the index is cast to it here and in Values, and Show
  // uses the mode as an index.
  const char* modeNames[] = {"ReadOnlyButton", "LearnOnlyButton", "FullAccessButton"};
  const char* modeCaptions[] = {"&Read only", "L&earn only", "&Full access"};
  for (int i = 0; i < 3; ++i) {
    modes_[i] = new QRadioButton(modeCaptions[i]);
    modes_[i]->setObjectName(modeNames[i]);
    m->addWidget(modes_[i]);
    connect(modes_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (!on || filling_) return;
      // The mode is set first, so that the windows find the new one when AccessModeChanged tells
      // them to adapt.
      SetAccessMode(static_cast<TAccessMode>(i));
      windows_.AccessModeChanged();
    });
  }
  form->addRow(modes);
  hideNavigation_ = Check("HideNavigation", "Hide element toolbar");
  connect(hideNavigation_, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_) return;
    CollectionOptions().hideNavigation = on;
    windows_.HideNavigationChanged();
  });
  // This box and the lexicon box have no handler: Values reads them when the user presses OK. The
  // two boxes beside them take effect as soon as they are ticked.
  hideLevel_ = Check("HideLevelBox", "Hide Level menu");
  debug_ = Check("DebugBox", "Debugging version");
  connect(debug_, &QCheckBox::toggled, this, [this](bool on) {
    if (!filling_) SetDebuggingOption(on);
  });
  compileLexicon_ = Check("CompileLexiconBox", "Compile lexicon on-the-fly");
  auto* boxes = new QGridLayout;
  boxes->addWidget(hideNavigation_, 0, 0);
  boxes->addWidget(hideLevel_, 0, 1);
  boxes->addWidget(debug_, 1, 0);
  boxes->addWidget(compileLexicon_, 1, 1);
  form->addRow(boxes);
}

void TOptions::BuildLanguage() {
  QWidget* page = Page("LanguageTab", "Lan&guage");
  auto* form = new QFormLayout(page);
  localization_ = new QComboBox;
  localization_->setObjectName("LocalizationCombo");
  auto* locRow = new QHBoxLayout;
  locRow->addWidget(localization_, 1);
  QPushButton* table = Button("Localization", "Locali&zation table");
  locRow->addWidget(table);
  form->addRow(Caption("Local&ization language:", localization_), locRow);
  // A language chosen here is taken over at once (a missing file is created).
  connect(localization_, &QComboBox::activated, this, [this] {
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so FillCombo
    // cannot switch the language. Choosing the language already in force does nothing.
    const std::string chosen = Utf8FromQString(localization_->currentText());
    if (chosen != Settings().interfaceLanguage) SetInterfaceLanguage(chosen, true, true, InterfaceTranslationWindows());
  });
  connect(table, &QPushButton::clicked, this, [this] {
    // Refills from the language in the settings, not from the combo's text. It is handed to the
    // table window as a callback and also called right after the table is opened, so the list can
    // follow changes made there.
    auto refill = [this] { FillCombo(localization_, LocalizationChoices(), Settings().interfaceLanguage); };
    // The table is given the dialog's owner as its parent, not the dialog, hence the raise below
    // to bring the options to the front again.
    OpenLocalizationTable(Utf8FromQString(localization_->currentText()), parentWidget(), refill);
    refill();
    raise();
  });
  translation_ = new QComboBox;
  translation_->setObjectName("TranslationCombo");
  // A name can be typed that the list does not hold; Values reads the text, not the index, and so
  // takes it too.
  translation_->setEditable(true);
  auto* trRow = new QHBoxLayout;
  trRow->addWidget(translation_, 1);
  QPushButton* del = Button("DeleteTranslation", "Delete");
  connect(del, &QPushButton::clicked, this, [this] { DeleteTranslationClick(); });
  trRow->addWidget(del);
  form->addRow(Caption("Collection &translation", translation_), trRow);
  transFont_ = Edit("TransFontName");
  transFont_->setReadOnly(true);
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(transFont_, 1);
  QPushButton* choose = Button("ChooseTransFont", "&Font");
  connect(choose, &QPushButton::clicked, this, [this] {
    // An empty box starts the font dialog at Arial. The chosen family goes into the box alone and
    // is taken over with OK.
    QFont font(transFont_->text().isEmpty() ? QString("Arial") : transFont_->text());
    if (!PickFont(font)) return;
    transFont_->setText(font.family());
  });
  fontRow->addWidget(choose);
  form->addRow(Caption("Translation font", transFont_), fontRow);
  translateSounds_ = Check("TranslateSoundsBox", "Translate &sounds on mouse move");
  form->addRow(translateSounds_);
  phonetic_ = new QComboBox;
  phonetic_->setObjectName("PhoneticCombo");
  auto* phRow = new QHBoxLayout;
  phRow->addWidget(phonetic_, 1);
  QPushButton* phFont = Button("ChoosePhoneticFont", "Font");
  connect(phFont, &QPushButton::clicked, this, [this] {
    // Unlike the translation font above, this one is stored in the collection options as soon as
    // it is picked, because no control on the page holds it for Values to read.
    QFont font(ToQString(CollectionOptions().phoneticTranscriptionFont));
    if (PickFont(font)) CollectionOptions().phoneticTranscriptionFont = FromQString(font.family());
  });
  phRow->addWidget(phFont);
  // A dictionary of the user's own for a language they name, empty, chosen at once.
  QPushButton* phNew = Button("NewPhoneticDictionary", "New dictionar&y");
  phNew->setToolTip("Start an empty phonetic dictionary for a language");
  connect(phNew, &QPushButton::clicked, this, [this] {
    std::string language;
    if (!MessageBoxes().InputQuery("New phonetic dictionary", "Language:", language, TTextForm::Utf8)) return;
    const std::string name = StartCollectionPhoneticDictionary(db_, language);
    // An empty name means that no dictionary was started, and the combo stays as it was. Otherwise
    // the new name is selected, even if PhoneticChoices does not list it.
    if (name.empty()) return;
    FillCombo(phonetic_, PhoneticChoices(), name);
  });
  phRow->addWidget(phNew);
  form->addRow(Caption("&Phonetic transcription", phonetic_), phRow);
}

void TOptions::BuildQuelvaron() {
  QWidget* page = Page("QuelvaronTab", "&Quelvaron");
  auto* form = new QFormLayout(page);
  childrenLimit_ = Slider("ChildrenLimit", 5, 500);
  // With the usual step of 1 a range of 5 to 500 would take hundreds of clicks to cross.
  childrenLimit_->setPageStep(10);
  QHBoxLayout* row = SliderRow(childrenLimit_, childrenLabel_, "", 500);
  form->addRow(Caption("C&hildren limit per branch:", childrenLimit_), row);
  helpSystem_ = new QComboBox;
  helpSystem_->setObjectName("HelpSystem");
  // The index of the item is the help mode that Show sets and Values stores, so new entries belong
  // at the end.
  helpSystem_->addItems({"Microsoft Help (CHM)", "HTML Help", "Internet Help", "Optimize"});
  form->addRow(Caption("Help system", helpSystem_), helpSystem_);
  background_ = Edit("BackgroundEdit");
  form->addRow(Caption("Default &background image", background_), background_);
  removeFormatting_ = Check("RemoveFormattingBox", "Remove hidden formatting");
  // clicked is not emitted by setChecked, so this handler needs no test of filling_. Each click
  // flips the setting, which Show has brought in step with the box, and Values reads the setting,
  // not the box.
  connect(removeFormatting_, &QCheckBox::clicked, this, [] {
    Settings().removeFormatting = !Settings().removeFormatting;
  });
  statusBorders_ = Check("StatusBordersBox", "Component status borders");
  connect(statusBorders_, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_) return;
    // The option is stored before the windows are told, so that they find the new value when they
    // redraw.
    CollectionOptions().markStatusBorders = on;
    windows_.StatusBordersChanged();
  });
  form->addRow(removeFormatting_);
  form->addRow(statusBorders_);
}

void TOptions::BuildMouse() {
  QWidget* page = Page("MouseTab", "&Mouse");
  auto* layout = new QVBoxLayout(page);
  auto* translation = new QGroupBox("Translation");
  auto* t = new QVBoxLayout(translation);
  translationMove_ = Check("TranslationOnMouseMove", "On mouse move");
  translationMiddle_ = Check("TranslationOnMiddleClick", "On middle button click");
  t->addWidget(translationMove_);
  t->addWidget(translationMiddle_);
  auto* transcription = new QGroupBox("Phonetic transcription");
  auto* p = new QVBoxLayout(transcription);
  transcriptionMove_ = Check("TranscriptionOnMouseMove", "On mouse move");
  transcriptionMiddle_ = Check("TranscriptionOnMiddleClick", "On middle button click");
  p->addWidget(transcriptionMove_);
  p->addWidget(transcriptionMiddle_);
  // The numbers 0 to 3 are what ApplyMouse passes on to TickMouseSwitch, so they have to agree
  // with the order used there.
  const std::pair<QCheckBox*, int> exclusive[] = {
      {translationMove_, 0}, {translationMiddle_, 1}, {transcriptionMove_, 2}, {transcriptionMiddle_, 3}};
  for (const auto& [box, which] : exclusive)
    connect(box, &QCheckBox::toggled, this, [this, which](bool on) {
      // Only ticking a box calls for settling the others; unticking one leaves them alone.
      if (on && !filling_) ApplyMouse(which);
    });
  auto* groups = new QHBoxLayout;
  groups->addWidget(translation);
  groups->addWidget(transcription);
  layout->addLayout(groups);
  editOnClick_ = Check("EditTextsOnClick", "Edit on click");
  activateOnMove_ = Check("ActivateOnMouseMoveBox", "Activate edited components on mouse move");
  layout->addWidget(editOnClick_);
  layout->addWidget(activateOnMove_);
  layout->addStretch();
}

void TOptions::BuildLeeches() {
  QWidget* page = Page("Leeches", "Leeches");
  auto* form = new QFormLayout(page);
  leechChoices_ = new QComboBox;
  leechChoices_->setObjectName("LeechChoices");
  // The index of the item is the leech mode, here as well as in Show and Values.
  leechChoices_->addItems({"None", "Wizard", "Auto-forget", "Auto-postpone"});
  form->addRow(Caption("Leech management", leechChoices_), leechChoices_);
  semiLeeches_ = Check("UseSemiLeechesBox", "Include semi-leeches");
  form->addRow(semiLeeches_);
  connect(leechChoices_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (filling_ || index < 0) return;
    // ChooseLeechMode works on a copy of the dialog's values, and only its result for the
    // semi-leeches goes back to the page. Nothing is stored until OK.
    TOptionsValues v = Values();
    ChooseLeechMode(v, static_cast<std::uint8_t>(index));
    semiLeeches_->setChecked(v.semiLeeches);
  });
  connect(semiLeeches_, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_) return;
    // The counterpart of the handler above: the tick may call for another mode. Each handler can
    // set off the other, but Qt emits no signal for an unchanged value, so the exchange ends once
    // box and combo agree.
    TOptionsValues v = Values();
    TickSemiLeeches(v, on);
    if (leechChoices_->currentIndex() != v.leechMode) leechChoices_->setCurrentIndex(v.leechMode);
  });
}

void TOptions::BuildFonts() {
  QWidget* page = Page("Fonts", "Fonts");
  auto* grid = new QGridLayout(page);
  auto sample = [](const QString& text) {
    auto* l = new QLabel(text);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return l;
  };
  QPushButton* interfaceFont = Button("InterfaceFontButton", "Interface &font");
  interfaceSample_ = sample("Interface");
  connect(interfaceFont, &QPushButton::clicked, this, [this] {
    // Starts from the owner's font, which is the interface font in use, or from the dialog's own
    // font when there is no owner.
    QFont font = parentWidget() ? parentWidget()->font() : this->font();
    if (!PickFont(font)) return;
    // The interface stays readable and fits the windows: 6 to 14 points.
    font.setPointSize(std::clamp(font.pointSize() > 0 ? font.pointSize() : 9, 6, 14));
    // What is stored is the limited size: 20 points is kept as 14, and a font sized in pixels,
    // whose pointSize() is -1, as 9.
    TProgramSettings& s = Settings();
    s.fontName = FromQString(font.family());
    s.fontSize = font.pointSize();
    // One letter for each style in the fixed order B, I, U, S: bold italic gives "BI" and a plain
    // font the empty string.
    s.fontStyle = std::string(font.bold() ? "B" : "") + (font.italic() ? "I" : "") + (font.underline() ? "U" : "") +
                  (font.strikeOut() ? "S" : "");
    setFont(font);
    interfaceSample_->setFont(font);
    if (interfaceFontChanged) interfaceFontChanged(font);
  });
  // A collection font's button: the font dialog on it; OK keeps the choice, shows it in
  // the sample (when there is one) and tells the windows.
  auto fontButton = [this](const char* name, const QString& caption, TFont& kept, QLabel* shown,
                           std::function<void(const QFont&)> changed) {
    QPushButton* button = Button(name, caption);
    if (shown) shown->setFont(ToQFont(kept));
    // kept is captured by reference and names a font inside the collection options, so that object
    // has to outlive the dialog. The other captures are copies, since this lambda runs after
    // BuildFonts has returned.
    connect(button, &QPushButton::clicked, this, [this, &kept, shown, changed] {
      QFont font = ToQFont(kept);
      if (!PickFont(font)) return;
      // The choice goes straight into the collection options, before OK; the sample and the
      // windows follow from it.
      QFontToFont(font, kept);
      if (shown) shown->setFont(font);
      if (changed) changed(font);
    });
    return button;
  };
  TCollectionOptions& o = CollectionOptions();
  // The question and answer fonts share this handler. It passes no font on, because the new one is
  // already in the collection options when it runs.
  auto elementFonts = [this](const QFont&) {
    if (elementFontsChanged) elementFontsChanged();
  };
  questionSample_ = sample("Question");
  answerSample_ = sample("Answer");
  // The Quelvaron and Access tabs hold Alt+Q and Alt+C.
  QPushButton* question = fontButton("QuestionFontButton", "Q&uestion font", o.questionFont, questionSample_, elementFonts);
  QPushButton* answer = fontButton("AnswerFontButton", "&Answer font", o.answerFont, answerSample_, elementFonts);
  QPushButton* contents = fontButton("ContentsFontButton", "Co&ntents font", o.contentsFont, nullptr,
                                     [this](const QFont& font) {
                                       if (contentsFontChanged) contentsFontChanged(font);
                                     });
  // This font has neither a sample nor a window to tell: the null pointer for the callback becomes
  // an empty std::function, which fontButton tests before calling.
  QPushButton* highlight = fontButton("HighlightFontButton", "&Highlight font", o.highlighterFont, nullptr, nullptr);
  htmlFont_ = Check("DefaultFontInHTML", "Use question and answer fonts in HTML");
  connect(htmlFont_, &QCheckBox::toggled, this, [this](bool on) {
    if (!filling_) CollectionOptions().useHtmlFont = on;
  });
  grid->addWidget(interfaceFont, 0, 0);
  grid->addWidget(interfaceSample_, 0, 1);
  grid->addWidget(question, 1, 0);
  grid->addWidget(questionSample_, 1, 1);
  grid->addWidget(answer, 2, 0);
  grid->addWidget(answerSample_, 2, 1);
  grid->addWidget(contents, 3, 0);
  grid->addWidget(highlight, 4, 0);
  grid->addWidget(htmlFont_, 5, 0, 1, 2);
  QPushButton* stylesheet = Button("Button1", "Stylesheet");
  connect(stylesheet, &QPushButton::clicked, this, [this] {
    // Called before the editor is given the file, so that there is a default stylesheet to open.
    CreateDefaultStylesheet();
    TStylesheetEditor editor("Default stylesheet", DefaultStylesheetFile(), this);
    editor.exec();
  });
  grid->addWidget(stylesheet, 6, 0);
  grid->setRowStretch(7, 1);
  grid->setColumnStretch(1, 1);
}

// Lets the user pick a font, starting from the one passed in. The chooseFont callback, when set,
// replaces Qt's dialog. With Qt's dialog, false means cancelled and font is left as it was; the
// callers then return without storing anything.
bool TOptions::PickFont(QFont& font) {
  if (chooseFont) return chooseFont(font);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, WithItsStyleName(font), this);
  if (ok) font = chosen;
  return ok;
}

// Writes the values into the controls, the reverse of Values. The caller sets filling_ around it;
// otherwise the handlers would take the filling for the user's choices.
void TOptions::Show(const TOptionsValues& v) {
  fi_->setValue(v.forgettingIndex);
  // Written here as well, because setValue emits nothing when the number is unchanged. A slider
  // ranging from 3 to 20 already stands at 3, so an index of 3 would leave its label empty.
  fiLabel_->setText(QString::number(v.forgettingIndex) + " %");
  midnight_->setValue(v.midnightShift);
  midnightLabel_->setText(QString::number(v.midnightShift));
  randomizeDrill_->setChecked(v.randomizeDrill);
  skipDrill_->setChecked(v.skipDrill);
  (v.soundMode == 2 ? soundCustom_ : v.soundMode == 1 ? soundDefault_ : soundNone_)->setChecked(true);
  // Registry member names and paths: UTF-8.
  successSound_->setText(Utf8ToQString(v.successSound));
  failureSound_->setText(Utf8ToQString(v.failureSound));
  // SoundModeChosen, which otherwise does this, is not called during filling.
  customSounds_->setEnabled(v.soundMode == 2);
  secondary_->setText(PathToQString(v.secondaryStorage));
  password_->setText(ToQString(v.password));
  // The number is kept in a member because the box shows only a description, from which Values
  // could not get it back.
  defaultElement_ = v.defaultElement;
  defaultElementBox_->setText(v.defaultElement == 0 || !db_ ? QString("Last used")
                                                             : ScreenTextToQString(db_->DescribeElement(v.defaultElement)));
  // The limits keep the index inside the array: a level above 3 checks the fourth button, and an
  // access mode above 2 the third.
  levels_[std::min<int>(v.level, 3)]->setChecked(true);
  modes_[std::min<int>(v.accessMode, 2)]->setChecked(true);
  hideNavigation_->setChecked(v.hideNavigation);
  hideLevel_->setChecked(v.hideLevel);
  debug_->setChecked(v.debugging);
  compileLexicon_->setChecked(v.compileLexicon);
  FillCombo(localization_, LocalizationChoices(), v.localization);
  FillCombo(translation_, TranslationChoices(db_), v.translation);
  transFont_->setText(ToQString(v.translationFont));
  // The charset has no control on the page; this member carries it through to Values unchanged.
  transFontCharset_ = v.translationFontCharset;
  translateSounds_->setChecked(v.translateSounds);
  FillCombo(phonetic_, PhoneticChoices(), v.phonetic);
  childrenLimit_->setValue(v.childrenLimit);
  childrenLabel_->setText(QString::number(v.childrenLimit));
  helpSystem_->setCurrentIndex(v.helpMode);
  background_->setText(Utf8ToQString(v.background));
  removeFormatting_->setChecked(v.removeFormatting);
  statusBorders_->setChecked(v.statusBorders);
  translationMove_->setChecked(v.translationOnMouseMove);
  translationMiddle_->setChecked(v.translationOnMiddleClick);
  transcriptionMove_->setChecked(v.transcriptionOnMouseMove);
  transcriptionMiddle_->setChecked(v.transcriptionOnMiddleClick);
  editOnClick_->setChecked(v.editOnClick);
  activateOnMove_->setChecked(v.activateOnMouseMove);
  leechChoices_->setCurrentIndex(v.leechMode);
  semiLeeches_->setChecked(v.semiLeeches);
  htmlFont_->setChecked(v.htmlFont);
}

// Gathers the state of the controls without storing anything; the handlers for the mouse and leech
// switches also use it to get a working copy. It starts from the snapshot, so a field that no
// control sets keeps its earlier value.
TOptionsValues TOptions::Values() const {
  TOptionsValues v = before_;
  v.forgettingIndex = ClampForgettingIndex(fi_->value());
  v.midnightShift = midnight_->value();
  v.randomizeDrill = randomizeDrill_->isChecked();
  v.skipDrill = skipDrill_->isChecked();
  // The same numbers as in Show: 2 for custom, 1 for default, 0 for none.
  v.soundMode = soundCustom_->isChecked() ? 2 : soundDefault_->isChecked() ? 1 : 0;
  v.successSound = Utf8FromQString(successSound_->text());
  v.failureSound = Utf8FromQString(failureSound_->text());
  v.secondaryStorage = PathFromQString(secondary_->text());
  v.password = FromQString(password_->text());
  v.defaultElement = defaultElement_;
  for (int i = 0; i < 4; ++i)
    if (levels_[i]->isChecked()) v.level = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 3; ++i)
    if (modes_[i]->isChecked()) v.accessMode = static_cast<TAccessMode>(i);
  v.hideNavigation = hideNavigation_->isChecked();
  v.hideLevel = hideLevel_->isChecked();
  v.debugging = debug_->isChecked();
  v.compileLexicon = compileLexicon_->isChecked();
  v.localization = Utf8FromQString(localization_->currentText());
  v.translation = Utf8FromQString(translation_->currentText());
  v.translationFont = FromQString(transFont_->text());
  v.translationFontCharset = static_cast<std::uint8_t>(transFontCharset_);
  v.translateSounds = translateSounds_->isChecked();
  v.phonetic = Utf8FromQString(phonetic_->currentText());
  v.childrenLimit = childrenLimit_->value();
  // A combo without a selection has index -1, which the cast would turn into 255; the limit makes
  // it 0, the first entry. The leech mode below is treated alike.
  v.helpMode = static_cast<std::uint8_t>(std::max(0, helpSystem_->currentIndex()));
  v.background = Utf8FromQString(background_->text());
  // Read from the settings because the box's handler has already changed them there.
  v.removeFormatting = Settings().removeFormatting;
  v.statusBorders = statusBorders_->isChecked();
  v.translationOnMouseMove = translationMove_->isChecked();
  v.translationOnMiddleClick = translationMiddle_->isChecked();
  v.transcriptionOnMouseMove = transcriptionMove_->isChecked();
  v.transcriptionOnMiddleClick = transcriptionMiddle_->isChecked();
  v.editOnClick = editOnClick_->isChecked();
  v.activateOnMouseMove = activateOnMove_->isChecked();
  v.leechMode = static_cast<std::uint8_t>(std::max(0, leechChoices_->currentIndex()));
  v.semiLeeches = semiLeeches_->isChecked();
  v.htmlFont = htmlFont_->isChecked();
  return v;
}

// Settles the four mouse boxes after one was ticked. Values already includes the new tick;
// TickMouseSwitch decides from it and the box's number which ticks remain, and the result is
// written back to the page.
void TOptions::ApplyMouse(int which) {
  TOptionsValues v = Values();
  TickMouseSwitch(v, which);
  // Without this, a box that gets ticked below would call ApplyMouse again through its own
  // handler.
  filling_ = true;
  translationMove_->setChecked(v.translationOnMouseMove);
  translationMiddle_->setChecked(v.translationOnMiddleClick);
  transcriptionMove_->setChecked(v.transcriptionOnMouseMove);
  transcriptionMiddle_->setChecked(v.transcriptionOnMiddleClick);
  filling_ = false;
}

// Adjusts the two sound boxes to a newly chosen mode. Custom shows the names of the sounds kept in
// the collection options; the other modes clear the boxes and disable their group, so Values then
// returns empty names.
void TOptions::SoundModeChosen() {
  const bool custom = soundCustom_->isChecked();
  customSounds_->setEnabled(custom);
  if (custom) {
    successSound_->setText(Utf8ToQString(RegistryMemberName(db_, rkSound, CollectionOptions().successSound)));
    failureSound_->setText(Utf8ToQString(RegistryMemberName(db_, rkSound, CollectionOptions().failureSound)));
  } else {
    successSound_->clear();
    failureSound_->clear();
  }
}

void TOptions::PlaySound(QLineEdit* edit, bool success) {
  const std::string name = Utf8FromQString(edit->text());
  // The box holds a name while the options hold the registry's number for it. 0 means that no
  // sound has this name: the user is warned and the options stay as they were.
  const std::int32_t member = FindRegistryMemberByName(db_, rkSound, name);
  if (member == 0) {
    ReportWarning("Item not found in sound registry\r\n" + name);
    return;
  }
  (success ? CollectionOptions().successSound : CollectionOptions().failureSound) = member;
  // By now the sound is stored in the collection options for success or failure, so playing one
  // also selects it. Without a playSound callback nothing is heard, but the selection is made.
  if (playSound) playSound(member);
}

// Asks for the old password at the first change to the box. Once it has been given, later
// keystrokes pass without a question, and passwordChanged_ tells accept that the box holds a new
// password.
void TOptions::PasswordEdited() {
  if (passwordChecked_ || filling_) return;
  // Set before the question opens, so a further edit meanwhile cannot ask twice. A failed answer
  // clears it again, and the next edit asks anew.
  passwordChecked_ = true;
  if (AskPassword("Enter old password:", oldPassword_) != 1) {
    passwordChecked_ = false;
    filling_ = true;
    // Undoes the keystroke that led here, so the box again holds what is in force and
    // passwordChanged_ stays unset.
    password_->setText(ToQString(oldPassword_));
    filling_ = false;
    return;
  }
  passwordChanged_ = true;
}

void TOptions::DeleteTranslationClick() {
  try {
    const std::string name = Utf8FromQString(translation_->currentText());
    // The combo is editable, so the name can be any text. It has to pass IsValidFileName before it
    // becomes part of a path and of the pattern for deleting.
    if (UpperCase(name) != "NONE" && db_ && db_->CollectionOpen() && IsValidFileName(name)) {
      const std::string base = db_->CollectionPath() + "/translat/" + name;
      // The .reg file stands for the whole translation: if it is missing, the user gets a warning
      // and no file is deleted.
      if (FileFound(base + ".reg")) {
        // Two questions, both with No as the default, come before the deletion, since the pattern
        // takes every file with this base name whatever its extension.
        if (AskYesNoCancelDefaultNo("Do you want to delete all translation files of " + name + "\r\n" + base +
                                    ".*") == idYes &&
            AskYesNoCancelDefaultNo("Sure?") == idYes) {
          // The collection is switched to "NONE" and CreateTranslationRegistry is called before
          // the files go, so the option no longer names the translation while they are being
          // deleted.
          CollectionOptions().systemTranslation = "NONE";
          db_->CreateTranslationRegistry();
          DeleteMatchingFiles(base + ".*");
        }
      } else {
        ReportWarning("Warning! File not found:\r\n" + base + ".reg");
      }
    }
    CollectionOptions().systemTranslation = "NONE";
    // The snapshot follows the option, since Values starts from it and accept passes it on as the
    // earlier state.
    before_.translation = "NONE";
    FillCombo(translation_, TranslationChoices(db_), "NONE");
  } catch (const std::exception& e) {
    ReportException("Cannot delete translation registry", &e);
  }
}

void TOptions::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Opens on the page that done stored. The index is checked against the number of tabs, so one
  // left from a different set of pages leaves the current tab alone.
  const int page = SettingsFile().ReadInteger("Windows", "Options page", 0);
  if (page >= 0 && page < pages_->count()) pages_->setCurrentIndex(page);
}

// QDialog ends both accept and reject through done, so the page is remembered after Cancel too. An
// exception while writing is reported and goes no further, so the dialog still closes.
void TOptions::done(int r) {
  try {
    if (!SettingsReadOnly()) SettingsFile().WriteInteger("Windows", "Options page", pages_->currentIndex());
  } catch (const std::exception&) {
    ReportBug("Error closing Options dialog");
  }
  QDialog::done(r);
}

// Checks a changed password, then takes the values over and closes. Both early returns leave the
// dialog open with everything the user entered.
void TOptions::accept() {
  // The collection's header keeps the password in the Windows code page.
  if (passwordChanged_ && !CodePageKeeps(Utf8FromQString(password_->text()))) return;
  const TOptionsValues v = Values();
  // The new password is asked for once more only if it is neither empty nor the same as the old
  // one; removing the password or typing the old one again needs no second entry.
  if (passwordChanged_ && !v.password.empty() && v.password != oldPassword_ &&
      AskPassword("Verify new password:", v.password) != 1)
    return;
  TOptionsValues before = before_;
  // What took effect at once is already in force.
  before.level = Level();
  before.accessMode = AccessMode();
  // With no password change allowed by PasswordEdited, both sides get the same text, so
  // TakeOverOptions sees no difference in it.
  if (!passwordChanged_) before.password = v.password;
  // Called before QDialog::accept, so the options are in force by the time exec returns to the
  // caller.
  TakeOverOptions(db_, before, v, windows_);
  QDialog::accept();
}

// Shows the options as a modal dialog, one at a time: a second call while it is open only brings
// the first to the front, and its prepare function is not called.
void OpenOptionsDialog(TDatabase* db, TOptionsWindows& windows, QWidget* owner,
                       const std::function<void(TOptions&)>& prepare) {
  if (openDialog) {
    openDialog->raise();
    openDialog->activateWindow();
    return;
  }
  try {
    TOptions dialog(db, windows, owner);
    openDialog = &dialog;
    // Runs when the pages are built and filled but not yet shown, which is the moment to set the
    // dialog's callbacks.
    if (prepare) prepare(dialog);
    dialog.exec();
  } catch (const std::exception& e) {
    ReportException("Error creating modal dialog box Options", &e);
  }
}

bool OptionsDialogIsOpen() { return !openDialog.isNull(); }

void CloseOpenOptionsDialog() {
  // reject ends the exec loop in OpenOptionsDialog, and the dialog is destroyed there, not here.
  // It counts as Cancel: the page is remembered, but accept does not run.
  if (openDialog) openDialog->reject();
}

}  // namespace qv
