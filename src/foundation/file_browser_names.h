// What the program's file browser does with the name typed in its name box when the user
// presses OK: go up, change folder (making a missing one after a question), change the
// list's mask, go into a folder, or close with one result path worked out from the name,
// the folder shown, the kind of file chosen and the caller's default extension. The
// window (forms/file_browser.h) shows the outcome.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/file_choosing.h"

namespace qv {

struct TBrowserNameRequest {
  std::string folder;            // the folder the browser shows
  std::string typed;             // the name box's text
  TFileKind kind = fkBinary;
  bool mustExist = true;
  bool multiple = false;
  std::string defaultExtension;  // without the dot
};

struct TBrowserNameOutcome {
  enum TAction {
    kStay,        // the browser stays open as it is
    kUp,          // the folder shown moves one folder up
    kFolder,      // the browser shows `folder` (and stays open)
    kMask,        // the file list takes `mask` (and stays open)
    kClose        // the browser closes with `result` (in multi-selection mode: the selection)
  };
  TAction action = kStay;
  std::string folder;
  std::string mask;
  std::string result;
  // The name box is emptied (after going into a folder named in brackets).
  bool clearName = false;
  // In multi-selection mode, the file that a path typed with its folder names: it is the
  // choice, in place of the files selected in the folder shown.
  std::string typedFile;
};

// Works out the outcome; a missing folder named in the text is made after the question
// "Path does not exist ... Create?"; a file that need not exist is checked to be creatable.
TBrowserNameOutcome DecideBrowserName(const TBrowserNameRequest& request);

// The text preview pane's warning for a file above the preview limit.
std::string TooLargeToPreviewText(const std::string& path, std::uint64_t size, std::uint64_t limit);
// The preview limits: automatic preview, and F5.
inline constexpr std::uint64_t kAutomaticPreviewLimit = 70000;
inline constexpr std::uint64_t kFullPreviewLimit = 3000000;

// The status line of a file: " name, date, size" ("-" when the file is missing); with a
// picture's or a video's size appended as ", WxH" when given (0x0 too).
std::string BrowserFileStatus(const std::string& path, int width = -1, int height = -1);

}  // namespace qv
