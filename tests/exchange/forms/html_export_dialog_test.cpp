// "HTML Export": coming to the price edit in any way (a click, the keyboard, typing)
// selects "Commercial", and a price is kept only for a commercial collection.
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include "../exchange_collection.h"
#include "exchange/forms/html_export_dialog.h"
#include "exchange/html_export.h"
#include "platform/ini_file.h"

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

}  // namespace
}  // namespace qv
