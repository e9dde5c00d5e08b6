// The component widgets on the element window's paint box and the editor window around a
// component that is edited or dragged.
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/html_view_keys.h"
#include "element_window/html_view.h"

#include <chrono>
#include "foundation/stylesheets.h"
#include "foundation/fonts.h"
#include "foundation/forms/qt_text.h"
#include "foundation/access_mode.h"
#include "foundation/shell_hooks.h"
#include "platform/program_folder.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <QFrame>
#include <QFontMetrics>
#include <QLabel>
#include <QIcon>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QMimeType>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextList>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cctype>
#include <vector>

#include "element_window/forms/media_player_qt.h"
#include "element_window/forms/picture_view.h"
#include "element_window/forms/internal_link_page.h"
#include "foundation/html_text.h"
#include "foundation/cp1252.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/reporting.h"
#include "registries/component_data.h"

namespace qv {

// ---- The base control ------------------------------------------------------------------------------

TQtComponentControl::TQtComponentControl(std::uint8_t type, QWidget* widget) : widget_(widget), type_(type) {
  widget->hide();
}

TQtComponentControl::~TQtComponentControl() { delete widget_.data(); }

void TQtComponentControl::SetTag(int n) {
  tag_ = n;
  if (!widget_) return;
  widget_->setProperty(kComponentProperty, n);
  for (QWidget* child : widget_->findChildren<QWidget*>()) child->setProperty(kComponentProperty, n);
}

bool TQtComponentControl::IsVisible() const { return widget_ && !widget_->isHidden(); }

void TQtComponentControl::SetVisible(bool on) {
  if (widget_) widget_->setVisible(on);
}

bool TQtComponentControl::IsEnabled() const { return widget_ && widget_->isEnabled(); }

void TQtComponentControl::SetEnabled(bool on) {
  if (widget_) widget_->setEnabled(on);
}

TComponentRect TQtComponentControl::Bounds() const {
  if (!widget_) return {};
  const QRect g = widget_->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void TQtComponentControl::SetBounds(const TComponentRect& r) {
  if (widget_) widget_->setGeometry(r.Left, r.Top, r.Width < 0 ? 0 : r.Width, r.Height < 0 ? 0 : r.Height);
}

void TQtComponentControl::BringToFront() {
  if (widget_) widget_->raise();
}

void TQtComponentControl::SendToBack() {
  if (widget_) widget_->lower();
}

void TQtComponentControl::Repaint() {
  if (widget_) widget_->update();
}

bool TQtComponentControl::CanFocus() const {
  return widget_ && !widget_->isHidden() && widget_->isEnabled() && widget_->focusPolicy() != Qt::NoFocus;
}

bool TQtComponentControl::Focused() const { return widget_ && widget_->hasFocus(); }

void TQtComponentControl::SetFocus() {
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

namespace {

Qt::CursorShape QtCursor(TComponentCursor cursor) {
  switch (cursor) {
    case TComponentCursor::Arrow: return Qt::ArrowCursor;
    case TComponentCursor::NoEntry: return Qt::ForbiddenCursor;
    case TComponentCursor::Rocket:
    case TComponentCursor::Sound:
    case TComponentCursor::HandPoint: return Qt::PointingHandCursor;
    case TComponentCursor::Cross: return Qt::CrossCursor;
  }
  return Qt::ArrowCursor;
}

}  // namespace

void TQtComponentControl::SetCursor(TComponentCursor cursor) {
  if (!widget_) return;
  // The arrow is the scroll box's own: the control takes it from there.
  if (cursor == TComponentCursor::Arrow)
    widget_->unsetCursor();
  else
    widget_->setCursor(QtCursor(cursor));
}

void TQtComponentControl::SetHint(const std::u16string& hint) {
  hint_ = hint;
  if (widget_) widget_->setToolTip(QString());
}

void TQtComponentControl::ShowHint() {
  if (!widget_) return;
  QString text = QString::fromStdU16String(hint_);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  widget_->setToolTip(PlainToolTip(text));
}

void TQtComponentControl::SetFont(const TFont& font) {
  font_ = font;
  ApplyLook();
}

void TQtComponentControl::SetAlignment(std::uint8_t code) {
  alignment_ = code;
  ApplyLook();
}

void TQtComponentControl::SetColor(std::int32_t color) {
  color_ = color;
  ApplyLook();
}

void TQtComponentControl::SetShadowed(bool on) {
  if (shadowed_ == on) return;
  shadowed_ = on;
  ApplyLook();
}

void TQtComponentControl::SetTransparent(bool on) {
  transparent_ = on;
  ApplyLook();
}

void TQtComponentControl::SetBrushStyle(std::uint8_t style) {
  brushStyle_ = style;
  if (widget_) widget_->update();
}

void TQtComponentControl::SetPen(std::int32_t color, std::uint8_t width, std::uint8_t style) {
  color_ = color;
  penWidth_ = width;
  penStyle_ = style;
  if (widget_) widget_->update();
}

Qt::Alignment TQtComponentControl::QtAlignment() const {
  switch (alignment_) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

void TQtComponentControl::ApplyLook() {
  if (!widget_) return;
  widget_->setFont(ToQFont(font_));
  QPalette palette = widget_->palette();
  // System colours are read from the standard palette: the control's own holds the colours
  // it was given, the shadow of a drag among them.
  const QPalette standard = QApplication::palette(widget_);
  const QColor text = ToQColor(font_.Color(), standard);
  if (text.isValid()) {
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
  }
  const QColor back = shadowed_ ? QApplication::palette().color(QPalette::Button).darker(130) : ToQColor(color_, standard);
  // A shape or a line paints its colour with its own brush or pen; the rest of its
  // rectangle shows the element below.
  const bool drawn = type_ >= ctEllipse && type_ <= ctUpLine;
  const bool fill = back.isValid() && !transparent_ && !drawn;
  // Without a fill of its own the control goes back to the standard colours, so that a
  // colour taken away (made default or transparent) is not painted any more.
  palette.setColor(QPalette::Window, fill ? back : standard.color(QPalette::Window));
  palette.setColor(QPalette::Base, fill ? back : standard.color(QPalette::Base));
  widget_->setPalette(palette);
  widget_->setAutoFillBackground(fill);
  widget_->update();
}

TQtComponentControl* AsQtControl(TComponentControl* control) { return dynamic_cast<TQtComponentControl*>(control); }

// ---- Text ---------------------------------------------------------------------------------------------

TQtLabelControl::TQtLabelControl(std::uint8_t type, QWidget* parent) : TQtComponentControl(type, new QLabel(parent)) {
  QLabel* label = Label();
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (type == ctOLE) label->setFrameShape(QFrame::Box);
}

QLabel* TQtLabelControl::Label() const { return static_cast<QLabel*>(widget_.data()); }

void TQtLabelControl::SetText(const std::u16string& text) {
  text_ = text;
  ShowText();
}

namespace {

// The icon of an OLE object's file, at the left edge of the object's label and centred on
// its height, as is the caption beside it; it keeps its place (and size) as the component
// is resized. The caption is kept clear of it by the label's indent, which a vertically
// centred text takes at its left edge only.
class TObjectIcon final : public QLabel {
 public:
  explicit TObjectIcon(QLabel* label, std::function<void()> resized) : QLabel(label), resized_(std::move(resized)) {
    setObjectName(QStringLiteral("ObjectIcon"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    label->installEventFilter(this);
  }
  void SetIcon(const QIcon& icon) {
    icon_ = icon;
    Place();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
      Place();
      if (resized_) resized_();
    }
    return QLabel::eventFilter(watched, event);
  }

 private:
  static constexpr int kGap = 4;
  void Place() {
    auto* label = static_cast<QLabel*>(parentWidget());
    const int frame = label->frameWidth();
    const int inner = label->height() - 2 * frame;
    // A component of the default height (50) takes the smaller icon, leaving the caption
    // room for the object's name.
    const int size = inner >= 64 ? 32 : 24;
    if (pixmap().width() != size) setPixmap(icon_.pixmap(size, size));
    setGeometry(frame + kGap, frame + std::max(0, (inner - size) / 2), size, size);
    if (label->indent() != size + 2 * kGap) label->setIndent(size + 2 * kGap);
  }
  QIcon icon_;
  std::function<void()> resized_;
};

// The caption beside an object's icon, fitted to the label: "OLE object:" on one line and
// the object's name on the next, shortened in its middle ("...") where it is too long; a
// label of one line takes the whole caption shortened so.
QString FittedObjectCaption(const QLabel& label, const QString& caption) {
  const QFontMetrics metrics(label.font());
  const QRect room = label.contentsRect();
  const int width = std::max(1, room.width() - std::max(label.indent(), 0) - label.margin() - 2);
  const qsizetype colon = caption.indexOf(QStringLiteral(": "));
  if (room.height() < 2 * metrics.lineSpacing() || colon < 0)
    return metrics.elidedText(caption, Qt::ElideMiddle, width);
  return metrics.elidedText(caption.left(colon + 1), Qt::ElideRight, width) + QLatin1Char('\n') +
         metrics.elidedText(caption.mid(colon + 2), Qt::ElideMiddle, width);
}

}  // namespace

void TQtLabelControl::ShowText() {
  if (!widget_) return;
  QLabel* label = Label();
  const QString caption = QString::fromStdU16String(text_);
  const bool icon = icon_ != nullptr && !icon_->isHidden();
  // Beside an icon the caption is fitted to its lines; otherwise it wraps as a text does.
  label->setWordWrap(!icon);
  label->setText(icon ? FittedObjectCaption(*label, caption) : caption);
}

void TQtLabelControl::SetObjectFile(const std::string& path) {
  QLabel* label = Label();
  if (label == nullptr) return;
  QIcon icon;
  if (!path.empty()) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(PathToQString(path));
    icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  }
  if (icon.isNull()) {
    if (icon_) icon_->hide();
    label->setIndent(-1);
  } else {
    if (!icon_) icon_ = new TObjectIcon(label, [this] { ShowText(); });
    static_cast<TObjectIcon*>(icon_)->SetIcon(icon);
    icon_->show();
  }
  ApplyLook();
  ShowText();
}

void TQtLabelControl::ApplyLook() {
  TQtComponentControl::ApplyLook();
  if (!widget_) return;
  // Beside an object's icon the caption stands left, centred on the height as the icon is.
  const bool icon = icon_ != nullptr && !icon_->isHidden();
  Label()->setAlignment(icon ? Qt::AlignLeft | Qt::AlignVCenter : QtAlignment() | Qt::AlignTop);
}

// ---- Spell pad -----------------------------------------------------------------------------------------

TQtSpellControl::TQtSpellControl(QWidget* parent) : TQtComponentControl(ctSpell, new QLineEdit(parent)) {
  Edit()->setFocusPolicy(Qt::StrongFocus);
  // A right click opens the component menu, not the edit's own menu.
  Edit()->setContextMenuPolicy(Qt::NoContextMenu);
}

QLineEdit* TQtSpellControl::Edit() const { return static_cast<QLineEdit*>(widget_.data()); }

std::u16string TQtSpellControl::Text() const { return widget_ ? Edit()->text().toStdU16String() : text_; }

void TQtSpellControl::SetText(const std::u16string& text) {
  text_ = text;
  if (widget_) Edit()->setText(QString::fromStdU16String(text));
}

bool TQtSpellControl::IsModified() const { return widget_ && Edit()->isModified(); }

void TQtSpellControl::SetModified(bool on) {
  if (widget_) Edit()->setModified(on);
}

void TQtSpellControl::SetReadOnly(bool on) {
  readOnly_ = on;
  if (widget_) Edit()->setReadOnly(on);
}

// ---- The editor's memo --------------------------------------------------------------------------------

TQtMemoControl::TQtMemoControl(QWidget* parent) : TQtComponentControl(ctText, new QPlainTextEdit(parent)) {
  Edit()->setFrameShape(QFrame::NoFrame);
  Edit()->setFocusPolicy(Qt::StrongFocus);
  // A right click opens the component menu, not the edit's own menu.
  Edit()->setContextMenuPolicy(Qt::NoContextMenu);
}

QPlainTextEdit* TQtMemoControl::Edit() const { return static_cast<QPlainTextEdit*>(widget_.data()); }

std::u16string TQtMemoControl::Text() const { return widget_ ? Edit()->toPlainText().toStdU16String() : text_; }

void TQtMemoControl::SetText(const std::u16string& text) {
  text_ = text;
  if (!widget_) return;
  Edit()->setPlainText(QString::fromStdU16String(text));
  Edit()->document()->setModified(false);
}

bool TQtMemoControl::IsModified() const { return widget_ && Edit()->document()->isModified(); }

void TQtMemoControl::SetModified(bool on) {
  if (widget_) Edit()->document()->setModified(on);
}

void TQtMemoControl::SetReadOnly(bool on) {
  readOnly_ = on;
  if (widget_) Edit()->setReadOnly(on);
}

void TQtMemoControl::ApplyLook() {
  TQtComponentControl::ApplyLook();
  if (!widget_) return;
  // The lines stand in the component's alignment while they are edited too.
  QTextDocument* document = Edit()->document();
  QTextOption option = document->defaultTextOption();
  option.setAlignment(QtAlignment());
  document->setDefaultTextOption(option);
}

void TQtMemoControl::HtmlCommand(THtmlCommand command, const std::u16string&) {
  if (command != THtmlCommand::Undo || !widget_ || readOnly_) return;
  Edit()->undo();
  Edit()->document()->setModified(true);
}

// ---- Image ------------------------------------------------------------------------------------------------

TQtImageControl::TQtImageControl(QWidget* parent) : TQtComponentControl(ctImage, new TPictureView(parent)) {}

TPictureView* TQtImageControl::View() const { return static_cast<TPictureView*>(widget_.data()); }

bool TQtImageControl::LoadPicture(const std::string& path, const TCropMargins& margins) {
  return widget_ && View()->Load(path, margins);
}

bool TQtImageControl::ShowFrame(const std::string& path) { return widget_ && View()->ShowFrame(path); }

void TQtImageControl::ClearPicture() {
  if (widget_) View()->Clear();
}

void TQtImageControl::SetPictureMode(std::uint8_t mode) {
  if (widget_) View()->SetMode(mode);
}

void TQtImageControl::PictureSize(int& width, int& height) const {
  const QSize size = widget_ ? View()->NaturalSize() : QSize();
  width = size.width();
  height = size.height();
}

bool TQtImageControl::HasPicture() const { return widget_ && !View()->Picture().isNull(); }

// ---- Sound and video ---------------------------------------------------------------------------------------

TQtPlayerControl::TQtPlayerControl(std::uint8_t type, QWidget* parent, const TPlayerPanelHooks* panelHooks)
    : TQtComponentControl(type, new QWidget(parent)), player_(MakeMediaPlayer(type == ctVideo)) {
  auto* layout = new QVBoxLayout(widget_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (auto* qt = dynamic_cast<TQtMediaPlayer*>(player_.get()); qt && qt->VideoWidget())
    layout->addWidget(qt->VideoWidget(), 1);
  panels_ = new TPlayerPanels(type == ctVideo, player_.get(), panelHooks, widget_);
  // A video is its picture over its panel (a press on the picture plays it); a sound shows
  // its caption beside a play button.
  if (type != ctSound) {
    layout->addWidget(panels_);
    return;
  }
  auto* row = new QHBoxLayout;
  playButton_ = new QToolButton(widget_);
  playButton_->setIcon(widget_->style()->standardIcon(QStyle::SP_MediaPlay));
  playButton_->setAutoRaise(true);
  // In the element window a press on the component plays it (the window's own mouse
  // handling); the button takes no focus, so that press is not heard twice.
  playButton_->setFocusPolicy(Qt::NoFocus);
  row->addWidget(playButton_);
  label_ = new QLabel(widget_);
  label_->setWordWrap(true);
  label_->setTextFormat(Qt::PlainText);
  row->addWidget(label_, 1);
  layout->addLayout(row);
  layout->addWidget(panels_);
  QObject::connect(playButton_, &QToolButton::clicked, [this, panelHooks] {
    if (player_ && player_->IsPlaying())
      Stop();
    else if (panelHooks && panelHooks->command && Tag() > 0)
      // The element's own play: a closed device is opened again, the extract applied.
      panelHooks->command(Tag(), TPanelCommand::SliderPlay, 0);
    else
      Play(false);
  });
  if (player_) player_->SetOnEnd([this] {
    if (playButton_) playButton_->setIcon(playButton_->style()->standardIcon(QStyle::SP_MediaPlay));
  });
  // The button shows what the player does, whoever started it (a click on the component,
  // autoplay, a script).
  if (auto* qt = dynamic_cast<TQtMediaPlayer*>(player_.get()))
    QObject::connect(qt->Player(), &QMediaPlayer::playbackStateChanged, playButton_,
                     [button = playButton_](QMediaPlayer::PlaybackState state) {
                       button->setIcon(button->style()->standardIcon(
                           state == QMediaPlayer::PlayingState ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
                     });
}

TQtPlayerControl::~TQtPlayerControl() {
  if (player_) {
    player_->SetOnEnd({});
    player_->Close();
  }
}

void TQtPlayerControl::SetTag(int n) {
  TQtComponentControl::SetTag(n);
  if (panels_) panels_->SetTag(n);
}

void TQtPlayerControl::SetPartCursors(TComponentCursor caption, TComponentCursor player) {
  // Set on each part, so that a cursor of the whole control (a hyperlink's) stays off them.
  if (label_) label_->setCursor(QtCursor(caption));
  if (playButton_) playButton_->setCursor(QtCursor(player));
  if (panels_) panels_->setCursor(QtCursor(player));
}

void TQtPlayerControl::SetPlayerPanel(std::uint8_t panel) {
  if (panels_) panels_->SetPanel(panel);
}

void TQtPlayerControl::SetText(const std::u16string& text) {
  text_ = text;
  if (label_) label_->setText(QString::fromStdU16String(text));
}

bool TQtPlayerControl::OpenMedia(const std::string& path) { return player_ && player_->Open(path); }

void TQtPlayerControl::Play(bool rewind) {
  if (!player_ || !player_->IsOpen()) return;
  player_->Play(rewind);
  if (playButton_) playButton_->setIcon(playButton_->style()->standardIcon(QStyle::SP_MediaStop));
}

void TQtPlayerControl::Stop() {
  if (player_) player_->Stop();
  if (playButton_) playButton_->setIcon(playButton_->style()->standardIcon(QStyle::SP_MediaPlay));
}

void TQtPlayerControl::ApplyLook() {
  TQtComponentControl::ApplyLook();
  if (label_) label_->setAlignment(QtAlignment() | Qt::AlignVCenter);
}

// ---- Shapes and lines ------------------------------------------------------------------------------------------

namespace {

class TShapeWidget final : public QWidget {
 public:
  explicit TShapeWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
  void SetControl(const TQtComponentControl* control) { control_ = control; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!control_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::uint8_t type = control_->Type();
    const QColor color = ToQColor(control_->Color(), palette());
    if (IsLineType(type)) {
      static const Qt::PenStyle kStyles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                             Qt::DashDotDotLine, Qt::NoPen};
      const std::uint8_t style = control_->PenStyle() < 6 ? control_->PenStyle() : 0;
      const int width = control_->PenWidth() > 0 ? control_->PenWidth() : 1;
      painter.setPen(QPen(color.isValid() ? color : QColor(Qt::black), width, kStyles[style]));
      const QRect r = rect().adjusted(width / 2, width / 2, -(width + 1) / 2, -(width + 1) / 2);
      if (type == ctDownLine)
        painter.drawLine(r.topLeft(), r.bottomRight());
      else
        painter.drawLine(r.bottomLeft(), r.topRight());
      return;
    }
    static const Qt::BrushStyle kBrushes[] = {Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
                                              Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    const std::uint8_t style = control_->BrushStyle() < 8 ? control_->BrushStyle() : 0;
    painter.setPen(QPen(Qt::black, 1));
    // A shape being dragged shows its brush in the shadow colour.
    const QColor brush = property(kShadowedProperty).toBool() ? palette().color(QPalette::Dark)
                         : color.isValid()                     ? color
                                                               : QColor(Qt::white);
    painter.setBrush(QBrush(brush, kBrushes[style]));
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (type == ctEllipse)
      painter.drawEllipse(r);
    else if (type == ctRRect)
      painter.drawRoundedRect(r, r.width() / 8.0, r.height() / 8.0);
    else
      painter.drawRect(r);
  }

 private:
  const TQtComponentControl* control_ = nullptr;
};

}  // namespace

TQtShapeControl::TQtShapeControl(std::uint8_t type, QWidget* parent)
    : TQtComponentControl(type, new TShapeWidget(parent)) {
  static_cast<TShapeWidget*>(widget_.data())->SetControl(this);
}

// ---- Buttons -------------------------------------------------------------------------------------------------------

TQtButtonControl::TQtButtonControl(std::uint8_t type, QWidget* parent) : TQtComponentControl(type, new QPushButton(parent)) {
  Button()->setFocusPolicy(Qt::TabFocus);
  Button()->setIcon(ScriptButtonGlyph(false));
}

QIcon ScriptButtonGlyph(bool running) {
  return QApplication::style()->standardIcon(running ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay);
}

void TQtButtonControl::SetRunningLook(bool running) {
  if (widget_) Button()->setIcon(ScriptButtonGlyph(running));
}

QPushButton* TQtButtonControl::Button() const { return static_cast<QPushButton*>(widget_.data()); }

void TQtButtonControl::SetText(const std::u16string& text) {
  text_ = text;
  // "&" marks the button's letter ("&Play"), "&&" shows one.
  if (widget_) Button()->setText(QString::fromStdU16String(text));
}

// ---- RTF -----------------------------------------------------------------------------------------------------------------

TQtRichControl::TQtRichControl(QWidget* parent) : TQtComponentControl(ctRTF, new QTextEdit(parent)) {
  QTextEdit* edit = Edit();
  edit->setAcceptRichText(false);
  edit->setLineWrapMode(QTextEdit::WidgetWidth);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setFocusPolicy(Qt::StrongFocus);
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  QObject::connect(edit, &QTextEdit::textChanged, edit, [edit, held = emptyFormat_] {
    if (*held && edit->document()->isEmpty()) edit->setCurrentCharFormat(**held);
  });
}

QTextEdit* TQtRichControl::Edit() const { return static_cast<QTextEdit*>(widget_.data()); }

std::u16string TQtRichControl::Text() const { return widget_ ? Edit()->toPlainText().toStdU16String() : text_; }

void TQtRichControl::SetText(const std::u16string& text) {
  text_ = text;
  rtf_.clear();
  if (!widget_) return;
  Edit()->setPlainText(QString::fromStdU16String(text));
  Edit()->document()->setModified(false);
}

bool TQtRichControl::IsModified() const { return widget_ && Edit()->document()->isModified(); }

void TQtRichControl::SetModified(bool on) {
  if (widget_) Edit()->document()->setModified(on);
}

std::string TQtRichControl::RichText() const {
  if (!IsModified() && !rtf_.empty()) return rtf_;
  if (!widget_) return PlainTextToRtf(Text());
  return WriteRtf(ReadTextDocument(*Edit()->document()));
}

void TQtRichControl::SetRichText(const std::string& rtf) {
  const TRtfDocument document = ReadRtf(rtf);
  text_ = document.PlainText();
  rtf_ = rtf;
  if (!widget_) return;
  FillTextDocument(*Edit()->document(), document);
  // The loaded text is no step of the user's: an undo right after it has nothing to take.
  Edit()->document()->clearUndoRedoStacks();
  Edit()->document()->setModified(false);
}

void TQtRichControl::SetSelectionFont(const TFont& font) {
  if (!widget_) return;
  QTextCursor cursor = Edit()->textCursor();
  cursor.clearSelection();
  Edit()->setTextCursor(cursor);
  QTextCharFormat format;
  format.setFont(ToQFont(font));
  const QColor color = ToQColor(font.Color(), Edit()->palette());
  if (color.isValid()) format.setForeground(color);
  Edit()->setCurrentCharFormat(format);
  if (Edit()->document()->isEmpty()) *emptyFormat_ = format;
}

bool TQtRichControl::RichSelectionFont(TFont& font) const {
  if (!widget_) return false;
  QTextEdit* edit = Edit();
  const QTextCursor selection = edit->textCursor();
  QTextCharFormat format = edit->currentCharFormat();
  if (selection.hasSelection()) {
    // The format a cursor reports is that of the character before it.
    QTextCursor first(edit->document());
    first.setPosition(selection.selectionStart() + 1);
    format = first.charFormat();
  }
  QFontToFont(format.font().resolve(edit->font()), font);
  const QColor color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                         : edit->palette().color(QPalette::Text);
  font.SetColor(FromQColor(color));
  return true;
}

void TQtRichControl::ApplyRichFont(const TFont& font, std::uint8_t kind) {
  if (!widget_) return;
  if (kind > 3) return;
  QTextCharFormat format;
  // Sizes in points, as a rich text keeps them.
  if (kind == 0) format.setFontFamilies({ToQString(font.name)});
  if (kind == 0 || kind == 1) format.setFontPointSize(font.Size());
  if (kind == 0 || kind == 2) {
    format.setFontWeight((font.style & fsBold) ? QFont::Bold : QFont::Normal);
    format.setFontItalic((font.style & fsItalic) != 0);
    format.setFontUnderline((font.style & fsUnderline) != 0);
    format.setFontStrikeOut((font.style & fsStrikeOut) != 0);
  }
  if (kind == 0 || kind == 3) {
    const QColor color = ToQColor(font.Color(), Edit()->palette());
    if (color.isValid()) format.setForeground(color);
  }
  // On a selection the formatting goes to its characters; without one to the insertion point.
  Edit()->mergeCurrentCharFormat(format);
  Edit()->document()->setModified(true);
}

// The paragraph commands of the text commands: the alignment of the selected paragraphs,
// and bullets switched on or off for them (numbering too gives bullets).
void TQtRichControl::HtmlCommand(THtmlCommand command, const std::u16string&) {
  if (!widget_) return;
  QTextEdit* edit = Edit();
  switch (command) {
    case THtmlCommand::AlignLeft: edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case THtmlCommand::AlignRight: edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case THtmlCommand::AlignCenter: edit->setAlignment(Qt::AlignHCenter); break;
    case THtmlCommand::Bullets:
    case THtmlCommand::Numbering: {
      QTextCursor cursor = edit->textCursor();
      if (cursor.currentList()) {
        const QTextBlock last = edit->document()->findBlock(cursor.selectionEnd());
        cursor.beginEditBlock();
        for (QTextBlock block = edit->document()->findBlock(cursor.selectionStart()); block.isValid();
             block = block.next()) {
          if (QTextList* own = block.textList()) own->remove(block);
          QTextCursor at(block);
          QTextBlockFormat format = block.blockFormat();
          format.setIndent(0);
          at.setBlockFormat(format);
          if (block == last) break;
        }
        cursor.endEditBlock();
      } else {
        cursor.createList(QTextListFormat::ListDisc);
      }
      break;
    }
    case THtmlCommand::Undo: edit->undo(); break;
    default: return;
  }
  edit->document()->setModified(true);
}

void TQtRichControl::SetReadOnly(bool on) {
  readOnly_ = on;
  if (widget_) Edit()->setReadOnly(on);
}

// ---- HTML -------------------------------------------------------------------------------------------------------------------

// Watches the view and every widget the engine puts into it (the one that takes the keys
// appears only with the first document): keys go to the control, mouse presses to the
// element window like those on every other control.
class TQtHtmlControl::TWatch final : public QObject {
 public:
  explicit TWatch(TQtHtmlControl& owner) : owner_(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildPolished:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) owner_.WatchWidget(child);
        break;
      case QEvent::KeyPress:
        return owner_.KeyPressed(static_cast<QKeyEvent*>(event));
      case QEvent::ShortcutOverride: {
        // The keys of an edited view's own table (Ctrl+F the search flag, Ctrl+Shift+F the
        // font link, Ctrl+O the element shown before the collection is reopened, ...) are
        // the view's before the menus' shortcuts of the same keys: they come as key presses.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (owner_.editing_ && owner_.events_ && owner_.events_->htmlKey && IsHtmlEditingTableKey(key)) {
          event->accept();
          return true;
        }
        // The paste keys come as key presses, where the window decides whose paste it is
        // (a picture alone on the clipboard is the program's). The engine never hears of
        // them here: it would keep its own paste for them and carry it out with the next
        // key it is given, after the program's paste.
        if (owner_.editing_ && ((key->key() == Qt::Key_V && modifiers == Qt::ControlModifier) ||
                                (key->key() == Qt::Key_Insert && modifiers == Qt::ShiftModifier))) {
          event->accept();
          return true;
        }
        // Ctrl+K is the window's link key. The engine never hears of it: it would keep it as
        // "delete to the end of the line" and apply that with the next key it is given (to
        // the selection then, after the link was asked for).
        if (owner_.editing_ && key->key() == Qt::Key_K && modifiers == Qt::ControlModifier) {
          event->ignore();
          return true;
        }
        // The font keys (bold, italic, underline, font size) are the windows' commands too.
        // Heard by the engine, they would be kept as its own formatting and applied with
        // the next key typed, which then would not reach the text.
        if (owner_.editing_ && modifiers == Qt::ControlModifier &&
            (key->key() == Qt::Key_B || key->key() == Qt::Key_I || key->key() == Qt::Key_U ||
             key->key() == Qt::Key_BracketLeft || key->key() == Qt::Key_BracketRight)) {
          event->ignore();
          return true;
        }
        break;
      }
      case QEvent::FocusIn:
        // Typing into an edited document without a caret goes to its end (a press that
        // starts editing puts the caret at its point instead).
        if (owner_.editing_ && !owner_.loading_ && !owner_.engineGone_ && owner_.View() && !owner_.clickPoint_)
          owner_.View()->page()->runJavaScript(
              "if (document.body && window.getSelection().rangeCount === 0) { var s = window.getSelection();"
              " s.selectAllChildren(document.body); s.collapseToEnd(); } true;",
              QWebEngineScript::ApplicationWorld);
        if (owner_.editing_) owner_.SetKeyHook(true);
        break;
      case QEvent::FocusOut:
        owner_.SetKeyHook(false);
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TQtHtmlControl& owner_;
};

TQtHtmlControl::TQtHtmlControl(QWidget* parent, TQtComponentEvents* events)
    : TQtComponentControl(ctHTML, new QWebEngineView(parent)), events_(events), watch_(std::make_unique<TWatch>(*this)) {
  QWebEngineView* view = View();
  // Every view shows its documents in the program's stylesheet, until its owner names
  // another (the element window names the component's style).
  settings_.stylesheetPath = DefaultStylesheetFile();
  // Links to elements, registry members and filespace files are the program's own; any
  // other link is followed only while the view is shown, not edited, and without Shift.
  view->setPage(new TInternalLinkPage(
      view,
      [events](const std::string& target) {
        return events != nullptr && events->internalLink && events->internalLink(target);
      },
      [this] { return FollowLink(); }));
  QWebEngineSettings* settings = view->settings();
  // The page's own scripts never run, and a page cannot reach beyond itself.
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  // A right click shows the element window's component menu or the engine's own menu.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, view, [this](const QPoint& at) { ContextMenu(at); });
  view->setFocusPolicy(Qt::StrongFocus);
  view->installEventFilter(watch_.get());
  for (QWidget* child : view->findChildren<QWidget*>()) WatchWidget(child);
  // The address of the link under the mouse is shown in the status bar's hint area.
  QObject::connect(view->page(), &QWebEnginePage::linkHovered, view, [this](const QString& url) {
    HtmlLinkUnderMouse() = url.toStdString();
    linkHinted_ = !url.isEmpty();
    ShellHooks().ShowHint(Utf8FromQString(url));
  });
  const std::shared_ptr<bool> alive = alive_;
  QObject::connect(view, &QWebEngineView::loadStarted, view, [this, alive] {
    if (!*alive) return;
    loading_ = true;
    loadTimedOut_ = false;
    editApplied_ = false;
    keysToEngine_ = 0;
    // The scripts sent to the document before are not waited for by the keys any more.
    lateScripts_ = 0;
  });
  QObject::connect(view, &QWebEngineView::loadFinished, view, [this, alive](bool ok) {
    if (!*alive) return;
    loading_ = false;
    loadTimedOut_ = false;
    // A document shown again after its engine ended that does not load leaves the
    // engine's error page in the view (an empty file a load of the program's gives no
    // error page and stays the view's text).
    loadFailed_ = !ok && engineEnded_;
    enginePid_ = View()->page()->renderProcessPid();
    // The copy given as the document that does not load is put into the document as loaded.
    if (engineEnded_ && !ok && copyShown_) {
      ShowAgain(true);
      return;
    }
    if (engineEnded_ && !ok && !restoring_ && ShowFileBytes()) return;
    if (engineEnded_) PutBackKept();
    DocumentReady();
  });
  WatchEngine();
}

std::string& HtmlLinkUnderMouse() {
  static std::string link;
  return link;
}

TQtHtmlControl::~TQtHtmlControl() {
  SetKeyHook(false);
  *alive_ = false;
  // A link of a text that goes is no longer under the mouse.
  if (linkHinted_) ShellHooks().ShowHint("");
}

QWebEngineView* TQtHtmlControl::View() const { return static_cast<QWebEngineView*>(widget_.data()); }

void TQtHtmlControl::WatchWidget(QWidget* widget) {
  // The engine's menu, a window of its own, keeps its keys (Esc closes it) and its clicks.
  if (widget->isWindow()) return;
  widget->installEventFilter(watch_.get());
  if (events_ && events_->mouseFilter) widget->installEventFilter(events_->mouseFilter);
  for (QWidget* child : widget->findChildren<QWidget*>()) {
    if (child->isWindow()) continue;
    child->installEventFilter(watch_.get());
    if (events_ && events_->mouseFilter) child->installEventFilter(events_->mouseFilter);
  }
}

void TQtHtmlControl::ConfigureHtmlView(const THtmlViewSettings& settings) {
  settings_ = settings;
  if (settings.locked) editing_ = false;
  if (!widget_) return;
  if (settings.hasDefaultFont) {
    const QFont font = ToQFont(settings.defaultFont);
    // The family alone, as the font commands give it to the document: a name the font
    // dialog gave with its foundry ("P052 [urw]") means nothing to the web engine.
    View()->settings()->setFontFamily(QWebEngineSettings::StandardFont,
                                      QString::fromStdString(FontFamilyName(settings.defaultFont.name)));
    if (font.pixelSize() > 0) View()->settings()->setFontSize(QWebEngineSettings::DefaultFontSize, font.pixelSize());
  } else {
    // A text without a font of its own does not keep the one of the text shown before.
    View()->settings()->resetFontFamily(QWebEngineSettings::StandardFont);
    View()->settings()->resetFontSize(QWebEngineSettings::DefaultFontSize);
  }
  // The base font's style is a rule of the program's own style sheet: a shown document
  // takes it at once.
  if (!loading_) View()->page()->runJavaScript(BorderScript() + " true;", QWebEngineScript::ApplicationWorld);
}

QString TQtHtmlControl::BaseFontStyleRule() const {
  if (!settings_.hasDefaultFont) return {};
  const std::uint8_t style = settings_.defaultFont.style;
  QString rule;
  if (style & fsBold) rule += QStringLiteral(" font-weight: bold;");
  if (style & fsItalic) rule += QStringLiteral(" font-style: italic;");
  if (style & fsUnderline) rule += QStringLiteral(" text-decoration: underline;");
  return rule.isEmpty() ? rule : QStringLiteral(" body {") + rule + QStringLiteral(" }");
}

void TQtHtmlControl::LoadHtmlFile(const std::string& path) {
  file_ = path;
  html_.clear();
  ForgetEngineEnd();
  modified_ = false;
  contentPasted_ = false;
  navigated_ = false;
  if (!widget_) return;
  loading_ = true;
  loadTimedOut_ = false;
  // The new document has not taken the editing state yet: keys wait for it.
  editApplied_ = false;
  keysToEngine_ = 0;
  View()->load(QUrl::fromLocalFile(PathToQString(path)));
}

void TQtHtmlControl::LoadHtmlText(const std::u16string& text) {
  file_.clear();
  html_ = text;
  ForgetEngineEnd();
  modified_ = false;
  contentPasted_ = false;
  navigated_ = false;
  if (!widget_) return;
  loading_ = true;
  loadTimedOut_ = false;
  editApplied_ = false;
  keysToEngine_ = 0;
  // A base address lets the document's relative links (the program's internal ones
  // among them) resolve, so that a click on them reaches the program.
  View()->setHtml(QString::fromStdU16String(text),
                  QUrl::fromLocalFile(PathToQString(ProgramFolder()) + QLatin1Char('/')));
}

void TQtHtmlControl::DocumentReady() {
  // The view's own document is where its history stands until a link is followed; back
  // there, no link is followed any more.
  const int index = View()->history()->currentItemIndex();
  if (!navigated_) ownIndex_ = index;
  else if (index <= ownIndex_) navigated_ = false;
  ApplyStylesheet();
  HookCopy();
  ApplyEditing(editing_ && View() && View()->hasFocus());
}

void TQtHtmlControl::SetHtmlEditing(bool on) {
  // Only full access stores what is typed: a view never takes typing it cannot keep.
  on = on && !settings_.locked && AccessMode() == amFull;
  if (on == editing_) return;
  editing_ = on;
  if (!on) pendingKeys_.clear();
  // The keys are the view's while it is edited with the focus.
  QWidget* focus = QApplication::focusWidget();
  SetKeyHook(on && widget_ && focus && (focus == View() || View()->isAncestorOf(focus)));
  ApplyEditing(on);
}

void TQtHtmlControl::ApplyEditing(bool placeCaret) {
  editApplied_ = false;
  if (!widget_ || loading_) return;  // the end of the load applies it
  // The document itself stays as it was: no attribute of the program's is saved with it.
  // The engine's error page of a failed load is never edited.
  QString code = editing_ && !loadFailed_ ? "document.designMode = 'on';" + KeyCountScript() + UnmarkWhereTypedScript()
                                          : QStringLiteral("document.designMode = 'off';");
  // The program-wide search text is marked whenever editing is switched on or off (not in a
  // read-only view, nor on the engine's error page).
  code += BorderScript();
  if (!settings_.locked && !loadFailed_) code += SearchHighlightScript();
  if (editing_ && clickPoint_) {
    code += CaretAtClickScript();
    if (std::exchange(clickAfterLoad_, false)) ForgetClickPoint();
  } else if (editing_ && placeCaret) {
    code += "if (document.body) { var s = window.getSelection(); s.selectAllChildren(document.body); s.collapseToEnd(); }";
  }
  const std::shared_ptr<bool> alive = alive_;
  const bool editing = editing_;
  View()->page()->runJavaScript(code + " true;", QWebEngineScript::ApplicationWorld, [this, alive, editing](const QVariant&) {
    if (!*alive || editing != editing_ || loading_) return;
    editApplied_ = editing;
    if (editApplied_) TypePendingKeys();
  });
}

namespace {

// The script that types the keys into an edited document as the engine would (text,
// Enter, Backspace, Delete, the caret keys), and how many of the leading keys it covers:
// it stops before the first key it cannot type (Tab, a key held with Ctrl).
template <typename TKey>
std::size_t TypingScript(const std::vector<TKey>& keys, QString& script) {
  const auto command = [](const char* name) { return QStringLiteral("document.execCommand('%1');").arg(QLatin1String(name)); };
  const auto move = [](bool extend, const char* direction, const char* granularity) {
    return QStringLiteral("window.getSelection().modify('%1', '%2', '%3');")
        .arg(QLatin1String(extend ? "extend" : "move"), QLatin1String(direction), QLatin1String(granularity));
  };
  std::size_t covered = 0;
  // Typing goes to the caret; a document the user types into without one gets it at its
  // end, where the engine would put it.
  if (!keys.empty())
    script += "if (document.body && window.getSelection().rangeCount === 0) { var s = window.getSelection();"
              " s.selectAllChildren(document.body); s.collapseToEnd(); }";
  for (const TKey& k : keys) {
    const Qt::KeyboardModifiers modifiers = k.modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if ((modifiers & ~Qt::ShiftModifier) != 0) break;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    switch (k.key) {
      case Qt::Key_Return:
      case Qt::Key_Enter: script += command(shift ? "insertLineBreak" : "insertParagraph"); break;
      case Qt::Key_Backspace: script += command("delete"); break;
      case Qt::Key_Delete: script += command("forwardDelete"); break;
      case Qt::Key_Left: script += move(shift, "backward", "character"); break;
      case Qt::Key_Right: script += move(shift, "forward", "character"); break;
      case Qt::Key_Up: script += move(shift, "backward", "line"); break;
      case Qt::Key_Down: script += move(shift, "forward", "line"); break;
      case Qt::Key_Home: script += move(shift, "backward", "lineboundary"); break;
      case Qt::Key_End: script += move(shift, "forward", "lineboundary"); break;
      default: {
        if (k.text.isEmpty() || !k.text.at(0).isPrint()) return covered;
        QString quoted = k.text;
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        script += QStringLiteral("document.execCommand('insertText', false, '%1');").arg(quoted);
      }
    }
    ++covered;
  }
  return covered;
}

// The state one script wait shares with the engine's answer, which may come after the
// wait gave up: then the answer goes to `late` (when given).
struct TScriptWait {
  QVariant result;
  bool done = false;
  bool gaveUp = false;
  QEventLoop* loop = nullptr;
  std::function<void(const QVariant&)> late;
};

}  // namespace

int& TQtHtmlControl::ScriptWaitMs() {
  static int wait = 5000;
  return wait;
}

QVariant TQtHtmlControl::RunScript(const QString& code, int timeoutMs) {
  QVariant result;
  AwaitScript(code, timeoutMs, result, nullptr);
  return result;
}

bool TQtHtmlControl::AwaitScript(const QString& code, int timeoutMs, QVariant& result,
                                 std::function<void(const QVariant&)> late) {
  result = QVariant();
  // A page whose engine ended is never asked (its new document is, once it has loaded).
  if (!widget_ || engineEnded_ || engineGone_) return false;
  if (timeoutMs < 0) timeoutMs = ScriptWaitMs();
  auto wait = std::make_shared<TScriptWait>();
  wait->late = std::move(late);
  View()->page()->runJavaScript(code, QWebEngineScript::ApplicationWorld, [wait](const QVariant& value) {
    wait->result = value;
    wait->done = true;
    if (wait->loop) wait->loop->quit();
    if (wait->gaveUp && wait->late) std::exchange(wait->late, nullptr)(value);
  });
  if (!wait->done && timeoutMs > 0) {
    QEventLoop loop;
    wait->loop = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The user's input waits until the answer is there, and so do the program's own
    // posted messages.
    THtmlScriptWait held;
    waits_.push_back(&loop);
    const std::shared_ptr<bool> alive = alive_;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    wait->loop = nullptr;
    if (!*alive) return false;
    std::erase(waits_, &loop);
  }
  // The engine ended meanwhile: no answer will come.
  if (!wait->done && (engineEnded_ || engineGone_)) {
    wait->late = nullptr;
    return false;
  }
  if (!wait->done) {
    // Until the late answer comes, the keys typed meanwhile wait and are typed by script
    // after it, in their order: none reaches the document before the script has run.
    ++lateScripts_;
    const std::shared_ptr<bool> alive = alive_;
    wait->late = [this, alive, late = std::move(wait->late)](const QVariant& value) {
      if (late) late(value);
      if (!*alive) return;
      if (lateScripts_ > 0) --lateScripts_;
      TypePendingKeys();
    };
    wait->gaveUp = true;
    return false;
  }
  wait->late = nullptr;
  result = wait->result;
  return true;
}

bool TQtHtmlControl::WaitForHtmlEditable() {
  if (!widget_ || !editing_ || !WaitForDocument()) return false;
  // The editing state is put on the document by a script whose answer may not have come
  // yet: it is applied (with the keys typed meanwhile) and waited for.
  SettleTyping();
  return widget_ && editing_ && editApplied_ && !loading_;
}

void TQtHtmlControl::SettleTyping() {
  if (!widget_ || loading_ || !editing_ || (editApplied_ && pendingKeys_.empty())) return;
  // Keys sent to the engine as key events may reach the document after a script that
  // reads it: the waiting keys are typed by script instead, in the same order as the read.
  QString code;
  if (!editApplied_) {
    code = QStringLiteral("document.designMode = 'on';") + KeyCountScript() + BorderScript();
    if (View()->hasFocus())
      code += "if (document.body && window.getSelection().rangeCount === 0) { var s = window.getSelection();"
              " s.selectAllChildren(document.body); s.collapseToEnd(); }";
  }
  const std::size_t covered = editApplied_ ? 0 : TypingScript(pendingKeys_, code);
  // The keys the script types leave the queue before it runs: an answer of the engine
  // handled during the wait types only what is left. (A document that has taken the
  // editing state only needs the scripts sent before to have run: this one follows them.)
  std::vector<TPendingKey> typed(pendingKeys_.begin(), pendingKeys_.begin() + static_cast<std::ptrdiff_t>(covered));
  pendingKeys_.erase(pendingKeys_.begin(), pendingKeys_.begin() + static_cast<std::ptrdiff_t>(covered));
  const std::shared_ptr<bool> alive = alive_;
  const bool done = RunScript(code + " true;").isValid();
  if (!*alive) return;
  if (!done) {
    // No answer in time: the keys wait for the document again, in their place.
    pendingKeys_.insert(pendingKeys_.begin(), typed.begin(), typed.end());
    return;
  }
  editApplied_ = true;
  TypePendingKeys();
}

void TQtHtmlControl::TypePendingKeys() {
  while (widget_ && editing_ && editApplied_ && !loading_ && !pendingKeys_.empty()) {
    QString code;
    const std::size_t covered = TypingScript(pendingKeys_, code);
    if (covered > 0) {
      pendingKeys_.erase(pendingKeys_.begin(), pendingKeys_.begin() + static_cast<std::ptrdiff_t>(covered));
      ++typingScripts_;
      const std::shared_ptr<bool> alive = alive_;
      View()->page()->runJavaScript(code + " true;", QWebEngineScript::ApplicationWorld, [this, alive](const QVariant&) {
        if (!*alive) return;
        if (typingScripts_ > 0) --typingScripts_;
        TypePendingKeys();
      });
      continue;
    }
    // A key the script cannot type goes to the engine after the text typed before it.
    if (typingScripts_ > 0 || lateScripts_ > 0) return;
    const TPendingKey k = pendingKeys_.front();
    pendingKeys_.erase(pendingKeys_.begin());
    QWidget* target = View()->focusProxy() ? View()->focusProxy() : View();
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
    const std::shared_ptr<bool> alive = alive_;
    replaying_ = true;
    QCoreApplication::sendEvent(target, &press);
    if (!*alive) return;
    QCoreApplication::sendEvent(target, &release);
    if (!*alive) return;
    replaying_ = false;
  }
}

QString TQtHtmlControl::KeyCountScript() {
  // The program's script world has its own window object: the count is not the page's.
  return QStringLiteral(
      "if (!window.quelvaronKeys) { window.quelvaronKeys = {seen: 0};"
      " document.addEventListener('keydown', function () { window.quelvaronKeys.seen++; }, true); }");
}

void TQtHtmlControl::WaitForEngineKeys() {
  if (!widget_ || loading_ || keysToEngine_ <= 0) return;
  // On a busy machine the engine may handle keys after a script sent later: the read
  // waits (the user's input held back) until the document has seen them all, or a while.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const std::shared_ptr<bool> alive = alive_;
  for (;;) {
    const QVariant seen = RunScript("window.quelvaronKeys ? window.quelvaronKeys.seen : -1");
    if (!*alive) return;
    const int count = seen.isValid() ? seen.toInt() : -1;
    // No count in the document (it was made editable before the count was there), or
    // every key seen: nothing to wait for.
    if (count < 0 || count >= keysToEngine_) return;
    if (std::chrono::steady_clock::now() >= until || loading_) {
      // Keys the engine did not give to the document: the next read does not wait again.
      keysToEngine_ = count;
      return;
    }
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!*alive) return;
  }
}

std::string TQtHtmlControl::HtmlText(bool whole) {
  readFailed_ = true;
  // Without its engine, the view's text is the copy it kept.
  if (!WaitForDocument()) return engineGone_ ? KeptHtml(whole) : std::string();
  // The error page of a failed load is no text of the view's.
  if (loadFailed_) return {};
  SettleTyping();
  WaitForEngineKeys();
  // A document whose root carries a namespace gives its content only, with the default
  // beep. The program's stylesheet is the view's, never the document's.
  const QString code = whole ? "(function () { var h = document.documentElement; if (!h) return ['', false];"
                               " h = h.cloneNode(true); h.querySelectorAll('#QuelvaronStylesheet, #QuelvaronBorder')"
                               ".forEach(function (own) { own.remove(); });"
                               " var s = h.outerHTML; return s.toUpperCase().indexOf('<HTML XMLNS:') === 0 ?"
                               " [h.innerHTML, true] : [s, false]; })()"
                             : "document.body ? document.body.innerHTML : ''";
  const QVariant result = RunScript(code);
  // The engine ended during the read: the document shown again (or the copy) is read.
  if (!result.isValid() && (engineEnded_ || engineGone_)) return HtmlText(whole);
  readFailed_ = !result.isValid();
  QString html = result.toString();
  if (whole) {
    const QVariantList answer = result.toList();
    readFailed_ = answer.size() != 2;
    html = readFailed_ ? QString() : answer[0].toString();
    if (!readFailed_ && answer[1].toBool()) Beep();
  }
  return WideToHtmlEntities(html.toStdU16String());
}

void TQtHtmlControl::Beep() {
  if (events_ && events_->beep)
    events_->beep();
  else
    QApplication::beep();
}

std::u16string TQtHtmlControl::HtmlPlainText() {
  readFailed_ = true;
  if (!WaitForDocument()) {
    if (!engineGone_ || !kept_) return {};
    readFailed_ = false;
    return kept_->text.toStdU16String();
  }
  if (loadFailed_) return {};
  SettleTyping();
  WaitForEngineKeys();
  const QVariant result = RunReported("document.body ? document.body.innerText : ''",
                                      "Error extracting text from HTML component");
  if (!result.isValid() && (engineEnded_ || engineGone_)) return HtmlPlainText();
  readFailed_ = !result.isValid();
  return result.toString().toStdU16String();
}

bool TQtHtmlControl::HtmlHasSelection() {
  if (!widget_ || loading_) return false;
  return RunScript("(function () { var s = window.getSelection(); return !!s && !s.isCollapsed; })()").toBool();
}

bool TQtHtmlControl::KeyPressed(QKeyEvent* event) {
  // While the document is still loading or not yet editable, the keys wait, in their
  // order, and reach it when it can take them: what is typed is never lost, and a Tab
  // typed after it moves on only once it is in.
  const int typed = event->key();
  const bool modifierOnly = typed == Qt::Key_Shift || typed == Qt::Key_Control || typed == Qt::Key_Alt ||
                            typed == Qt::Key_Meta || typed == Qt::Key_AltGr;
  // Copying and selecting only look at the document.
  const bool looks = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll);
  // Esc, the function keys and the keys held with Ctrl, Alt or Meta are commands of the
  // windows: they never wait for the document, and they type nothing into it (an Esc that
  // waited made an untouched new note "modified" and its save read a document still
  // loading).
  const bool command = typed == Qt::Key_Escape || (typed >= Qt::Key_F1 && typed <= Qt::Key_F35) ||
                       (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
  // Keys wait while the document cannot take them yet, and while keys typed before them
  // are still being put in by script, or a script of the program's has not answered yet:
  // they keep their order.
  if (editing_ && !replaying_ && !modifierOnly && !command &&
      (!editApplied_ || loading_ || typingScripts_ > 0 || lateScripts_ > 0 || !pendingKeys_.empty())) {
    // A view without its engine takes no text.
    if (engineGone_) return true;
    KeepDocumentSoon();
    pendingKeys_.push_back({typed, event->modifiers(), event->text()});
    const bool printable = !event->text().isEmpty() && event->text().at(0).isPrint();
    if ((printable && !looks) || typed == Qt::Key_Return || typed == Qt::Key_Enter || typed == Qt::Key_Backspace ||
        typed == Qt::Key_Delete)
      modified_ = true;
    TypePendingKeys();
    return true;
  }
  if (editing_ && editApplied_) {
    // What is typed changes the text; moving the caret, the bare modifier keys and the
    // keys held with Alt or Meta (the windows' menus and commands) do not. A document not
    // yet editable takes nothing.
    const int key = event->key();
    const bool moves = key == Qt::Key_Escape || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                       key == Qt::Key_Down || key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
                       key == Qt::Key_Meta || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
                       (key >= Qt::Key_F1 && key <= Qt::Key_F35) || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                       key == Qt::Key_Home || key == Qt::Key_End;
    const bool windowKey = (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (!moves && !looks && !windowKey) {
      modified_ = true;
      KeepDocumentSoon();
    }
  }
  const bool taken = events_ && events_->htmlKey && events_->htmlKey(Tag(), event, editing_);
  // The engine handles the key in its own time: a read of the document waits until the
  // document has seen it.
  if (!taken && editing_ && editApplied_ && !loading_) ++keysToEngine_;
  return taken;
}

// ---- The factory --------------------------------------------------------------------------------------------------------------------

std::unique_ptr<TComponentControl> TQtComponentControlFactory::CreateControl(std::uint8_t type, int n) {
  if (!paintBox_) return nullptr;
  QWidget* parent = paintBox_.data();
  std::unique_ptr<TQtComponentControl> control;
  switch (type) {
    case ctText:
    case ctOLE: control = std::make_unique<TQtLabelControl>(type, parent); break;
    case ctSpell: control = std::make_unique<TQtSpellControl>(parent); break;
    case ctImage: control = std::make_unique<TQtImageControl>(parent); break;
    case ctSound:
    case ctVideo:
      control = std::make_unique<TQtPlayerControl>(type, parent, events_ ? &events_->playerPanel : nullptr);
      break;
    case ctEllipse:
    case ctRect:
    case ctRRect:
    case ctDownLine:
    case ctUpLine: control = std::make_unique<TQtShapeControl>(type, parent); break;
    case ctScript:
    case ctBinary: control = std::make_unique<TQtButtonControl>(type, parent); break;
    case ctRTF: control = std::make_unique<TQtRichControl>(parent); break;
    case ctHTML: control = std::make_unique<TQtHtmlControl>(parent, events_); break;
    default: return nullptr;
  }
  control->SetTag(n);
  QWidget* widget = control->Widget();
  widget->setObjectName(QString("Component%1").arg(n));
  if (events_ && events_->mouseFilter) {
    // The element window hears the mouse moving over a component with no button held
    // too (a translation or transcription shown on mouse move, the picture hints).
    widget->setMouseTracking(true);
    widget->installEventFilter(events_->mouseFilter);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
      // The player's panel works its buttons itself: a press there is not a click on the
      // component (which would start the play).
      bool onPanel = false;
      for (QWidget* w = child; w != nullptr && w != widget; w = w->parentWidget())
        onPanel = onPanel || w->objectName() == QLatin1String("PlayerPanels");
      if (onPanel) continue;
      child->setMouseTracking(true);
      child->installEventFilter(events_->mouseFilter);
    }
  }
  return control;
}

std::unique_ptr<TComponentEditor> TQtComponentControlFactory::CreateEditor(std::uint8_t type, int n) {
  if (!paintBox_) return nullptr;
  return std::make_unique<TQtComponentEditor>(type, n, paintBox_.data(), kFrame, events_);
}

}  // namespace qv
