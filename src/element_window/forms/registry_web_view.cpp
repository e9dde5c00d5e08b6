// The registry window's HTML view.
#include "element_window/forms/registry_web_view.h"

#include <QWebEngineView>

#include "element_window/forms/component_controls_qt.h"
#include "element_window/html_view.h"
#include "foundation/html_text.h"

namespace qv {

namespace {

class TQtRegistryWebView final : public TRegistryWebView {
 public:
  explicit TQtRegistryWebView(QWidget* parent) : control_(parent) {}

  QWidget* Widget() override { return control_.Widget(); }
  // These three loads may capture their arguments by reference because Load runs the function
  // before it returns.
  void Clear() override { Load([this] { control_.LoadHtmlText(u""); }); }
  void LoadFile(const std::string& path) override { Load([this, &path] { control_.LoadHtmlFile(path); }); }
  void SetBody(const std::u16string& html) override { Load([this, &html] { control_.LoadHtmlText(html); }); }
  std::string DocumentToSave() override {
    // A body without any markup is a plain text; otherwise the whole document is kept.
    const std::string body = HtmlTextToSave(control_.HtmlText(false), control_.HtmlContentPasted());
    if (control_.HtmlReadFailed() || !HasHtmlMarkup(body)) return body;
    const std::string html = control_.HtmlText(true);
    if (control_.HtmlReadFailed()) return {};
    return HtmlTextToSave(html, control_.HtmlContentPasted());
  }
  std::u16string PlainText() override { return control_.HtmlPlainText(); }
  bool ReadFailed() const override { return control_.HtmlReadFailed(); }
  bool Modified() override {
    if (!control_.IsModified()) return false;
    // Keys that only look (copying, selecting) must not rewrite an unedited member: the
    // body is compared with the one the editing started on.
    if (!snapshotTaken_) return false;
    const std::string body = control_.HtmlText(false);
    // A body that cannot be read counts as modified, so a possible edit is not passed over as no
    // change.
    if (control_.HtmlReadFailed()) return true;
    return body != snapshot_;
  }
  void SetModified(bool on) override { control_.SetModified(on); }
  void SetEditing(bool on) override {
    on = on && !readOnly_;
    // The snapshot is taken once for each loaded document, before editing begins, so switching
    // editing off and on keeps the first comparison text. If reading it fails, editing stays off.
    if (on && !snapshotTaken_ && control_.WaitForDocument()) {
      snapshot_ = control_.HtmlText(false);
      snapshotTaken_ = !control_.HtmlReadFailed();
      if (!snapshotTaken_) on = false;
    }
    control_.SetHtmlEditing(on);
  }
  void SetReadOnly(bool on) override {
    // The view starts read-only, so SetEditing(true) has no effect until this is called with
    // false, which does not itself start editing.
    readOnly_ = on;
    if (on) control_.SetHtmlEditing(false);
  }
  void SetDefaultFont(const TFont& font) override {
    // Changing a copy of the current settings keeps the rest of them as they were.
    THtmlViewSettings settings = control_.Settings();
    settings.hasDefaultFont = true;
    settings.defaultFont = font;
    control_.ConfigureHtmlView(settings);
  }

 private:
  template <typename F>
  void Load(F load) {
    control_.SetHtmlEditing(false);
    snapshot_.clear();
    snapshotTaken_ = false;
    load();
    // The mark is cleared after the load, so that loading does not itself count as an edit.
    control_.SetModified(false);
  }

  TQtHtmlControl control_;
  std::string snapshot_;
  bool snapshotTaken_ = false;
  bool readOnly_ = true;
};

}  // namespace

std::unique_ptr<TRegistryWebView> MakeRegistryWebView(QWidget* parent) {
  return std::make_unique<TQtRegistryWebView>(parent);
}

}  // namespace qv
