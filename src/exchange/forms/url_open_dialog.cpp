// "Web link available" (see url_open_dialog.h).
#include "exchange/forms/url_open_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/hyperlinks.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/system_info.h"

namespace qv {

// Shows the hyperlinks of an element as check boxes and opens the ticked ones through ShellOpen.
// ShowURLOpenDialog collects the links with ListHyperlinks and runs the dialog modally; the
// constructor turns each link into an unticked row, and OpenURLsClick later reads the row's text
// back as the address. The window's place is kept under the name "URL-List":
// FollowURLListPlacement restores it on activation and saves it on deactivation, and done saves it
// once more on closing.
TURLOpenDlg::TURLOpenDlg(const std::vector<std::string>& links, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("URLOpenDlg"));
  if (parent != nullptr) setFont(parent->font());
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListBox1"));
  for (const std::string& link : links) {
    auto* item = new QListWidgetItem(PathToQString(link), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  layout->addWidget(list_, 1);
  const int n = list_->count();
  setWindowTitle(n == 0 ? QStringLiteral("No links found")
                        : n == 1 ? QStringLiteral("One link found") : QStringLiteral("%1 links found").arg(n));
  auto* buttons = new QHBoxLayout;
  auto* open = new QPushButton(QStringLiteral("&Open"), this);
  open->setObjectName(QStringLiteral("OpenURLs"));
  open->setDefault(true);
  auto* all = new QPushButton(QStringLiteral("Select &All"), this);
  all->setObjectName(QStringLiteral("SelectAll"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("Cancel"));
  buttons->addWidget(open);
  buttons->addWidget(all);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(open, &QPushButton::clicked, this, &TURLOpenDlg::OpenURLsClick);
  connect(all, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(Qt::Checked);
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TURLOpenDlg::OpenURLsClick() {
  // With an empty list the dialog stays open; with rows but none ticked, the loop passes them over
  // and accept closes it.
  if (list_->count() == 0) return;
  int opened = 0;
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->checkState() != Qt::Checked) continue;
    // Only web and mail addresses open without a question (ShellOpen asks for files).
    ShellOpen(PathFromQString(list_->item(i)->text()));
    // For three ticked rows the waits are 0.6, 0.05 and 0.05 seconds, as opened is still 0 at the
    // first one.
    WaitSeconds(opened++ == 0 ? 0.6 : 0.05);
  }
  accept();
}

void ShowURLOpenDialog(TDatabase& db, std::int32_t element, int component, QWidget* owner) {
  TURLOpenDlg dialog(ListHyperlinks(db, element, component), owner);
  dialog.exec();
}

void FollowURLListPlacement(QWidget* form, QEvent* e) {
  // A hidden form neither saves nor restores a placement.
  if (e->type() != QEvent::ActivationChange || !form->isVisible()) return;
  if (form->isActiveWindow()) RestoreWindowPlacement(form, "URL-List", true, true);
  else SaveWindowPlacement(form, "URL-List");
}

void TURLOpenDlg::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  FollowURLListPlacement(this, e);
}

void TURLOpenDlg::done(int result) {
  // Must come before QDialog::done, which hides the window and would make isVisible false.
  if (isVisible()) SaveWindowPlacement(this, "URL-List");
  QDialog::done(result);
}

}  // namespace qv
