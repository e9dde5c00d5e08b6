// The level switch and the access-mode refresh.
#include "shell/user_levels.h"

#include <algorithm>
#include <exception>

#include "foundation/access_mode.h"
#include "collection/database.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "shell/recent_list.h"

namespace qv {

std::uint8_t Level() { return Settings().level; }

void StoreLevel(std::uint8_t level) {
  Settings().level = std::min<std::uint8_t>(level, ulProfessional);
  // The level the user chose lasts even when the program does not end normally.
  WriteLevelSetting();
}

std::uint8_t NextLevel(std::uint8_t level) { return level >= ulProfessional ? ulBeginner : level + 1; }

std::uint8_t PrevLevel(std::uint8_t level) {
  return level == ulBeginner || level > ulProfessional ? ulProfessional : level - 1;
}

void SetLevel(std::uint8_t level, TLevelWindows& windows, TDatabase* db) {
  if (level > ulProfessional) level = ulProfessional;
  if (Level() == level) return;
  bool lockSet = false;
  bool updatesLocked = false;
  try {
    windows.CloseBrowsers();
    const std::uint8_t old = Level();
    try {
      windows.CloseContentsMirror();
    } catch (...) {
      ReportError("Cannot close Contents mirror");
    }
    lockSet = windows.LockElementWindow();
    windows.SaveLayout("Last used");
    StoreLevel(level);
    // An open collection keeps its own level, which wins at its next open: it is written now too.
    if (db != nullptr && db->CollectionOpen()) db->WriteCollectionOptions();
    if (old < ulProfessional && level == ulProfessional) {
      windows.RestoreElementWindowMenu();
      SetAccessMode(amFull);
    }
    windows.LockWindowUpdates();
    updatesLocked = true;
    if (level <= ulBasic) {
      windows.HideUndockedToolbars();
      windows.HideBackgroundWindow();
      windows.HideToolbarDock();
      windows.MinimizeSideWindows();
    } else if (old <= ulBasic) {
      windows.HideUndockedToolbars();
    }
    windows.ReloadInterfaceLanguage();
    // The recent collections leave the File menu at Beginner and come back above it.
    UpdatePickListMenu();
    RefreshAccessMode(windows, db);
    windows.FitMainFormHeight();
    windows.RefreshContents();
    windows.BringElementWindowToFront();
  } catch (const std::exception& e) {
    ReportException("Cannot set level", &e);
  } catch (...) {
    ReportException("Cannot set level");
  }
  // The lock and the frozen drawing never outlive the switch, even after a failure.
  if (lockSet) RunReportedStep("Cannot set level", [&] { windows.UnlockElementWindow(); });
  if (updatesLocked) RunReportedStep("Cannot set level", [&] { windows.UnlockWindowUpdates(); });
}

void RefreshAccessMode(TLevelWindows& windows, TDatabase* db) {
  try {
    if (db != nullptr && db->CollectionOpen() && db->IsReadOnly()) SetAccessMode(amRead);
    windows.CloseChildWindows();
    windows.ShowStatusBar(Level() > ulBeginner);
    windows.ApplyAccessModeToWindows();
    windows.MenusByLevel();
    windows.ApplyAccessModeToToolbars();
  } catch (const std::exception& e) {
    ReportException("Error setting access mode for main window", &e);
  } catch (...) {
    ReportException("Error setting access mode for main window");
  }
}

}  // namespace qv
