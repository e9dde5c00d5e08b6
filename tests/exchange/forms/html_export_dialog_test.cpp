// "HTML Export": coming to the price edit in any way (a click, the keyboard, typing)
// selects "Commercial", and a price is kept only for a commercial collection; OK writes
// the pages (an HTML component's document giving its body) and opens the index, saying
// so when the desktop cannot.
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../exchange_collection.h"
#include "exchange/forms/html_export_dialog.h"
#include "exchange/html_export.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/html_text.h"
#include "platform/ini_file.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/rich_members.h"
#include "registries/registry.h"

namespace qv {
namespace {

QRadioButton* Status(THTMLForm& form, const char* caption) {
  for (QRadioButton* radio : form.findChild<QGroupBox*>("StatusRadioGroup")->findChildren<QRadioButton*>())
    if (radio->text() == QLatin1String(caption)) return radio;
  return nullptr;
}

TEST(HTMLExportDialog, EnteringThePriceSelectsCommercialAndOnlyACommercialPriceIsKept) {
  test::TExchangeCollection c;
  enum TWay { kClick, kTab, kTyping };
  for (const TWay way : {kClick, kTab, kTyping}) {
    SCOPED_TRACE(way);
    THTMLForm form(c.db, 1);
    Status(form, "Shareware")->setChecked(true);
    auto* price = form.findChild<QLineEdit*>("PriceEdit");
    ASSERT_NE(price, nullptr);
    if (way == kClick) {
      QTest::mouseClick(price, Qt::LeftButton);
    } else if (way == kTab) {
      QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
      QApplication::sendEvent(price, &in);
    } else {
      QTest::keyClicks(price, "12");
    }
    EXPECT_TRUE(Status(form, "Commercial")->isChecked());
  }
  // A price that is there while the collection stays shareware is not stored.
  THTMLForm form(c.db, 1);
  Status(form, "Shareware")->setChecked(true);
  form.findChild<QLineEdit*>("PriceEdit")->setText("25");
  EXPECT_TRUE(Status(form, "Shareware")->isChecked());
  form.findChild<QPushButton*>("OKBtn")->click();
  EXPECT_EQ(c.db.CollectionIni()->ReadInteger("HTML", "Status", 0), 1);
  EXPECT_EQ(c.db.CollectionIni()->ReadString("HTML", "Price", "?"), "");
}

// An element whose HTML component holds a whole saved page, exported from the dialog's OK:
// the page's cell gets what the saved page's body holds, none of its own document around
// it (its base address would take over every link of the exported page, its title and
// styles would land in the cell), and the pictures kept beside the document go beside the
// page; at the end the index is opened, and a desktop that cannot open it is reported with
// the page's path.
// A desktop whose every address gives the same answer.
class TAnsweringDesktop final : public TDesktop {
 public:
  TAnsweringDesktop() : previous_(InstallDesktop(this)) {}
  ~TAnsweringDesktop() override { InstallDesktop(previous_); }
  int OpenAddress(const std::string& url) override {
    addresses.push_back(url);
    return code;
  }
  std::vector<std::string> addresses;
  int code = kShellSuccess;

 private:
  TDesktop* previous_;
};

TEST(HTMLExportDialog, OkWritesAComponentsSavedPageByItsBodyAndSaysWhenTheIndexCannotBeOpened) {
  test::TExchangeCollection c;
  TAnsweringDesktop desktop;
  const std::int32_t e = c.db.AddElement(0, 1, etTopic, 0);
  c.db.SetTitleText(e, u"Saved page");
  std::string document;
  {
    TComponentData data(c.db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(e);
    data.NewComponent(1, ctHTML);
    SetComponentHtml(data, 1,
                     u"<!DOCTYPE html>\r\n<HTML><head><title>Old title</title>\r\n<base href=\"http://elsewhere.example/\">"
                     u"<style>body { color: red }</style></head>\r\n<Body bgcolor=\"#000000\">\r\n<p>First line</p>\r\n"
                     u"<p>Second line</p>\r\n</BODY></html>");
    data.Save(e);
    // The text's pictures in the folder beside its file.
    ASSERT_EQ(MemberFile(c.db, *c.db.GetRegistry(rkText), data.GetTextMember(1), 0, document), 0);
    std::filesystem::create_directories(HtmlFilesFolder(document));
    std::ofstream(HtmlFilesFolder(document) + "/p.png", std::ios::binary) << "picture";
  }
  const struct {
    int code;
    std::string said;  // "" when nothing is said
  } cases[] = {{kShellSuccess, ""}, {kShellNoAssociation, "No association: "}, {kShellFileNotFound, "File not found: "}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    desktop.code = k.code;
    desktop.addresses.clear();
    c.boxes.answers.clear();
    const std::size_t before = c.boxes.Texts().size();
    THTMLForm form(c.db, e);
    form.findChild<QPushButton*>("OKBtn")->click();
    const std::string index = HtmlExportFolder(c.db) + "/index.htm";
    const std::string page = ReadTextFile(index);
    ASSERT_NE(page.find("<p>First line</p>\r\n<p>Second line</p>"), std::string::npos) << page;
    for (const char* foreign : {"<!DOCTYPE", "Old title", "elsewhere.example", "color: red", "#000000", "</BODY>"})
      EXPECT_EQ(page.find(foreign), std::string::npos) << foreign << "\n" << page;
    EXPECT_EQ(FindTextFrom(page, "<html", FindTextFrom(page, "<html") + 1), std::string::npos) << page;
    EXPECT_EQ(ReadTextFile(HtmlExportFolder(c.db) + "/" + FileNameWithoutExtension(document) + "_files/p.png"),
              "picture");
    EXPECT_EQ(desktop.addresses, std::vector<std::string>{"file://" + index});
    if (k.said.empty()) {
      EXPECT_EQ(c.boxes.Texts().size(), before) << c.boxes.LastText();
    } else {
      ASSERT_GT(c.boxes.Texts().size(), before);
      EXPECT_EQ(c.boxes.LastText(), k.said + index);
    }
  }
}

}  // namespace
}  // namespace qv
