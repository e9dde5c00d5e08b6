// The widgets that show an element's components on the element window's paint box, and
// the editor window around a component that is edited or dragged: a label for texts, a
// line edit for spell pads, a picture for images, a player for sounds and videos, painted
// shapes and lines, push buttons for scripts and program files, a text edit for RTF, a
// web view (scripts off) for HTML and a placeholder for OLE objects. The factory makes
// them for the component code of the core (element_window/component_controls.h).
#pragma once

#include <QFrame>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QVariant>
#include <QTextCharFormat>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "element_window/component_controls.h"
#include "element_window/media_player.h"
#include "element_window/forms/player_panel_qt.h"
#include "foundation/rtf.h"
#include "foundation/forms/rtf_qt.h"

class QLabel;
class QMouseEvent;
class QLineEdit;
class QPlainTextEdit;
class QTextDocument;
class QPushButton;
class QTextEdit;
class QToolButton;
class QKeyEvent;
class QWebEnginePage;
class QWebEngineView;
class QTimer;
class QEventLoop;

namespace qv {

// The name of the widget property that carries a component's number (its tag) on every
// widget that stands for the component; 0 is the element window itself.
inline constexpr const char* kComponentProperty = "qvComponent";
// The property a shape carries while it is dragged: it is painted in the shadow colour.
inline constexpr const char* kShadowedProperty = "shadowed";

struct TQtComponentEvents;

// One component's display control on top of a widget. The base keeps the values the core
// gives (tag, font, colours, alignment) and applies what its widget can show.
class TQtComponentControl : public TComponentControl {
 public:
  TQtComponentControl(std::uint8_t type, QWidget* widget);
  ~TQtComponentControl() override;

  QWidget* Widget() const { return widget_.data(); }
  std::uint8_t Type() const { return type_; }

  int Tag() const override { return tag_; }
  void SetTag(int n) override;
  bool IsVisible() const override;
  void SetVisible(bool on) override;
  bool IsEnabled() const override;
  void SetEnabled(bool on) override;
  TComponentRect Bounds() const override;
  void SetBounds(const TComponentRect& r) override;
  void BringToFront() override;
  void SendToBack() override;
  void Repaint() override;
  bool CanFocus() const override;
  bool Focused() const override;
  void SetFocus() override;
  void SetCursor(TComponentCursor cursor) override;
  // The hint becomes the widget's tool tip once it is to be shown.
  void SetHint(const std::u16string& hint) override;
  void ShowHint() override;

  std::u16string Text() const override { return text_; }
  void SetText(const std::u16string& text) override { text_ = text; }
  bool IsModified() const override { return modified_; }
  void SetModified(bool on) override { modified_ = on; }
  std::string RichText() const override { return {}; }
  void SetRichText(const std::string&) override {}
  void SetSelectionFont(const TFont&) override {}
  void SetReadOnly(bool on) override { readOnly_ = on; }

  TFont Font() const override { return font_; }
  void SetFont(const TFont& font) override;
  std::uint8_t Alignment() const override { return alignment_; }
  void SetAlignment(std::uint8_t code) override;
  std::int32_t Color() const override { return color_; }
  void SetColor(std::int32_t color) override;
  void SetTransparent(bool on) override;
  void SetBrushStyle(std::uint8_t style) override;
  void SetPen(std::int32_t color, std::uint8_t width, std::uint8_t style) override;

  void ConfigureHtmlView(const THtmlViewSettings&) override {}
  void LoadHtmlFile(const std::string&) override {}
  void LoadHtmlText(const std::u16string&) override {}

  bool Transparent() const { return transparent_; }
  std::uint8_t BrushStyle() const { return brushStyle_; }
  std::uint8_t PenWidth() const { return penWidth_; }
  std::uint8_t PenStyle() const { return penStyle_; }
  bool ReadOnly() const { return readOnly_; }
  // While its editor is dragged the control shows the shadow colour instead of its own.
  void SetShadowed(bool on);
  bool Shadowed() const { return shadowed_; }

 protected:
  // Font, colours, alignment and transparency onto the widget.
  virtual void ApplyLook();
  Qt::Alignment QtAlignment() const;

  QPointer<QWidget> widget_;
  std::u16string hint_;
  std::u16string text_;
  bool modified_ = false;
  bool readOnly_ = false;
  TFont font_;
  std::uint8_t alignment_ = 0;
  std::int32_t color_ = kColorDefault;
  bool transparent_ = false;
  bool shadowed_ = false;
  std::uint8_t brushStyle_ = 0;
  std::uint8_t penWidth_ = 1;
  std::uint8_t penStyle_ = 0;

 private:
  std::uint8_t type_;
  int tag_ = 0;
};

// Text (and the placeholder of OLE objects): a word-wrapped label that shows "&" as typed.
class TQtLabelControl final : public TQtComponentControl {
 public:
  TQtLabelControl(std::uint8_t type, QWidget* parent);
  void SetText(const std::u16string& text) override;
  // An OLE object's label shows the icon of its file's type (the desktop's icon theme by
  // the file's MIME type, else the style's file icon) at its left, the caption beside it,
  // both centred on the label's height.
  void SetObjectFile(const std::string& path) override;
  QLabel* Label() const;
  // The icon's label (nullptr until an object file was set).
  QLabel* IconLabel() const { return icon_; }

 protected:
  void ApplyLook() override;

 private:
  // Puts the caption into the label (fitted beside an object's icon).
  void ShowText();
  QLabel* icon_ = nullptr;
};

// The spell pad: the answer is typed into a one-line edit.
class TQtSpellControl final : public TQtComponentControl {
 public:
  explicit TQtSpellControl(QWidget* parent);
  std::u16string Text() const override;
  void SetText(const std::u16string& text) override;
  bool IsModified() const override;
  void SetModified(bool on) override;
  void SetReadOnly(bool on) override;
  QLineEdit* Edit() const;
  // The selection and its replacement (text_selection_qt.cpp).
  void TextSelection(int& start, int& length) const override;
  void SetTextSelection(int start, int length) override;
  void ReplaceTextSelection(const std::u16string& text) override;
};

// The memo inside an editor window in which texts, spell pads and sound labels are edited.
class TQtMemoControl final : public TQtComponentControl {
 public:
  explicit TQtMemoControl(QWidget* parent);
  std::u16string Text() const override;
  void SetText(const std::u16string& text) override;
  bool IsModified() const override;
  void SetModified(bool on) override;
  void SetReadOnly(bool on) override;
  // Of the editing commands only Undo, the edit's own.
  void HtmlCommand(THtmlCommand command, const std::u16string& value = {}) override;
  QPlainTextEdit* Edit() const;
  void TextSelection(int& start, int& length) const override;
  void SetTextSelection(int start, int length) override;
  void ReplaceTextSelection(const std::u16string& text) override;

 protected:
  void ApplyLook() override;
};

class TPictureView;

// An image: the picture of a file in the component's size mode.
class TQtImageControl final : public TQtComponentControl {
 public:
  explicit TQtImageControl(QWidget* parent);
  // False when the file is no picture that can be read (the reason is reported).
  bool LoadPicture(const std::string& path, const TCropMargins& margins = {});
  bool LoadPictureFile(const std::string& path, const TCropMargins& margins = {}) override {
    return LoadPicture(path, margins);
  }
  bool ShowFrame(const std::string& path) override;
  void ClearPicture() override;
  void SetPictureMode(std::uint8_t mode) override;
  void PictureSize(int& width, int& height) const override;
  bool HasPicture() const;
  TPictureView* View() const;
};

// Sound and video: a player with its label (sound) or picture (video) and a play button.
class TQtPlayerControl final : public TQtComponentControl {
 public:
  // `panelHooks` answers the commands of the panel under the player (none: the panel's
  // buttons do nothing).
  TQtPlayerControl(std::uint8_t type, QWidget* parent, const TPlayerPanelHooks* panelHooks = nullptr);
  ~TQtPlayerControl() override;
  void SetTag(int n) override;
  void SetPlayerPanel(std::uint8_t panel) override;
  void SetPartCursors(TComponentCursor caption, TComponentCursor player) override;
  TPlayerPanels* Panels() const { return panels_; }
  void SetText(const std::u16string& text) override;
  // Opens the file in the component's player; false when there is no player or the
  // file cannot be opened.
  bool OpenMedia(const std::string& path);
  void Play(bool rewind);
  void Stop();
  TMediaPlayer* Player() const { return player_.get(); }
  TMediaPlayer* MediaPlayer() const override { return player_.get(); }
  QToolButton* PlayButton() const { return playButton_; }

 protected:
  void ApplyLook() override;

 private:
  std::unique_ptr<TMediaPlayer> player_;
  QLabel* label_ = nullptr;
  QToolButton* playButton_ = nullptr;
  TPlayerPanels* panels_ = nullptr;
};

// Ellipses, rectangles, rounded rectangles and the two diagonal lines, painted.
class TQtShapeControl final : public TQtComponentControl {
 public:
  TQtShapeControl(std::uint8_t type, QWidget* parent);
};

// Script and program-file components: a push button with the component's caption.
class TQtButtonControl final : public TQtComponentControl {
 public:
  TQtButtonControl(std::uint8_t type, QWidget* parent);
  void SetText(const std::u16string& text) override;
  void SetRunningLook(bool running) override;
  QPushButton* Button() const;
};

// The glyphs of a script button: idle (the script glyph) and running (the stop glyph).
QIcon ScriptButtonGlyph(bool running);

// RTF: a word-wrapped text edit with a vertical scroll bar.
class TQtRichControl final : public TQtComponentControl {
 public:
  explicit TQtRichControl(QWidget* parent);
  std::u16string Text() const override;
  void SetText(const std::u16string& text) override;
  bool IsModified() const override;
  void SetModified(bool on) override;
  std::string RichText() const override;
  void SetRichText(const std::string& rtf) override;
  void SetSelectionFont(const TFont& font) override;
  bool RichSelectionFont(TFont& font) const override;
  void ApplyRichFont(const TFont& font, std::uint8_t kind) override;
  void SetReadOnly(bool on) override;
  void HtmlCommand(THtmlCommand command, const std::u16string& value = {}) override;
  QTextEdit* Edit() const;
  void TextSelection(int& start, int& length) const override;
  void SetTextSelection(int start, int length) override;
  void ReplaceTextSelection(const std::u16string& text) override;
  int FirstVisibleLine() const override;
  void ScrollLines(int lines) override;

 private:
  std::string rtf_;  // the document as loaded, given back while the text is unchanged
  // The format given to typing in the empty document, given again whenever the document
  // becomes empty, so that text typed after everything was deleted takes it too.
  // Shared with the edit's change handler, which may outlive this control.
  std::shared_ptr<std::optional<QTextCharFormat>> emptyFormat_ = std::make_shared<std::optional<QTextCharFormat>>();
};

// The link under the mouse in the HTML view last pointed at (empty when the mouse left
// it): the component menu's "Open in new window" opens it.
std::string& HtmlLinkUnderMouse();

// HTML: a web view whose page never runs scripts. The program's own scripts, which read
// the document and make it editable, run in a script world of their own; their results
// are waited for, so that the element window reads a view like any other control.
class TQtHtmlControl final : public TQtComponentControl {
 public:
  explicit TQtHtmlControl(QWidget* parent, TQtComponentEvents* events = nullptr);
  ~TQtHtmlControl() override;
  void ConfigureHtmlView(const THtmlViewSettings& settings) override;
  void LoadHtmlFile(const std::string& path) override;
  void LoadHtmlText(const std::u16string& text) override;
  std::u16string Text() const override { return html_; }
  void SetHtmlEditing(bool on) override;
  bool HtmlEditing() const override { return editing_; }
  bool WaitForHtmlEditable() override;
  std::string HtmlText(bool whole) override;
  std::u16string HtmlPlainText() override;
  bool HtmlWordText(std::u16string& text, std::vector<int>& breaks) override;
  bool HtmlHasSelection() override;
  bool HtmlReadFailed() const override { return readFailed_; }
  // The editing commands, selection and search highlights (html_view_qt.cpp).
  void HtmlCommand(THtmlCommand command, const std::u16string& value = {}) override;
  bool HtmlContentPasted() const override { return contentPasted_; }
  void SetHtmlContentPasted() { contentPasted_ = true; }
  bool HtmlReplaceText(const std::u16string& find, const std::u16string& replacement) override;
  bool HtmlSelection(int& start, int& length) override;
  void SetHtmlSelection(int start, int length) override;
  THtmlPasted HtmlPasteAt(const std::u16string& html, int& start, int& length) override;
  void HtmlDeHtmlize(const std::u16string& letters, const std::u16string& mark) override;
  bool HighlightHtmlText(const std::u16string& text, bool keepSelection) override;
  bool RemoveHtmlHighlights() override;
  bool FindNextHtmlText(const std::u16string& text) override;
  bool HtmlGoBack() override;
  // The selection's text and source, and the document's direction (text_selection_qt.cpp).
  std::u16string HtmlSelectedText() override;
  std::u16string HtmlSelectedHtml() override;
  bool CopyHtmlToClipboard() override;
  // The script functions of the selection's source without the search's highlights
  // (qvSource) and of what a copy takes (qvCopyData).
  static QString SelectionSourceScript();
  void FitHtmlSelectionToLetters() override;
  std::string HtmlTextDirection() override;
  void SetHtmlTextDirection(const std::string& direction) override;
  // Fonts at the selection and the border that shows the component's state (html_view_qt.cpp).
  bool HtmlFont(TFont& font, bool wholeWhenNoneSelected = false) override;
  void SetHtmlFont(const TFont& font, std::uint8_t part, bool wholeWhenNoneSelected = false) override;
  void ToggleHtmlFontStyle(std::uint8_t style, bool wholeWhenNoneSelected = false) override;
  void StepHtmlFontSize(const std::array<int, 8>& sizes, bool wholeWhenNoneSelected = false) override;
  void HtmlFontThen(const TFont& open, std::function<void(const TFont&)> then,
                    bool wholeWhenNoneSelected = false) override;
  std::int32_t HtmlBackgroundColor() override;
  void SetHtmlBorderState(std::uint8_t state) override;
  bool HtmlHighlighted() override;
  int HtmlScrollTop() override;
  void SetHtmlScrollTop(int top) override;
  // The view has followed a link away from its own document.
  bool Navigated() const { return navigated_; }
  // Going back one page would reach the view's own document given as text, which is no
  // page the engine can show again (a document loaded from its file is).
  bool BackReachesOwnText() const;
  // A link is clicked in the document: followed only while the view is not edited and
  // Shift is not held.
  bool FollowLink();
  // A left press at the point (in the view's coordinates) lands on a link of the document
  // while the view is not edited: the link's address becomes the clicked link, and the
  // press is the engine's, which follows the link (or, with Shift held, does nothing).
  bool IsLinkClick(const QPoint& at);
  // A right click on the view shows the element window's component menu (full access with
  // the untranslated interface, the view neither read-only nor gone to a linked page).
  bool ComponentMenuTakesRightClick() const;
  // The next right click shows the browser's own menu in place of the component menu.
  void UseBrowserMenuOnce() { browserMenuOnce_ = true; }
  // A press at the point falls on the document's scroll bars (or the two pixels beside
  // them), which are the engine's; `scrollTop` gets the document's scroll position.
  bool IsScrollBarClick(const QPoint& at, int& scrollTop);
  // The document goes back to the scroll position, without waiting for the engine.
  void RestoreScrollTop(int top);
  // A left press at the point (in the view's coordinates) that may start editing: when
  // editing goes on, the caret goes there, not to the text's end.
  void SetClickPoint(const QPoint& at);
  void ForgetClickPoint() { clickPoint_.reset(); }
  // The caret goes to the point of the press (in an edited view; after the load when the
  // document is loading), without waiting for the engine.
  void MoveCaretToPoint();
  const THtmlViewSettings& Settings() const { return settings_; }
  const std::string& File() const { return file_; }
  std::string HtmlFile() const override { return file_; }
  QWebEngineView* View() const;
  // The document is still loading.
  bool Loading() const { return loading_; }
  // Waits (user input held back) until the document has loaded; false when the engine
  // showed no sign of work on it for the time given (or kept at it far longer), which is
  // reported as a failed load (once: later waits for the same load give up at once).
  bool WaitForDocument(int timeoutMs = 10000);
  // Runs the program's script in its own world and waits for its result; an invalid
  // value when there is no view or the script gave nothing within the time (-1: the
  // views' wait). The script still runs in the document when its answer comes late.
  QVariant RunScript(const QString& code, int timeoutMs = -1);
  // How long the views wait for a script's answer, in milliseconds (5000); 0 gives up at
  // once, as a wait on an engine that answers later does.
  static int& ScriptWaitMs();
  // Runs a script whose answer the operation needs: a script that failed in the engine
  // (it answered with nothing) is reported as the operation's failure. An answer that
  // comes later than the view waits decides when it comes: the script still runs then, and
  // only a failed one is reported (the operation itself has had an invalid value).
  QVariant RunReported(const QString& code, const std::string& failure);
  // What an operation reports when its script failed: the message and the failure's text.
  struct TScriptFailure {
    std::string message;
    std::string reason;
  };
  // Tells from a script's answer (an invalid value: the script failed in the engine)
  // whether the operation failed, and how.
  using TScriptJudge = std::function<std::optional<TScriptFailure>(const QVariant&)>;
  // RunReported with the operation's own judge of the answer, which is asked in time or
  // when a late answer comes (never once the view is gone).
  // `answered`: whether the answer came in time.
  QVariant RunJudged(const QString& code, TScriptJudge judge, bool* answered = nullptr);
  // The failure's text when a script gave no answer.
  static const std::string kNoAnswer;
  // The failure's text when a document did not load in time.
  static const std::string kNotLoaded;
  // What the view last kept of its edited document (its plain text), empty when nothing is
  // kept: a copy renewed shortly after typing, from which the text is shown again when the
  // engine's process that draws it ends.
  std::u16string KeptText() const { return kept_ ? kept_->text.toStdU16String() : std::u16string(); }
  void SetModified(bool on) override;
  // A document that did not load (the engine's error page stands in the view) is neither
  // edited nor stored: nothing of it is the text. Nor is a view without an engine that
  // kept no copy: nothing can change its text, which stays as last stored.
  // A page the view went to by a link is never the component's text to store.
  bool IsModified() const override {
    return modified_ && !navigated_ && !loadFailed_ && (!engineGone_ || kept_.has_value());
  }
  bool LoadFailed() const { return loadFailed_; }
  // The engine's process ended again before the text could be shown: the view has no engine
  // until the program loads a text into it again, and its text is the kept copy.
  bool EngineGone() const { return engineGone_; }

 private:
  class TWatch;
  friend class TWatch;
  // After every load: the editing state goes onto the new document.
  void DocumentReady();
  // Disables the document's own style sheets and puts the view's stylesheet first.
  void ApplyStylesheet();
  // The engine's own Copy of the document takes what the program's Copy takes.
  void HookCopy();
  // The script that draws the border of the view's state: editing, else the configured
  // border state (shown only with the collection's "Mark status borders").
  QString BorderScript() const;
  // The CSS rule that gives the body the style (bold, italic, underline) of the view's
  // base font; empty without one or without a style.
  QString BaseFontStyleRule() const;
  void ApplyEditing(bool placeCaret);
  // A key pressed in the view; true when it is taken from the engine.
  bool KeyPressed(QKeyEvent* event);
  // While an edited view of the element window has the focus, its keys of the editing
  // table reach it before the program's menu keys, and the element window has no default
  // button (Enter is the text's); one view at a time holds the hook.
  class TKeyHook;
  void SetKeyHook(bool on);
  // A right click at the point of the view: the component menu of the element window
  // (shown by the window's press handling) or else the engine's own menu, limited to what
  // neither opens windows nor saves or shows the page's source.
  void ContextMenu(const QPoint& at);
  void WatchWidget(QWidget* widget);
  // Pastes the HTML over the selection (nothing without one).
  void PasteHtml(const std::u16string& html);
  // Runs a script that ends in a paste (its answer as the page's paste function gives
  // it): a refused or failed paste is reported, in time or when a late answer comes. The
  // caret after the paste goes to `start` and `length` (-1 when not known); `shown` is the
  // HTML a failure names when the answer cannot.
  THtmlPasted PasteScript(const QString& code, const std::u16string& shown, int* start = nullptr,
                          int* length = nullptr);
  // Runs the script and waits for its answer (ScriptWaitMs when `timeoutMs` is -1): false
  // when it did not come in time, and then `late` has it when it comes.
  bool AwaitScript(const QString& code, int timeoutMs, QVariant& result, std::function<void(const QVariant&)> late);
  // The default beep (the window's, else the application's).
  void Beep();
  // The engine's process that draws an edited document may end (killed, crashed, out of
  // memory) and take the text typed since the last store with it. While the view is
  // edited, a copy of its document is kept, renewed shortly after typing; when the process
  // ends, no wait on the page goes on and the page is never asked again, the view shows
  // the copy (or its stored text when nothing newer is kept) in a new process, stays
  // modified so that leaving it stores the copy, and the user is told once. A process that
  // ends again before the copy is shown leaves the view without an engine: its text is the
  // copy, which leaving stores (html_view_engine_qt.cpp).
  struct TKeptDocument {
    QString whole;  // the document's source without the program's own style sheets
    QString inner;  // the same inside its root element
    QString body;   // the body's HTML
    QString text;   // the body's plain text
    QString doctype;  // the document's type declaration (it sets how the page is laid out), empty when none
  };
  void WatchEngine();
  void KeepDocumentSoon();
  // Takes the copy of the document: `stored` the text as just stored, else the edit.
  void KeepDocument(bool stored = false);
  void EngineEnded();
  // Shows the document again: the kept copy itself as the new document, or (`fromFile`, a
  // copy too large to be given as content, or none) the document as it was loaded with the
  // copy put back into it.
  void ShowAgain(bool fromFile = false);
  // The current load shows the kept copy itself.
  bool copyShown_ = false;
  // A view without an engine says so over whatever its ended process drew last.
  void ShowEngineGone(bool on);
  QPointer<QWidget> goneNotice_;
  // After the load that shows the document again: the copy goes back into it.
  void PutBackKept();
  // The view's text when its engine is gone: the kept copy.
  std::string KeptHtml(bool whole);
  // A text loaded by the program starts with a new process of the engine and keeps nothing.
  void ForgetEngineEnd();
  std::optional<TKeptDocument> kept_;
  std::optional<TKeptDocument> restoring_;
  // The document as it was last stored from the view, shown again when the engine's
  // process ends before a newer copy is kept (the file or text loaded may be older).
  std::optional<TKeptDocument> stored_;
  // The load that showed the document again after its engine ended failed: the view
  // shows the engine's error page.
  bool loadFailed_ = false;
  // The document shown again after the engine's end was given from its file's bytes, as
  // its file could not be loaded.
  bool fileBytesShown_ = false;
  // When the document shown again after the engine's end did not load: true when it is
  // shown from its file's bytes instead (its load under way).
  bool ShowFileBytes();
  std::unique_ptr<QTimer> keepTimer_;
  // Loads of the view so far: a copy read from an earlier document is not kept.
  int loads_ = 0;
  // The engine's process ended and the view is being shown again (no page is asked until
  // its new document has loaded).
  bool engineEnded_ = false;
  // It ended again before the document was shown: the view has no engine until the
  // program loads a text into it again.
  bool engineGone_ = false;
  // When the engine's process last ended (an end soon after it is the same failure).
  qint64 endedAt_ = 0;
  // The user is to be told what became of the typed text once it is shown again (or cannot be).
  bool tellPending_ = false;
  // The engine's process that drew the document last loaded, and the one that ended.
  qint64 enginePid_ = 0;
  qint64 endedPid_ = 0;
  // The program's waits on this page that are going on: an ended engine ends them.
  std::vector<QEventLoop*> waits_;

  THtmlViewSettings settings_;
  std::u16string html_;
  std::string file_;
  TQtComponentEvents* events_;
  std::unique_ptr<TWatch> watch_;
  std::unique_ptr<QObject> keyHook_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool editing_ = false;
  bool loading_ = false;
  // The load going on did not end in time (and was reported).
  bool loadTimedOut_ = false;
  bool readFailed_ = false;
  bool contentPasted_ = false;
  bool navigated_ = false;
  bool browserMenuOnce_ = false;
  // The hint area shows the address of a link under the mouse in this view.
  bool linkHinted_ = false;
  int ownIndex_ = 0;  // the history index of the view's own document
  // The point of the press that starts editing, in the document's coordinates, until the
  // caret is there; `clickAfterLoad_`: the document was loading, its end places the caret.
  std::optional<QPointF> clickPoint_;
  bool clickAfterLoad_ = false;
  // The script that puts the caret at the press's point (empty without one).
  QString CaretAtClickScript() const;
  // The document has taken the editing state (the program's script has run on it).
  bool editApplied_ = false;
  // Keys typed into an edited view that wait for its document: all keys until it can take
  // them, and then the keys that change the text, which the program types by script.
  // Scripts run in their order, so a read (a save) that follows them sees every key
  // typed before it; keys given to the engine could reach the document after such a read.
  struct TPendingKey {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
  };
  std::vector<TPendingKey> pendingKeys_;
  // Typing scripts sent to the engine whose answer has not come yet.
  int typingScripts_ = 0;
  // Scripts of the program's whose answer came later than the view waited and has not
  // come yet (the keys typed meanwhile wait for them).
  int lateScripts_ = 0;
  // Keys handed to the engine for the edited document, which counts those it has seen.
  int keysToEngine_ = 0;
  // The document's own count of keys (the editing scripts install it).
  static QString KeyCountScript();
  // A script that marks the program-wide search text in the document (empty without one).
  static QString SearchHighlightScript();
  // A script that takes away the search mark at the caret before anything is typed there.
  static QString UnmarkWhereTypedScript();
  // A script function of a text that marks its every occurrence in the document.
  static QString HighlightFunction();
  // Before a read: waits until the document has seen every key handed to the engine.
  void WaitForEngineKeys();
  // A waiting key is being handed to the engine: it is not held again.
  bool replaying_ = false;
  // Types the waiting keys into an editable document: those a script can type by script,
  // the others (Tab, keys the script does not know) as key events to the engine once the
  // scripts before them have run.
  void TypePendingKeys();
  // Before the document is read: the editing state goes onto it and the keys still
  // waiting are put in, both by the program's script and waited for, so that the read
  // sees everything typed before it.
  void SettleTyping();
};

// What the component widgets report to the element window.
struct TQtComponentEvents {
  // The user moved or sized the editor window of component n.
  std::function<void(int)> editorMoved;
  // The user is moving or sizing the editor window of component n (each step).
  std::function<void(int)> editorMoving;
  // A press on component n's editor window or inside it, at the point of the editor.
  std::function<void(int, Qt::MouseButton, QPoint, Qt::KeyboardModifiers)> editorMouseDown;
  // A press inside component n's edited HTML view, at the point of the editor; true when
  // the window took it (a right press that opened the component menu).
  std::function<bool(int, const QMouseEvent*, QPoint)> htmlEditorMouseDown;
  // The mouse passes over component n's editor without a button, at the point of the
  // editor.
  std::function<void(int, QPoint, Qt::KeyboardModifiers)> editorMouseMove;
  // Watches the mouse over every control (the element window's own mouse handling).
  QPointer<QObject> mouseFilter;
  // A key pressed in component n's HTML view, which edits its document or only shows
  // it; true when the element window took the key (the engine then does not see it).
  std::function<bool(int, QKeyEvent*, bool)> htmlKey;
  // Component n's edited view took the keys (on: it has the focus) or gave them back.
  std::function<void(int, bool)> htmlKeyHook;
  // A key pressed in component n's text editor (the memo of its editor window or its rich
  // edit); true when the element window took the key (the editor then does not see it).
  std::function<bool(int, QKeyEvent*)> editorKey;
  // A link followed in an HTML view; true when it was an internal link (the view then
  // does not navigate).
  std::function<bool(const std::string&)> internalLink;
  // An HTML view sounds the default beep (without one the application's beep sounds).
  std::function<void()> beep;
  // The commands of the panels under sound and video players.
  TPlayerPanelHooks playerPanel;
};

// The editor window: a frame just outside the component's rectangle. In dragging state a
// press anywhere inside moves it; in both states its frame sizes it. A mouse that only
// passes over it changes nothing.
class TQtComponentEditor final : public QObject, public TComponentEditor {
  Q_OBJECT
 public:
  TQtComponentEditor(std::uint8_t type, int n, QWidget* paintBox, int frame, TQtComponentEvents* events);
  ~TQtComponentEditor() override;

  int ComponentNumber() const override { return number_; }
  void SetComponentNumber(int n) override;
  void SetComponentType(std::uint8_t type) override;
  void ApplyState(std::uint8_t state) override;
  bool IsVisible() const override;
  void SetVisible(bool on) override;
  TComponentRect Bounds() const override;
  void SetBounds(const TComponentRect& r) override;
  void BringToFront() override;
  void SendToBack() override;
  TComponentControl* Memo() override { return memo_.get(); }
  void Adopt(TComponentControl& control, bool fill) override;
  void Release(TComponentControl& control) override;
  TComponentControl* Hosted() const override { return hosted_; }
  bool TakeFocus() override;

  QFrame* Frame() const { return frame_.data(); }
  std::uint8_t State() const { return state_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Which edges a point of the frame (frame coordinates) grabs; 0 none.
  int EdgesAt(const QPoint& point) const;
  void Watch(QWidget* widget);
  void Unwatch(QWidget* widget);
  void FitHosted();

  QPointer<QFrame> frame_;
  QPointer<QWidget> paintBox_;
  // Cleared when the editor goes, so that a handler it called can tell.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<TQtMemoControl> memo_;
  TComponentControl* hosted_ = nullptr;
  bool hostedFills_ = true;
  TQtComponentEvents* events_;
  int number_;
  int inset_;
  std::uint8_t type_ = 0;
  std::uint8_t state_ = 2;
  // A drag under way: the edges it moves (0 moves the whole window), where it started.
  bool dragging_ = false;
  int dragEdges_ = 0;
  QPoint dragStart_;
  QRect startGeometry_;
};

// Makes the widgets on the paint box. The HTML engine is only started by HTML components.
class TQtComponentControlFactory final : public TComponentControlFactory {
 public:
  TQtComponentControlFactory(QWidget* paintBox, TQtComponentEvents* events) : paintBox_(paintBox), events_(events) {}
  std::unique_ptr<TComponentControl> CreateControl(std::uint8_t type, int n) override;
  std::unique_ptr<TComponentEditor> CreateEditor(std::uint8_t type, int n) override;
  void FrameInset(int& dx, int& dy) override {
    dx = kFrame;
    dy = kFrame;
  }
  static constexpr int kFrame = 4;

 private:
  QPointer<QWidget> paintBox_;
  TQtComponentEvents* events_;
};

// The Qt control behind a core control (nullptr for a control of another kind).
TQtComponentControl* AsQtControl(TComponentControl* control);

}  // namespace qv
