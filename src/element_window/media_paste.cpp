#include "element_window/media_paste.h"

#include <algorithm>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "element_window/image_zoom.h"
#include "foundation/access_mode.h"
#include "foundation/file_ops.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry.h"

namespace qv {

namespace {

// Imports the file under the name into the component's registry, links it, lets the user
// name the member and shows a new component as the current one.
bool PasteToElement(TElWind& w, int target, bool created, const std::string& file, const std::string& name,
                    TRegistryKind kind) {
  w.SetElementMode(2);
  if (kind == rkImage) w.ImageZoom().Unzoom(target);
  TRegistry* registry = w.Database().GetRegistry(kind);
  if (registry == nullptr) return false;
  const std::int32_t member = ImportRegistryFile(w.Database(), *registry, file, name, false, true, 0);
  RemoveFile(file);
  if (member == 0) return false;
  if (member != w.ComponentData().GetComponentMember(target, kind)) w.Components().LinkRegistryMember(target, member, kind);
  registry->AskRenameMember(member, false);
  if (created) {
    w.Components().SetCurrentComponent(target);
    w.RefreshElement();
  }
  return true;
}

}  // namespace

std::string WithoutSourcePart(std::string name) {
  const std::size_t from = name.find(" (source=http://");
  if (from == std::string::npos) return name;
  const std::size_t to = name.find(')', from);
  name.erase(from, to == std::string::npos ? std::string::npos : to - from + 1);
  return name;
}

std::string PastedFileName(TElWind& w, const std::string& extension) {
  std::string folder;
  if (!GetTempFolder(w.Database(), folder)) return {};
  return JoinPath(folder, "pasted-" + std::to_string(w.DisplayedElement()) + "-" +
                              std::to_string(w.ComponentData().ComponentCount() + 1) + extension);
}

bool PasteImageFile(TElWind& w, int n, const std::string& file, int width) {
  try {
    if (AccessMode() != amFull || w.DisplayedElement() == 0) return false;
    // A new component takes the picture's share of the window's width.
    const double scale = std::clamp((width + 15.0) / std::max(1, w.ClientWidth() - 10), 0.05, 0.92);
    std::u16string name;
    bool created = false;
    const int target = w.Components().ChooseComponentForData(n, ctImage, scale, name, created);
    if (target == 0) {
      RemoveFile(file);
      return false;
    }
    return PasteToElement(w, target, created, file, WithoutSourcePart(WideToUtf8(name)), rkImage);
  } catch (const std::exception& e) {
    RemoveFile(file);
    ReportException("Error pasting image", &e);
    return false;
  }
}

bool PasteSoundFile(TElWind& w, int n, const std::string& file) {
  try {
    if (AccessMode() != amFull || w.DisplayedElement() == 0) return false;
    std::u16string name;
    bool created = false;
    const int target = w.Components().ChooseComponentForData(n, ctSound, 0.25, name, created);
    if (target == 0) {
      RemoveFile(file);
      return false;
    }
    return PasteToElement(w, target, created, file, WideToUtf8(name), rkSound);
  } catch (const std::exception& e) {
    RemoveFile(file);
    ReportException("Error pasting sound", &e);
    return false;
  }
}

}  // namespace qv
