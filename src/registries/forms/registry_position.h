// The place a requester asks for the next registry window.
#pragma once

#include <QPoint>

namespace qv {

// A requester that wants the next registry window near itself (a point in screen
// coordinates, e.g. just below its button) asks for it before opening the window; the
// next window that opens takes the place once.
void RequestNextRegistryPosition(const QPoint& at);

// The place asked for (a null point when none) and the request forgotten.
QPoint TakeRequestedRegistryPosition();

}  // namespace qv
