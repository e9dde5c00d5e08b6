// "HTML Export" (see html_export_dialog.h).
#include "exchange/forms/html_export_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "collection/database.h"
#include "exchange/html_export.h"
#include "foundation/forms/qt_text.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/file_choosing.h"

namespace qv {

namespace {

// The settings as the dialog shows them (names and a path, UTF-8).
QString Q(const std::string& s) { return ScreenTextToQString(s); }
std::string S(const QString& s) { return ScreenTextFromQString(s); }

// Makes a named edit; the caller still has to put it into a layout and fill it.
QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

}  // namespace

// Builds the controls first, then loads the settings and shows them, and connects the signals
// last. The lambdas and the event filter use status_, price_ and the template controls, so these
// must exist before anything is connected.
THTMLForm::THTMLForm(TDatabase& db, std::int32_t root, QWidget* parent) : QDialog(parent), db_(db), root_(root) {
  setObjectName(QStringLiteral("HTMLForm"));
  setWindowTitle(QStringLiteral("HTML Export"));
  if (parent != nullptr) setFont(parent->font());
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  title_ = Edit(this, "TheTitleEdit");
  title_->setToolTip(QStringLiteral("Title displayed at the top of individual HTML pages"));
  form->addRow(QStringLiteral("&Title"), title_);
  layout->addLayout(form);
  useTemplate_ = new QCheckBox(QStringLiteral("Use Template"), this);
  useTemplate_->setObjectName(QStringLiteral("UseTemplateBox"));
  layout->addWidget(useTemplate_);
  auto* templateRow = new QHBoxLayout;
  templateFile_ = Edit(this, "TemplateFileEdit");
  auto* find = new QToolButton(this);
  find->setObjectName(QStringLiteral("FindTemplate"));
  find->setText(QStringLiteral("..."));
  find->setToolTip(QStringLiteral("Choose a template file (any HTML file with tags such as #pages#, #element#, etc.)"));
  templateRow->addWidget(templateFile_, 1);
  templateRow->addWidget(find);
  layout->addLayout(templateRow);
  auto* authorBox = new QGroupBox(QStringLiteral("Author Data"), this);
  auto* authorForm = new QFormLayout(authorBox);
  author_ = Edit(authorBox, "AuthorEdit");
  email_ = Edit(authorBox, "EMailEdit");
  website_ = Edit(authorBox, "WebsiteEdit");
  address_ = Edit(authorBox, "AddressEdit");
  authorForm->addRow(QStringLiteral("name"), author_);
  authorForm->addRow(QStringLiteral("e-mail"), email_);
  authorForm->addRow(QStringLiteral("website"), website_);
  authorForm->addRow(QStringLiteral("address"), address_);
  layout->addWidget(authorBox);
  auto* statusBox = new QGroupBox(QStringLiteral("Status"), this);
  statusBox->setObjectName(QStringLiteral("StatusRadioGroup"));
  auto* statusRow = new QHBoxLayout(statusBox);
  status_ = new QButtonGroup(statusBox);
  const char* captions[] = {"Free", "Shareware", "Commercial"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(captions[i]), statusBox);
    statusRow->addWidget(radio);
    // The group's ids are the stored status values, so the order of the captions must stay as it
    // is: id 2, Commercial, is the one that the price handling selects and OKClick tests for.
    status_->addButton(radio, i);
  }
  layout->addWidget(statusBox);
  auto* urls = new QFormLayout;
  download_ = Edit(this, "DownloadURLEdit");
  info_ = Edit(this, "InfoURLEdit");
  price_ = Edit(this, "PriceEdit");
  urls->addRow(QStringLiteral("URL download"), download_);
  urls->addRow(QStringLiteral("URL info"), info_);
  urls->addRow(QStringLiteral("Price"), price_);
  layout->addLayout(urls);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // Showing: the settings as the collection holds them.
  LoadHtmlExportSettings(db_);
  const THtmlExportSettings& s = HtmlExportSettings();
  title_->setText(Q(s.title));
  useTemplate_->setChecked(s.useTemplate);
  templateFile_->setText(Q(s.templateFile));
  author_->setText(Q(s.author));
  email_->setText(Q(s.email));
  website_->setText(Q(s.website));
  address_->setText(Q(s.address));
  // The group has no button for a status above 2 and would return null for it. A stored 7, for
  // example, therefore shows as button 0, Free.
  status_->button(s.status <= 2 ? s.status : 0)->setChecked(true);
  download_->setText(Q(s.download));
  info_->setText(Q(s.infoUrl));
  price_->setText(Q(s.price));

  // Entering the price edit or changing the price makes the collection commercial.
  auto commercial = [this] { status_->button(2)->setChecked(true); };
  // textEdited comes only from the user's typing, not from setText, so filling in the stored price
  // above does not change the status.
  connect(price_, &QLineEdit::textEdited, this, commercial);
  // Enter in the price emits this signal before the key goes on to the dialog's default button,
  // OK, so the status is already Commercial when OKClick reads it.
  connect(price_, &QLineEdit::returnPressed, this, commercial);
  price_->installEventFilter(this);
  connect(find, &QToolButton::clicked, this, [this] {
    // The chooser starts in the folder of the template path now in the edit. An empty result
    // leaves both the path and the check box unchanged.
    const QString folder = Q(ParentDirectory(S(templateFile_->text())));
    const QString file = Q(ChooseExistingFile(S(folder), "*.htm", fkText));
    if (file.isEmpty()) return;
    templateFile_->setText(file);
    useTemplate_->setChecked(true);
  });
  // The export runs inside OKClick, so the dialog closes only after the export has returned.
  connect(ok, &QPushButton::clicked, this, [this] {
    OKClick();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool THTMLForm::eventFilter(QObject* watched, QEvent* e) {
  // Clicking into the price, or coming to it with the keyboard, selects "Commercial".
  if (watched == price_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::FocusIn))
    status_->button(2)->setChecked(true);
  // The filter only watches: the event goes on to the edit, so a click still places the cursor and
  // the focus still arrives.
  return QDialog::eventFilter(watched, e);
}

// Writes the controls into the shared settings, saves them and then starts the export.
// RunHTMLExport is given no settings, only the collection and the branch, so the settings have to
// be complete before that call.
void THTMLForm::OKClick() {
  THtmlExportSettings& s = HtmlExportSettings();
  s.title = S(title_->text());
  s.author = S(author_->text());
  s.email = S(email_->text());
  s.website = S(website_->text());
  s.address = S(address_->text());
  // checkedId() is -1 when no button is checked. It becomes 0 before the narrowing cast, which
  // would otherwise turn -1 into 255.
  s.status = static_cast<std::uint8_t>(status_->checkedId() < 0 ? 0 : status_->checkedId());
  SetHtmlOutputFolder(HtmlExportFolder(db_));
  // The price is taken over only for a commercial collection. With any other status the price
  // stored before is kept: after a change from Commercial to Free, a stored "10" is still there
  // when the dialog is next shown.
  if (s.status == 2) s.price = S(price_->text());
  s.download = WithHttpPrefix(S(download_->text()));
  s.infoUrl = WithHttpPrefix(S(info_->text()));
  s.useTemplate = useTemplate_->isChecked();
  s.templateFile = S(templateFile_->text());
  SaveHtmlExportSettings(db_);
  RunHTMLExport(db_, root_);
}

// The result of exec() is not needed, because OKClick has already saved the settings and run the
// export by the time the dialog closes.
void ShowHTMLExportDialog(TDatabase& db, std::int32_t root, QWidget* owner) {
  THTMLForm form(db, root, owner);
  form.exec();
}

void ViewCollectionAsHtml(TDatabase& db, QWidget* owner) {
  const std::string index = HtmlExportFolder(db) + "/index.htm";
  if (!FileFound(index)) {
    if (MessageBoxes().MsgDialogYesNo("HTML files not found\r\nFile: " + index + "\r\nExport as HTML?") != idYes)
      return;
    // The function ends after the dialog, whether the export ran or was cancelled, and does not
    // itself look for the index page again.
    ShowHTMLExportDialog(db, 1, owner);
    return;
  }
  OpenHtmlPage(index);
}

}  // namespace qv
