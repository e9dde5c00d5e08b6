// The end of the user's session asked from outside the program (a signal at log out or
// shut-down): from then on the program only closes. An open that fails then opens no
// other collection in its place: the session is over, and nothing new is to be written.
#pragma once

namespace qv {

void RequestSessionEnd();
bool SessionEndRequested();

}  // namespace qv
