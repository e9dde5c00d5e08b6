/*
 * Lets the user choose the phases of a collection repair and carries the choice through the shared
 * RepairOptions(). The options are preset first, the constructor builds the boxes and loads them
 * through FormShow, and OK writes every box back before the dialog closes. The repair itself is
 * not run here: the caller gets 1 or 0 and finds the choice in the shared options. Two conditions
 * shape the dialog: a pending upgrade blocks cancelling, and the translation check depends on the
 * collection having that registry.
 */
#include "shell/forms/recovery_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "collection/repair.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/help_topics.h"

namespace qv {

namespace {

// The box is created without a parent; adding it to the dialog's installed layout makes it the
// dialog's child, which then frees it. The texts are read as UTF-8, and the ampersand in a caption
// marks its Alt key.
QCheckBox* AddBox(QVBoxLayout* layout, const char* name, const char* caption, const char* hint) {
  auto* box = new QCheckBox(QString::fromUtf8(caption));
  box->setObjectName(name);
  box->setToolTip(QString::fromUtf8(hint));
  box->setStatusTip(box->toolTip());
  layout->addWidget(box);
  return box;
}

}  // namespace

TRecoveryDialog::TRecoveryDialog(QWidget* owner, bool upgradePending, bool hasTranslation)
    : QDialog(owner), upgradePending_(upgradePending), hasTranslation_(hasTranslation) {
  setProperty(kHelpContextProperty, 9);
  setObjectName("RecoveryDialog");
  setWindowTitle("Repair Options");
  auto* layout = new QVBoxLayout(this);
  basic_ = AddBox(layout, "BasicRecoveryButton", "&Basic checkup", "Recover element parameters and the learning process");
  registries_ = AddBox(layout, "RecoverRegistriesButton", "&Rebuild registries",
                       "Rebuild registries and compare them with the old registries (long lasting!)");
  tasklists_ = AddBox(layout, "VerifyTasklistsButton", "Verify &tasklists", "Verify all tasklists");
  filespace_ = AddBox(layout, "CheckFilespaceButton", "Verify &filespace",
                      "Check the integrity of filespace and its registry references");
  lexicon_ = AddBox(layout, "RebuildLexiconButton", "Rebuild &lexicon", "Build a new lexicon from all texts in the collection");
  translation_ = AddBox(layout, "RebuildTranslationButton", "Verify tra&nslation",
                        "Rebuild the entire translation registry and looks for missing entries");
  history_ = AddBox(layout, "VerifyRepHistButton", "Verify rep. &history", "Verify the history of repetitions");
  backup_ = AddBox(layout, "Backup", "&Make a backup", "Create a quick collection backup before repair");
  // This row has no parent until addLayout below, which also makes its buttons children of the
  // dialog.
  auto* buttons = new QHBoxLayout;
  checkAll_ = new QPushButton("&Detailed");
  checkAll_->setObjectName("CheckAll");
  checkAll_->setToolTip("Check all recovery options (except building lexicon)");
  buttons->addWidget(checkAll_);
  connect(checkAll_, &QPushButton::clicked, this, &TRecoveryDialog::CheckAllClick);
  // Connected before FormShow runs, so loading the registries box already calls the handler when
  // its state changes.
  connect(registries_, &QCheckBox::toggled, this, &TRecoveryDialog::RecoverRegistriesButtonClick);
  ok_ = new QPushButton("OK");
  ok_->setObjectName("OKBtn");
  ok_->setToolTip("Start check-up and recovery");
  ok_->setDefault(true);
  cancel_ = new QPushButton("Cancel");
  cancel_->setObjectName("CancelBtn");
  cancel_->setToolTip("Quit check-up and recovery");
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] {
    // The options must be written before accept(), since the caller reads them as soon as exec()
    // returns.
    OKBtnClick();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Must stay last: it sets boxes and buttons that have to exist by then.
  FormShow();
}

void TRecoveryDialog::FormShow() {
  const TRepairOptions& o = RepairOptions();
  // The basic check starts ticked and the backup unticked whatever the options hold; the other
  // boxes take their stored values.
  basic_->setChecked(true);
  lexicon_->setChecked(o.lexicon);
  registries_->setChecked(o.registries);
  filespace_->setChecked(o.filespace);
  tasklists_->setChecked(o.tasklists);
  history_->setChecked(o.history);
  translation_->setEnabled(hasTranslation_);
  translation_->setChecked(hasTranslation_ && o.translation);
  backup_->setChecked(false);
  if (parentWidget() != nullptr) setFont(parentWidget()->font());
  cancel_->setEnabled(!upgradePending_);
  SetStayOnTop(this, true);
}

// Only ticks boxes: lexicon, translation and history keep the state they had. Ticking the
// registries may enable the translation box through the toggled signal, but does not tick it.
void TRecoveryDialog::CheckAllClick() {
  basic_->setChecked(true);
  registries_->setChecked(true);
  tasklists_->setChecked(true);
  filespace_->setChecked(true);
}

void TRecoveryDialog::RecoverRegistriesButtonClick() {
  if (!hasTranslation_) return;
  translation_->setEnabled(registries_->isChecked());
  // A disabled box must not stay ticked, because OKBtnClick stores the tick without looking at the
  // enabled state. Unticking and reticking the registries therefore leaves the translation enabled
  // but unticked, and OK stores false for it.
  if (!translation_->isEnabled()) translation_->setChecked(false);
}

void TRecoveryDialog::reject() {
  // The Cancel button's enabled state, set in FormShow, is the single test for all ways of
  // cancelling. While it is disabled the call is swallowed and the dialog stays open.
  if (cancel_->isEnabled()) QDialog::reject();
}

void TRecoveryDialog::OKBtnClick() {
  TRepairOptions& o = RepairOptions();
  o.basic = basic_->isChecked();
  o.registries = registries_->isChecked();
  o.tasklists = tasklists_->isChecked();
  o.filespace = filespace_->isChecked();
  o.lexicon = lexicon_->isChecked();
  o.translation = translation_->isChecked();
  o.history = history_->isChecked();
  o.backup = backup_->isChecked();
}

int ShowRecoveryDialog(QWidget* owner, bool afterUpgrade, bool upgradePending, bool hasTranslation) {
  // Has to come before the constructor, which copies the options into the boxes. After a cancel
  // the options keep these presets, so the caller must check the result before using them.
  PresetRepairOptions(afterUpgrade);
  TRecoveryDialog dialog(owner, upgradePending, hasTranslation);
  const int result = dialog.exec();
  return result == QDialog::Accepted ? 1 : 0;
}

}  // namespace qv
