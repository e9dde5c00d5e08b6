/*
 * Supplies the core with what it needs from the desktop: date names, separators, screen and font
 * measures, and a set of services run through Qt. The measures and names are copies taken at the
 * time of the call, so a later change of locale, style or font shows only after another call. The
 * services work on the running application object. Two of them, the wait and the Esc check, run
 * pending events themselves, so other code of the program may run before they return.
 */
#include "foundation/forms/system_metrics_qt.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

#include "foundation/date_names.h"
#include "foundation/dates.h"
#include "foundation/forms/image_files_qt.h"

namespace qv {

namespace {

// Takes every key event off the way to its receiver up to an Esc press, and keeps the key
// events that follow it to deliver them again afterwards.
class TEscapeFilter final : public QObject {
 public:
  // Returning true swallows the event, and anything but a key passes. With A, Esc, B waiting, A is
  // lost, Esc sets the flag, and the release of Esc and both events of B are kept. They are kept
  // as copies because the event itself does not outlive its delivery. A shortcut override after
  // Esc is swallowed without being kept.
  bool eventFilter(QObject* receiver, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    if (found) {
      if (type != QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        later.push_back({receiver, std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(),
                                                               key->text(), key->isAutoRepeat(),
                                                               static_cast<ushort>(key->count()))});
      }
      return true;
    }
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) found = true;
    return true;
  }
  bool found = false;
  // The guarded pointer turns null if the receiver is deleted before its keys are delivered again.
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> later;
};

// Installed by address, so it has to be a static object that lasts as long as the program runs.
TQtSystemServices gServices;

}  // namespace

void ReadLocaleDateFormat() {
  const QLocale locale = QLocale::system();
  const QString pattern = locale.dateFormat(QLocale::ShortFormat);
  SetShortDateFormat(DateFormatFromLocalePattern(pattern.toStdString()));
  // The names of months and weekdays and the number separators, in UTF-8.
  TDateNames names;
  for (int m = 1; m <= 12; ++m) {
    names.shortMonths[static_cast<std::size_t>(m - 1)] = locale.monthName(m, QLocale::ShortFormat).toStdString();
    names.longMonths[static_cast<std::size_t>(m - 1)] = locale.monthName(m, QLocale::LongFormat).toStdString();
  }
  for (int d = 0; d < 7; ++d) {
    const int day = d == 0 ? 7 : d;  // the table starts on Sunday, Qt's week on Monday
    names.shortDays[static_cast<std::size_t>(d)] = locale.dayName(day, QLocale::ShortFormat).toStdString();
    names.longDays[static_cast<std::size_t>(d)] = locale.dayName(day, QLocale::LongFormat).toStdString();
  }
  SetDateNames(names);
  SetNumberSeparators(locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString());
}

void ReadSystemMetrics() {
  TSystemMetrics& m = SystemMetrics();
  // Without a screen or a style the fields concerned keep their earlier values.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    m.screenWidth = screen->size().width();
    m.screenHeight = screen->size().height();
  }
  if (const QStyle* style = QApplication::style()) {
    m.captionHeight = style->pixelMetric(QStyle::PM_TitleBarHeight);
    // Worked out from the font, with margin and spacing counted above and below: a font height of
    // 16, a margin of 2 and a spacing of 4 give 28.
    m.menuHeight = QFontMetrics(QApplication::font()).height() + 2 * style->pixelMetric(QStyle::PM_MenuBarVMargin) +
                   2 * style->pixelMetric(QStyle::PM_MenuBarItemSpacing);
    m.borderWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    m.frameWidth = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    m.scrollBarWidth = style->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
}

void SetMainFontMetrics(const QFont& font) {
  const QFontMetrics metrics(font);
  SystemMetrics().averageCharWidth = metrics.averageCharWidth();
  SystemMetrics().lineHeight = metrics.height() + metrics.leading();
}

// Deleting the watch object also cuts its connection to the dispatcher, whose handler uses this
// object.
TQtSystemServices::~TQtSystemServices() { delete idleWatch_; }

void TQtSystemServices::SetHourglassCursor() {
  // Qt stacks override cursors, and each needs its own restore. The flag keeps a repeated call
  // from pushing a second one that SetArrowCursor would not take off.
  if (waitCursor_) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  waitCursor_ = true;
  // The cursor lasts while the program works: it goes when the event loop next waits.
  if (!idleWatch_) {
    // Connected once and kept for later hourglasses; the object serves only as the context that
    // ties the connection to its own life.
    idleWatch_ = new QObject;
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, idleWatch_, [this] { SetArrowCursor(); });
  }
}

void TQtSystemServices::SetArrowCursor() {
  // This runs each time the event loop is about to wait, so it must do nothing unless the
  // hourglass was set here; otherwise it would take off an override cursor set elsewhere.
  if (!waitCursor_) return;
  waitCursor_ = false;
  QGuiApplication::restoreOverrideCursor();
}

void TQtSystemServices::WaitMilliseconds(std::int64_t ms) {
  if (ms <= 0) return;
  // A nested loop keeps paints, timers and input going during the wait, so the caller's state may
  // have changed when it returns.
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
  loop.exec();
}

bool TQtSystemServices::EscapePressed() {
  TEscapeFilter filter;
  // The filter sits on the application, so it sees the keys for all receivers in this thread. The
  // other pending events are delivered as usual meanwhile.
  QCoreApplication::instance()->installEventFilter(&filter);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&filter);
  // Posted only after the filter is off, and left in the queue for the next run of events. The
  // queue takes ownership of each event released to it; those whose receiver is gone are freed
  // with the filter.
  for (auto& [receiver, event] : filter.later)
    if (receiver) QCoreApplication::postEvent(receiver, event.release());
  return filter.found;
}

bool TQtSystemServices::ConvertPicture(const std::string& source, const std::string& target) {
  return ConvertImageFile(source, target);
}

void TQtSystemServices::ActivateMainWindow() {
  // Only the first visible main window found is brought forward; with none, nothing happens.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(widget) && widget->isVisible()) {
      widget->raise();
      widget->activateWindow();
      return;
    }
  }
}

void InstallQtSystemServices() { InstallSystemServices(&gServices); }

}  // namespace qv
