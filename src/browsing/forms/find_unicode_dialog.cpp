#include "browsing/forms/find_unicode_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "browsing/element_search.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"

namespace qv {

TFindUnicodeDlg::TFindUnicodeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FindUnicodeDlg"));
  setWindowTitle(QStringLiteral("Find Unicode"));
  if (parent) setFont(parent->font());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("HTML/Unicode"), this));
  unicode_ = new QTextEdit(this);
  unicode_->setObjectName(QStringLiteral("Panel1"));
  unicode_->setAcceptRichText(true);
  unicode_->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(unicode_);
  layout->addWidget(new QLabel(QStringLiteral("UTF8/OEM"), this));
  codePage_ = new QTextEdit(this);
  codePage_->setObjectName(QStringLiteral("FindText1"));
  codePage_->setAcceptRichText(false);
  codePage_->setMaximumHeight(60);
  layout->addWidget(codePage_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* find = new QPushButton(QStringLiteral("Find"), this);
  find->setObjectName(QStringLiteral("GoFind"));
  find->setDefault(true);
  connect(find, &QPushButton::clicked, this, &TFindUnicodeDlg::GoFindClick);
  buttons->addWidget(find);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("Button1"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  resize(420, 260);
}

void TFindUnicodeDlg::Open(const std::u16string& selected) {
  unicode_->setPlainText(QStringLiteral("   "));
  if (!selected.empty()) unicode_->setPlainText(QString::fromStdU16String(selected));
  unicode_->setFocus();
}

void TFindUnicodeDlg::GoFindClick() {
  // The Unicode box starts as three spaces: blanks alone count as empty.
  const QString unicode = unicode_->toPlainText();
  const QString codePage = codePage_->toPlainText();
  const bool hasUnicode = !unicode.trimmed().isEmpty();
  if (hasUnicode && !codePage.isEmpty())
    MessageBoxes().MsgDialogInformation("Cannot search in two modes\r\nUnicode mode will be used");
  const bool any = TakeUnicodeFindValues(hasUnicode ? unicode.toStdU16String() : std::u16string(),
                                         codePage.toStdU16String());
  accept();
  if (any && search) search();
}

void TFindUnicodeDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RestoreWindowPlacement(this, "SearchUnicode", true, true);
  unicode_->setFocus();
}

void TFindUnicodeDlg::hideEvent(QHideEvent* event) {
  SaveWindowPlacement(this, "SearchUnicode");
  QDialog::hideEvent(event);
}

}  // namespace qv
