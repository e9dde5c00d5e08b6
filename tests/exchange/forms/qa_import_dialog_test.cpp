// "Import Text" with a template picked from the template registry: the picked name shows
// in its group, and the imported items take the template.
#include "exchange/forms/qa_import_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <vector>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "exchange/qa_text.h"
#include "foundation/access_mode.h"
#include "foundation/random_source.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/template_registry.h"
#include "support/collection_services.h"
#include "support/fixed_sources.h"
#include "support/qa_templates.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

// Drives the text import dialog through its real widgets against a collection opened in a
// temporary home for each test. A callback in requestTemplate stands in for the registry window:
// it either just records the kind asked for or answers at once through SetImportTemplate. OK or
// Accept then runs the import, and the result is read back from the database. New elements are
// numbered on from the count taken before the import, so that count must be read first.
class QAImportDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAccessMode(amFull);
    // Options and categories live outside the fixture, so they are set back to defaults before the
    // collection opens; otherwise values left by an earlier test would carry over.
    CollectionOptions() = TCollectionOptions{};
    CategoryCache() = TCategoryCache{};
    InstallRandomSource(&random_);
    services_.Install();
    db_.SetSilentCreate(true);
    std::string path = home_.File("study.Kno");
    db_.OpenCollection(path, false);
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(db_.CollectionOpen());
  }
  void TearDown() override {
    db_.CloseCollection();
    services_.Restore();
    // The installed source is a member of this fixture, so the pointer is withdrawn before the
    // fixture is destroyed.
    InstallRandomSource(nullptr);
  }
  // The index counts from zero in the order the group's children are found. A missing group or an
  // index out of range gives null.
  QRadioButton* Item(TImportTXTDlg& dialog, const char* group, int index) {
    auto* box = dialog.findChild<QGroupBox*>(group);
    return box ? box->findChildren<QRadioButton*>().value(index) : nullptr;
  }

  test::TTempHome home_;
  test::TRecordingBoxes boxes_;
  // Declared after home_ and before services_: members are destroyed in reverse, so the database
  // goes before the folder holding its files, and services_ can bind to it when constructed.
  TDatabase db_;
  test::TZeroRandom random_;
  test::TCollectionServicesInstall services_{db_};
};

TEST_F(QAImportDialog, ATemplatePickedFromTheRegistryLaysOutTheItems) {
  const std::int32_t member = test::AddQATemplate(db_, "Vocabulary");
  ASSERT_GT(member, 0);
  const std::string file = home_.File("words.txt");
  test::WriteBytes(file, "Q: dog\r\nA: Hund\r\n");

  // Until the registry window answers, the choice lays the items out by default.
  {
    TImportTXTDlg unanswered(db_, 0, file, nullptr);
    std::vector<int> asked;
    // Records the kind but never calls SetImportTemplate, which leaves the choice without a
    // template.
    unanswered.requestTemplate = [&](int kind) { asked.push_back(kind); };
    QTest::mouseClick(Item(unanswered, "QAChoiceGroup", 1), Qt::LeftButton);
    QTest::mouseClick(Item(unanswered, "MCTChoiceGroup", 1), Qt::LeftButton);
    // The second button of each group asks once, in click order: kind 1 for questions and answers,
    // kind 2 for the other group.
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
    EXPECT_TRUE(Item(unanswered, "QAChoiceGroup", 1)->isChecked());
    const std::int32_t before = db_.GetElementCount();
    QTest::mouseClick(unanswered.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
    ASSERT_EQ(db_.GetElementCount(), before + 1);
    // The button stays checked, yet the item is stored with template 0 because no member was
    // supplied.
    EXPECT_EQ(db_.GetTemplate(before + 1), 0);
  }
  // The registry window's answer: the template and its name, "&" shown as itself.
  TImportTXTDlg dialog(db_, 0, file, nullptr);
  int askedKind = 0;
  dialog.requestTemplate = [&](int kind) {
    askedKind = kind;
    // The answer arrives inside the click itself, so the button already has its new text when the
    // click returns.
    dialog.SetImportTemplate(member, kind, "Vocabulary & more");
  };
  QTest::mouseClick(Item(dialog, "QAChoiceGroup", 1), Qt::LeftButton);
  EXPECT_EQ(askedKind, 1);
  EXPECT_TRUE(Item(dialog, "QAChoiceGroup", 1)->isChecked());
  // Qt takes a single "&" in button text as a shortcut marker, so a literal one has to be doubled.
  EXPECT_EQ(Item(dialog, "QAChoiceGroup", 1)->text(), "Vocabulary && more");
  const std::int32_t before = db_.GetElementCount();
  QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  EXPECT_EQ(dialog.Added(), 1);
  ASSERT_EQ(db_.GetElementCount(), before + 1);
  EXPECT_EQ(db_.GetTemplate(before + 1), member);
}

TEST_F(QAImportDialog, XmlLearningMaterialTakesTheTemplateChoicesToo) {
  const std::int32_t member = test::AddQATemplate(db_, "Vocabulary");
  ASSERT_GT(member, 0);
  const std::string file = home_.File("words.xml");
  test::WriteBytes(file,
                   "<QuelvaronCollection><Count>2</Count><QuelvaronElement><ID>1</ID><Title>Words</Title>"
                   "<Type>Topic</Type><QuelvaronElement><ID>5</ID><Type>Item</Type><Content><Question>dog</Question>"
                   "<Answer>Hund</Answer></Content></QuelvaronElement></QuelvaronElement></QuelvaronCollection>");

  TImportTXTDlg dialog(db_, 0, file, nullptr, nullptr, true);
  EXPECT_EQ(dialog.windowTitle(), "Import XML learning material");
  auto* decode = dialog.findChild<QCheckBox*>("DecodeUTFBox");
  ASSERT_NE(decode, nullptr);
  // For XML the decoding box is ticked and locked, so the user cannot switch it off.
  EXPECT_TRUE(decode->isChecked());
  EXPECT_FALSE(decode->isEnabled());
  dialog.requestTemplate = [&](int kind) { dialog.SetImportTemplate(member, kind, "Vocabulary"); };
  QTest::mouseClick(Item(dialog, "QAChoiceGroup", 1), Qt::LeftButton);
  const std::int32_t before = db_.GetElementCount();
  QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  // The root node and its item.
  EXPECT_EQ(dialog.Added(), 2);
  ASSERT_EQ(db_.GetElementCount(), before + 2);
  // Parents are numbered before their children: with n elements before, the topic is n + 1 and its
  // item n + 2.
  EXPECT_EQ(db_.GetParent(before + 2), before + 1);
  EXPECT_EQ(db_.GetTemplate(before + 2), member);
}

// The dialog takes its owner's font (the main window's, which the user may have set), and
// a file that is not there is told as information and imports nothing.
TEST_F(QAImportDialog, TakesItsOwnersFontAndTellsOfAMissingFile) {
  QWidget owner;
  QFont font(QStringLiteral("Serif"), 17);
  owner.setFont(font);
  const std::string file = home_.File("gone.txt");
  TImportTXTDlg dialog(db_, 0, file, nullptr, &owner);
  EXPECT_EQ(dialog.font().pointSize(), 17);
  const std::int32_t before = db_.GetElementCount();
  // Called directly, since the dialog is never shown or clicked here.
  dialog.Accept();
  EXPECT_EQ(db_.GetElementCount(), before);
  ASSERT_EQ(boxes_.Count("MsgDialogInformation"), 1);
  EXPECT_EQ(boxes_.LastText(), "File not found: " + file);
}

}  // namespace
}  // namespace qv
