// The template window as the template registry window's viewer (template_viewer_qt.h).
#include "element_window/forms/template_viewer_qt.h"

#include <QApplication>
#include <QPointer>

#include "element_window/forms/element_window_form.h"
#include "element_window/template_window.h"
#include "registries/component_data.h"

namespace qv {

namespace {

class TTemplateWindowViewer final : public TTemplateViewer {
 public:
  TTemplateWindowViewer(TDatabase& db, QWidget* parent) : form_(TElWindForm::CreateTemplateWindow(db, parent)) {}
  ~TTemplateWindowViewer() override { delete form_.data(); }

  QWidget* Widget() override { return form_.data(); }
  bool EditTemplate(std::int32_t member) override { return form_ && form_->EditTemplate(member); }
  void SaveTemplate() override {
    if (form_) form_->TemplateCore()->SaveElement();
  }
  bool Escape() override {
    if (!form_) return false;
    TElWind& core = form_->Core();
    const TComponentData& data = core.ComponentData();
    bool editing = core.ElementMode() <= emDragging;
    for (int n = 1; n <= data.ComponentCount(); ++n)
      if (data.GetDisplayState(n) <= emDragging) editing = true;
    if (!editing) return false;
    form_->EscapeProcedure();
    // The editor that had the focus is hidden: the focus stays in the template window
    // (it has no learning bar whose button would take it), not in the next box around.
    QWidget* focus = QApplication::focusWidget();
    if (form_ && !(focus && form_->isAncestorOf(focus))) form_->PaintBox()->setFocus();
    return true;
  }

 private:
  QPointer<TElWindForm> form_;
};

}  // namespace

std::unique_ptr<TTemplateViewer> MakeTemplateViewer(TDatabase& db, QWidget* parent) {
  return std::make_unique<TTemplateWindowViewer>(db, parent);
}

}  // namespace qv
