// The component commands' fixture: the element window on a fresh collection with the
// component command windows kept and given back, and helpers that trigger the component
// and element menus' items, drop on the canvas and make elements of given component types.
#pragma once

#include <algorithm>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QFontInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTableWidget>
#include <QHeaderView>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include "collection/collection_options.h"
#include "collection/titles.h"
#include "element_window/component_commands.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/element_clipboard_menu.h"
#include "element_window/forms/element_window_form_fixture.h"
#include "element_window/text_commands.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_geometry.h"
#include "registries/font_registry.h"
#include "registries/rich_members.h"
#include "registries/template_registry.h"
#include "foundation/file_choosing.h"
#include "foundation/window_placement.h"
#include "platform/program_folder.h"
#include "support/scripted_chooser.h"

namespace qv::test {

// An element's components as stored.
struct TStored {
  TStored(TDatabase& db, std::int32_t n) : data(db), dispose(data) { data.LoadElement(n); }
  TComponentData data;
  TDisposeOnExit dispose;
};

class ComponentMenuTest : public ElementWindowFormTest {
 public:
  void SetUp() override {
    ElementWindowFormTest::SetUp();
    saved_ = ComponentCommandWindows();
  }
  void TearDown() override {
    ComponentCommandWindows() = saved_;
    EmptyComponentClipBox();
    ElementWindowFormTest::TearDown();
  }
  QAction* Item(QMenu& menu, const char* name) {
    auto* action = menu.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  // Triggers an item of component n's menu.
  void Component(int n, const char* name) {
    std::unique_ptr<QMenu> menu(form->BuildComponentMenu(n));
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    if (QAction* a = Item(*menu, name)) {
      ASSERT_TRUE(a->isEnabled()) << name;
      a->trigger();
    }
    Settle();
  }
  // Import file (Ctrl+Q) on component n: the key reaches every type that can take a
  // file, a text among them, which the component menu does not offer it for.
  void ImportByKey(int n) {
    ImportFileIntoComponent(Core(), n);
    Settle();
  }
  void Element(const char* name) {
    std::unique_ptr<QMenu> menu(form->BuildElementMenu());
    if (QAction* a = Item(*menu, name)) {
      ASSERT_TRUE(a->isEnabled()) << name;
      a->trigger();
    }
    Settle();
  }
  // A drag of the mime data dropped on the paint box at the point.
  void Drop(const char* format, const QByteArray& payload, QPoint at) {
    QMimeData mime;
    mime.setData(format, payload);
    // As the window's event filter hands it on (a real drag needs the desktop's drag).
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(HandleComponentDrop(*form, form->PaintBox(), &enter));
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(HandleComponentDrop(*form, form->PaintBox(), &drop));
    Settle();
  }
  // An element with the components of the types, each 100 x 50 pixels, 60 pixels apart.
  std::int32_t AddElementOf(std::initializer_list<std::uint8_t> types) {
    const std::int32_t n = AddTopic();
    TComponentData data(db);
    data.SetElementNumber(n);
    int i = 0;
    for (std::uint8_t t : types) {
      ++i;
      data.NewComponent(i, t);
      if (t == ctText) data.SetTextMember(i, Texts().AddText(u"text " + std::u16string(1, char16_t(u'0' + i))), false);
      SetComponentRect(data, i, 10 + 30 * i, 60 * i, 100 + 10 * i, 50);
    }
    data.SetModified();
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  // The template registry window's stand-in: each request is kept with its code and
  // starting member, and the template of the name is accepted (none: nothing is). The
  // window offers Apply and Replace from the level Middle on.
  void ChooseTemplateNamed(const std::string& name) {
    Settings().level = 2;
    ComponentCommandWindows().requestTemplate = [this, name](int code, std::int32_t initial,
                                                             std::function<void(std::int32_t)> accepted) {
      requests.emplace_back(code, initial);
      auto* templates = dynamic_cast<TTemplateRegistry*>(db.GetRegistry(rkTemplate));
      ASSERT_NE(templates, nullptr);
      std::vector<std::string> names;
      std::vector<std::int32_t> members;
      {
        TRegistryFilesScope scope(templates);
        templates->ListTemplates(names, members);
      }
      for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return accepted(members[i]);
    };
  }
  std::vector<std::pair<int, std::int32_t>> requests;
  void SaveShown() {
    Core().SaveEditors();
    Core().SetModified(kModifiedOwn);
    Core().SaveElement();
  }

 private:
  TComponentCommandWindows saved_;
};

}  // namespace qv::test
