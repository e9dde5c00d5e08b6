// The element window's scripts (see element_scripts.h).
#include "element_window/element_scripts.h"

#include "element_window/element_players.h"

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "element_window/translation.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/shell_hooks.h"
#include "foundation/string_lists.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/font_registry.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/unique_names.h"
#include "registries/rich_members.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// Percent-encoding of a mail address's parts.
std::string MailPart(const std::string& text) { return PercentEncode(text, "@"); }

}  // namespace

// The window and the view are kept as references, so both must outlive this object. The
// interpreter is built from its initializer in the header, with this object as its host and
// exercise_, which is declared before it and so exists by then.
TElementScripts::TElementScripts(TElWind& window, TElementWindowView& view) : window_(window), view_(view) {}

// ---- Operations ------------------------------------------------------------------------------------

bool TElementScripts::LoadScript(std::int32_t slot, int component) {
  try {
    // A slot without a path, or one whose file is gone, gives false with no report; what throws
    // further down is reported and gives false too. Callers run the interpreter only on true.
    const std::string path = window_.Database().GetSlotPath(slot, "scr", 0);
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
    // A file of exactly 1048576 bytes still passes, one byte more throws. When the size cannot be
    // read, file_size gives the largest number there is, so that file is refused the same way.
    if (std::filesystem::file_size(path, error) > kMaxScriptFileSize)
      throw std::runtime_error("The script file is larger than " + IntToStr(kMaxScriptFileSize) + " bytes");
    // The interpreter reads UTF-8: a script written in the code page before is read so.
    std::string text = ReadTextFile(path);
    // A byte-order mark written by another editor is no part of the first command.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    interpreter_.Load(WideToUtf8(Utf8ToWide(text)), component);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot load script from filespace slot #" + IntToStr(slot), &e);
    return false;
  }
}

// Ends quietly when players are blocked, when n is no script component of the element or when the
// component has no member. Otherwise whatever runs or plays is stopped before the new script is
// loaded into the one interpreter.
void TElementScripts::LaunchScript(int n) {
  try {
    if (PlayersBlocked()) return;
    TComponentData& data = window_.ComponentData();
    if (n < 1 || n > data.ComponentCount() || data.GetComponentType(n) != ctScript) return;
    const std::int32_t member = data.GetScriptMember(n);
    TRegistry* scripts = window_.Database().GetRegistry(rkScript);
    if (member <= 0 || scripts == nullptr) return;
    // These stops come first because the interpreter is shared: loading over a running script
    // would pull its text away under it, and the former script's sounds would go on under the new
    // one.
    StopAllScripts();
    window_.StopPlayers();
    SetButtonRunning(n, true);
    const std::int32_t slot = scripts->GetFilespaceSlot(member);
    if (LoadScript(slot, n)) interpreter_.Run();
  } catch (const std::exception& e) {
    ReportException("Error launching the script", &e);
  }
}

// Stops only when the running script belongs to n itself. With the script of component 3 running,
// a click on 3 ends it, while a click on 5 goes to LaunchScript, which stops 3's script and then
// starts 5's.
void TElementScripts::ToggleScript(int n) {
  if (interpreter_.Running() && interpreter_.ScriptComponent() == n)
    interpreter_.Stop();
  else
    LaunchScript(n);
}

// One interpreter means at most one script to stop. An exception is reported here and goes no
// further, so LaunchScript can continue with its own start.
void TElementScripts::StopAllScripts() {
  try {
    if (interpreter_.Running()) interpreter_.Stop();
  } catch (const std::exception& e) {
    ReportException("Error terminating scripts", &e);
  }
}

// Component 0 ties the script to no button, as SetButtonRunning ignores numbers below 1. The
// result tells whether the script was loaded, not how its run went.
bool TElementScripts::RunSlot(std::int32_t slot) {
  if (!LoadScript(slot, 0)) return false;
  interpreter_.Run();
  return true;
}

void TElementScripts::ElementChanged() {
  // The exercise keeps its labels and pictures as component numbers of the element being left.
  // Kept any longer, they would be matched against unrelated components of the next one.
  exercise_.ClearForNewElement();
  if (interpreter_.Running()) interpreter_.Stop();
}

// ---- The displayed element -------------------------------------------------------------------------

int TElementScripts::ComponentCount() {
  // Without a displayed element the count is 0, so the range checks built on it, in ComponentType
  // and SetButtonRunning, turn down any n.
  return window_.DisplayedElement() == 0 ? 0 : window_.ComponentData().ComponentCount();
}

std::uint8_t TElementScripts::ComponentType(int n) {
  return n >= 1 && n <= ComponentCount() ? window_.ComponentData().GetComponentType(n) : std::uint8_t{ctNone};
}

std::string TElementScripts::RegisteredName(int n) { return window_.Components().GetRegisteredName(n, true); }

std::int32_t TElementScripts::ElementCount() { return window_.Database().GetElementCount(); }

int TElementScripts::CurrentComponent() { return window_.CurrentComponent(); }

void TElementScripts::ArmTimer(int ms) {
  if (armTimer) armTimer(ms);
}

void TElementScripts::DisarmTimer() {
  // One port serves both calls: 0 means stop, so ArmTimer(0) disarms as well.
  if (armTimer) armTimer(0);
}

void TElementScripts::SetButtonRunning(int component, bool running) {
  // Also filters out component 0, the number of a script started from a link, which has no button
  // to change.
  if (component < 1 || component > ComponentCount() || ComponentType(component) != ctScript) return;
  TComponentControl* control = window_.Components().Control(component);
  if (control == nullptr) return;
  TComponentData& data = window_.ComponentData();
  const std::string caption = running ? data.GetStopButtonText(component) : data.GetPlayButtonText(component);
  // The stored captions are Windows-1252 bytes and are widened from that code page; the text that
  // TextOut receives is UTF-8 and takes another conversion.
  control->SetText(Cp1252ToWide(caption));
  control->SetRunningLook(running);
}

void TElementScripts::ClearStatusHint() { ShellHooks().ShowHint(""); }

bool TElementScripts::PlayersBlocked() { return CollectionOptions().blockPlayers; }

bool TElementScripts::ScriptErrorBox(const std::string& text) {
  bool changed = false;
  // `changed` carries the outcome of the lock to the unlock after the dialog, so both calls need
  // the same variable. Message wraps its box in the same way.
  window_.LockDeactivation(true, changed);
  bool goOn = true;
  if (errorBox) goOn = errorBox(text);
  else ReportError(text);
  window_.UnlockDeactivation(changed);
  return goOn;
}

void TElementScripts::ReportFailure(const std::string& text) { ReportError(text); }

// ---- Effects ---------------------------------------------------------------------------------------

std::int32_t TElementScripts::FindMember(std::uint8_t kind, const std::string& name) {
  TRegistry* registry = window_.Database().GetRegistry(static_cast<TRegistryKind>(kind));
  if (registry == nullptr || name.empty()) return 0;
  std::int32_t index = 0;
  // The search yields a position in the current subset, not a member number, hence the second
  // lookup. The result 0 covers a missing registry, an empty name and an unknown one; callers test
  // for member <= 0.
  if (!registry->SearchSubset(name, index)) return 0;
  return registry->GetSubsetMember(index);
}

// Posted, not carried out here: the interpreter is still inside the command that asked for it, and
// the element may change only after that command has returned. GoToElement and StartLearning do
// the same.
void TElementScripts::Dismiss() { view_.Post(UM_DISMISSELEMENT, window_.DisplayedElement()); }

// False means only that no image member has this name. A member whose file cannot be had, or a
// component without a control, still counts as done and leaves the display as it was.
bool TElementScripts::DisplayImage(int n, const std::string& name) {
  const std::int32_t member = FindMember(rkImage, name);
  if (member <= 0) return false;
  std::string path;
  TRegistry* images = window_.Database().GetRegistry(rkImage);
  if (MemberFile(window_.Database(), *images, member, 0, path) != 0) return true;  // nothing to show
  if (TComponentControl* control = window_.Components().Control(n)) control->LoadPictureFile(path);
  return true;
}

bool TElementScripts::ShowFont(int n, const std::string& name) {
  std::int32_t member = FindMember(rkFont, name);
  if (member <= 0) return false;
  // GetFont belongs to the font registry class, not to the base that GetRegistry returns. The cast
  // also gives nullptr when there is no such registry, so one check covers both cases.
  auto* fonts = dynamic_cast<TFontRegistry*>(window_.Database().GetRegistry(rkFont));
  if (fonts == nullptr) return false;
  TFont font;
  fonts->GetFont(member, font);
  const std::uint8_t state = window_.Components().GetComponentState(n);
  if (state <= 1) return true;  // not while edited or dragged
  // A spell pad shows nothing of it: what the learner types keeps the pad's own font.
  if (window_.ComponentData().GetComponentType(n) == ctSpell) return true;
  if (TComponentControl* control = window_.Components().Control(n)) {
    control->SetFont(font);
    // Shown as an alternative: the next restore of the component's own text gives it its
    // own font back.
    window_.ComponentData().SetShowingAlternative(n, true);
  }
  return true;
}

// The result is the error text for the script, empty on success. The checks run from the name to
// the format to the file, so nothing is drawn until all three hold.
std::string TElementScripts::DrawFrame(int n, const std::string& name) {
  const std::int32_t member = FindMember(rkImage, name);
  if (member <= 0) return "Image not in registry in FRAME";
  TRegistry* images = window_.Database().GetRegistry(rkImage);
  // Format 0 is the one accepted; a member of another format is refused before its file is looked
  // up.
  if (images->GetMemberFormat(member) != 0) return "Only BMP format can be used";
  std::string path;
  if (MemberFile(window_.Database(), *images, member, 0, path) != 0) return "File does not exist\r\n" + path;
  // A positive n draws on that component, 0 or less on the window's background. A missing control
  // or an uninstalled port draws nothing and still returns success.
  if (n > 0) {
    if (TComponentControl* control = window_.Components().Control(n)) control->ShowFrame(path);
  } else if (drawBackgroundFrame) {
    drawBackgroundFrame(path);
  }
  return {};
}

void TElementScripts::GoToElement(std::int32_t element) { view_.Post(UM_GOTOELEMENT, element); }

void TElementScripts::HideComponent(int n) { window_.Components().HideComponent(n); }

void TElementScripts::Translate(int n) {
  try {
    // Without a translation registry the command passes silently; a failure is reported here and
    // does not reach the interpreter.
    if (window_.Database().GetRegistry(rkTranslation)) window_.Translation().TranslateComponent(n, true);
  } catch (const std::exception& e) {
    ReportException("Error translating a text component within script", &e);
  }
}

void TElementScripts::ShowComponent(int n) {
  if (TComponentControl* control = window_.Components().Control(n)) {
    control->SetVisible(true);
    // Being visible is not enough where components overlap: raised to the front, it is not left
    // hidden under another. ToggleComponent leaves the stacking order alone.
    control->BringToFront();
  }
}

void TElementScripts::ToggleComponent(int n) {
  if (TComponentControl* control = window_.Components().Control(n)) control->SetVisible(!control->IsVisible());
}

void TElementScripts::MoveComponent(int n, int x, int y) {
  TComponentWindows& components = window_.Components();
  // Presentation state comes first, so that a component being edited or dragged leaves that state
  // before its bounds change. Width and height are read back and reused: only the position moves.
  components.SetComponentState(n, emPresentation);
  if (TComponentControl* control = components.Control(n))
    control->SetBounds({x, y, components.GetComponentWidth(n), components.GetComponentHeight(n)});
}

void TElementScripts::StartLearning() { view_.Post(UM_STARTLEARNING, window_.DisplayedElement()); }

void TElementScripts::SetLevel(int level) {
  if (setLevel) setLevel(level);
}

void TElementScripts::SetAccessMode(int mode) {
  if (setAccessMode) setAccessMode(mode);
}

void TElementScripts::SendMail(const std::string& address, const std::string& subject, const std::string& text,
                               const std::string& name) {
  std::string url = "mailto:" + MailPart(address) + "?subject=" + MailPart(subject) + "&body=" + MailPart(text);
  // With a name the recipient becomes `name <address>`, encoded as a whole, and subject and body
  // are taken over from the first url, starting at its first "?". This relies on MailPart leaving
  // no bare "?" in the address.
  if (!name.empty()) url = "mailto:" + MailPart(name + " <" + address + ">") + url.substr(url.find('?'));
  const int code = Desktop().OpenAddress(url);
  // The result follows the Windows ShellExecute convention: values above 32 are success, 32 and
  // below are error codes.
  if (code <= 32) ReportShellError(static_cast<unsigned char>(code), url);
}

void TElementScripts::Message(const std::string& text) {
  bool changed = false;
  window_.LockDeactivation(true, changed);
  ReportWarning(text);
  window_.UnlockDeactivation(changed);
}

void TElementScripts::ShowNavigation(bool on) {
  if (on) window_.RestoreCaptionAndMenu();
  else window_.HideNavigation();
}

void TElementScripts::ShowStatusBar(bool on) {
  // The bar's port may be missing; the window is restored and raised in either case, whether the
  // bar is turned on or off.
  if (showStatusBar) showStatusBar(on);
  view_.RestoreIfMinimized();
  view_.BringToFront();
}

void TElementScripts::StartComponent(int n) {
  // Posted because n may itself be a script component: started directly through LaunchScript, it
  // would stop the calling script in the middle of its own command. The element's number travels
  // along with n.
  view_.PostMessage(UM_STARTCOMPONENT, n, window_.DisplayedElement());
}

void TElementScripts::StopPlayers() { window_.StopPlayers(); }

void TElementScripts::TextOut(int n, const std::string& text) {
  // Shown as a translation is (never while edited or dragged): the component's own text
  // comes back at its next restore and is what editing starts from and what is stored.
  window_.Translation().ShowAlternativeText(n, Utf8ToWide(text));
}

void TElementScripts::ShowTips() {
  if (showTips) showTips();
}

void TElementScripts::OpenAddress(const std::string& address) { ShellOpen(address); }

bool TElementScripts::PlayerOpen(int n) { return window_.Players().HasOpenPlayer(n); }

std::int64_t TElementScripts::PlayerPosition(int n) {
  const TMediaPlayer* player = window_.Players().GetPlayer(n);
  // 0 stands for no player, a closed one and one at its very start alike; PlayerOpen tells these
  // apart.
  return player != nullptr && player->IsOpen() ? player->Position() : 0;
}

}  // namespace qv

namespace qv {

// Only spaces are stripped, and only in front: tabs and trailing blanks stay. The lines "  A ", "
// " and "B" give "A \r\nB\r\n".
std::string ScriptFileText(const std::string& memo) {
  std::string out;
  for (const std::string& line : SplitLines(memo)) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) out += line.substr(first) + "\r\n";
  }
  return out;
}

bool SaveScriptMember(TDatabase& db, std::int32_t member, const std::string& memo) {
  // Held until the return, so all that SaveScript stores belongs to one operation.
  TStoreOperation operation;
  TRegistry* scripts = db.GetRegistry(rkScript);
  if (scripts == nullptr || member <= 0) {
    ReportError("Cannot save the script");
    return false;
  }
  return SaveScript(db, *scripts, SplitLines(memo), member, false);
}

std::int32_t AddScriptMember(TDatabase& db, const std::string& name) {
  TRegistry* scripts = db.GetRegistry(rkScript);
  if (scripts == nullptr) return 0;
  TStoreOperation operation;
  // A name taken already gets the registry's unique ending: the member that has it keeps
  // its file slot.
  std::string unique = name;
  // Changes the local copy in place, before a slot is taken. The caller gets only the member
  // number back, so it must ask the registry for the name that was really given.
  MakeUniqueName(*scripts, unique);
  const std::int32_t slot = db.AllocateSlot(true);
  if (slot <= 0) return 0;
  return scripts->AddMemberWithSlot(unique, slot);
}

}  // namespace qv
