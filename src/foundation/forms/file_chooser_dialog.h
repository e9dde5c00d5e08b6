// The file and folder choice of the running program: the desktop's file dialog (the
// program's own, not the platform's native one) with the caption and filter of the
// file kind, a name that need not exist completed with the caller's extension, and the
// folder dialog with a path edit.
#pragma once

#include <QPointer>
#include <QWidget>

#include "foundation/file_choosing.h"

namespace qv {

class TDialogFileChooser final : public TFileChooser {
 public:
  // Installs itself; the dialogs are owned by the active window, else by `owner`.
  explicit TDialogFileChooser(QWidget* owner);
  ~TDialogFileChooser() override;
  std::string ChooseFile(const TFileRequest& request, std::vector<std::string>* list) override;
  bool BrowseFolder(std::string& folder) override;

 private:
  QWidget* Owner() const;
  QPointer<QWidget> owner_;
  TFileChooser* previous_ = nullptr;
};

}  // namespace qv
