// Texts typed beyond ASCII into the program's own input boxes (the one-line box and the
// text input dialog), on the real windows: what the box offers is the stored text as it
// reads, and what is typed is stored and shown with every letter; where a stored place
// holds only the Windows code page, the box says which letters it cannot keep and asks
// again instead of storing "?".
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browsing/category_commands.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/component_commands.h"
#include "element_window/component_controls.h"
#include "element_window/player_links.h"
#include "foundation/cp1252.h"
#include "foundation/forms/msg_dialog.h"
#include "foundation/forms/picker_dialogs.h"
#include "foundation/forms/window_boxes.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_data.h"
#include "registries/forms/registry_form.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "shell/forms/exchange_commands.h"
#include "shell/forms/registry_windows.h"
#include "shell/main_menu.h"
#include "support/forms/main_with_element_window.h"
#include "support/forms/text_edit_web_view.h"

namespace qv {
namespace {

const char16_t* const kTyped = u"\u0141\u00f3d\u017a Stra\u00dfe \u03a3\u03bf\u03c6\u03af\u03b1 "
                               u"\u041c\u043e\u0441\u043a\u0432\u0430 \u65e5\u672c";

// The windows' own boxes, answered as a user would: each input box that shows is read
// (its proposal) and gets the next typed text (none left: cancelled); each message box
// is read and closed with its first button of Ok, No and Cancel.
class TTypist {
 public:
  TTypist() : previous_(InstallWindowMessageBoxes()) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(5);
  }
  ~TTypist() { InstallMessageBoxes(previous_); }
  TTypist(const TTypist&) = delete;
  TTypist& operator=(const TTypist&) = delete;

  std::deque<QString> typed;
  std::vector<QString> proposals;
  std::vector<QString> messages;

 private:
  void Answer() {
    // (A dialog that shows while a window is being activated may not be the application's
    // active modal widget yet: the visible modal windows are looked at too.)
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* window : QApplication::topLevelWidgets())
      if (modal == nullptr && window->isVisible() && window->isModal()) modal = window;
    if (modal == nullptr || !modal->isVisible()) return;
    if (auto* line = qobject_cast<QInputDialog*>(modal)) {
      proposals.push_back(line->textValue());
      if (typed.empty()) return line->reject();
      line->setTextValue(typed.front());
      typed.pop_front();
      line->accept();
    } else if (auto* text = dynamic_cast<TInputDlg*>(modal)) {
      proposals.push_back(text->Memo()->toPlainText());
      if (typed.empty()) return text->done(QDialog::Rejected);
      text->Memo()->setPlainText(typed.front());
      typed.pop_front();
      text->done(QDialog::Accepted);
    } else if (auto* box = dynamic_cast<TMsgDialog*>(modal)) {
      messages.push_back(box->MessageLabel()->text());
      for (const char* name : {"Ok", "No", "Cancel"}) {
        if (box->Button(name)->isVisibleTo(box)) return box->Button(name)->click();
      }
    } else {
      messages.push_back(modal->windowTitle());
      modal->close();
    }
  }

  TMessageBoxes* previous_;
  QTimer timer_;
};

struct TypedTextsTest : ::testing::Test, test::TMainWithElementWindow {
  TypedTextsTest() {
    previousMaker = InstallRegistryWebViewMaker(
        [](QWidget* parent) -> std::unique_ptr<TRegistryWebView> { return std::make_unique<test::TTextEditWebView>(parent); });
    InstallRegistryWindows(main);
  }
  ~TypedTextsTest() override {
    RemoveRegistryWindows();
    InstallRegistryWebViewMaker(std::move(previousMaker));
  }
  TRegistry& Registry(TRegistryKind kind) { return *db().GetRegistry(kind); }
  static std::u16string Name(TRegistry& registry, std::int32_t member) {
    std::int32_t m = member;
    return registry.GetMemberText(m);
  }
  // The member of the registry named so, 0 when none.
  static std::int32_t Named(TRegistry& registry, const std::u16string& name) {
    for (std::int32_t m = 1; m <= registry.GetMemberCount(); ++m)
      if (!registry.IsDeleted(m) && Name(registry, m) == name) return m;
    return 0;
  }
  TRegistryForm* OpenWindow(TMenuCommand command, TRegistryKind kind) {
    main.Commands().Run(command);
    return RegistryWindow(kind);
  }
  static std::vector<std::u16string> Rows(TRegistryForm* window) {
    std::vector<std::u16string> rows;
    for (int r = 0; r < window->Model().rowCount(); ++r)
      rows.push_back(window->Model().index(r, 0).data().toString().toStdU16String());
    return rows;
  }

  TRegistryWebViewMaker previousMaker;
  TTypist typist;
  std::int32_t other = 0;
};

// Every caller that stores a name or a title: the old text offered as it reads, the
// typed text stored and shown with every letter.
TEST_F(TypedTextsTest, TypedNamesAndTitlesAreStoredAndShownWithEveryLetter) {
  const std::u16string old = u"Krak\u00f3w \u2013 \u0107wiczenia";  // an en dash: in the code page; "ć": not
  struct {
    const char* caller;
    // Runs the command; what the registry window, the element window or the folder shows
    // afterwards (empty when the caller shows nothing of its own).
    std::function<std::vector<std::u16string>()> run;
    // What was stored, read back; `typed` is the text typed.
    std::function<std::u16string(const std::u16string& typed)> stored;
    std::u16string proposed;
  } const cases[] = {
      {"a text renamed in the text registry window",
       [&] {
         const std::int32_t m = Registry(rkText).AddText(old);
         TRegistryForm* window = OpenWindow(TMenuCommand::RegTexts, rkText);
         window->GoToMember(m);
         window->findChild<QPushButton*>("Rename")->click();
         return Rows(window);
       },
       [&](const std::u16string& typed) { return Name(Registry(rkText), Named(Registry(rkText), typed)); }, old},
      {"a text kept in the code page renamed beyond it",
       [&] {
         const std::int32_t m = Registry(rkText).AddText(u"code page");
         Registry(rkText).SetMemberFormat(m, mfAnsiText);
         Registry(rkText).RenameMember(m, "Stra\xDF" "e", false);
         TRegistryForm* window = OpenWindow(TMenuCommand::RegTexts, rkText);
         window->GoToMember(m);
         window->findChild<QPushButton*>("Rename")->click();
         return Rows(window);
       },
       [&](const std::u16string& typed) { return Name(Registry(rkText), Named(Registry(rkText), typed)); },
       u"Stra\u00dfe"},
      {"a member added in the registry window, kept in its name box",
       [&] {
         TRegistryForm* window = OpenWindow(TMenuCommand::RegTexts, rkText);
         window->findChild<QPushButton*>("Add")->click();
         auto* names = window->findChild<QComboBox*>("ComboBox1");
         std::vector<std::u16string> shown = Rows(window);
         for (int i = 0; i < names->count(); ++i) shown.push_back(names->itemText(i).toStdU16String());
         return shown;
       },
       [&](const std::u16string& typed) { return Name(Registry(rkText), Named(Registry(rkText), typed)); }, u""},
      {"a picture renamed in the text input dialog",
       [&] {
         const std::int32_t m = Registry(rkImage).AddText(old);
         Registry(rkImage).AskRenameMember(m, false);
         return std::vector<std::u16string>{};
       },
       [&](const std::u16string& typed) { return Name(Registry(rkImage), Named(Registry(rkImage), typed)); }, old},
      {"a template saved from the element window, named after the element's title",
       [&] {
         other = db().AddElement(0, 1, etTopic, 0);
         db().SetTitleText(other, old);
         Core().GoToElement(other);
         SaveAsTemplateClick(Core(), false);
         return std::vector<std::u16string>{};
       },
       [&](const std::u16string&) { return Name(Registry(rkTemplate), db().GetTemplate(other)); }, old},
      {"a translation registry named for an import, its file in the collection",
       [&] {
         RunTranslationImport(db(), [](const std::string&, const std::string&, bool) { return std::string(); });
         std::vector<std::u16string> files;
         for (const auto& entry : std::filesystem::directory_iterator(db().CollectionPath() + "/translat"))
           files.push_back(entry.path().filename().u16string());
         return files;
       },
       [&](const std::u16string&) { return Utf8ToWide(CollectionOptions().systemTranslation); }, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller);
    // Each caller its own name: a name taken already would ask about the conflict.
    const std::u16string typed = std::u16string(kTyped) + u" " + Utf8ToWide(std::to_string(&c - cases + 1));
    typist.typed = {QString::fromStdU16String(typed)};
    typist.proposals.clear();
    typist.messages.clear();
    const std::vector<std::u16string> shown = c.run();
    EXPECT_TRUE(typist.typed.empty()) << "no input box asked";
    ASSERT_GE(typist.proposals.size(), 1u);
    EXPECT_EQ(typist.proposals[0].toStdU16String(), c.proposed);
    EXPECT_EQ(c.stored(typed), typed);
    if (!shown.empty()) {
      const bool found = std::any_of(shown.begin(), shown.end(), [&](const std::u16string& s) {
        return s.find(typed) != std::u16string::npos;
      });
      EXPECT_TRUE(found) << QString::fromStdU16String(shown.front()).toStdString();
    }
    EXPECT_TRUE(typist.messages.empty()) << typist.messages.front().toStdString();
  }
}

// Where a stored place keeps its text in the Windows code page, the letters it lacks are
// named before anything is stored, the box asks again with the text as typed, and the
// text typed then is kept and shown.
TEST_F(TypedTextsTest, APlaceKeptInTheCodePageSaysWhichLettersItCannotKeep) {
  const std::u16string kept = u"Stra\u00dfe \u00e9t\u00e9 \u2013 3";
  struct {
    const char* caller;
    std::function<void()> run;
    // What was stored, as the code page reads it, and what shows it.
    std::function<std::u16string()> stored;
    std::function<std::u16string()> shown;
  } const cases[] = {
      {"a script's button caption",
       [&] {
         other = db().AddElement(0, 1, etTopic, 0);
         TComponentData data(db());
         data.SetElementNumber(other);
         data.NewComponent(1, ctScript);
         data.SetModified();
         data.Save(other);
         data.DisposeComponents();
         Core().GoToElement(other);
         Core().StoreCurrentComponent(1);
         ButtonTextClick(Core(), false);
       },
       [&] { return Cp1252ToWide(Core().ComponentData().GetPlayButtonText(1)); },
       [&] { return Core().Components().Control(1)->Text(); }},
      {"a branch made a category",
       [&] {
         other = db().AddElement(0, 1, etTopic, 0);
         ConvertToCategory(db(), other);
       },
       [&] { return Name(Registry(rkCategory), db().GetCategory(other)); },
       [&] { return Cp1252ToWide(db().GetCategoryName(db().GetCategory(other))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller);
    typist.typed = {QString::fromStdU16String(kTyped), QString::fromStdU16String(kept)};
    typist.proposals.clear();
    typist.messages.clear();
    c.run();
    EXPECT_TRUE(typist.typed.empty());
    ASSERT_EQ(typist.messages.size(), 1u);
    const QString message = typist.messages[0];
    for (const char16_t* letter : {u"\u0141", u"\u017a", u"\u03a3", u"\u041c", u"\u65e5"})
      EXPECT_TRUE(message.contains(QString::fromStdU16String(letter))) << message.toStdString();
    EXPECT_FALSE(message.contains(QChar(u'\u00df'))) << "the code page has it";
    ASSERT_EQ(typist.proposals.size(), 2u);
    EXPECT_EQ(typist.proposals[1].toStdU16String(), kTyped) << "asked again with the text typed";
    EXPECT_EQ(c.stored().substr(0, 20), kept.substr(0, 20));
    EXPECT_EQ(c.shown().substr(0, 20), kept.substr(0, 20));
  }
}

}  // namespace
}  // namespace qv
