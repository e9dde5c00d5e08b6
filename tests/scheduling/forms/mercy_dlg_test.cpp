// The Mercy window and its criteria dialog on the screen: the clamped inputs, OK with
// nothing due, Cancel that reschedules and writes nothing, and the criteria's OK, Cancel
// and Default.
#include "scheduling/forms/mercy_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include "collection/collection_options.h"
#include "platform/ini_file.h"
#include "scheduling/open_collection_fixture.h"

namespace qv {
namespace {

class MercyDialogTest : public test::OpenCollectionTest {
 protected:
  void SetUp() override {
    MercyPlan() = TMercyPlan{};
    OpenCollectionTest::SetUp();
  }
  bool MercyWritten() { return db.CollectionIni()->SectionExists("Mercy"); }
};

TEST_F(MercyDialogTest, InputsAreClampedAndCancelOrNothingDueReschedulesNothing) {
  const std::int32_t n = Memorized(etItem, 1);
  Later(5);
  TMercyForm form(db, nullptr, "1 item");
  form.show();
  EXPECT_EQ(form.Affected()->text(), "1");
  EXPECT_EQ(form.Remark(0)->text(), "1 elements collected from a collecting period of");
  EXPECT_FALSE(form.GatherEdit()->isEnabled());
  struct Case {
    QLineEdit* edit;
    const char* typed;
    const char* shown;
  } cases[] = {
      {form.ItemsEdit(), "6000", "5000"},
      {form.ReschedEdit(), "0", "1"},
      {form.ReschedEdit(), "abc", "1"},
      {form.ReschedEdit(), "7", "7"},
  };
  for (const Case& c : cases) {
    c.edit->setFocus();
    c.edit->setText(c.typed);
    emit c.edit->textEdited(c.typed);
    form.UpdateButton()->click();
    EXPECT_EQ(c.edit->text(), c.shown) << c.typed;
  }
  EXPECT_EQ(form.Remark(2)->text().endsWith(" with 1 repetitions per day."), true) << form.Remark(2)->text().toStdString();
  const TItemInfo before = Record(n);
  form.reject();
  EXPECT_EQ(Record(n).Interval, before.Interval);

  // Nothing due: OK does nothing and the window stays.
  db.RescheduleElement(n, db.Today() + 10);
  TMercyForm empty(db, nullptr, "");
  empty.show();
  EXPECT_EQ(empty.Affected()->text(), "0");
  empty.OKButton()->click();
  EXPECT_TRUE(empty.isVisible());
  EXPECT_EQ(empty.Rescheduled(), 0);
  EXPECT_EQ(Record(n).LastRepetition + Record(n).Interval, db.Today() + 10);
}

// A number typed key by key stays whole in its edit, which keeps the focus; Update becomes
// the default button, and Enter then plans with the number.
TEST_F(MercyDialogTest, ANumberTypedKeyByKeyStaysInItsEdit) {
  for (int i = 0; i < 30; ++i) Memorized(etItem, 1);
  Later(5);
  TMercyForm form(db, nullptr, "");
  form.show();
  QApplication::setActiveWindow(&form);
  form.ItemsEdit()->setFocus();
  form.ItemsEdit()->selectAll();
  QTest::keyClicks(form.ItemsEdit(), "10");
  EXPECT_EQ(form.ItemsEdit()->text(), "10");
  EXPECT_TRUE(form.ItemsEdit()->hasFocus());
  EXPECT_TRUE(form.UpdateButton()->isDefault());
  EXPECT_FALSE(form.OKButton()->isDefault());
  QTest::keyClick(form.ItemsEdit(), Qt::Key_Return);
  EXPECT_EQ(form.ReschedEdit()->text(), "3");
  EXPECT_TRUE(form.OKButton()->isDefault());
  form.reject();
}

// Each input takes the low 16 bits of the whole number typed, held within its limit, and
// a collecting period shorter than the rescheduling period is raised to it: all without a
// word, and OK then runs on what the edits show.
TEST_F(MercyDialogTest, InputsTakeTheirLow16BitsSilentlyAndOkRuns) {
  const std::int32_t n = Memorized(etItem, 1);
  Later(5);
  boxes.shown.clear();
  TMercyForm form(db, nullptr, "1 item");
  form.show();
  form.FutureBox()->click();
  ASSERT_TRUE(form.GatherEdit()->isEnabled());
  struct Case {
    QLineEdit* edit;
    const char* typed;
    const char* shown;
  } cases[] = {
      {form.ReschedEdit(), "7", "7"},
      {form.GatherEdit(), "3", "7"},
      {form.GatherEdit(), "65539", "7"},  // 3
      {form.ReschedEdit(), "65536", "1"},  // 0, which becomes 1
      {form.ItemsEdit(), "65537", "1"},
      {form.ItemsEdit(), "-1", "5000"},  // 65535
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    c.edit->setFocus();
    c.edit->setText(c.typed);
    emit c.edit->textEdited(c.typed);
    form.UpdateButton()->click();
    EXPECT_EQ(c.edit->text(), c.shown);
  }
  EXPECT_TRUE(boxes.Texts().empty()) << ::testing::PrintToString(boxes.Texts());
  form.OKButton()->click();
  EXPECT_TRUE(boxes.Texts().empty()) << ::testing::PrintToString(boxes.Texts());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.Rescheduled(), 1);
  EXPECT_EQ(Record(n).LastRepetition + Record(n).Interval, db.Today());
}

TEST_F(MercyDialogTest, CriteriaOkWritesCancelWritesNothingDefaultStaysInMemory) {
  {
    TMercyOptions dialog(db);
    EXPECT_EQ(dialog.Mode(), 3);
    EXPECT_EQ(dialog.Bar(2)->minimum(), 1);
    dialog.SetDefaults();
    EXPECT_EQ(dialog.Percent(0)->text(), "53%");
    EXPECT_EQ(dialog.Percent(4)->text(), "5%");
    dialog.reject();
  }
  EXPECT_FALSE(MercyWritten());
  EXPECT_EQ(CollectionOptions().mercyImportance, 10);  // Default changed the weights at once
  {
    // A weight moved with the keys asks for the criteria order, as one dragged does.
    TMercyOptions dialog(db);
    dialog.show();
    EXPECT_EQ(dialog.Mode(), 3);
    dialog.Bar(1)->setFocus();
    QTest::keyClick(dialog.Bar(1), Qt::Key_Right);
    EXPECT_EQ(dialog.Mode(), 0);
    dialog.reject();
  }
  {
    TMercyOptions dialog(db);
    dialog.Bar(1)->setValue(7);
    dialog.SetMode(1);
    dialog.accept();
  }
  TIniFile& ini = *db.CollectionIni();
  EXPECT_EQ(ini.ReadInteger("Mercy", "Lateness", -1), 7);
  EXPECT_EQ(ini.ReadInteger("Mercy", "Importance", -1), 10);
  EXPECT_EQ(ini.ReadInteger("Mercy", "Mode", -1), 1);
  EXPECT_EQ(CollectionOptions().mercyMode, 1);
}

// Both windows keep their designed size and open in the middle of the screen, not over the
// window they were called from.
TEST_F(MercyDialogTest, BothWindowsOpenFullSizeInTheScreensMiddle) {
  QWidget owner;
  owner.setGeometry(10, 10, 300, 200);
  owner.show();
  TMercyForm form(db, nullptr, "", &owner);
  TMercyOptions options(db, &owner);
  const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
  for (QDialog* dialog : {static_cast<QDialog*>(&form), static_cast<QDialog*>(&options)}) {
    dialog->show();
    EXPECT_LE((dialog->geometry().center() - middle).manhattanLength(), 4) << dialog->objectName().toStdString();
    dialog->reject();
  }
  EXPECT_EQ(form.size(), QSize(738, 500));
  EXPECT_EQ(options.size(), QSize(669, 451));
}

}  // namespace
}  // namespace qv
