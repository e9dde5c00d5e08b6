// The images of the main window's image list that the browsers and the element search
// dialog show, by their index in that list: 16 deletes, 56 restores the last used, 109
// marks a browser row that is not selected and 110 a selected one. Each is 16 x 16.
#pragma once

#include <QPixmap>

namespace qv {

constexpr int kImageDelete = 16;
constexpr int kImageRestoreLast = 56;
constexpr int kImageRowUnselected = 109;
constexpr int kImageRowSelected = 110;

// The image of the index; a null pixmap for an index this list does not hold.
QPixmap MainWindowImage(int index);

}  // namespace qv
