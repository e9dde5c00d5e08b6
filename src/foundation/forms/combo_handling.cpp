#include "foundation/forms/combo_handling.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <vector>

namespace qv {

namespace {

bool gComboBusy = false;

constexpr const char* kTagProperty = "comboTag";
constexpr const char* kElementTasklistProperty = "elementTasklistCombo";

// The open boxes of the current tasklist; a closed window's box drops out by itself.
std::vector<QPointer<QComboBox>>& ActiveTasklistCombos() {
  static std::vector<QPointer<QComboBox>> boxes;
  std::erase_if(boxes, [](const QPointer<QComboBox>& box) { return box.isNull(); });
  return boxes;
}

// Applies an item and remembers it as the box's tag, with the busy flag on.
void Apply(QComboBox* box, const TComboHandlers& h, int number, bool jump) {
  TComboBusy busy;
  const QString text = box->currentText();
  if (h.apply) h.apply(number, jump);
  // The handler may have put a corrected name into the box; otherwise the text stays.
  if (box->currentText().isEmpty()) box->setEditText(text);
  box->setProperty(kTagProperty, number);
}

void Leave(QComboBox* box, const TComboHandlers& h) {
  TComboBusy busy;
  const QString text = box->currentText();
  box->hidePopup();
  if (h.focusNext) h.focusNext();
  box->setEditText(text);
  int number = 0;
  if (!FindComboItem(box, false, number)) Apply(box, h, ComboTag(box), true);
  if (box->lineEdit()) box->lineEdit()->deselect();
}

class TComboFilter final : public QObject {
 public:
  TComboFilter(QComboBox* box, TComboHandlers handlers) : QObject(box), box_(box), h_(std::move(handlers)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && watched == box_) FitComboDropDown(box_);
    // Esc in the dropped-down list closes the list only: the key is kept from the window's
    // shortcuts (a window that closes on Esc stays open).
    if (event->type() == QEvent::ShortcutOverride && watched == box_->view() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      event->accept();
      return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == box_->view()) return ListKey(key);
    switch (key->key()) {
      case Qt::Key_Tab:
        Leave(box_, h_);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape: {
        {
          TComboBusy busy;
          box_->hidePopup();
          int number = 0;
          if (FindComboItem(box_, true, number)) Apply(box_, h_, number, true);
        }
        if (h_.afterEnter) h_.afterEnter();
        return true;
      }
      case Qt::Key_Down:
      case Qt::Key_F4:
        if (key->modifiers() & Qt::AltModifier || key->key() == Qt::Key_F4) FitComboDropDown(box_);
        return false;
      default: return false;
    }
  }

 private:
  // A key pressed while the list is down. Tab leaves the box as from its edit; a typed
  // letter closes the list and starts the edit's text anew, so that Enter then completes
  // what was typed (not the item the list happened to highlight).
  bool ListKey(QKeyEvent* key) {
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      Leave(box_, h_);
      return true;
    }
    const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!typed && key->key() != Qt::Key_Backspace) return false;
    QLineEdit* edit = box_->lineEdit();
    if (!edit) return false;
    box_->hidePopup();
    // The typing starts a new text, as in a box entered with its text selected.
    if (key->key() != Qt::Key_Backspace) edit->selectAll();
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(edit, &copy);
    return true;
  }

  QComboBox* box_;
  TComboHandlers h_;
};

}  // namespace

TComboBusy::TComboBusy() : saved_(gComboBusy) { gComboBusy = true; }
TComboBusy::~TComboBusy() { gComboBusy = saved_; }
bool ComboBusy() { return gComboBusy; }

bool FindComboItem(QComboBox* box, bool completion, int& number) {
  number = 0;
  const QString text = box->currentText();
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
      number = box->itemData(i).toInt();
      return true;
    }
  if (!completion) return false;
  TComboBusy busy;
  int found = -1;
  for (int i = 0; i < box->count() && found < 0; ++i)
    if (box->itemText(i).startsWith(text, Qt::CaseInsensitive)) found = i;
  // No item begins so, or the one that does stands for none: the first item.
  if ((found < 0 || box->itemData(found).toInt() == 0) && box->count() > 0) found = 0;
  if (found < 0) return true;
  number = box->itemData(found).toInt();
  box->setEditText(box->itemText(found));
  return true;
}

void FitComboDropDown(QComboBox* box) {
  const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
  // The screen's height below its top: the room ends where the screen does.
  const int screenBottom = screen ? screen->geometry().y() + screen->geometry().height() : 768;
  const int boxBottom = box->mapToGlobal(QPoint(0, box->height())).y();
  int itemHeight = box->view() ? box->view()->sizeHintForRow(0) : 0;
  if (itemHeight <= 0) itemHeight = box->fontMetrics().height() + 2;
  box->setMaxVisibleItems(std::max(5, (screenBottom - boxBottom) / itemHeight));
}

void SetComboText(QComboBox* box, const QString& text) {
  TComboBusy busy;
  box->setEditText(text);
  if (!box->property(kElementTasklistProperty).toBool()) return;
  for (const QPointer<QComboBox>& active : ActiveTasklistCombos()) active->setEditText(text);
}

void MarkActiveTasklistCombo(QComboBox* box) { ActiveTasklistCombos().push_back(box); }

void MarkElementTasklistCombo(QComboBox* box) { box->setProperty(kElementTasklistProperty, true); }

QComboBox* NewChoiceCombo(QWidget* parent, const QString& name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

int ComboTag(const QComboBox* box) { return box->property(kTagProperty).toInt(); }

void InstallComboHandling(QComboBox* box, TComboHandlers handlers) {
  auto* filter = new TComboFilter(box, handlers);
  box->installEventFilter(filter);
  if (box->lineEdit()) box->lineEdit()->installEventFilter(filter);
  box->view()->installEventFilter(filter);
  QObject::connect(box, &QComboBox::editTextChanged, filter, [box, handlers](const QString&) {
    if (ComboBusy() || box->view()->isVisible()) return;
    int number = 0;
    // The item applied last is not applied again by its own text.
    if (FindComboItem(box, false, number) && number != ComboTag(box)) Apply(box, handlers, number, false);
  });
  QObject::connect(box, &QComboBox::activated, filter, [box, handlers](int index) {
    if (ComboBusy() || index < 0) return;
    Apply(box, handlers, box->itemData(index).toInt(), true);
  });
}

}  // namespace qv
