// The pronunciation dialogs.
#include "registries/forms/pronunciation_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/cp1252.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/strings.h"
#include "registries/registry_kinds.h"

namespace qv {

namespace {

// Q and S cross between code page 1252 strings and Qt's Unicode by way of UTF-8, the form that
// fromStdString and toStdString work with.
QString Q(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }
std::string S(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

}  // namespace

// ---- "Char" ---------------------------------------------------------------------------------

TFontForm::TFontForm(const QString& phoneticFont, QWidget* parent) : QDialog(parent) {
  setObjectName("FontForm");
  setWindowTitle("Char");
  // The keys in the main window's font, the symbols in the phonetic font at its size.
  setFont(MainWindowQFont());
  auto* layout = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  keys_ = new QListWidget(this);
  keys_->setObjectName("ListBox1");
  keys_->setToolTip("ASCII character used to insert a phonetic character from keyboard");
  symbols_ = new QListWidget(this);
  symbols_->setObjectName("ListBox2");
  symbols_->setToolTip("Phonetic character that is to be inserted");
  QFont font = symbols_->font();
  font.setFamily(phoneticFont);
  symbols_->setFont(font);
  // Both lists get the same characters in the same order, so a row number means the same key in
  // either; only the font makes the second list show symbols. The loop ends at the terminating
  // zero, after 18 rows numbered 0 to 17.
  for (const char* c = kPhoneticKeys; *c; ++c) {
    keys_->addItem(QString(QChar(*c)));
    symbols_->addItem(QString(QChar(*c)));
  }
  // Both lists start on the first row, so OK pressed at once chooses '&'. The rows are set before
  // the connections below exist.
  keys_->setCurrentRow(0);
  symbols_->setCurrentRow(0);
  // Either list moves the other to the same row; a double click chooses.
  connect(keys_, &QListWidget::currentRowChanged, this, [this](int row) { symbols_->setCurrentRow(row); });
  // The two connections do not call each other endlessly: setting a row that is already current
  // emits no currentRowChanged.
  connect(symbols_, &QListWidget::currentRowChanged, this, [this](int row) { keys_->setCurrentRow(row); });
  connect(keys_, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
  connect(symbols_, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
  lists->addWidget(keys_);
  lists->addWidget(symbols_);
  layout->addLayout(lists);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK goes through Choose rather than straight to accept, since the key has to be stored before
  // the dialog closes.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Choose(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void TFontForm::Choose() {
  const int row = keys_->currentRow();
  // sizeof counts the terminating zero as well, hence 19 - 1 = 18 valid rows. Row 4 gives 'e'; row
  // -1, a list without a current row, gives a blank.
  chosen_ = row >= 0 && row < static_cast<int>(sizeof(kPhoneticKeys) - 1) ? kPhoneticKeys[row] : ' ';
  accept();
}

char PickPhoneticCharacter(QWidget* parent, const QString& phoneticFont) {
  TFontForm form(phoneticFont, parent);
  return form.exec() == QDialog::Accepted ? form.Chosen() : ' ';
}

// ---- "Add pronunciation" ----------------------------------------------------------------------

TAddTranscription::TAddTranscription(const QString& phoneticFont, QWidget* parent) : QDialog(parent) {
  setObjectName("AddTranscription");
  setWindowTitle("Add pronunciation");
  setFont(MainWindowQFont());
  auto* form = new QFormLayout(this);
  word_ = new QLineEdit(this);
  word_->setObjectName("Word");
  word_->setToolTip("A word that will be added to the Transcription Registry");
  QFont big = word_->font();
  big.setPointSize(14);
  word_->setFont(big);
  transcription_ = new QLineEdit(this);
  transcription_->setObjectName("Transcription");
  transcription_->setToolTip("Transcription of the word (see Search : Other texts : Pronunciation)");
  // The same copy of the font goes on with another family, so the transcription is shown at 14
  // points like the word.
  big.setFamily(phoneticFont);
  transcription_->setFont(big);
  auto* row = new QHBoxLayout;
  row->addWidget(transcription_, 1);
  auto* pick = new QPushButton("...", this);
  pick->setObjectName("CharButton");
  pick->setToolTip("Add a selected phonetic character");
  // The font name is captured by value: the function is called long after the constructor's
  // reference argument may be gone. The button reads pickCharacter at each click, so a chooser
  // assigned later takes effect.
  pickCharacter = [this, phoneticFont] { return PickPhoneticCharacter(this, phoneticFont); };
  connect(pick, &QPushButton::clicked, this, [this] { InsertCharacter(pickCharacter ? pickCharacter() : ' '); });
  row->addWidget(pick);
  form->addRow("Te&xt", word_);
  // The label names the edit, not the row around it, so that its key reaches the edit.
  auto* label = new QLabel("&Transcription", this);
  label->setBuddy(transcription_);
  form->addRow(label, row);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OKBtn");
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
  // OK closes the dialog whatever the two edits hold; empty texts are dealt with afterwards in
  // AddPronunciation.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

void TAddTranscription::InsertCharacter(char c) { transcription_->insert(QString(QChar(c))); }

// Trimming comes first so that a leading blank does not end the word before it starts: "  give up
// " is cut to "give up", and "give" is taken.
std::string FirstWordOf(const std::string& selectedText) {
  std::string rest = Trim(selectedText);
  return ExtractToken(rest, ' ');
}

std::int32_t AddPronunciation(TTwinRegistries& pair, const std::string& word, const std::string& transcription) {
  // One empty text is enough to refuse the pair. The notice is shown here and the registries stay
  // untouched, so callers need no check of their own.
  if (word.empty() || transcription.empty()) {
    MessageBoxes().MsgDialogInformation("Empty name ignored");
    return 0;
  }
  return pair.AddPair(word, transcription);
}

bool AskNewPronunciation(TTwinRegistries& pair, const std::string& selectedText, const QString& phoneticFont,
                         QWidget* parent, std::string& word, std::string& transcription) {
  // Cleared before the dialog opens, so that a cancelled dialog leaves no earlier texts with the
  // caller.
  word.clear();
  transcription.clear();
  TAddTranscription dialog(phoneticFont, parent);
  dialog.WordEdit()->setText(Q(FirstWordOf(selectedText)));
  if (dialog.exec() != QDialog::Accepted) return false;
  word = S(dialog.WordEdit()->text());
  transcription = S(dialog.TranscriptionEdit()->text());
  // The member number is not passed on: true means that OK was pressed, not that a pair was added.
  // After OK with an empty word the result is still true, with word empty.
  AddPronunciation(pair, word, transcription);
  return true;
}

}  // namespace qv
