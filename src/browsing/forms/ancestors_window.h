// The ancestors window TAncestors: the path from the root down to the element the element
// window shows, one line per ancestor in a check list, and a line for the element's first
// child. A click shows a line's element in the element window without rebuilding the list;
// a double click shows it in the contents window.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class QListWidget;
class QMenu;

namespace qv {

class TDatabase;

struct TAncestorsServices {
  // The element window shows the element.
  std::function<void(std::int32_t)> goToElement;
  // The element window shows the element in the contents window.
  std::function<void(std::int32_t)> showInContents;
  // The contents window makes the element visible (selection cleared).
  std::function<void(std::int32_t)> makeVisible;
  // The contents tree's font, which the list takes when shown.
  std::function<QFont()> contentsFont;
};

class TAncestors final : public QWidget {
  Q_OBJECT

 public:
  TAncestors(TDatabase& db, TAncestorsServices services, QWidget* parent = nullptr);

  // While on (the default) the element window refreshes this window each time it shows
  // an element; a click in the list turns it off for the span of its call.
  static bool& FollowFlag();

  // Stores the element and, when the window is visible, fills the list for it (the
  // element's own line selected); with `focus` the list takes the focus.
  void ShowAncestors(std::int32_t element, bool focus);
  void RefreshAncestors();
  void ClearAncestors() { ShowAncestors(0, false); }
  // Makes the selected line's element visible in the contents window.
  void GoToSelectedAncestor();
  std::int32_t ShownElement() const { return shown_; }
  // The element of the selected line (0 none).
  std::int32_t SelectedElement() const;
  QListWidget* List() const { return list_; }
  // The list's font: the contents tree's, also when the tree's font changes while open.
  void SetListFont(const QFont& font);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Fill();
  void LineClicked();
  void LineDoubleClicked();

  TDatabase& db_;
  TAncestorsServices services_;
  QListWidget* list_ = nullptr;
  QMenu* menu_ = nullptr;
  std::int32_t shown_ = 0;
};

class TContents;

// The contents window's font command sets the ancestors' list font as well.
void FollowTreeFont(TContents& contents, TAncestors& ancestors);

}  // namespace qv
