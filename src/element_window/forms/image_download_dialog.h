// The "Download images" dialog (Ctrl+F8): the pictures of an HTML component's text, each
// with a check box; "&Download" fetches the checked ones (web addresses with Qt's network
// stack, local files by copying), a click shows an entry's picture, its name and size;
// "&Insert" makes the checked pictures image components of the element, "Localize" keeps
// them beside the HTML file and points the text at them.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "element_window/image_download.h"

class QLabel;
class QLineEdit;
class QMenu;
class QListWidget;
class QPushButton;

namespace qv {

class TElWindForm;
class TQtHtmlControl;

class TImgDown final : public QDialog {
 public:
  // Lists the pictures of component n's view, whose text is the HTML file `htmlFile`.
  TImgDown(TElWindForm& form, TQtHtmlControl& view, int n, std::string htmlFile);

  // Mode 0 downloads the checked entries; mode 1 only takes the local ones.
  void Fetch(int mode);
  void ShowSelected();
  void UpdateButtons();
  void InsertImages();
  void Localize();
  const std::vector<TDownloadEntry>& Entries() const { return entries_; }
  // The downloaded file of entry i (0-based); "" when it has none.
  std::string EntryFile(int i) const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ListImages();
  void FitDataFonts();
  void TakeNewName();
  bool AnyChecked() const;
  void SyncChecks();

  TElWindForm& form_;
  TQtHtmlControl& view_;
  int component_;
  std::string htmlFile_;
  std::vector<TDownloadEntry> entries_;
  QListWidget* list_;
  QLabel* image_;
  QLabel* nameLabel_;
  QLabel* size_;
  QLabel* urlLabel_;
  QLineEdit* newName_;
  QPushButton* insert_;
  QPushButton* localize_;
  QMenu* popupMenu_;
  bool filling_ = false;
};

// "Download images": on the current HTML component (else the first one), full access only.
void DownloadImagesClick(TElWindForm& form);

}  // namespace qv
