// The template window as the template registry window's viewer (template_viewer_qt.h).
#include "element_window/forms/template_viewer_qt.h"

#include <QPointer>

#include "element_window/forms/element_window_form.h"
#include "element_window/template_window.h"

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

 private:
  QPointer<TElWindForm> form_;
};

}  // namespace

std::unique_ptr<TTemplateViewer> MakeTemplateViewer(TDatabase& db, QWidget* parent) {
  return std::make_unique<TTemplateWindowViewer>(db, parent);
}

}  // namespace qv
