// The window layouts file layout.ini: every layout listed and applied to windows that
// only keep their places, the default named, a layout saved and deleted.
#include <map>
#include <string>

#include "foundation/access_mode.h"
#include "fuzz/fuzz_support.h"
#include "shell/window_layouts.h"

namespace {

// Keeps the window, toolbar and switch state in plain members, so a restored layout lands in maps
// the target can inspect afterwards. PlaceWindow and FloatToolbar store what they are given
// without clamping it, so a negative size reaches the check in the target.
class TPlaces final : public qv::TLayoutWindows {
 public:
  qv::TWindowRect Screen() override { return {0, 0, 1920, 1080}; }
  bool WindowExists(const std::string& key) override { return windows.count(key) != 0; }
  // Indexing inserts a value-initialized place for an unknown key, so WindowExists answers true
  // for it afterwards; ToolbarPlace does the same to the toolbars.
  qv::TLayoutPlace WindowPlace(const std::string& key) override { return windows[key]; }
  void PlaceWindow(const std::string& key, const qv::TLayoutPlace& place) override { windows[key] = place; }
  void DefaultPlace(const std::string& key) override { windows[key] = {{1, 2, 300, 200}, 0}; }
  bool ToolbarExists(const std::string& name) override { return toolbars.count(name) != 0; }
  qv::TToolbarPlace ToolbarPlace(const std::string& name) override { return toolbars[name]; }
  // Changes the flag alone: the rectangle stays as it was, whereas FloatToolbar replaces both.
  void DockToolbar(const std::string& name) override { toolbars[name].docked = true; }
  void FloatToolbar(const std::string& name, const qv::TWindowRect& rect) override { toolbars[name] = {rect, false}; }
  std::string ActiveToolbar() override { return active; }
  void SetActiveToolbar(const std::string& name) override { active = name; }
  bool BackgroundVisible() override { return background; }
  void SetBackgroundVisible(bool on) override { background = on; }
  bool DockVisible() override { return dock; }
  void SetDockVisible(bool on) override { dock = on; }
  bool StatusBarWanted() override { return statusBar; }
  void SetStatusBar(bool on) override { statusBar = on; }

  std::map<std::string, qv::TLayoutPlace> windows;
  std::map<std::string, qv::TToolbarPlace> toolbars;
  std::string active = "Tools";
  bool background = false, dock = false, statusBar = false;
};

}  // namespace

QV_FUZZ_TARGET(layout_ini) {
  using namespace qv::fuzz;
  const std::string path = (ScratchFolder() / "layout.ini").string();
  WriteFile(path, Bytes(data, size));
  qv::SetAccessMode(qv::amFull);
  TPlaces places;
  // Both maps start empty and the Exists methods look keys up in them, so the known keys are
  // entered first; without that, these windows and toolbars would be reported as missing.
  for (const char* key : qv::kLayoutWindowKeys) places.DefaultPlace(key);
  for (const char* key : qv::kLayoutToolbarKeys) places.toolbars[key] = {{0, 0, 100, 30}, true};
  qv::TWindowLayouts layouts(places, path);
  int defaultIndex = -1;
  const std::vector<std::string> names = layouts.ListLayouts(&defaultIndex);
  QV_FUZZ_CHECK(names.size() <= static_cast<std::size_t>(qv::kMaxLayouts), "more layouts than the file may hold");
  // The places carry over from one layout to the next: each restore starts from what the previous
  // one left, and the check after it covers every window in the map.
  for (const std::string& name : names) {
    layouts.RestoreLayout(name);
    // A place read from the file never gives a window a size below zero.
    for (const auto& [key, place] : places.windows)
      QV_FUZZ_CHECK(place.rect.width >= 0 && place.rect.height >= 0, "a window of negative size: " + key);
  }
  layouts.GetDefaultLayoutName();
  layouts.SaveLayout("Fuzz", false);
  layouts.DeleteLayout("Fuzz");
  return 0;
}
