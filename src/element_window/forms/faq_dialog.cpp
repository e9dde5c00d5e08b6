// "E-mail Response" (faq_dialog.h).
#include "element_window/forms/faq_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/forms/window_placement_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// The dialog's texts are UTF-8, as the mail, the comment and the FAQ file take them.
QString Q(const std::string& text) { return QString::fromUtf8(text); }
std::string A(const QString& text) { return text.toStdString(); }

}  // namespace

// The database and the reference are kept by reference and used again at OK, so both must outlive
// the dialog. Responder and FAQ path start from MailState(), to which OKBtnClick() and done()
// write them back, so one dialog hands them on to the next.
TFAQDlg::TFAQDlg(TDatabase& db, std::int32_t element, const std::string& question, TReference& reference,
                 QWidget* parent)
    : QDialog(parent), db_(db), element_(element), reference_(reference) {
  setObjectName("FAQDlg");
  setWindowTitle(QStringLiteral("E-mail Response"));
  if (parent) setFont(parent->window()->font());
  auto* form = new QFormLayout;
  // Author only stands in when From is empty.
  name_ = new QLineEdit(Q(reference.From.empty() ? reference.Author : reference.From), this);
  name_->setObjectName("NameL");
  sender_ = new QLineEdit(Q(MailState().responder), this);
  sender_->setObjectName("SenderNameL");
  subject_ = new QLineEdit(Q(reference.Title), this);
  subject_->setObjectName("SubjectL");
  address_ = new QComboBox(this);
  address_->setObjectName("AddrCombo");
  address_->setEditable(true);
  for (const std::string& a : FaqSupportAddresses()) address_->addItem(Q(a));
  // This has to follow the addItem calls: the first item added to an empty combo box becomes
  // current and puts its own text into the edit field, which would replace the asker's address.
  address_->setEditText(Q(reference.FromEmail));
  question_ = new QPlainTextEdit(Q(question), this);
  question_->setObjectName("QuestionMemo");
  answer_ = new QPlainTextEdit(this);
  answer_->setObjectName("AnswerMemo");
  faqPath_ = new QLineEdit(Q(MailState().faqPath), this);
  faqPath_->setObjectName("FAQPath");
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  browse->setObjectName("FAQPathBtn");
  connect(browse, &QPushButton::clicked, this, [this] { ChooseFaqPath(); });
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(faqPath_);
  pathRow->addWidget(browse);
  form->addRow(QStringLiteral("Author:"), name_);
  form->addRow(QStringLiteral("Responder:"), sender_);
  form->addRow(QStringLiteral("Subject:"), subject_);
  form->addRow(QStringLiteral("E-mail:"), address_);
  form->addRow(QStringLiteral("Question:"), question_);
  form->addRow(QStringLiteral("Answer:"), answer_);
  form->addRow(QStringLiteral("FAQ path:"), pathRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OKBtnClick(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The text done() compares with to tell whether the question was edited.
  questionAtStart_ = question;
  RestoreWindowPlacement(this, "FAQDlg", true, true);
}

TFaqAnswer TFAQDlg::Answer() const {
  TFaqAnswer a;
  a.author = A(name_->text());
  a.address = A(address_->currentText());
  a.subject = A(subject_->text());
  a.question = A(question_->toPlainText());
  a.answer = A(answer_->toPlainText());
  a.responder = A(sender_->text());
  a.faqPath = A(faqPath_->text());
  a.element = element_;
  return a;
}

void TFAQDlg::ChooseFaqPath() {
  // Naming an existing file brings no overwrite question. Cancel returns an empty string, and the
  // path in the field then stays.
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("FAQ file"), faqPath_->text(),
                                                    QStringLiteral("HTML files (*.htm)"), nullptr,
                                                    QFileDialog::DontConfirmOverwrite);
  if (!file.isEmpty()) faqPath_->setText(file);
}

void TFAQDlg::OKBtnClick() {
  TFaqAnswer a = Answer();
  // Path and responder are remembered before the sending, so they are kept even when it fails.
  MailState().faqPath = a.faqPath;
  MailState().responder = a.responder;
  // On failure the dialog stays open with its texts, and the caller's reference is still untouched
  // by this method.
  if (!SendFaqAnswer(db_, a, reference_)) return;
  reference_.Question = a.question;
  reference_.Answer = a.answer;
  mail_ = TSentMail{a.address, FaqMailSubject(a)};
  // Must be set before accept(): that call runs done(), which would otherwise ask whether to
  // abandon a message already sent.
  sent_ = true;
  accept();
}

// OK, Cancel and closing the window all end here. Returning without QDialog::done keeps the dialog
// open. Only an edited question or a non-empty answer counts as a change; a new subject or address
// is dropped without asking.
void TFAQDlg::done(int result) {
  const bool changed = A(question_->toPlainText()) != questionAtStart_ || !answer_->toPlainText().isEmpty();
  if (!sent_ && changed && AskYesNo("Abandon message?") != idYes) return;
  // The responder is remembered on Cancel too, whereas the FAQ path is remembered only by
  // OKBtnClick().
  MailState().responder = A(sender_->text());
  SaveWindowPlacement(this, "FAQDlg");
  QDialog::done(result);
}

bool OpenFAQDialog(TDatabase& db, std::int32_t element, const std::string& question, TReference& reference,
                   QWidget* owner, TSentMail& sent) {
  TFAQDlg dialog(db, element, question, reference, owner);
  dialog.exec();
  // Without a sent answer the caller's `sent` keeps its former value.
  if (dialog.Sent()) sent = dialog.Mail();
  return dialog.Sent();
}

}  // namespace qv
