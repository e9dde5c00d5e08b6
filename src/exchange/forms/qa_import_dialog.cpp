// "Import Text" (see qa_import_dialog.h).
#include "exchange/forms/qa_import_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "collection/database.h"
#include "collection/titles.h"
#include "exchange/category_hook.h"
#include "exchange/qa_text.h"
#include "exchange/xml_exchange.h"
#include "foundation/forms/qt_text.h"
#include "foundation/progress_box.h"
#include "foundation/strings.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// Builds the import dialog and runs the import once OK is pressed. Each of the two template groups
// numbers its radio buttons 0 to 2, and those ids go straight into the import choices. Clicking id
// 1 calls requestTemplate if it is set; the answer arrives later through SetImportTemplate, which
// stores the member for Accept to read. Accept gathers the choices, resolves them against the
// current element and hands them to the XML or the text import, whose count of added items ends up
// in added_.
QButtonGroup* ChoiceGroup(QWidget* parent, QVBoxLayout* layout, const char* name, const QString& title) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  const QString items[] = {QStringLiteral("Create default"), QStringLiteral("Choose from template registry"),
                           QStringLiteral("Use the current element as template")};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(items[i], box);
    column->addWidget(radio);
    group->addButton(radio, i);
  }
  group->button(0)->setChecked(true);
  layout->addWidget(box);
  return group;
}

}  // namespace

TImportTXTDlg::TImportTXTDlg(TDatabase& db, std::int32_t current, const std::string& file,
                             std::function<std::string()> chooseFile, QWidget* parent, bool xml)
    : QDialog(parent), db_(db), current_(current), chooseFile_(std::move(chooseFile)), xml_(xml) {
  setObjectName(QStringLiteral("ImportTXTDlg"));
  setWindowTitle(xml ? QStringLiteral("Import XML learning material") : QStringLiteral("Import Text"));
  // The font has to be set before the minimum width is computed, because fontMetrics measures with
  // the font in force at that moment.
  if (parent != nullptr) setFont(parent->font());
  // Wide enough for the whole caption.
  setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
  auto* layout = new QVBoxLayout(this);
  qaGroup_ = ChoiceGroup(this, layout, "QAChoiceGroup", QStringLiteral("&Question and Answer template"));
  mctGroup_ = ChoiceGroup(this, layout, "MCTChoiceGroup", QStringLiteral("&Multiple Choice Test template"));
  auto* fileRow = new QHBoxLayout;
  auto* change = new QPushButton(QStringLiteral("&Choose file to import"), this);
  change->setObjectName(QStringLiteral("ChangeFile"));
  // Push buttons in a QDialog are auto-default, so a focused one would take Enter away from OK.
  change->setAutoDefault(false);
  edit_ = new QLineEdit(PathToQString(file), this);
  edit_->setObjectName(QStringLiteral("Edit1"));
  fileRow->addWidget(change);
  fileRow->addWidget(edit_, 1);
  layout->addLayout(fileRow);
  decode_ = new QCheckBox(QStringLiteral("Decode UTF-8"), this);
  decode_->setObjectName(QStringLiteral("DecodeUTFBox"));
  decode_->setToolTip(QStringLiteral("Convert UTF-8 encoded characters to Unicode for display in HTML"));
  decode_->setChecked(true);
  // XML texts are Unicode already.
  decode_->setEnabled(!xml);
  layout->addWidget(decode_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // An empty answer means the user cancelled, and the path already in the edit stays.
  connect(change, &QPushButton::clicked, this, [this] {
    const std::string chosen = chooseFile_ ? chooseFile_() : std::string();
    if (!chosen.empty()) edit_->setText(PathToQString(chosen));
  });
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  // idClicked reports user clicks and not setChecked, so SetImportTemplate can check this button
  // without asking again. Clicking the button while it is already checked does ask again, which
  // lets the user pick another template.
  connect(qaGroup_, &QButtonGroup::idClicked, this, [this](int id) {
    if (id == 1 && requestTemplate) requestTemplate(1);
  });
  connect(mctGroup_, &QButtonGroup::idClicked, this, [this](int id) {
    if (id == 1 && requestTemplate) requestTemplate(2);
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Kind 1 fills the question-and-answer side; any other kind falls to the multiple choice side.
void TImportTXTDlg::SetImportTemplate(std::int32_t member, int kind, const std::string& name) {
  (kind == 1 ? qaTemplate_ : mctTemplate_) = member;
  QAbstractButton* item = (kind == 1 ? qaGroup_ : mctGroup_)->button(1);
  // A single ampersand in a button text marks a shortcut, so a template named "R&D" would appear
  // as "RD"; doubled, it is drawn as one ampersand.
  item->setText(QString::fromStdString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
  item->setChecked(true);
  raise();
  activateWindow();
}

void TImportTXTDlg::Accept() {
  const std::string file = PathFromQString(edit_->text());
  std::error_code error;
  // The error_code overload does not throw on a path that cannot be examined; it returns false,
  // and the path is reported like a missing file.
  if (!std::filesystem::is_regular_file(file, error)) {
    ReportWarning("File not found: " + file);
  } else {
    TQAImportChoices choices;
    // One button of each exclusive group is checked from the start, so checkedId gives 0 to 2 here
    // and not the -1 of an empty group.
    choices.qaChoice = static_cast<std::uint8_t>(qaGroup_->checkedId());
    choices.mctChoice = static_cast<std::uint8_t>(mctGroup_->checkedId());
    choices.decodeUtf8 = decode_->isChecked();
    // A template accepted earlier counts only while its button is still chosen: after switching to
    // id 2 the member passed is 0. It is also 0 when id 1 is chosen but no template was accepted.
    choices.qaTemplate = choices.qaChoice == 1 ? qaTemplate_ : 0;
    choices.mctTemplate = choices.mctChoice == 1 ? mctTemplate_ : 0;
    // Comes after the choices and templates are filled in and before either import, since both
    // imports take the resolved result.
    ResolveLayoutChoices(db_, current_, choices);
    if (xml_) {
      TXmlImportCounts counts;
      {
        // The inner block ends the progress display as soon as the import returns.
        TCurrentProgress progress;
        ImportXmlCollection(db_, file, false, xtuAll, CurrentCategoryHook(db_), counts, &progress.Box(), {}, &choices);
      }
      added_ = counts.added;
    } else {
      TProgressBox box;
      added_ = ImportQAText(db_, file, choices, &box);
    }
  }
  accept();
}

}  // namespace qv
