// The window layout of the element browser: the layout "Browser" that the browser's
// windows keep between two browsers, and the layout it gives back when it closes.
#pragma once

namespace qv {

class TWindowLayouts;

// The open browser closes: the layout "Browser" is saved when it is the newest in the
// history, so that the next browser finds the windows as this one left them. With
// `restorePrevious` "Browser" leaves the history and the layout before it is applied
// again ("Last used" when the history holds none).
void CloseBrowserLayout(TWindowLayouts& layouts, bool restorePrevious);

}  // namespace qv
