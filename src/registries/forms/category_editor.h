// The category editor: the panel of the category registry window that edits the shown
// category's record (its root and hook, the item, topic and task templates, ordinal,
// forgetting index and Auto-Apply). Every change is written at once.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "registries/category_registry.h"

class QCheckBox;
class QLineEdit;

namespace qv {

class TDatabase;

class TCategoryEditor final : public QWidget {
  Q_OBJECT

 public:
  TCategoryEditor(TDatabase& db, QWidget* parent = nullptr);
  // A branch pick asked for by the panel is not left pending once the panel is gone.
  ~TCategoryEditor() override;

  // Edits the member (its record read from the category registry).
  void Load(std::int32_t member);
  void ShowCategory();
  // The template registry's answer: 20 the item template, 21 the topic template, 22 the
  // task template.
  void SetTemplate(std::int32_t member, int code);
  std::int32_t Member() const { return member_; }
  const TCategoryRecord& Record() const { return record_; }

  // Asks the template registry window for a member (code, starting member); the answer
  // comes through SetTemplate. Installed by the registry window.
  std::function<void(int code, std::int32_t initial)> requestTemplate;
  // The contents window's answer: 23 the root, 24 the hook.
  void SetBranch(std::int32_t element, int code);
  // Asks the contents window for a branch (code, starting element); the answer comes
  // through SetBranch. Installed by the registry window.
  std::function<void(int code, std::int32_t initial)> requestBranch;
  // Ends the contents window's pick (called when the panel is destroyed). Installed by
  // the registry window.
  std::function<void()> endBranchPick;
  // "Quit" of the panel's menu: back to the registry window's member list.
  std::function<void()> quit;

 private:
  void Write();
  void ForgettingIndexExit();
  void OrdinalExit();
  void TemplateExit();
  void AutoApplyClick();
  std::string TemplateName(std::int32_t member);
  bool eventFilter(QObject* watched, QEvent* e) override;

  TDatabase& db_;
  std::int32_t member_ = 0;
  TCategoryRecord record_{};
  QLineEdit* root_ = nullptr;
  QLineEdit* hook_ = nullptr;
  QLineEdit* template_ = nullptr;
  QLineEdit* ordinal_ = nullptr;
  QLineEdit* forgetting_ = nullptr;
  QCheckBox* autoApply_ = nullptr;
};

}  // namespace qv
