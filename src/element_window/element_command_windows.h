// The dialogs and other windows that the element window's learning and element commands
// open: the interval, pending-position, priority and element-parameters dialogs, the leech
// dialog, the contents window's branch commands and node updates, the title editor and
// the clipboard. The forms install them; each hook left empty answers "cancelled" (or
// does nothing), so that no command changes anything without the user's consent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "element_window/element_window_view.h"

namespace qv {

struct TElementCommandWindows {
  // ---- Dialogs -------------------------------------------------------------------------------
  // The interval dialog: `days` comes in as the proposal and goes out clamped to
  // [min, max]; false when cancelled.
  std::function<bool(std::int32_t& days, std::int32_t min, std::int32_t max)> getInterval;
  // The "Pending queue" dialog for the element: `position` comes in as its position (the
  // end of the queue when absent); false when cancelled.
  std::function<bool(std::int32_t element, std::int32_t& position)> askPendingPosition;
  // The "Element Priority" dialog for the element; true on OK (it stored the priority).
  std::function<bool(std::int32_t element)> editPriority;
  // The "Element parameters" dialog for the element, on its task page for a task; true on OK.
  std::function<bool(std::int32_t element, bool taskPage)> editElementParameters;
  // The Leech Alert dialog (modal); and its postpone interval in days (50 unless changed).
  std::function<void()> showLeechAlert;
  std::function<std::int32_t()> leechPostponeInterval;
  // Opens the title editor on the text; the editor sets the title when the user closes it
  // with a change.
  std::function<void(const std::u16string& title)> openTitleEditor;
  // The repetition history window of the displayed element.
  std::function<void()> showRepetitionHistory;

  // ---- The contents window --------------------------------------------------------------------
  // A new element was added as the last child of the parent: the contents windows add
  // its node.
  std::function<void(std::int32_t parent, std::int32_t element)> childAdded;
  // A child announced with childAdded was deleted again (its command was cancelled): the
  // contents windows drop its node.
  std::function<void(std::int32_t parent, std::int32_t element)> childRemoved;
  // Makes the element visible and selected; false when it could not.
  std::function<bool(std::int32_t element)> makeVisible;
  // Deletes the selected node with its branch (asking first with `ask`); true when deleted.
  std::function<bool(std::int32_t element, bool ask)> deleteSelectedBranch;
  // The branch commands on the selected element: branch learning and branch postponing.
  std::function<void(std::int32_t root)> learnBranch;
  std::function<void(std::int32_t root)> postponeBranch;
  // Moves the element into the category's branch.
  std::function<void(std::int32_t element, std::int32_t category)> moveToCategory;
  // Starts the element-picking mode that moves the element under the chosen target.
  std::function<void(std::int32_t element)> beginMoveMode;

  // ---- The clipboard ----------------------------------------------------------------------------
  // The clipboard's text (empty when it holds none).
  std::function<std::u16string()> clipboardText;
  // The HTML the clipboard offers (a passage copied from a web page), empty when none.
  std::function<std::u16string()> clipboardHtml;
};

}  // namespace qv
