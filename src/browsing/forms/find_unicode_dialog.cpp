#include "browsing/forms/find_unicode_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "browsing/element_search.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/strings.h"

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
  if (!selected.empty()) {
    unicode_->setPlainText(QString::fromStdU16String(selected));
    // The selection becomes the text searched for.
    SearchState().wideSearchText = selected;
    SearchState().searchText = WideToUtf8(selected).substr(0, kMaxSearchText);
  }
  unicode_->setFocus();
  // The place it was left at, taken before it shows: the desktop frames it around those
  // bounds, so that it opens exactly there each time. The first time it opens in the
  // middle of the screen.
  const TWindowRect screen = AvailableScreenRect(this);
  const QRect now = geometry();
  const TRestoredPlacement placement =
      ReadWindowPlacement("SearchUnicode", {now.x(), now.y(), now.width(), now.height()}, wsNormal, true, true, screen);
  if (placement.keepAsIs)
    move(screen.left + (screen.width - frameGeometry().width()) / 2,
         screen.top + (screen.height - frameGeometry().height()) / 2);
  else
    RestoreWindowPlacement(this, "SearchUnicode", true, true);  // by its frame, as it is saved
}

void TFindUnicodeDlg::GoFindClick() {
  // The Unicode box starts as three spaces, and what is typed goes in among them: the
  // blanks at either end are no part of the text searched for.
  const QString unicode = unicode_->toPlainText().trimmed();
  const QString codePage = codePage_->toPlainText();
  const bool hasUnicode = !unicode.isEmpty();
  if (hasUnicode && !codePage.isEmpty())
    MessageBoxes().MsgDialogInformation("Cannot search in two modes\r\nUnicode mode will be used");
  const bool any = TakeUnicodeFindValues(hasUnicode ? unicode.toStdU16String() : std::u16string(),
                                         codePage.toStdU16String());
  accept();
  if (any && search) search();
}

void TFindUnicodeDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  unicode_->setFocus();
}

void TFindUnicodeDlg::hideEvent(QHideEvent* event) {
  SaveWindowPlacement(this, "SearchUnicode");
  QDialog::hideEvent(event);
}

}  // namespace qv
