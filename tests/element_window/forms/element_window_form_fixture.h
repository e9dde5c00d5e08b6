// The element window on the screen over a fresh collection: the collection, clock and
// helpers of the core's fixture, with the window form in place of the recording view.
// Controls are found by their names and clicked; what the form shows and what reached
// the disk is read back.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "element_window/element_window_fixture.h"
#include "element_window/forms/element_window_form.h"
#include "registries/component_geometry.h"

namespace qv::test {

class ElementWindowFormTest : public ElementWindowTest {
 public:
  void SetUp() override {
    ElementWindowTest::SetUp();
    if (HasFatalFailure()) return;
    window.reset();  // the form owns the element window here
    form = std::make_unique<TElWindForm>(db);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    form.reset();
    ElementWindowTest::TearDown();
  }

  // An item whose question and answer stand one below the other where a window shows them.
  std::int32_t AddPlacedItem(const std::u16string& question, const std::u16string& answer) {
    const std::int32_t n = AddItem(question, answer);
    TComponentData data(db);
    EXPECT_TRUE(data.LoadElement(n));
    SetComponentRect(data, 1, 20, 20, 560, 60);
    SetComponentRect(data, 2, 20, 100, 560, 60);
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  TElWind& Core() { return form->Core(); }
  QPushButton* Find(const char* name) {
    auto* button = form->findChild<QPushButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
  // Clicks the button of that name when it stands on the page shown and is enabled; the
  // posted messages are handled afterwards.
  void Click(const char* name) {
    QPushButton* button = Find(name);
    if (!button) return;
    ASSERT_TRUE(button->isVisible()) << name << " is not on the page shown";
    ASSERT_TRUE(button->isEnabled()) << name << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
  }
  // The item is learned today and comes back tomorrow: learning starts there, at its
  // question.
  void LearnTomorrow(std::int32_t n) {
    Memorize(n);
    GoToDay(2);
    Click("Learn");
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  std::string Page() const {
    QWidget* page = form->LearningBar()->currentWidget();
    return page ? page->objectName().toStdString() : "";
  }
  // The components whose widgets show on the paint box, with their texts.
  std::vector<std::pair<int, std::string>> Shown() const {
    std::vector<std::pair<int, std::string>> out;
    for (int n = 1; n <= Core().ComponentData().ComponentCount(); ++n) {
      QWidget* widget = form->ComponentWidget(n);
      if (!widget || !widget->isVisible()) continue;
      std::string text;
      if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text().toStdString();
      out.emplace_back(n, text);
    }
    return out;
  }
  TElWind& Core() const { return form->Core(); }
  static void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                        Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
  }

  std::unique_ptr<TElWindForm> form;
};

}  // namespace qv::test
