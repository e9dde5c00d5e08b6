// The desktop's file dialog for the program's file choices.
#include "foundation/forms/file_chooser_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>

#include "foundation/file_ops.h"
#include "foundation/forms/qt_text.h"

namespace qv {

namespace {

// "Text files (*.txt; *.htm)|*.txt;*.htm" as the dialog's filter "Text files (*.txt *.htm)".
QString QtFilter(const std::string& filter) {
  // Qt reads the masks from the parentheses, separated by spaces, so the description loses its own
  // parenthesis and gets a new one built from the masks. A filter without a bar serves as both
  // parts: "*.txt" becomes "*.txt (*.txt)".
  const std::size_t bar = filter.find('|');
  std::string masks = bar == std::string::npos ? filter : filter.substr(bar + 1);
  std::string description = bar == std::string::npos ? filter : filter.substr(0, bar);
  for (char& c : masks)
    if (c == ';') c = ' ';
  const std::size_t paren = description.find('(');
  if (paren != std::string::npos) description.resize(paren);
  while (!description.empty() && description.back() == ' ') description.pop_back();
  QString result = ToQString(description + " (" + masks + ")");
  // Collections are found whatever the case of their extension.
  if (masks == "*.kno") result = ToQString(description + " (*.kno *.Kno *.KNO)");
  return result + ";;" + ToQString("Any file (*)");
}

// Paths are the file system's bytes, not texts.
QString QPath(const std::string& path) { return QString::fromLocal8Bit(path.c_str()); }
std::string Path(const QString& path) { return path.toLocal8Bit().toStdString(); }

bool IsMask(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Takes four fifths of the free screen area, at most 900 x 560, and centres the dialog there: a
// free area of 1000 x 800 gives 800 x 560. The resize comes first because the move uses the new
// size. Without an owner Qt places the dialog.
void Place(QFileDialog& dialog, QWidget* owner) {
  if (owner == nullptr) return;
  if (const QScreen* screen = owner->screen()) {
    const QRect area = screen->availableGeometry();
    dialog.resize(std::min(900, area.width() * 4 / 5), std::min(560, area.height() * 4 / 5));
    dialog.move(area.center() - dialog.rect().center());
  }
}

}  // namespace

// The chooser replaced here is put back by the destructor, so nested choosers must be destroyed in
// reverse order of construction.
TDialogFileChooser::TDialogFileChooser(QWidget* owner) : owner_(owner) { previous_ = InstallFileChooser(this); }

TDialogFileChooser::~TDialogFileChooser() { InstallFileChooser(previous_); }

// Null when no window of the program is active and the owner has been destroyed, which the
// QPointer notices; callers must accept that.
QWidget* TDialogFileChooser::Owner() const {
  QWidget* active = QApplication::activeWindow();
  return active ? active : owner_.data();
}

// An empty result means the user cancelled, and the list is then left as it was.
std::string TDialogFileChooser::ChooseFile(const TFileRequest& request, std::vector<std::string>* list) {
  QWidget* owner = Owner();
  QFileDialog dialog(owner, ToQString(FileKindTitle(request.kind)), QPath(request.startFolder),
                     QtFilter(FileFilterForKind(request.kind)));
  dialog.setObjectName("FBrowser");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // An existing name is accepted here without a question about overwriting.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (request.mustExist) {
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
  }
  // A mask such as "*.txt" names no file to preselect, but its extension still counts below.
  if (!request.name.empty() && !IsMask(request.name)) dialog.selectFile(QPath(request.name));
  Place(dialog, owner);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
  std::vector<std::string> chosen;
  for (const QString& file : dialog.selectedFiles()) chosen.push_back(Path(file));
  std::string result = chosen.front();
  // A new name typed without an extension takes the caller's.
  const std::string extension = ExtractExtension(request.name);
  // With "*.txt" requested, a typed "notes" becomes "notes.txt"; with "*.*" the extension is
  // itself a mask and nothing is added.
  if (!request.mustExist && ExtractExtension(result).empty() && !extension.empty() && !IsMask(extension))
    result += "." + extension;
  if (list) *list = chosen;
  return result;
}

// The folder is both the starting place and the result; it changes only when the answer is true.
bool TDialogFileChooser::BrowseFolder(std::string& folder) {
  QWidget* owner = Owner();
  QFileDialog dialog(owner, "Choose folder", QPath(folder));
  dialog.setObjectName("FolderBrowser");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  Place(dialog, owner);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  folder = Path(dialog.selectedFiles().front());
  return true;
}

}  // namespace qv
