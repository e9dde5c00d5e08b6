// TCatWizDlg "Category and Tasklist Wizard": a new category in three pages: where in the
// knowledge tree its branch goes (the contents window's own tree, lent to the wizard while
// it is shown), its name (and whether a tasklist of the same name comes with it), and its
// item and topic templates. Finishing makes the category's root element and the category.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "registries/category_registry.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace qv {

class TContents;
class TDatabase;

// What the wizard asks of the other windows (installed by the main window).
struct TCategoryWizardServices {
  // Opens the template registry in link mode with the request code (20 items, 21 topics)
  // and the starting member; the accepted member is handed to the answer.
  std::function<void(int code, std::int32_t initial, std::function<void(std::int32_t)> answer)> requestTemplate;
  // The element window shows the element.
  std::function<void(std::int32_t element)> goToElement;
  // Restores the window layout named "Contents" after the wizard.
  std::function<void()> restoreLayout;
};

class TCatWizDlg final : public QDialog {
  Q_OBJECT

 public:
  TCatWizDlg(TDatabase& db, TContents& contents, bool createTasklist, TCategoryWizardServices services,
             QWidget* owner = nullptr);
  ~TCatWizDlg() override;

  // The template registry's answer: 20 the item template; 21 the topic template (and the
  // task template when a tasklist is made).
  void SetTemplate(std::int32_t member, int code);
  // 0 Location, 1 Name, 2 Templates.
  int Page() const;
  void BackClick();
  void NextClick();
  void FinishClick();
  // The category made by Finish (0 before or when none was made).
  std::int32_t CreatedCategory() const { return created_; }
  const TCategoryRecord& Record() const { return record_; }
  // Closing in any way gives the tree back to the contents window.
  void done(int result) override;

 private:
  void ShowPage(int page);
  void ShowTemplates();
  void ChangeTemplate(int code);
  // Gives the tree back to the contents window.
  void ReturnTree();

  TDatabase& db_;
  TContents& contents_;
  TCategoryWizardServices services_;
  TCategoryRecord record_{};
  std::int32_t created_ = 0;
  QStackedWidget* pages_ = nullptr;
  QVBoxLayout* treePanel_ = nullptr;
  QLineEdit* name_ = nullptr;
  QCheckBox* tasklist_ = nullptr;
  QLineEdit* itemTemplate_ = nullptr;
  QLineEdit* topicTemplate_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  // Where the lent tree stood in the contents window.
  QWidget* treeHome_ = nullptr;
  int treeIndex_ = -1;
  bool contentsWasVisible_ = false;
};

// Runs the wizard modally on the contents window's tree (its handlers rest meanwhile);
// the layout "Contents" is restored afterwards. The new category, 0 when none was made.
std::int32_t RunCategoryWizard(TDatabase& db, TContents& contents, bool createTasklist,
                               const TCategoryWizardServices& services, QWidget* owner);

}  // namespace qv
