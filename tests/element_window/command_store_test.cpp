// The element window's commands store what they change as they return: the element read
// back from the collection's files holds the change while the window still shows the
// element (a program killed then would lose nothing).
#include "element_window/command_store.h"

#include <array>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "element_window/component_commands.h"
#include "element_window/element_players.h"
#include "element_window/element_window_fixture.h"
#include "element_window/image_zoom.h"
#include "element_window/media_paste.h"
#include "element_window/player_links.h"
#include "element_window/player_panels.h"
#include "element_window/reading.h"
#include "element_window/text_commands.h"
#include "foundation/image_files.h"
#include "foundation/store_journal.h"
#include "foundation/unit_conversion.h"
#include "registries/component_texts.h"
#include "registries/member_files.h"
#include "registries/registry_host.h"
#include "registries/templates.h"
#include "collection/collection_options.h"
#include "platform/ini_file.h"
#include "foundation/fonts.h"
#include "registries/font_registry.h"
#include "support/tone_wav.h"

namespace qv::test {
namespace {

// The components of the element every command works on.
enum : int { kQuestion = 1, kAnswer, kHtml, kImage, kLine, kRect, kSound, kScript };

class CommandStore : public ElementWindowTest {
 public:
  // The answer made current and put into editing, "typed answer" typed into its editor
  // and not yet stored (null when the editor has no memo).
  TMemoryEditor* TypeIntoTheAnswer() {
    Current(kAnswer);
    window->SetComponentState(kAnswer, emEditing);
    auto* editor = dynamic_cast<TMemoryEditor*>(window->Components().Editor(kAnswer));
    if (editor == nullptr || !editor->memo) return nullptr;
    editor->memo->SetText(u"typed answer");
    editor->memo->SetModified(true);
    return editor;
  }
  // A new item with one component of each kind the commands act on, shown.
  std::int32_t ShowElement() {
    const std::int32_t n = db.AddElement(0, 1, etItem, 0);
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(n);
    const std::uint8_t types[] = {ctText, ctText, ctHTML, ctImage, ctDownLine, ctRect, ctSound, ctScript};
    for (int k = 1; k <= 8; ++k) data.NewComponent(k, types[k - 1]);
    data.SetTextMember(kQuestion, Texts().AddText(u"question"), false);
    data.SetTextMember(kAnswer, Texts().AddText(u"answer"), false);
    data.MakeAnswerComponent(kAnswer);
    data.SetModified();
    data.Save(n);
    window->GoToElement(n);
    EXPECT_EQ(window->DisplayedElement(), n);
    return n;
  }
  void Current(int n) { window->StoreCurrentComponent(static_cast<std::uint8_t>(n)); }
  // The question made current and edited, its editor holding the text with the range
  // selected.
  void EditQuestion(const std::u16string& text, int start, int length) {
    Current(kQuestion);
    window->SetComponentState(kQuestion, emEditing);
    TComponentControl* memo = window->Components().Editor(kQuestion)->Memo();
    memo->SetText(text);
    memo->SetTextSelection(start, length);
  }
  // The HTML text made current and edited, its view showing `selected` selected.
  void EditHtml(const std::u16string& selected) {
    Current(kHtml);
    window->SetComponentState(kHtml, emEditing);
    auto& view = dynamic_cast<TMemoryControl&>(*window->Components().Control(kHtml));
    view.text = u"<p>Run " + selected + u" now</p>";
    view.selectedHtml = view.selectedText = selected;
    view.plainText = u"Run " + selected + u" now";
  }
  std::u16string QuestionText(TComponentData& d) {
    std::int32_t member = d.GetTextMember(kQuestion);
    return member > 0 ? Texts().GetMemberText(member) : std::u16string();
  }
  static bool HtmlHolds(TComponentData& d, const char* text) {
    return GetComponentHTML(d, kHtml).find(text) != std::string::npos;
  }
  // Element n as its files hold it, merged with its template.
  struct TStored {
    explicit TStored(TDatabase& db) : own(db), templateData(db), merged(db) {}
    TComponentData own, templateData, merged;
    TDisposeOnExit disposeOwn{own}, disposeTemplate{templateData}, disposeMerged{merged};
  };
  std::unique_ptr<TStored> Stored(std::int32_t n) {
    auto stored = std::make_unique<TStored>(db);
    db.MergeComponentData(n, stored->own, stored->templateData, stored->merged);
    return stored;
  }
};

TEST_F(CommandStore, EachCommandIsStoredWhenItReturns) {
  const std::int32_t other = AddItem(u"other");
  const std::int32_t linked = Texts().AddText(u"linked text");
  bool transparent = false, fullHtml = false;
  std::uint8_t panel = 0;
  int movedLeft = 0;
  struct {
    const char* command;
    std::function<void()> run;
    std::function<bool(TComponentData&)> stored;
  } const rows[] = {
      {"Default color", [&] { Current(kQuestion), MIDefaultColorClick(*window); },
       [](const TComponentData& d) { return d.GetComponentColor(kQuestion) == 0; }},
      {"Component color", [&] { SetComponentColor(*window, kQuestion, 0x00FF00, kModifiedTemplate); },
       [](const TComponentData& d) { return d.GetComponentColor(kQuestion) == 0x00FF00; }},
      {"Element color", [&] { SetElementColor(*window, 0x123456); },
       [](const TComponentData& d) { return d.GetElementColor() == 0x123456; }},
      {"Transparent",
       [&] {
         transparent = !window->ComponentData().GetTransparent(kQuestion);
         SetTransparent(*window, kQuestion, transparent);
       },
       [&](const TComponentData& d) { return d.GetTransparent(kQuestion) == transparent; }},
      {"Read only", [&] { SetReadOnly(*window, kHtml, true); },
       [](const TComponentData& d) { return d.GetReadOnly(kHtml); }},
      {"Line width", [&] { SetLineWidth(*window, kLine, 7); },
       [](const TComponentData& d) { return d.GetLineWidth(kLine) == 7; }},
      {"Scaled", [&] { SetScaled(*window, window->ComponentData().Parameters().Scaled == 0); },
       [](const TComponentData& d) { return d.Parameters().Scaled == 0; }},
      {"Display at", [&] { SetDisplayAt(*window, kQuestion, 0x05); },
       [](const TComponentData& d) { return d.GetDisplayAt(kQuestion) == 0x05; }},
      {"Play at", [&] { SetPlayAt(*window, kSound, 0x0A); },
       [](const TComponentData& d) { return d.GetPlayAt(kSound) == 0x0A; }},
      {"Answer", [&] { Current(kQuestion), MIAnswerClick(*window); },
       [](const TComponentData& d) { return d.IsAnswerComponent(kQuestion); }},
      {"Alignment", [&] { Current(kQuestion), SetAlignment(*window, 2); },
       [](const TComponentData& d) { return d.GetAlignment(kQuestion) == 2; }},
      {"Full HTML",
       [&] {
         fullHtml = !window->ComponentData().IsFullHTML(kHtml);
         Current(kHtml), ToggleFullHtml(*window);
       },
       [&](const TComponentData& d) { return d.IsFullHTML(kHtml) == fullHtml; }},
      {"RTL text",
       [&] {
         window->ComponentData().SetFullHTML(kHtml, false);
         window->SetModified(kModifiedOwn);
         window->SaveElement();
         Current(kHtml);
         window->SetComponentState(kHtml, emEditing);
         RtlTextClick(*window);
       },
       [](const TComponentData& d) { return d.IsFullHTML(kHtml); }},
      {"Hyperlink", [&] { SetHyperlink(*window, kQuestion, other); },
       [&](const TComponentData& d) { return d.GetHyperlink(kQuestion) == other; }},
      {"Play on click",
       [&] {
         boxes.inputs.push_back(std::to_string(kSound));
         Current(kQuestion), PlayOnClickClick(*window);
       },
       [](const TComponentData& d) { return d.GetClickPlay(kQuestion) == kSound; }},
      {"Button text",
       [&] {
         boxes.inputs.push_back("Go");
         Current(kScript), ButtonTextClick(*window, false);
       },
       [](const TComponentData& d) { return d.GetPlayButtonText(kScript) == "Go"; }},
      {"Extract", [&] { window->Players().SetExtraction(kSound, 100, 200); },
       [](const TComponentData& d) {
         std::int32_t start = 0, end = 0;
         d.GetPlayRange(kSound, start, end);
         return start == 100 && end == 200;
       }},
      {"Continuous", [&] { window->Players().ToggleContinuous(kSound); },
       [](const TComponentData& d) { return d.GetContinuous(kSound); }},
      {"AutoPlay", [&] { window->Players().SetAutoPlay(false); },
       [](const TComponentData& d) { return !d.GetAutoPlay(); }},
      {"Panel",
       [&] {
         panel = window->ComponentData().GetPanel(kSound) == kPanelSlider ? kPanelButtons : kPanelSlider;
         SetPlayerPanel(*window, kSound, panel);
       },
       [&](const TComponentData& d) { return d.GetPanel(kSound) == panel; }},
      {"Trim", [&] { window->ImageZoom().SetImageMargins(kImage, TCropMargins{10, 20, 90, 80}); },
       [](const TComponentData& d) {
         std::array<std::uint8_t, 4> margins{};
         d.GetImageScaling(kImage, margins);
         return margins != std::array<std::uint8_t, 4>{};
       }},
      {"Read-point", [&] { Current(kHtml), SetReadPoint(*window); },
       [](const TComponentData& d) { return d.Parameters().ReadPointComponent == kHtml; }},
      {"Draw component",
       [&] {
         window->Components().StartDrawing(ctRect, 300, 300);
         window->Components().AddDrawnComponent(300, 300, 360, 340);
       },
       [](const TComponentData& d) { return d.ComponentCount() == 9 && d.GetComponentType(9) == ctRect; }},
      {"Move editor",
       [&] {
         Current(kQuestion);
         window->SetComponentState(kQuestion, emEditing);
         TComponentEditor* editor = window->Components().Editor(kQuestion);
         movedLeft = GetComponentRect(window->ComponentData(), kQuestion).Left + 40;
         TComponentRect r = editor->Bounds();
         r.Left += 40;
         editor->SetBounds(r);
         window->Components().EditorMoveEnded(kQuestion);
       },
       [&](const TComponentData& d) { return GetComponentRect(d, kQuestion).Left == movedLeft; }},
      {"Keyboard move",
       [&] {
         Current(kQuestion);
         window->SetComponentState(kQuestion, emDragging);
         movedLeft = GetComponentRect(window->ComponentData(), kQuestion).Left;
         for (int i = 0; i < 5; ++i) window->Components().DragComponents(1, 0);
       },
       [&](const TComponentData& d) { return GetComponentRect(d, kQuestion).Left > movedLeft; }},
      {"Link member", [&] { window->Components().LinkMemberToComponent(kQuestion, rkText, linked); },
       [&](const TComponentData& d) { return d.GetTextMember(kQuestion) == linked; }},
      {"Units in a text", [&] { EditQuestion(u"It is 5 tall", 6, 1), ConvertUnits(*window, ucInch); },
       [&](TComponentData& d) { return QuestionText(d) == u"It is 12.7 cm tall"; }},
      {"Units in an HTML text", [&] { EditHtml(u"5"), ConvertUnits(*window, ucInch); },
       [](TComponentData& d) { return HtmlHolds(d, "Run 12.7 cm now"); }},
      {"Time to speed in a text",
       [&] {
         boxes.inputs.push_back("3");
         EditQuestion(u"Done in 1:30:00", 8, 7), TimeToSpeed(*window);
       },
       [&](TComponentData& d) { return QuestionText(d) == u"Done in    (2 km/h to cover 3 km in 1.5 hours)"; }},
      {"Time to speed in an HTML text",
       [&] {
         boxes.inputs.push_back("3");
         EditHtml(u"1:30:00"), TimeToSpeed(*window);
       },
       [](TComponentData& d) { return HtmlHolds(d, "(2 km/h to cover 3 km in 1.5 hours)"); }},
      {"Web address link",
       [&] {
         boxes.inputs.push_back("a.org/page");
         EditHtml(u"page"), LinkToUrlClick(*window);
       },
       [](TComponentData& d) { return HtmlHolds(d, "<a href=\"http://a.org/page\">page</a>"); }},
      {"Link selected",
       [&] {
         window->SetComponentState(kQuestion, emEditing);
         window->Components().LinkSelection(rkText, linked);
       },
       [&](TComponentData& d) { return d.GetTextMember(kQuestion) == linked; }},
      {"Delete registry link",
       [&] {
         boxes.answers = {idYes};
         Current(kQuestion), window->Components().MIDeleteLinkClick();
       },
       [](TComponentData& d) { return d.GetTextMember(kQuestion) == 0; }},
      {"Reading template", [&] { window->CreateReadingTemplate(); },
       [](const TComponentData& d) { return d.ComponentCount() == 1 && d.GetComponentType(1) == ctHTML; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    const std::int32_t n = ShowElement();
    row.run();
    EXPECT_EQ(window->DisplayedElement(), n);
    EXPECT_EQ(window->ModifiedFlags(), 0);
    EXPECT_TRUE(row.stored(Stored(n)->merged));
    boxes.inputs.clear();
    boxes.answers.clear();
  }
}

// The collection values these commands keep (the defaults of new components, the RTL
// switch) are in the collection's options file when the command returns.
TEST_F(CommandStore, CollectionValuesACommandKeepsAreOnDiskWhenItReturns) {
  const std::int32_t font = AddFontMember("chosen");
  ComponentCommandWindows().askDisplayTime = [](std::uint8_t, const std::string&) { return std::uint8_t{0x03}; };
  struct {
    const char* section;
    const char* key;
    std::function<void()> run;
    int stored;
  } const rows[] = {
      {"Default", "Use RTL", [&] { ToggleUseRtl(*window); }, 1},
      {"Defaults", "Text Align", [&] { Current(kQuestion), SetAlignment(*window, 1); }, 1},
      {"Defaults", "Sound Display At", [&] { Current(kSound), MIDisplayAtClick(*window); }, 0x03},
      {"Defaults", "Sound Display At", [&] { Current(kSound), MIAnswerClick(*window); }, 0xD7},
      {"Defaults", "Text Background Color",
       [&] { SetComponentColor(*window, kQuestion, 0x00FF00, kModifiedTemplate); }, 0x00FF00},
      {"Defaults", "Text Font", [&] { window->Components().LinkRegistryMember(kQuestion, font, rkFont); }, font},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.section) + " " + row.key);
    ShowElement();
    row.run();
    TIniFile onDisk(db.CollectionIni()->FileName());
    EXPECT_EQ(onDisk.ReadInteger(row.section, row.key, -2), row.stored);
  }
  ComponentCommandWindows().askDisplayTime = nullptr;
}

// AutoPlay belongs to the layout an element takes from its template: switched off on an
// element that uses one, it stays off when the element is shown again.
// Deleting a component, or the components chosen in the check list, stores what was
// changed before and every removal in one store operation.
// Cut, Delete and Undo in a text: the text left and the component holding it are one
// store operation, never a text stored without its component.
TEST_F(CommandStore, CutDeleteAndUndoInATextAreOneStoreOperation) {
  const std::int32_t n = ShowElement();
  const struct {
    const char* command;
    void (*run)(TElWind&);
    const char16_t* text;
  } rows[] = {{"Cut", CutComponentText, u"hello World"},
              {"Delete", DeleteComponentText, u"good Night"},
              {"Undo", UndoComponentText, u"nice Day"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    EditQuestion(row.text, 5, 4);
    std::set<std::uint64_t> operations;
    int writes = 0;
    InstallStoreWriteProbe([&](std::int64_t) {
      ++writes;
      if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
    });
    row.run(*window);
    InstallStoreWriteProbe(nullptr);
    EXPECT_GT(writes, 0);
    EXPECT_EQ(operations.size(), 1u);
    // The stored element holds the text the window shows, not a member the text left.
    EXPECT_EQ(Stored(n)->merged.GetTextMember(kQuestion), window->ComponentData().GetTextMember(kQuestion));
  }
}

TEST_F(CommandStore, DeletingComponentsIsOneStoreOperation) {
  const std::int32_t n = ShowElement();
  const struct {
    const char* command;
    std::function<void()> run;
    int left;
  } rows[] = {
      {"Delete component",
       [&] {
         boxes.answers = {idYes};
         Current(kRect), window->Components().MIDeleteComponentClick();
       },
       7},
      {"Delete components",
       [&] {
         boxes.checklists.push_back({true, false, true, false, false, false, true});
         boxes.answers = {idYes};
         window->Components().MIDeleteAllClick();
       },
       4},
      {"Done on an element with children", [&] { window->Components().DeleteAllComponents(); }, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    // A change not stored yet goes with the command.
    window->ComponentData().SetDisplayAt(kQuestion, 0x07);
    window->SetModified(kModifiedOwn);
    std::set<std::uint64_t> operations;
    InstallStoreWriteProbe([&](std::int64_t) {
      if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
    });
    row.run();
    InstallStoreWriteProbe(nullptr);
    EXPECT_EQ(operations.size(), 1u);
    EXPECT_EQ(window->ComponentData().ComponentCount(), row.left);
    const auto stored = Stored(n);
    EXPECT_EQ(stored->merged.ComponentCount(), row.left);
  }
}

TEST_F(CommandStore, AutoPlayLastsUnderATemplate) {
  TComponentData layout(db);
  TDisposeOnExit dispose(layout);
  layout.NewComponent(1, ctText);
  layout.NewComponent(2, ctText);
  auto& templates = static_cast<TTemplateRegistry&>(*db.GetRegistry(rkTemplate));
  const std::int32_t member = templates.AddTemplate("layout", 0, true, layout);
  ASSERT_GT(member, 0);
  const std::int32_t n = AddItem(u"Q"), other = AddItem(u"other");
  db.SetTemplate(n, member);
  window->GoToElement(n);
  ASSERT_EQ(window->TemplateUsed(), member);
  ASSERT_TRUE(window->ComponentData().GetAutoPlay());
  window->Players().SetAutoPlay(false);
  EXPECT_FALSE(Stored(n)->merged.GetAutoPlay());
  window->GoToElement(other);
  window->GoToElement(n);
  EXPECT_FALSE(window->ComponentData().GetAutoPlay());
}

// Typing in another component's editor goes on undisturbed: its text is stored with the
// command, its caret and selection stay where they were.
TEST_F(CommandStore, TheTextTypedElsewhereIsStoredAndItsCaretStays) {
  const std::int32_t n = ShowElement();
  TMemoryEditor* editor = TypeIntoTheAnswer();
  ASSERT_TRUE(editor && editor->memo);
  editor->memo->SetTextSelection(3, 2);
  SetLineWidth(*window, kLine, 5);
  int start = 0, length = 0;
  editor->memo->TextSelection(start, length);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(editor->memo->Text(), u"typed answer");
  EXPECT_EQ(window->Components().GetComponentState(kAnswer), emEditing);
  auto stored = Stored(n);
  EXPECT_EQ(stored->merged.GetLineWidth(kLine), 5);
  std::int32_t answer = stored->merged.GetTextMember(kAnswer);
  EXPECT_EQ(Texts().GetMemberText(answer), u"typed answer");
}

// Setting the element's colour loads the components again: what is typed in an open
// editor is stored first and is still there afterwards.
TEST_F(CommandStore, TheElementColorKeepsTheTextTypedInAnOpenEditor) {
  const std::int32_t n = ShowElement();
  TMemoryEditor* editor = TypeIntoTheAnswer();
  ASSERT_TRUE(editor && editor->memo);
  SetElementColor(*window, 0x654321);
  std::int32_t answer = window->ComponentData().GetTextMember(kAnswer);
  EXPECT_EQ(Texts().GetMemberText(answer), u"typed answer");
  auto stored = Stored(n);
  EXPECT_EQ(stored->merged.GetElementColor(), 0x654321);
  answer = stored->merged.GetTextMember(kAnswer);
  EXPECT_EQ(Texts().GetMemberText(answer), u"typed answer");
}

// A sound or a picture pasted from the clipboard (into the empty component of its kind,
// into a new one, over the one a component shows) is one store operation: the component's
// link and the caption a sound shows are stored as the paste returns, the name question
// answered or not.
TEST_F(CommandStore, APastedSoundOrPictureIsStoredWithWhatItShows) {
  const std::int32_t n = ShowElement();
  const struct {
    const char* paste;
    bool picture;
    char choice;       // the answer to "How do you want to add data?" (0: not asked)
    const char* name;  // the answer to the name question ("\x1b": cancelled)
    int target;
  } rows[] = {{"a sound into the empty sound", false, 0, "first tone", kSound},
              {"a sound into a new component", false, 'N', "second tone", kScript + 1},
              {"a sound over the sound", false, 'O', "\x1b", kSound},
              {"a picture into the empty picture", true, 0, "first picture", kImage},
              {"a picture over the picture", true, 'O', "second picture", kImage}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.paste);
    const std::string file = PastedFileName(*window, row.picture ? ".jpg" : ".wav");
    ASSERT_FALSE(file.empty());
    WriteBytes(file, row.picture ? std::string("\xFF\xD8\xFF\xE0 picture") : ToneWav());
    if (row.choice != 0) boxes.choices = {row.choice};
    boxes.answers = {idNo, idNo};  // no picture template; a new sound is not tiled with the other
    boxes.texts = {row.name};
    const int current = row.picture ? kImage : kSound;
    Current(current);
    std::set<std::uint64_t> operations;
    int writes = 0;
    InstallStoreWriteProbe([&](std::int64_t) {
      ++writes;
      if (const std::uint64_t serial = StoreOperationSerial()) operations.insert(serial);
    });
    // A sound's paste asks where the sound goes before its operation begins.
    std::uint64_t operationWhileAsked = 0;
    boxes.onChoices = [&] { operationWhileAsked = StoreOperationSerial(); };
    const bool pasted = row.picture ? PasteImageFile(*window, current, file, 64) : PasteSoundFile(*window, current, file);
    boxes.onChoices = nullptr;
    InstallStoreWriteProbe(nullptr);
    if (!row.picture) {
      EXPECT_EQ(operationWhileAsked, 0u);
    }
    EXPECT_TRUE(pasted) << ::testing::PrintToString(boxes.Texts());
    EXPECT_GT(writes, 0);
    EXPECT_EQ(operations.size(), 1u);
    TComponentData& shown = window->ComponentData();
    const TRegistryKind kind = row.picture ? rkImage : rkSound;
    ASSERT_GT(shown.GetComponentMember(row.target, kind), 0);
    const auto stored = Stored(n);
    EXPECT_EQ(stored->merged.GetComponentMember(row.target, kind), shown.GetComponentMember(row.target, kind));
    if (row.picture) continue;
    const std::u16string caption = GetComponentText(shown, row.target);
    EXPECT_FALSE(caption.empty());
    EXPECT_EQ(GetComponentText(stored->merged, row.target), caption);
  }
  // A sound linked takes its member's name as its caption, as plain text: "<x>" and "&"
  // stay letters, and every letter is named in the question.
  const std::string wav = PastedFileName(*window, ".wav");
  WriteBytes(wav, ToneWav());
  std::int32_t named = 0;
  {
    TQuietRegistries quiet;
    named = ImportRegistryFile(db, *db.GetRegistry(rkSound), wav, "Tones <x> & \xC3\x84", false, true, 0);
  }
  ASSERT_GT(named, 0);
  boxes.shown.clear();
  boxes.answers = {idYes, idNo};  // replace the caption; keep the member it showed
  window->Components().LinkMemberToComponent(kSound, rkSound, named);
  EXPECT_EQ(GetComponentText(window->ComponentData(), kSound), u"Tones <x> & \u00c4");
  EXPECT_EQ(GetComponentText(Stored(n)->merged, kSound), u"Tones <x> & \u00c4");
  const std::vector<std::string> asked = boxes.Texts();
  ASSERT_FALSE(asked.empty());
  EXPECT_NE(asked[0].find("With: Tones <x> & \xC3\x84"), std::string::npos) << asked[0];
}

}  // namespace
}  // namespace qv::test
