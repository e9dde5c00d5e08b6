// "Translation export options" (see translation_export_dialog.h).
#include "exchange/forms/translation_export_dialog.h"
#include "foundation/forms/qt_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "collection/database.h"
#include "exchange/translation_export.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/reporting.h"
#include "foundation/system_info.h"
#include "foundation/file_choosing.h"
#include "collection/registry_file_choice.h"

namespace qv {

namespace {

// Builds the export options dialog, keeps its controls consistent and writes the export on OK. The
// sorting choice leads: UpdateSortingOptions enables or resets the controls that depend on it and
// finishes with UpdateOK, which handles the file and range fields and decides whether OK can be
// pressed. The choices live in the widgets themselves, and Options reads them when OKClick needs
// them. OKClick asks for the output file, confirms an overwrite and passes the options to
// ExportTranslation.
QRadioButton* Radio(QWidget* box, QVBoxLayout* column, QButtonGroup* group, const char* name, const char* caption) {
  auto* r = new QRadioButton(QString::fromLatin1(caption), box);
  r->setObjectName(QString::fromLatin1(name));
  column->addWidget(r);
  group->addButton(r);
  return r;
}

}  // namespace

TTranslationExportDlg::TTranslationExportDlg(TDatabase& db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("TranslationExportDlg"));
  setWindowTitle(QStringLiteral("Translation export options"));
  if (parent != nullptr) setFont(parent->font());
  auto* layout = new QVBoxLayout(this);
  // Makes one titled box with a button group of its own, so the three sets of radio buttons
  // exclude each other separately. The column and group come back through the references and are
  // replaced by the next call, so everything belonging to a box, such as the subset and range
  // rows, must be added before the next box is made.
  auto group = [this, layout](const char* title, QVBoxLayout*& column, QButtonGroup*& buttons) {
    auto* box = new QGroupBox(QString::fromLatin1(title), this);
    column = new QVBoxLayout(box);
    buttons = new QButtonGroup(box);
    layout->addWidget(box);
    return box;
  };
  QVBoxLayout* column = nullptr;
  QButtonGroup* buttons = nullptr;
  QWidget* box = group("Sorting", column, buttons);
  byOriginal_ = Radio(box, column, buttons, "ByOriginal", "By &original text");
  byTranslation_ = Radio(box, column, buttons, "ByTranslation", "By &translation");
  byOccurrence_ = Radio(box, column, buttons, "ByOccurrence", "By o&ccurrence");
  box = group("Output elements", column, buttons);
  box->setObjectName(QStringLiteral("OutputElements"));
  wholeSystem_ = Radio(box, column, buttons, "WholeSystem", "&Whole system");
  subset_ = Radio(box, column, buttons, "Subset", "&Subset");
  range_ = Radio(box, column, buttons, "Range", "Ran&ge");
  auto* subsetRow = new QHBoxLayout;
  auto* subsetLabel = new QLabel(QStringLiteral("Subset &file:"), box);
  subsetRow->addWidget(subsetLabel);
  subsetFile_ = new QLineEdit(box);
  subsetFile_->setObjectName(QStringLiteral("SubsetFileEdit"));
  subsetLabel->setBuddy(subsetFile_);
  browse_ = new QPushButton(QStringLiteral("&Browse"), box);
  browse_->setObjectName(QStringLiteral("BrowseButton"));
  subsetRow->addWidget(subsetFile_, 1);
  subsetRow->addWidget(browse_);
  column->addLayout(subsetRow);
  auto* rangeRow = new QHBoxLayout;
  auto* rangeLabel = new QLabel(QStringLiteral("Rang&e:"), box);
  rangeRow->addWidget(rangeLabel);
  rangeEdit_ = new QLineEdit(box);
  rangeEdit_->setObjectName(QStringLiteral("RangeEdit"));
  rangeLabel->setBuddy(rangeEdit_);
  rangeRow->addWidget(rangeEdit_, 1);
  column->addLayout(rangeRow);
  box = group("Output texts", column, buttons);
  box->setObjectName(QStringLiteral("OutputTexts"));
  translated_ = Radio(box, column, buttons, "Translated", "Only t&ranslated");
  untranslated_ = Radio(box, column, buttons, "Untranslated", "&Not translated");
  all_ = Radio(box, column, buttons, "All", "&All texts");
  notDuplicated_ = new QCheckBox(QStringLiteral("Do not output &duplicated entries"), this);
  notDuplicated_->setObjectName(QStringLiteral("NotDuplicated"));
  context_ = new QCheckBox(QStringLiteral("Output conte&xt"), this);
  context_->setObjectName(QStringLiteral("Context"));
  layout->addWidget(notDuplicated_);
  layout->addWidget(context_);
  auto* row = new QHBoxLayout;
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setObjectName(QStringLiteral("OKBtn"));
  ok_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  row->addStretch(1);
  row->addWidget(ok_);
  row->addWidget(cancel);
  layout->addLayout(row);

  // Each group needs a checked button, because Options tests the buttons in turn and takes its
  // last alternative when none of the tested ones is checked.
  byTranslation_->setChecked(true);
  wholeSystem_->setChecked(true);
  translated_->setChecked(true);
  notDuplicated_->setChecked(true);
  // setChecked does not emit clicked, so the dependent controls have to be brought into line by
  // hand for these defaults.
  UpdateSortingOptions();

  for (QRadioButton* r : {byOriginal_, byTranslation_, byOccurrence_})
    connect(r, &QRadioButton::clicked, this, &TTranslationExportDlg::UpdateSortingOptions);
  for (QRadioButton* r : {translated_, untranslated_, all_})
    connect(r, &QRadioButton::clicked, this, [this] {
      // In the other two sortings the context box stays off and the duplicates box stays on, so
      // the choice of texts must not touch them. By occurrence, "Not translated" switches context
      // on and duplicate removal off, and the other two texts do the reverse.
      if (!byOccurrence_->isChecked()) return;
      context_->setEnabled(untranslated_->isChecked());
      context_->setChecked(untranslated_->isChecked());
      notDuplicated_->setChecked(!untranslated_->isChecked());
    });
  for (QRadioButton* r : {wholeSystem_, subset_, range_})
    connect(r, &QRadioButton::clicked, this, &TTranslationExportDlg::UpdateOK);
  connect(subsetFile_, &QLineEdit::textChanged, this, &TTranslationExportDlg::UpdateOK);
  connect(rangeEdit_, &QLineEdit::textChanged, this, &TTranslationExportDlg::UpdateOK);
  // The two boxes exclude each other, but both may be off. Listening to clicked rather than
  // toggled means that clearing the other box from code does not set off its handler.
  connect(notDuplicated_, &QCheckBox::clicked, this, [this](bool on) {
    if (on) context_->setChecked(false);
  });
  connect(context_, &QCheckBox::clicked, this, [this](bool on) {
    if (on) notDuplicated_->setChecked(false);
  });
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString file = PathToQString(ChooseSubsetFile(db_));
    // Setting the text emits textChanged, so UpdateOK checks the chosen file at once; a cancelled
    // choice leaves the field alone.
    if (!file.isEmpty()) subsetFile_->setText(file);
  });
  connect(ok_, &QPushButton::clicked, this, &TTranslationExportDlg::OKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  chooseFile = [this](const std::string& folder, const std::string& proposed) {
    return ChooseFileName(folder, proposed, fkText);
  };
}

// By occurrence opens the element choice and the duplicates box; By original opens only the choice
// of texts; By translation closes them all. The check boxes are reset on each call, so clicking a
// sorting button again also discards what the user had set in them.
void TTranslationExportDlg::UpdateSortingOptions() {
  const bool occurrence = byOccurrence_->isChecked();
  // Disabling keeps the checked button, so an earlier choice of Subset or Range is there again
  // when the user returns to By occurrence.
  for (QRadioButton* r : {wholeSystem_, subset_, range_}) r->setEnabled(occurrence);
  notDuplicated_->setEnabled(occurrence);
  const bool byTranslation = byTranslation_->isChecked();
  for (QRadioButton* r : {translated_, untranslated_, all_}) r->setEnabled(!byTranslation);
  // This sorting goes with translated texts, so the choice is forced before the buttons' state is
  // read below.
  if (byTranslation) translated_->setChecked(true);
  context_->setEnabled(occurrence && untranslated_->isChecked());
  if (occurrence) {
    notDuplicated_->setChecked(!untranslated_->isChecked());
    context_->setChecked(untranslated_->isChecked());
  } else {
    notDuplicated_->setChecked(true);
    context_->setChecked(false);
  }
  UpdateOK();
}

// The file and range fields matter only when sorting by occurrence, so a leftover bad range does
// not block OK in the other sortings. With Whole system, OK is always enabled.
void TTranslationExportDlg::UpdateOK() {
  const bool occurrence = byOccurrence_->isChecked();
  const bool subset = occurrence && subset_->isChecked();
  const bool range = occurrence && range_->isChecked();
  subsetFile_->setEnabled(subset);
  browse_->setEnabled(subset);
  rangeEdit_->setEnabled(range);
  bool ok = true;
  if (subset) {
    const std::string name = PathFromQString(subsetFile_->text());
    // Upper-casing makes the test ignore case, so "words.sub" passes if the file is found.
    ok = subsetFile_->text().toUpper().contains(QLatin1String(".SUB")) && FileFound(name);
  } else if (range) {
    double low = 0, high = 0;
    // An empty range is refused before parsing. ParseRange gets 1 and the element count; low and
    // high are dropped, as only its verdict matters here and Options passes the range on as text.
    ok = !rangeEdit_->text().isEmpty() &&
         ParseRange(rangeEdit_->text().toStdString(), low, high, 1, db_.GetElementCount());
  }
  ok_->setEnabled(ok);
}

TTranslationExportOptions TTranslationExportDlg::Options() const {
  TTranslationExportOptions o;
  o.sorting = byOriginal_->isChecked() ? tsByOriginal : byTranslation_->isChecked() ? tsByTranslation : tsByOccurrence;
  // Reads the checked button even when the group is disabled: choosing Subset and then By
  // translation still yields teSubset.
  o.elements = subset_->isChecked() ? teSubset : range_->isChecked() ? teRange : teWholeSystem;
  o.subsetFile = PathFromQString(subsetFile_->text());
  o.range = rangeEdit_->text().toStdString();
  o.selection = untranslated_->isChecked() ? tsUntranslated : all_->isChecked() ? tsAll : tsTranslated;
  o.notDuplicated = notDuplicated_->isChecked();
  o.context = context_->isChecked();
  return o;
}

void TTranslationExportDlg::OKClick() {
  const std::string folder = db_.CollectionPath() + "/translat";
  // Created before the question, so that the chooser has an existing folder to start in; it
  // remains even if the user cancels.
  CreateDirectoryPath(folder);
  // An unset chooser counts as a cancelled one.
  std::string file = chooseFile ? chooseFile(folder, "translat.txt") : std::string();
  if (file.empty()) {
    reject();
    return;
  }
  // The extension is added before the existence test, so the overwrite question concerns the file
  // really written: "words" is checked as "words.txt".
  if (ExtractExtension(file).empty()) file += ".txt";
  // Declining the overwrite closes the dialog as cancelled, with nothing exported.
  if (FileFound(file) && !ConfirmOverwrite(file)) {
    reject();
    return;
  }
  // Success is reported only when the export returns true; the dialog closes either way.
  if (ExportTranslation(db_, Options(), file)) ReportExportWritten(file, "Translation exported");
  accept();
}

void ShowTranslationExportDialog(TDatabase& db, QWidget* owner) {
  TTranslationExportDlg dialog(db, owner);
  // The result of exec is not needed, because OKClick has done the writing before the dialog
  // closes.
  dialog.exec();
}

}  // namespace qv
