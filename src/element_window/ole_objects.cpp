/*
 * Names an OLE component's object, opens its file in an outside program, lets the user choose that
 * file and shows its properties. The functions that take the window find the component by number
 * and do nothing when the number is out of range or belongs to another type. The path and name are
 * looked up afresh on each call, so nothing is remembered between calls. Choosing an object does
 * not open it directly: the insert command only requests an activation once the choice is over.
 */
#include "element_window/ole_objects.h"

#include <filesystem>

#include "element_window/component_commands.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "foundation/access_mode.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/member_files.h"

namespace qv {

namespace {

bool IsOle(TElWind& w, int n) {
  TComponentData& data = w.ComponentData();
  return n >= 1 && n <= data.ComponentCount() && data.GetComponentType(n) == ctOLE;
}

std::string ObjectFile(TElWind& w, int n, std::string& name) {
  std::string path;
  w.Components().GetComponentFile(n, false, path, name);
  return path;
}

}  // namespace

// Falls back in steps: "C:\docs\a.doc" shows "a.doc", a name that ends in a slash shows whole, and
// an empty name gives way to the file's own name.
std::u16string OleObjectCaption(const std::u16string& name, const std::string& file) {
  if (file.empty()) return u"OLE object (empty)";
  const std::size_t slash = name.find_last_of(u"/\\");
  std::u16string shown = slash == std::u16string::npos ? name : name.substr(slash + 1);
  if (shown.empty()) shown = name;
  if (shown.empty()) shown = Utf8ToWide(std::filesystem::path(file).filename().string());
  return u"OLE object: " + shown;
}

bool ActivateOleObject(TElWind& w, int n) {
  if (!IsOle(w, n)) return false;
  std::string name;
  const std::string file = ObjectFile(w, n, name);
  // An object whose program cannot be started is a failed activation (reported by the
  // caller, once).
  const TOleOpening opening = OpenOleObjectFile(file);
  // A user who declines the question has not met a failure, so that counts as success and the
  // caller reports nothing.
  return opening == TOleOpening::kOpened || opening == TOleOpening::kDeclined;
}

void InsertOleObject(TElWind& w) {
  const int n = w.CurrentComponent();
  if (!IsOle(w, n) || AccessMode() != amFull) return;
  try {
    TComponentWindows& components = w.Components();
    // The component is edited while its object is chosen, also when none is taken.
    if (components.GetComponentState(n) != 0) {
      components.SetComponentState(n, 0);
      // Its object is offered once, after the choice, not over it.
      w.DropOleActivations();
    }
    ImportFileIntoComponent(w, n);
    // Requested whether or not a file was chosen, so after a cancelled choice the object held
    // before is offered.
    components.RequestOleActivation(n);
  } catch (const std::exception& e) {
    ReportException("OLE Error in Quelvaron", &e);
  }
}

void ShowOleProperties(TElWind& w) {
  const int n = w.CurrentComponent();
  if (!IsOle(w, n)) return;
  try {
    std::string name;
    const std::string file = ObjectFile(w, n, name);
    // A path whose file is gone from the disk gets the same warning as an empty component.
    if (file.empty() || !FileFound(file)) {
      ReportWarning("No object associated");
      return;
    }
    MessageBoxes().MsgDialogInformation("Object: " + name + "\r\nFile: " + file +
                                        "\r\nSize: " + FormatByteSize(FileSizeOf(file)));
  } catch (const std::exception& e) {
    ReportException("Cannot view properties", &e);
  }
}

}  // namespace qv
