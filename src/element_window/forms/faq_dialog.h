// "E-mail Response": answering a mailed question. The asker's name, the responder, the
// subject, the address (the maker's support addresses to choose from), the question and
// the answer, and the FAQ file the answer is also written to.
#pragma once

#include <QDialog>

#include "element_window/faq_mail.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace qv {

class TDatabase;

class TFAQDlg final : public QDialog {
  Q_OBJECT
 public:
  TFAQDlg(TDatabase& db, std::int32_t element, const std::string& question, TReference& reference,
          QWidget* parent = nullptr);
  // OK: the answer written to the FAQ files and handed to the mail program.
  void OKBtnClick();
  // True once the answer went out; Mail() then tells its address and subject.
  bool Sent() const { return sent_; }
  const TSentMail& Mail() const { return mail_; }

 protected:
  void done(int result) override;

 private:
  void ChooseFaqPath();
  TFaqAnswer Answer() const;

  TDatabase& db_;
  std::int32_t element_;
  TReference& reference_;
  QLineEdit* name_;
  QLineEdit* sender_;
  QLineEdit* subject_;
  QComboBox* address_;
  QPlainTextEdit* question_;
  QPlainTextEdit* answer_;
  QLineEdit* faqPath_;
  std::string questionAtStart_;
  bool sent_ = false;
  TSentMail mail_;
};

// Shows the dialog modally for the displayed element; true when the answer went out,
// `sent` then holding its address and subject.
bool OpenFAQDialog(TDatabase& db, std::int32_t element, const std::string& question, TReference& reference,
                   QWidget* owner, TSentMail& sent);

}  // namespace qv
