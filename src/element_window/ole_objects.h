// OLE components on this platform: the object is a file kept as the component's OLE
// registry member. The component shows the object's name; entering the editing
// state offers to open the file in its own program (after a question, since the file may
// be of any kind); the program edits the file in place, so nothing is saved back here.
#pragma once

#include <string>

namespace qv {

class TElWind;

// What the component shows: the object's name (the last part of the member's name, which
// is the path the object was imported from), or that it is empty.
std::u16string OleObjectCaption(const std::u16string& name, const std::string& file);
// UM_ACTIVATEOLE: asks and opens the object's file with the desktop's handler. False
// when the component holds no object file or its program cannot be started (the caller
// reports the failure).
bool ActivateOleObject(TElWind& w, int n);
// "Insert OLE object": the current OLE component goes into the editing state, a chosen
// file becomes its object, and the object it then holds is offered to its program.
void InsertOleObject(TElWind& w);
// "OLE properties": the object's name, file and size; "No object associated" without.
void ShowOleProperties(TElWind& w);

}  // namespace qv
