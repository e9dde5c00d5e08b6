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

#include "exchange/qa_text.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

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
  // Picking a template from the template registry's window is not offered here.
  group->button(1)->setEnabled(false);
  layout->addWidget(box);
  return group;
}

}  // namespace

TImportTXTDlg::TImportTXTDlg(TDatabase& db, std::int32_t current, const std::string& file,
                             std::function<std::string()> chooseFile, QWidget* parent)
    : QDialog(parent), db_(db), current_(current), chooseFile_(std::move(chooseFile)) {
  setObjectName(QStringLiteral("ImportTXTDlg"));
  setWindowTitle(QStringLiteral("Import Text"));
  auto* layout = new QVBoxLayout(this);
  qaGroup_ = ChoiceGroup(this, layout, "QAChoiceGroup", QStringLiteral("&Question and Answer template"));
  mctGroup_ = ChoiceGroup(this, layout, "MCTChoiceGroup", QStringLiteral("&Multiple Choice Test template"));
  auto* fileRow = new QHBoxLayout;
  auto* change = new QPushButton(QStringLiteral("&Choose file to import"), this);
  change->setObjectName(QStringLiteral("ChangeFile"));
  change->setAutoDefault(false);
  edit_ = new QLineEdit(QString::fromLocal8Bit(file.c_str()), this);
  edit_->setObjectName(QStringLiteral("Edit1"));
  fileRow->addWidget(change);
  fileRow->addWidget(edit_, 1);
  layout->addLayout(fileRow);
  decode_ = new QCheckBox(QStringLiteral("Decode UTF-8"), this);
  decode_->setObjectName(QStringLiteral("DecodeUTFBox"));
  decode_->setToolTip(QStringLiteral("Convert UTF-8 encoded characters to Unicode for display in HTML"));
  decode_->setChecked(true);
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
  connect(change, &QPushButton::clicked, this, [this] {
    const std::string chosen = chooseFile_ ? chooseFile_() : std::string();
    if (!chosen.empty()) edit_->setText(QString::fromLocal8Bit(chosen.c_str()));
  });
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TImportTXTDlg::Accept() {
  const std::string file = edit_->text().toLocal8Bit().toStdString();
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    ReportWarning("File not found: " + file);
  } else {
    TQAImportChoices choices;
    choices.qaChoice = static_cast<std::uint8_t>(qaGroup_->checkedId());
    choices.mctChoice = static_cast<std::uint8_t>(mctGroup_->checkedId());
    choices.decodeUtf8 = decode_->isChecked();
    ResolveLayoutChoices(db_, current_, choices);
    added_ = ImportQAText(db_, file, choices);
  }
  accept();
}

}  // namespace qv
