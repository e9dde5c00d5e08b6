// The registry windows of the running program.
#include "shell/forms/registry_windows.h"
#include "foundation/forms/qt_text.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMenu>
#include <QPointer>
#include <array>
#include <filesystem>

#include "browsing/element_search.h"
#include "browsing/forms/browser_window.h"
#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/file_choosing.h"
#include "element_window/component_commands.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "element_window/text_commands.h"
#include "exchange/filter_files.h"
#include "exchange/registry_text_import.h"
#include "element_window/forms/media_player_qt.h"
#include "element_window/media_player.h"
#include "foundation/file_choosing.h"
#include "foundation/message_boxes.h"
#include "foundation/report_file.h"
#include "platform/program_folder.h"
#include "browsing/forms/contents_window.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/template_viewer_qt.h"
#include "element_window/forms/registry_web_view.h"
#include "shell/forms/main_frame.h"
#include "shell/forms/status_bar.h"
#include "shell/forms/toolbars.h"
#include "statistics/forms/stats_form.h"
#include "shell/forms/program_services.h"
#include "shell/window_layouts.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "registries/forms/pronunciation_dialogs.h"
#include "registries/forms/registry_form.h"
#include "registries/component_data.h"
#include "registries/member_commands.h"
#include "registries/registry.h"
#include "shell/forms/browser_windows.h"
#include "shell/forms/exchange_commands.h"
#include "shell/forms/main_form.h"
#include "collection/registry_file_choice.h"
#include "foundation/file_choosing.h"

namespace qv {

namespace {

struct TRegistryWindows {
  TQVMain* main = nullptr;
  TRegistryWebViewMaker webViewMaker;
  std::array<QPointer<TRegistryForm>, 18> forms;
  QPointer<TRegistryForm> active;
};

TRegistryWindows& State() {
  static TRegistryWindows state;
  return state;
}

TDatabase* Database() {
  TQVMain* main = State().main;
  if (!main || !main->Shell().HasDatabase() || !main->Shell().Database().CollectionOpen()) return nullptr;
  return &main->Shell().Database();
}

// The selected text of the focused edit (the element window's text components).
std::string SelectedText() {
  QWidget* focus = QApplication::focusWidget();
  QString text;
  if (auto* edit = qobject_cast<QTextEdit*>(focus)) text = edit->textCursor().selectedText();
  else if (auto* line = qobject_cast<QLineEdit*>(focus)) text = line->selectedText();
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) text = plain->textCursor().selectedText();
  return Utf8ToCp1252(text.toStdString());
}

// The window layouts of the running program; nullptr in a bare main window.
TWindowLayouts* Layouts() {
  auto* program = dynamic_cast<TProgramMainForm*>(State().main);
  return program && program->Frame() ? &program->Frame()->Layouts() : nullptr;
}

// The sound and video windows play through the program's media players.
class TRegistryMediaPlayer final : public TRegistryPlayer {
 public:
  explicit TRegistryMediaPlayer(std::unique_ptr<TMediaPlayer> player) : player_(std::move(player)) {}
  bool Open(const std::string& path, QWidget* display) override {
    // The file leaves any other player of the program that holds it.
    if (!player_->IsOpen() || player_->FileName() != path) CloseOtherPlayersOf(path, player_.get());
    if (!player_->Open(path)) return false;
    auto* qt = dynamic_cast<TQtMediaPlayer*>(player_.get());
    QWidget* picture = qt ? qt->VideoWidget() : nullptr;
    if (display && picture && picture->parentWidget() != display) {
      // The panel takes the picture over (and frees it with itself).
      if (display->layout()) display->layout()->addWidget(picture);
      else picture->setParent(display);
    }
    if (picture) picture->show();
    return true;
  }
  void Play() override { player_->Play(true); }
  void Close() override { player_->Close(); }
  bool IsOpen() const override { return player_->IsOpen(); }

 private:
  std::unique_ptr<TMediaPlayer> player_;
};

TRegistryWindowServices Services() {
  TRegistryWindowServices s;
  s.makePlayer = [](bool video) -> std::unique_ptr<TRegistryPlayer> {
    std::unique_ptr<TMediaPlayer> player = MakeMediaPlayer(video);
    if (!player) return nullptr;
    return std::make_unique<TRegistryMediaPlayer>(std::move(player));
  };
  s.makeWebView = [](QWidget* parent) {
    return State().webViewMaker ? State().webViewMaker(parent) : MakeRegistryWebView(parent);
  };
  s.reloadElement = [] {
    if (TElWind* w = State().main ? State().main->ElementWindow() : nullptr) w->RequestReload(false);
  };
  s.reloadComponents = [] {
    if (TElWind* w = State().main ? State().main->ElementWindow() : nullptr) {
      w->RequestReload(false);
      w->Components().ReloadComponents(true);
      // The title may be one of the texts replaced: the caption shows it as stored now.
      if (const std::int32_t n = w->DisplayedElement(); n != 0) w->SetCaption(w->Database().GetTitleText(n));
    }
    auto* program = dynamic_cast<TProgramMainForm*>(State().main);
    if (TContents* contents = program ? program->ContentsWindow() : nullptr) contents->ReloadTree();
  };

  s.saveLayout = [] {
    if (TWindowLayouts* layouts = Layouts()) {
      layouts->SaveLayout("Last used", false);
      layouts->PushLayoutName("Last used");
    }
  };
  s.restoreLayout = [] {
    TWindowLayouts* layouts = Layouts();
    if (!layouts) return;
    const std::string top = layouts->PeekLayoutName();
    if (top == "Browser" || top == "Contents") return;
    const std::string name = layouts->PopLayoutName();
    if (!name.empty()) layouts->RestoreLayout(name);
  };
  s.elementWindowSize = [] {
    QWidget* window = State().main ? State().main->ElementWindowWidget() : nullptr;
    return window ? window->size() : QSize();
  };
  s.activeChanged = [](TRegistryForm* form, bool active) {
    TRegistryWindows& state = State();
    if (active) state.active = form;
    else if (state.active == form) state.active = nullptr;
    // The Edit > Menus item that holds Alt+F10 follows the active registry window through
    // the menu's state, read when a key is routed or a menu is shown.
    TToolbarDock* dock = state.main ? state.main->Toolbars() : nullptr;
    if (!dock) return;
    if (active) dock->HideToolbars();
    else dock->ShowToolbars();
  };
  s.browseFile = [](const std::string& file, const std::string& caption) {
    TBrowser* browser = OpenSubsetBrowser(file);
    if (browser) browser->setWindowTitle(ScreenTextToQString(caption));
    return browser != nullptr;
  };
  s.goToElement = [](std::int32_t element) {
    if (State().main) State().main->GoToElement(element);
  };
  s.selectAnother = [](TRegistryKind kind, std::int32_t given) {
    TToolbarDock* dock = State().main ? State().main->Toolbars() : nullptr;
    if (dock == nullptr) return false;
    return kind == rkCategory ? dock->SelectAnotherCategory(given) : dock->SelectAnotherTasklist(given);
  };
  s.openAt = [](TRegistryKind kind, const std::string& name) {
    if (TRegistryForm* form = OpenRegistryWindow(kind)) form->LocateName(name);
  };
  s.chooseExportFile = [](const std::string& folder, const std::string& proposed) {
    TQVMain* main = State().main;
    return main && main->chooseTextFile ? main->chooseTextFile(folder, proposed, true) : std::string();
  };
  s.insertMember = [](TRegistryKind kind, std::int32_t member, bool newElement) -> std::int32_t {
    TElWind* w = State().main ? State().main->ElementWindow() : nullptr;
    TDatabase* db = Database();
    if (!w || !db || w->DisplayedElement() == 0) return 0;
    const std::uint8_t type = ComponentTypeForKind(kind);
    if (type == ctNone) return 0;
    if (newElement) {
      // A new element of the displayed one's type after it, with its own layout.
      const std::uint8_t shown = static_cast<std::uint8_t>(db->GetElementType(w->DisplayedElement()));
      if (w->AppendElement(shown == etNeutral ? std::uint8_t{etTopic} : shown, 0, true, true) == 0) return 0;
    }
    // The member becomes the element's own content: an element shown through its template
    // takes the template's layout as its own first, so that the template (and every other
    // element made with it) is left as it was.
    if (w->TemplateUsed() != 0) {
      w->SetModified(kModifiedDetached);
      w->SaveElement();
    }
    // A component of the member's type takes it: an empty one when there is one, else a
    // new one on a third of the window (or, asked, one that holds another member).
    std::u16string name;
    bool created = false;
    const int n = w->Components().ChooseComponentForData(0, type, 0.3, name, created);
    if (n == 0) return 0;
    w->Components().LinkMemberToComponent(n, kind, member);
    // A new element takes its title from the member; the element is stored as it shows.
    w->AdjustTitle();
    w->SaveElement();
    return w->DisplayedElement();
  };
  s.requestTemplate = [](int code, std::int32_t initial, std::function<void(std::int32_t)> answer) {
    RequestRegistryMember(rkTemplate, code, initial, std::move(answer));
  };
  s.makeTemplateViewer = [](QWidget* parent) -> std::unique_ptr<TTemplateViewer> {
    TDatabase* db = Database();
    return db ? MakeTemplateViewer(*db, parent) : nullptr;
  };
  s.requestCategory = [](int code, std::int32_t initial, std::function<void(std::int32_t)> answer) {
    RequestRegistryMember(rkCategory, code, initial, std::move(answer));
  };
  s.chooseImportFiles = [](const std::string& folder, TRegistryKind kind) {
    std::vector<std::string> files;
    if (TDatabase* db = Database()) GetMultiFiles(*db, folder, kind, &files);
    return files;
  };
  s.chooseMemberFile = [](const std::string& proposed, TRegistryKind kind, bool mustExist) {
    TDatabase* db = Database();
    return db ? ChooseRegistryFile(*db, proposed, kind, mustExist) : std::string();
  };
  s.selectCategory = [](std::int32_t member) {
    TToolbarDock* dock = State().main ? State().main->Toolbars() : nullptr;
    if (dock) dock->SelectCategory(member);
  };
  s.selectedText = [] { return SelectedText(); };
  s.chooseSubsetFile = [] {
    TDatabase* db = Database();
    return db ? ChooseSubsetFile(*db) : std::string();
  };
  // Find and Find first go through the program's search dialog and share its text.
  s.openSearchDialog = [](TRegistryForm* form, int kind) {
    OpenRegistrySearchDialog(form, static_cast<std::uint8_t>(kind == 1 ? skRegistryFirst : skRegistryAll));
  };
  s.searchTextPool = [](TRegistryKind kind) -> std::int32_t {
    TDatabase* db = Database();
    if (!db) return -1;
    // The text search of Find texts, on the window's registry: its result is the next subset.
    TSearchState& state = SearchState();
    const std::uint8_t searchKind = state.searchKind;
    state.searchKind = skTexts;
    state.registryKind = static_cast<std::uint8_t>(kind);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = RunTextSearch(*db);
    QApplication::restoreOverrideCursor();
    state.searchKind = searchKind;
    return done ? state.foundCount : -1;
  };
  s.searchText = [] { return SearchState().searchText; };
  s.setSearchText = [](const std::string& utf8) {
    TSearchState& state = SearchState();
    TakeSimpleFindValues(Utf8ToWide(utf8.substr(0, kMaxSearchText)), state.caseSensitive, state.matchWords);
  };
  s.searchOptions = [] {
    const TSearchState& state = SearchState();
    TFindOptions options = state.searchDown ? frDown : 0;
    if (state.caseSensitive) options |= frMatchCase;
    if (state.matchWords) options |= frWholeWord;
    return options;
  };
  s.phoneticFont = [] { return ToQString(CollectionOptions().phoneticTranscriptionFont); };
  s.requestBranch = [](int code, std::int32_t initial, std::function<void(std::int32_t)> answer) {
    if (TextCommandWindows().pickElement) TextCommandWindows().pickElement(code, initial, std::move(answer));
  };
  s.endPick = [] {
    if (TextCommandWindows().endPick) TextCommandWindows().endPick();
  };
  s.importText = [](TRegistry& registry, const std::string& folder) {
    TQVMain* main = State().main;
    const std::string file =
        main && main->chooseTextFile ? main->chooseTextFile(folder, registry.BaseName() + ".txt", false) : std::string();
    return !file.empty() && ImportRegistryText(registry, file);
  };
  s.applyFilter = [](TRegistry& registry) {
    TDatabase* db = Database();
    const bool changed =
        db != nullptr && RunApplyFilterToRegistry(*db, registry, ChooseFileLike);
    // The displayed element shows the filtered texts.
    if (changed)
      if (TElWind* w = State().main ? State().main->ElementWindow() : nullptr) w->RequestReload(false);
    return changed;
  };
  return s;
}

// The requester's displayed element must still be the one it asked for.
void CheckLinkingElement(TElWind& w, std::int32_t expected) {
  const std::int32_t current = w.DisplayedElement();
  if (current == expected) return;
  TDatabase& db = w.Database();
  ReportWarning("The linking element has changed:\r\nExpected: " + db.DescribeElement(expected) +
                "\r\nFound:    " + db.DescribeElement(current));
  w.GoToElement(expected);
}

}  // namespace

void RequestRegistryMember(TRegistryKind kind, int code, std::int32_t initial,
                           std::function<void(std::int32_t)> answer, std::uint8_t component) {
  TRegistryForm* form = OpenRegistryWindow(kind);
  if (!form) return;
  // A dialog waiting in its own loop takes every input but its own windows': the
  // registry window goes modal above it (a window's modality holds from its showing).
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != form && form->windowModality() == Qt::NonModal) {
    form->hide();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
  }
  TLinkRequest request;
  request.code = code;
  request.component = component;
  request.initialMember = initial;
  request.accept = std::move(answer);
  form->RequestMember(request);
}

TRegistryForm* RegistryWindow(TRegistryKind kind) {
  return kind < State().forms.size() ? State().forms[kind].data() : nullptr;
}

TRegistryForm* OpenRegistryWindow(TRegistryKind kind, int subset) {
  TDatabase* db = Database();
  if (db == nullptr || kind == rkNone || kind >= State().forms.size()) return nullptr;
  if (TRegistryForm* open = RegistryWindow(kind)) {
    open->Reactivate();
    open->SetCurrentSubset(subset);
    return open;
  }
  if (db->GetRegistry(kind) == nullptr) {
    ReportWarning("The collection has no " + RegistryKindName(kind) + " registry");
    return nullptr;
  }
  try {
    auto* form = new TRegistryForm(*db, kind, Services(), State().main);
    State().forms[kind] = form;
    form->OpenRegistry(subset);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
  } catch (const std::exception& e) {
    ReportException("Cannot open registry", &e);
    return nullptr;
  }
}

void LinkSelectedComponents(TRegistryKind kind) {
  TElWind* w = State().main ? State().main->ElementWindow() : nullptr;
  if (!w || w->DisplayedElement() == 0) return;
  TRegistryForm* form = OpenRegistryWindow(kind);
  if (!form) return;
  TLinkRequest request;
  request.code = 5;
  request.element = w->DisplayedElement();
  request.accept = [kind, request](std::int32_t member) {
    TElWind* wnd = State().main ? State().main->ElementWindow() : nullptr;
    if (!wnd || member == request.initialMember) return;
    CheckLinkingElement(*wnd, request.element);
    wnd->Components().LinkSelection(kind, member);
  };
  form->RequestMember(request);
}

void RequestRegistryMember(TRegistryKind kind, std::int32_t initial, std::function<void(std::int32_t)> accepted) {
  // The request codes of the element window's links by the registry asked.
  RequestMemberForElementWindow(kind, kind == rkText ? 12 : kind == rkImage ? 13 : kind == rkScript ? 14 : 6, initial,
                                std::move(accepted));
}

void RequestMemberForElementWindow(TRegistryKind kind, int code, std::int32_t initial,
                                   std::function<void(std::int32_t)> accepted) {
  TRegistryForm* form = OpenRegistryWindow(kind);
  if (!form) return;
  TElWind* w = State().main ? State().main->ElementWindow() : nullptr;
  TLinkRequest request;
  request.code = code;
  request.element = w ? w->DisplayedElement() : 0;
  request.component = w ? w->CurrentComponent() : 0;
  request.initialMember = initial;
  request.accept = [accepted = std::move(accepted)](std::int32_t member) {
    if (accepted) accepted(member);
    // The requester comes back to front once the registry window has handed the member over.
    if (TElWind* wnd = State().main ? State().main->ElementWindow() : nullptr) wnd->BringWindowToFront();
  };
  form->RequestMember(request);
}

TRegistryWebViewMaker InstallRegistryWebViewMaker(TRegistryWebViewMaker maker) {
  TRegistryWebViewMaker previous = std::move(State().webViewMaker);
  State().webViewMaker = std::move(maker);
  return previous;
}

void InstallRegistryWindows(TQVMain& main) {
  State().main = &main;
  // The element window's text, style and background commands ask the registry windows
  // for members.
  TextCommandWindows().requestMember = [](std::uint8_t kind, std::function<void(std::int32_t)> accepted) {
    RequestRegistryMember(static_cast<TRegistryKind>(kind), 0, std::move(accepted));
  };
  // A member linked to the element window's current component: link mode 6.
  TextCommandWindows().requestLinkedMember = [](std::uint8_t kind, std::int32_t initial,
                                                std::function<void(std::int32_t)> accepted) {
    RequestMemberForElementWindow(static_cast<TRegistryKind>(kind), 6, initial, std::move(accepted));
  };
  // Applying, replacing and adding a template choose it in the template registry window.
  ComponentCommandWindows().requestTemplate = [](int code, std::int32_t initial,
                                                 std::function<void(std::int32_t)> accepted) {
    RequestMemberForElementWindow(rkTemplate, code, initial, std::move(accepted));
  };
  using C = TMenuCommand;
  TCommandRegistry& commands = main.Commands();
  const std::pair<C, TRegistryKind> kinds[] = {
      {C::RegTexts, rkText},        {C::RegLexicon, rkLexicon},     {C::RegImages, rkImage},
      {C::RegSounds, rkSound},      {C::RegTemplates, rkTemplate},  {C::RegCategories, rkCategory},
      {C::RegTasklists, rkTasklist}, {C::RegFont, rkFont},          {C::RegTranslation, rkTranslation},
      {C::RegComment, rkComment},   {C::RegVideo, rkVideo},         {C::RegBinary, rkBinary},
      {C::RegStyle, rkStyle},       {C::RegScript, rkScript},       {C::RegOle, rkOLE},
      {C::RegPronunciationByWord, rkPhoneticSource}, {C::RegPronunciationBySound, rkPhoneticTranscription}};
  for (const auto& [command, kind] : kinds) {
    const TRegistryKind k = kind;
    commands.SetCommand(command, [k] { OpenRegistryWindow(k); });
  }
  commands.SetCommand(C::SearchAndReplace, [] {
    if (TRegistryForm* open = RegistryWindow(rkText)) open->close();
    if (TRegistryForm* form = OpenRegistryWindow(rkText)) {
      form->SetCloseAfterReplace(true);
      form->ReplaceClick();
    }
  });
  commands.SetCommand(C::RegistryMenuPopup, [] {
    // The active registry window, else the first open one.
    TRegistryForm* form = State().active.data();
    for (std::size_t k = 0; !form && k < State().forms.size(); ++k) form = State().forms[k].data();
    if (!form) return;
    form->raise();
    form->activateWindow();
    form->PopupMenu()->popup(form->mapToGlobal(QPoint(0, 25)));
  });
  main.closeRegistryWindows = [] {
    try {
      for (auto& slot : State().forms)
        if (slot) slot->close();
    } catch (const std::exception& e) {
      ReportException("Error closing registry windows", &e);
    }
    State().active = nullptr;
  };
  main.registryWindowOpen = [] {
    for (auto& slot : State().forms)
      if (slot) return true;
    return false;
  };
  main.registryWindowCurrent = [] { return !State().active.isNull(); };
  commands.SetCommand(C::AddPronunciation, [] {
    TDatabase* db = Database();
    TTwinRegistries* pair = db ? PhoneticPairOf(*db) : nullptr;
    if (!pair) {
      ReportWarning("No phonetic registry found");
      return;
    }
    std::string word, transcription;
    AskNewPronunciation(*pair, SelectedText(), ToQString(CollectionOptions().phoneticTranscriptionFont),
                        State().main, word, transcription);
  });
  // Ctrl+Shift+K runs the component menu's Registry member.
  commands.SetCommand(C::LinkRegistryMember, [] {
    if (TElWind* w = State().main ? State().main->ElementWindow() : nullptr) LinkMemberClick(*w);
  });
  // The main menu's font link (Ctrl+Shift+F) links a font to the element window's current
  // component, as the component menu's Link font does.
  commands.SetCommand(C::LinkRegistryFont, [] {
    if (TElWind* w = State().main ? State().main->ElementWindow() : nullptr) LinkFontClick(*w);
  });
  ComponentCommandWindows().linkSelection = [](std::uint8_t kind) {
    LinkSelectedComponents(static_cast<TRegistryKind>(kind));
  };
}

void RemoveRegistryWindows() {
  TextCommandWindows().requestMember = nullptr;
  TextCommandWindows().requestLinkedMember = nullptr;
  ComponentCommandWindows().linkSelection = nullptr;
  ComponentCommandWindows().requestTemplate = nullptr;
  for (auto& slot : State().forms)
    if (slot) delete slot.data();
  if (State().main) {
    State().main->closeRegistryWindows = nullptr;
    State().main->registryWindowOpen = nullptr;
    State().main->registryWindowCurrent = nullptr;
  }
  // An installed view maker outlives the windows.
  TRegistryWebViewMaker maker = std::move(State().webViewMaker);
  State() = TRegistryWindows{};
  State().webViewMaker = std::move(maker);
}

}  // namespace qv
