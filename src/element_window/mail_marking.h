// Marking the fragment of a text that was mailed from the element window: the mail of a
// selection keeps its reference, and once the mail has been handed to the mail program
// the window marks the selection as mailed and records the addressee and the time
// after it.
#pragma once

namespace qv {

class TElWind;
struct TReference;

// Keeps the reference of a mail that marks its fragment once sent, and asks the window
// to mark it (the window checks that it still shows the element and component).
void RequestMailMarking(TElWind& w, const TReference& reference);
// The marking: the read-point is set, an RTF or HTML selection becomes a mailed fragment,
// the addressee is confirmed ("Mail has been sent to:"), and after the selection come the
// mailed answer and question of the reference and the line "---[mailto:address](time)".
void MarkMail(TElWind& w);

}  // namespace qv
