// The template registry window's viewer: the embedded template window, which shows the
// highlighted template for editing and writes its edits back before another member is
// shown and when the window closes.
#include <QSplitter>
#include <QTextEdit>

#include "collection/database.h"
#include "foundation/reporting.h"
#include "registries/forms/registry_form.h"

namespace qv {

void TRegistryForm::CreateTemplateViewer() {
  if (templateViewer_ || !rightPanel_ || !services_.makeTemplateViewer) return;
  templateViewer_ = services_.makeTemplateViewer(rightPanel_);
  if (!templateViewer_) return;
  viewer_->hide();
  QWidget* window = templateViewer_->Widget();
  window->setObjectName("TemplateElWind");
  rightPanel_->insertWidget(0, window);
  rightPanel_->setStretchFactor(0, 1);
  window->show();
}

void TRegistryForm::ShowTemplateMember(std::int32_t member, std::string& path) {
  try {
    // A window closed and opened again makes its template window afresh.
    CreateTemplateViewer();
    if (templateViewer_) templateViewer_->EditTemplate(member);
    path = db_.GetInfoFolder() + "/compon.dat";
  } catch (const std::exception& e) {
    ReportException("Cannot view a template", &e);
  }
}

void TRegistryForm::SaveTemplateEdits() {
  if (templateViewer_) templateViewer_->SaveTemplate();
}

void TRegistryForm::FreeTemplateViewer() {
  if (!templateViewer_) return;
  templateViewer_.reset();
}

}  // namespace qv
