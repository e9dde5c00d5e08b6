// The element window's Copy element, its paste of an element text (Ctrl+V and Paste
// element) and Paste template, on the screen: what reaches the clipboard, the new element
// and the displayed element's components on disk.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <gtest/gtest.h>

#include "element_window/forms/element_clipboard_menu.h"
#include "element_window/forms/element_window_form_fixture.h"
#include "exchange/element_clipboard.h"
#include "registries/component_data.h"
#include "registries/component_texts.h"
#include "registries/registry.h"
#include "support/item_texts.h"

namespace qv::test {
namespace {

class ElementClipboardTest : public ElementWindowFormTest {
 public:
  std::vector<std::u16string> Texts(std::int32_t n) { return ComponentTexts(db, n); }
};

TEST_F(ElementClipboardTest, CopyAndPasteMakeANewElementWithTheSameTexts) {
  const std::int32_t item = AddPlacedItem(u"Capital of Chile?", u"Santiago");
  db.SetTitleText(item, u"Chile");
  Core().GoToElement(item);
  Settle();
  CopyElementClick(Core());
  const std::string copied = QGuiApplication::clipboard()->text().toStdString();
  ASSERT_TRUE(IsElementText(copied));
  EXPECT_EQ(copied.rfind("Begin Element #" + std::to_string(item), 0), 0u);

  // Ctrl+V reaches the paste through the element window's clipboard service.
  const std::int32_t before = db.GetElementCount();
  ASSERT_TRUE(Core().Services().pasteFromClipboard);
  Core().Services().pasteFromClipboard();
  Settle();
  const std::int32_t pasted = Core().DisplayedElement();
  ASSERT_GT(pasted, before);
  EXPECT_EQ(db.GetElementType(pasted), etItem);
  EXPECT_EQ(db.GetTitleText(pasted), u"Chile");
  EXPECT_EQ(Texts(pasted), (std::vector<std::u16string>{u"Capital of Chile?", u"Santiago"}));

  // A plain text makes no element.
  QGuiApplication::clipboard()->setText("Santiago de Chile");
  const std::int32_t count = db.GetElementCount();
  PasteElementClick(Core());
  EXPECT_EQ(db.GetElementCount(), count);
}

// The pasted element is shown in presentation, and a text whose lines are broken by line
// feeds alone (as texts written on Linux are) keeps its lines apart.
TEST_F(ElementClipboardTest, APastedElementIsPresentedWithItsLinesApart) {
  const std::int32_t item = AddPlacedItem(u"Rivers:\nAmazon\nNile", u"Two");
  Core().GoToElement(item);
  Settle();
  CopyElementClick(Core());
  PasteElementClick(Core());
  Settle();
  const std::int32_t pasted = Core().DisplayedElement();
  ASSERT_NE(pasted, item);
  EXPECT_EQ(Core().ElementMode(), emPresentation);
  EXPECT_EQ(Texts(pasted), (std::vector<std::u16string>{u"Rivers:\r\nAmazon\r\nNile", u"Two"}));
}

TEST_F(ElementClipboardTest, AnElementCopiedInOneCollectionIsPastedIntoAnother) {
  const std::int32_t item = AddPlacedItem(u"Largest ocean?", u"Pacific");
  db.SetTitleText(item, u"Oceans");
  Core().GoToElement(item);
  Settle();
  CopyElementClick(Core());

  Core().StoreAndReleaseElement();
  db.CloseCollection();
  db.SetSilentCreate(true);
  std::string other = home.File("other.Kno");
  db.OpenCollection(other, false);
  ASSERT_TRUE(db.CollectionOpen());
  const std::int32_t shown = AddTopic();
  Core().GoToElement(shown);
  const std::int32_t before = db.GetElementCount();
  PasteElementClick(Core());
  Settle();
  ASSERT_EQ(db.GetElementCount(), before + 1);
  const std::int32_t pasted = Core().DisplayedElement();
  EXPECT_GT(pasted, shown);
  EXPECT_EQ(db.GetElementType(pasted), etItem);
  EXPECT_EQ(db.GetTitleText(pasted), u"Oceans");
  EXPECT_EQ(Texts(pasted), (std::vector<std::u16string>{u"Largest ocean?", u"Pacific"}));
}

TEST_F(ElementClipboardTest, PasteTemplateReplacesTheComponentsAfterTheQuestion) {
  const std::int32_t source = AddPlacedItem(u"Capital of Peru?", u"Lima");
  const std::int32_t target = AddPlacedItem(u"Old question", u"Old answer");
  Core().GoToElement(source);
  Settle();
  CopyElementClick(Core());
  Core().GoToElement(target);
  Settle();
  boxes.answers = {idNo};
  PasteTemplateClick(Core());
  EXPECT_EQ(Texts(target), (std::vector<std::u16string>{u"Old question", u"Old answer"}));
  EXPECT_EQ(boxes.LastText(), "Overwrite components?");
  boxes.answers = {idYes};
  PasteTemplateClick(Core());
  Settle();
  EXPECT_EQ(Texts(target), (std::vector<std::u16string>{u"Capital of Peru?", u"Lima"}));
  EXPECT_EQ(Core().DisplayedElement(), target);
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 2);
}

// A template text whose component list is damaged pastes nothing: the element keeps its
// components, its title and its template, and the failure is said.
TEST_F(ElementClipboardTest, ADamagedTemplateTextPastesNothing) {
  const std::int32_t source = AddPlacedItem(u"Capital of Peru?", u"Lima");
  const std::int32_t target = AddPlacedItem(u"Capital of France?", u"Paris");
  db.SetTitleText(target, u"France");
  Core().GoToElement(source);
  Settle();
  CopyElementClick(Core());
  std::string text = QGuiApplication::clipboard()->text().toStdString();
  const std::size_t list = text.find("ComponentNo=");
  ASSERT_NE(list, std::string::npos);
  const std::size_t end = text.find("End Element #");
  text.replace(list, end - list, "ComponentNo=2\r\nBegin Component #1\r\nType=Nope\r\nCors=(zz\r\n");
  text.replace(text.find("Title="), text.find("\r\n", text.find("Title=")) - text.find("Title="), "Title=Broken");
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  Core().GoToElement(target);
  Settle();
  boxes.answers = {idYes};
  PasteTemplateClick(Core());
  Settle();
  EXPECT_EQ(boxes.LastText().rfind("Cannot paste template from clipboard", 0), 0u) << boxes.LastText();
  EXPECT_EQ(Texts(target), (std::vector<std::u16string>{u"Capital of France?", u"Paris"}));
  EXPECT_EQ(db.GetTitleText(target), u"France");
  EXPECT_EQ(Core().ComponentData().ComponentCount(), 2);
}

// A text on the clipboard wins over a picture beside it: the paste makes a text, after
// the question whether to make a new text component.
TEST_F(ElementClipboardTest, PasteTakesTextBeforeAPicture) {
  const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
  Core().GoToElement(n);
  Settle();
  auto* mime = new QMimeData;
  mime->setText(QStringLiteral("plain words"));
  QImage picture(32, 24, QImage::Format_RGB32);
  picture.fill(QColor(200, 20, 20));
  mime->setImageData(picture);
  QGuiApplication::clipboard()->setMimeData(mime);
  boxes.shown.clear();
  boxes.answers = {idYes};  // "Create new text component?"
  Core().Services().pasteFromClipboard();
  Settle();
  TComponentData& data = Core().ComponentData();
  ASSERT_EQ(data.ComponentCount(), 1) << boxes.LastText();
  EXPECT_EQ(data.GetComponentType(1), ctHTML);
  EXPECT_EQ(boxes.Count("MsgDialogYesNoCancel"), 1) << boxes.LastText();
  EXPECT_NE(GetComponentHTML(data, 1).find("plain words"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
