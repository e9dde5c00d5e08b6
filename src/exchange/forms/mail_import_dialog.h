// "Import Mail": the mails of the import folder listed by sender and by subject, the
// selected mail's header and text, and the commands that insert it, import all, move it
// to the archive or delete it (to "Deleted Items").
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <set>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;

namespace qv {

class TDatabase;
class TMailFolder;

class TImportMailDlg final : public QDialog {
  Q_OBJECT
 public:
  TImportMailDlg(TDatabase& db, QWidget* parent = nullptr);
  ~TImportMailDlg() override;

  // Fills both lists from the import folder (asking about mails without a sender).
  void LoadMailList();
  // Shows the mail of the list's current line.
  void ShowSelectedMail(QListWidget* list);
  // "Insert": the selected mail under the current category's hook.
  void ImportClick();
  void ImportAllClick();
  // The topic the last Insert or Import All made (0 when none).
  std::int32_t LastImported() const { return lastImported_; }
  // Shows a topic an import made, as soon as it is made (the element window goes to it);
  // the dialog then comes to the front again. Nothing when unset.
  std::function<void(std::int32_t element)> showImported;
  void ToArchiveClick();
  void DeleteClick();
  // The lists' pop-up menu: "Switch" (Tab) moves the focus from one list to the other,
  // "Close" (Esc) closes the dialog.
  void MISwitchClick();
  // A double-click on a list line: the selected mail in a window of its own, beside the
  // dialog (not modal).
  void OpenSelectedMail();
  void PickFolder(bool archive);
  // Takes the chosen or typed path as the import folder (or the archive) and lists the
  // import folder's mails; an empty path leaves everything as it is.
  void OpenFolder(bool archive, const std::string& chosen);
  // The folder chooser (replaceable by tests): a mailbox file or a mail folder, "" when
  // cancelled.
  std::function<std::string(const std::string& start)> chooseFolder;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A list is white while the user is in it and silver once left.
  static void SetListEntered(QListWidget* list, bool entered);
  int SelectedIndex() const;
  void DropSelectedMail();
  void MoveSelected(TMailFolder& target);
  // A topic made: remembered, shown, and the dialog in front again.
  void Imported(std::int32_t n);

  TDatabase& db_;
  std::unique_ptr<TMailFolder> folder_;
  std::unique_ptr<TMailFolder> archive_;
  std::set<std::string> askedUnreadable_;  // unreadable mails asked about ("file@offset")
  QListWidget* senders_;
  QListWidget* subjects_;
  QLabel* from_;
  QLabel* to_;
  QLabel* sent_;
  QLabel* subject_;
  QLabel* fromLabel_;
  QPlainTextEdit* preview_;
  QLineEdit* importFolder_;
  QLineEdit* archiveFolder_;
  QMenu* listMenu_;
  bool loading_ = false;
  std::int32_t lastImported_ = 0;
};

// Shows the dialog modally for the open collection; `show` shows each topic an import
// makes as it is made. Returns the topic the last import made (0 when none).
std::int32_t ShowImportMailDialog(TDatabase& db, QWidget* owner,
                                  const std::function<void(std::int32_t element)>& show = {});

}  // namespace qv
