// The registry windows of the running program: one window per registry kind, opened or
// fronted by the Search menu's registry items, the pop-up of the active registry
// window's menu, "Search and replace" in the text registry, and the element window's
// link commands, which open a window in link mode.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "registries/registry_records.h"

class QWidget;

namespace qv {

class TQVMain;
class TRegistryForm;
class TRegistryWebView;

void InstallRegistryWindows(TQVMain& main);
// The HTML view the text and lexicon windows get: the program's web view unless another
// maker is installed (nullptr restores it); returns the previous maker.
using TRegistryWebViewMaker = std::function<std::unique_ptr<TRegistryWebView>(QWidget* parent)>;
TRegistryWebViewMaker InstallRegistryWebViewMaker(TRegistryWebViewMaker maker);
void RemoveRegistryWindows();

// Opens (or fronts) the window of the kind on the subset; nullptr when it cannot open.
TRegistryForm* OpenRegistryWindow(TRegistryKind kind, int subset = 0);
// Opens the window of the kind in link mode with the request code and starting member
// (and the requester's choice in `component`); the member the user accepts is handed to
// `answer`. Asked from a dialog that runs modally, the window is modal above it until it
// closes, so that the user can pick there.
void RequestRegistryMember(TRegistryKind kind, int code, std::int32_t initial,
                           std::function<void(std::int32_t)> answer, std::uint8_t component = 0);
// The open window of a kind; nullptr when none.
TRegistryForm* RegistryWindow(TRegistryKind kind);
// The element window's link command for the components being edited or dragged (code 5):
// they get the member accepted in the window.
void LinkSelectedComponents(TRegistryKind kind);
// Opens the window of the kind in link mode on the initial member; Accept hands the
// highlighted member to `accepted` and brings the element window back to front.
void RequestRegistryMember(TRegistryKind kind, std::int32_t initial, std::function<void(std::int32_t)> accepted);
// The same with the request code (the template registry's: 0 replace, 1 apply, 3 add).
void RequestMemberForElementWindow(TRegistryKind kind, int code, std::int32_t initial,
                                   std::function<void(std::int32_t)> accepted);

}  // namespace qv
