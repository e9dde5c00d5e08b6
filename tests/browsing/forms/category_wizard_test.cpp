// The category and tasklist wizard, offscreen: the pages are stepped through with the
// buttons on the contents window's own tree, and what Finish makes is read back from the
// collection: the category's root element, the category with its record, the tasklist.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

#include "browsing/forms/category_wizard.h"
#include "browsing/forms/contents_fixture.h"
#include "browsing/forms/contents_window.h"
#include "collection/collection_options.h"
#include "registries/category_registry.h"

namespace qv {
namespace {

class CategoryWizardTest : public test::ContentsCollectionTest {
 public:
  void SetUp() override {
    ContentsCollectionTest::SetUp();
    physics = Add(1, "Physics");
    chemistry = Add(1, "Chemistry");
    TContentsWindowServices services;
    services.goToElement = [this](std::int32_t n) { displayed = n; };
    services.displayedElement = [this] { return displayed; };
    window = std::make_unique<TContents>(db, services);
    window->UpdateCaption();
    window->show();
    window->ApplyLevel(amFull, 3);
  }
  void TearDown() override {
    window.reset();
    ContentsCollectionTest::TearDown();
  }

  std::unique_ptr<TCatWizDlg> Wizard(bool tasklist) {
    TCategoryWizardServices services;
    services.goToElement = [this](std::int32_t n) { displayed = n; };
    auto dialog = std::make_unique<TCatWizDlg>(db, *window, tasklist, services);
    dialog->show();
    return dialog;
  }
  static void Click(TCatWizDlg& dialog, const char* button) {
    auto* b = dialog.findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  TCategoryRegistry& Categories() { return static_cast<TCategoryRegistry&>(*db.GetRegistry(rkCategory)); }

  std::unique_ptr<TContents> window;
  std::int32_t physics = 0, chemistry = 0, displayed = 0;
};

// The location is the tree's focused node; the name starts as its title; a topic
// template chosen while a tasklist is made serves the tasks too. Finish makes the root
// beside the location, titled and dismissed, the category current with its record, and a
// tasklist of the same name; the tree goes back to the contents window.
TEST_F(CategoryWizardTest, FinishMakesTheRootTheCategoryAndTheTasklist) {
  window->MakeVisible(chemistry, true);
  auto wizard = Wizard(true);
  QTreeView* tree = window->TreeView();
  EXPECT_TRUE(wizard->isAncestorOf(tree));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(wizard->Page(), 0);
  EXPECT_FALSE(wizard->findChild<QPushButton*>("FinishBtn")->isEnabled());
  EXPECT_FALSE(wizard->findChild<QPushButton*>("BackBtn")->isEnabled());
  Click(*wizard, "NextBtn");
  auto* name = wizard->findChild<QLineEdit*>("CatName");
  EXPECT_EQ(name->text(), "Chemistry");
  EXPECT_TRUE(wizard->findChild<QCheckBox*>("CreateTasklist")->isChecked());
  name->setText("Optics");
  Click(*wizard, "NextBtn");
  EXPECT_EQ(wizard->Page(), 2);
  EXPECT_FALSE(wizard->findChild<QPushButton*>("NextBtn")->isEnabled());
  std::int32_t item = 0;
  ASSERT_TRUE(db.GetRegistry(rkTemplate)->FindMember("Item", item));
  wizard->SetTemplate(item, 21);
  EXPECT_EQ(wizard->Record().TopicTemplate, item);
  EXPECT_EQ(wizard->Record().TaskTemplate, item);
  EXPECT_EQ(wizard->findChild<QLineEdit*>("TopicTemplate")->text(), "Item");
  const std::int32_t before = db.GetElementCount();
  Click(*wizard, "FinishBtn");

  const std::int32_t category = wizard->CreatedCategory();
  ASSERT_GT(category, 0);
  ASSERT_EQ(db.GetElementCount(), before + 1);
  const std::int32_t root = before + 1;
  EXPECT_EQ(db.GetParent(root), 1);
  EXPECT_EQ(db.GetTitleText(root), u"Optics");
  TItemInfo info{};
  ASSERT_TRUE(db.ReadElementData(root, info));
  EXPECT_EQ(info.Status, esDismissed);
  EXPECT_EQ(db.GetCategory(root), category);
  EXPECT_EQ(db.GetCategoryName(category), "Optics");
  EXPECT_EQ(CollectionOptions().currentCategory, category);
  TCategoryRecord record{};
  std::int32_t c = category;
  Categories().ReadCategory(c, record);
  EXPECT_EQ(record.Root, root);
  EXPECT_EQ(record.Hook, root);
  EXPECT_EQ(record.Ordinal, 100);
  EXPECT_EQ(record.TopicTemplate, item);
  std::int32_t tasklist = 0;
  EXPECT_TRUE(db.GetRegistry(rkTasklist)->FindMember("Optics", tasklist));
  EXPECT_EQ(displayed, root);
  // The tree is the contents window's again.
  EXPECT_FALSE(wizard->isVisible());
  EXPECT_TRUE(window->isAncestorOf(tree));
  EXPECT_TRUE(window->isVisible());
}

// A tasklist name that cannot be a file name keeps the wizard open on the Name page and
// makes nothing; an empty name makes "New category" under the root when the root is the
// location, without a tasklist.
TEST_F(CategoryWizardTest, BadTasklistNamesAreRefusedAndEmptyNamesGetTheDefault) {
  window->MakeVisible(physics, true);
  auto wizard = Wizard(true);
  Click(*wizard, "NextBtn");
  wizard->findChild<QLineEdit*>("CatName")->setText("a:b");
  Click(*wizard, "NextBtn");
  const std::int32_t before = db.GetElementCount();
  const std::int32_t categories = Categories().SubsetSize(0);
  Click(*wizard, "FinishBtn");
  EXPECT_EQ(boxes.LastText(), "Tasklist name must be a valid filename\r\nWrong name: a:b");
  EXPECT_TRUE(wizard->isVisible());
  EXPECT_EQ(wizard->Page(), 1);
  EXPECT_EQ(db.GetElementCount(), before);
  EXPECT_EQ(Categories().SubsetSize(0), categories);

  wizard->findChild<QCheckBox*>("CreateTasklist")->setChecked(false);
  wizard->findChild<QLineEdit*>("CatName")->clear();
  Click(*wizard, "BackBtn");
  window->MakeVisible(1, true);
  Click(*wizard, "NextBtn");
  // The name was cleared: it starts again as the title of the new location.
  wizard->findChild<QLineEdit*>("CatName")->clear();
  Click(*wizard, "NextBtn");
  const std::int32_t tasklists = db.GetRegistry(rkTasklist)->SubsetSize(0);
  Click(*wizard, "FinishBtn");
  const std::int32_t category = wizard->CreatedCategory();
  ASSERT_GT(category, 0);
  EXPECT_EQ(db.GetCategoryName(category), "New category");
  const std::int32_t root = before + 1;
  EXPECT_EQ(db.GetParent(root), 1);
  EXPECT_EQ(db.GetTitleText(root), u"New category");
  EXPECT_EQ(db.GetRegistry(rkTasklist)->SubsetSize(0), tasklists);
}

// The root is titled with the name as typed, letters beyond the code page included.
TEST_F(CategoryWizardTest, TheRootKeepsEveryLetterOfTheName) {
  window->MakeVisible(physics, true);
  auto wizard = Wizard(false);
  Click(*wizard, "NextBtn");
  wizard->findChild<QLineEdit*>("CatName")->setText(QString::fromStdU16String(u" Łódź Größe "));
  Click(*wizard, "NextBtn");
  const std::int32_t before = db.GetElementCount();
  Click(*wizard, "FinishBtn");
  ASSERT_GT(wizard->CreatedCategory(), 0);
  ASSERT_EQ(db.GetElementCount(), before + 1);
  EXPECT_EQ(db.GetTitleText(before + 1), u"Łódź Größe");
}

}  // namespace
}  // namespace qv
