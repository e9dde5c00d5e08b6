// The "Download images" dialog (see image_download_dialog.h).
#include "element_window/forms/image_download_dialog.h"
#include "foundation/forms/fonts_qt.h"

#include <QAction>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QResizeEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "collection/database.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/element_window_form.h"
#include "exchange/forms/web_page_loader.h"
#include "foundation/access_mode.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/fonts.h"
#include "foundation/folders.h"
#include "foundation/forms/image_files_qt.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/image_files.h"
#include "foundation/message_boxes.h"
#include "foundation/forms/qt_text.h"
#include "foundation/pickers.h"
#include "foundation/progress_box.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/store_journal.h"
#include "registries/registry.h"
#include "registries/registry_records.h"
#include "registries/rich_members.h"

namespace qv {

namespace {

QLabel* DataLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(QStringLiteral("?"), parent);
  label->setObjectName(name);
  // The label takes the width the panel gives it; its font is fitted to that width.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setMinimumWidth(40);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

bool IsWebAddress(const std::string& address) {
  const std::string upper = UpperCase(address);
  return upper.rfind("HTTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0;
}

}  // namespace

TImgDown::TImgDown(TElWindForm& form, TQtHtmlControl& view, int n, std::string htmlFile)
    : QDialog(&form), form_(form), view_(view), component_(n), htmlFile_(std::move(htmlFile)) {
  setObjectName("ImgDown");
  setWindowTitle(QStringLiteral("Download images"));
  setFont(MainWindowQFont());
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  // What the view shows goes into the collection first.
  form.Core().SaveElement();

  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(this);
  list_ = new QListWidget(splitter);
  list_->setObjectName("ListBox1");
  auto* panel2 = new QWidget(splitter);
  auto* right = new QVBoxLayout(panel2);
  image_ = new QLabel(panel2);
  image_->setObjectName("Image1");
  image_->setAlignment(Qt::AlignCenter);
  image_->setMinimumSize(200, 150);
  right->addWidget(image_, 1);
  auto* data = new QWidget(panel2);
  data->setObjectName("DataPanel");
  auto* grid = new QGridLayout(data);
  nameLabel_ = DataLabel(data, "NameLabel");
  size_ = DataLabel(data, "Size");
  urlLabel_ = DataLabel(data, "URLLabel");
  newName_ = new QLineEdit(data);
  newName_->setObjectName("NewName");
  grid->addWidget(new QLabel(QStringLiteral("Name:"), data), 0, 0);
  grid->addWidget(nameLabel_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Size:"), data), 1, 0);
  grid->addWidget(size_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("URL:"), data), 2, 0);
  grid->addWidget(urlLabel_, 2, 1);
  auto* labelX = new QLabel(QStringLiteral("&New name:"), data);
  labelX->setBuddy(newName_);
  grid->addWidget(labelX, 3, 0);
  grid->addWidget(newName_, 3, 1);
  grid->setColumnStretch(1, 1);
  right->addWidget(data);
  layout->addWidget(splitter, 1);

  auto* panel1 = new QHBoxLayout;
  const auto button = [this, panel1](const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    if (hint) b->setToolTip(QString::fromUtf8(hint));
    panel1->addWidget(b);
    return b;
  };
  QPushButton* download = button("Download", "&Download", nullptr);
  insert_ = button("InsertBtn", "&Insert", "Import images to image registry and insert them into the current element");
  localize_ = button("LocalizeBtn", "Localize", "Convert remote images to local images");
  QPushButton* selectAll = button("SelectAll", "Select &All", nullptr);
  QPushButton* cancel = button("Button1", "Cancel", nullptr);
  layout->addLayout(panel1);

  connect(download, &QPushButton::clicked, this, [this] {
    const int row = list_->currentRow();
    Fetch(AnyChecked() ? 0 : 1);
    list_->setFocus();
    list_->setCurrentRow(row >= 0 ? row : 0);
    ShowSelected();
  });
  connect(insert_, &QPushButton::clicked, this, [this] { InsertImages(); });
  connect(localize_, &QPushButton::clicked, this, [this] { Localize(); });
  connect(selectAll, &QPushButton::clicked, this, [this] {
    filling_ = true;
    for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(Qt::Checked);
    filling_ = false;
    SyncChecks();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
  connect(list_, &QListWidget::itemChanged, this, [this] {
    if (!filling_) SyncChecks();
  });
  connect(newName_, &QLineEdit::returnPressed, this, [this] { TakeNewName(); });
  connect(newName_, &QLineEdit::editingFinished, this, [this] { TakeNewName(); });
  // The local menu: "Edit name" (Ctrl+E) asks for the name in an input box, as the hidden
  // "Inv: Rename" (Alt+R) does; "Close" (Esc) closes the dialog.
  popupMenu_ = new QMenu(this);
  popupMenu_->setObjectName("PopupMenu1");
  const auto item = [this](const char* name, const QString& caption, const char* key, auto command) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(QKeySequence(QString::fromLatin1(key)));
    connect(action, &QAction::triggered, this, command);
    addAction(action);
    return action;
  };
  const auto editName = [this] {
    newName_->setFocus();
    std::string name = Utf8FromQString(newName_->text());
    if (!InputText("Image registry name", "Picture name:", name, TTextForm::Utf8)) return;
    newName_->setText(Utf8ToQString(name));
    TakeNewName();
  };
  popupMenu_->addAction(item("MIEditName", QStringLiteral("Edit name"), "Ctrl+E", editName));
  popupMenu_->addAction(item("MIClose", QStringLiteral("Close"), "Esc", [this] { reject(); }));
  // A hidden item takes no key of its own: the dialog keeps Alt+R.
  item("MIRenameKey", QStringLiteral("Inv: Rename"), "Alt+R", editName);
  QAction* rename = popupMenu_->addAction(QStringLiteral("Inv: Rename"));
  rename->setObjectName("MIRename");
  rename->setVisible(false);
  connect(rename, &QAction::triggered, this, editName);
  // The list is wide enough for its names beside the picture.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  list_->setMinimumWidth(160);
  ListImages();
}

void TImgDown::contextMenuEvent(QContextMenuEvent* event) {
  popupMenu_->popup(event->globalPos());
  event->accept();
}

void TImgDown::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FitDataFonts();
}

void TImgDown::FitDataFonts() {
  // Name, size and address each take the largest font at which they fit their width.
  for (QLabel* label : {nameLabel_, size_, urlLabel_}) {
    const int size = FitFontSize(FromQString(label->text()), label->width());
    if (size <= 0) continue;
    QFont font = label->font();
    font.setPointSize(size);
    label->setFont(font);
  }
}

void TImgDown::ListImages() {
  const QVariantList result =
      view_.RunScript(QStringLiteral("(function () { return [String(document.URL), Array.from(document.images).map("
                                     "function (i) { return [i.src || '', i.getAttribute('alt') || '',"
                                     " i.getAttribute('name') || '']; })]; })()"))
          .toList();
  std::vector<TDocumentImage> images;
  std::string address;
  if (result.size() == 2) {
    address = result[0].toString().toStdString();
    for (const QVariant& image : result[1].toList()) {
      const QVariantList fields = image.toList();
      if (fields.size() == 3)
        images.push_back({fields[0].toString().toStdString(), fields[1].toString().toStdString(),
                          fields[2].toString().toStdString()});
    }
  }
  entries_ = ListDocumentImages(images, address, WideToUtf8(form_.Core().Caption()));
  // What an earlier run fetched serves the entries of the same addresses only.
  MatchDownloadedFiles(form_.Core(), component_, entries_);
  filling_ = true;
  for (const TDownloadEntry& entry : entries_) {
    auto* item = new QListWidgetItem(QString::fromStdString(entry.caption), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  filling_ = false;
  Fetch(1);
  if (!entries_.empty()) list_->setCurrentRow(0);
  ShowSelected();
}

std::string TImgDown::EntryFile(int i) const {
  return DownloadedFile(DownloadFileBase(form_.Core(), component_, i + 1));
}

bool TImgDown::AnyChecked() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const TDownloadEntry& e) { return e.checked; });
}

void TImgDown::SyncChecks() {
  for (int i = 0; i < list_->count() && i < static_cast<int>(entries_.size()); ++i)
    entries_[static_cast<std::size_t>(i)].checked = list_->item(i)->checkState() == Qt::Checked;
  UpdateButtons();
}

void TImgDown::Fetch(int mode) {
  TElWind& w = form_.Core();
  TWebPageLoader loader;
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const TDownloadEntry& entry = entries_[static_cast<std::size_t>(i)];
    const std::string base = DownloadFileBase(w, component_, i + 1);
    if (base.empty() || !DownloadedFile(base).empty()) continue;
    // The entry's file type was accepted when the list was made (ImageCaption asked about
    // an unknown one then): the same question is not put again for the same picture.
    const std::string& extension = entry.extension;
    std::string file = base + "." + LowerCase(extension.empty() ? std::string("img") : extension);
    NoteDownloadedFile(base, entry.address);
    list_->setCurrentRow(i);
    if (UpperCase(entry.address).rfind("FILE:///", 0) == 0) {
      if (FetchLocalImage(entry.address, file)) ShowSelected();
    } else if (mode == 0 && entry.checked && IsWebAddress(entry.address)) {
      bool fetchedFile = false;
      {
        TCurrentProgress progress("Downloading " + entry.address, 0);
        // The progress box's Cancel ends this transfer; the next checked pictures still come.
        loader.SetCancelCheck([&progress] { return progress.Box().Break(); });
        // The box shows how much of the picture has come.
        loader.SetProgress([&progress](std::int64_t received, std::int64_t total) {
          if (total > 0) progress.Box().SetTotal(total);
          progress.Box().ShowDone(received);
        });
        // A cancelled picture keeps the part that had come: it shows as far as it goes.
        const TWebFetchResult fetched = loader.Fetch(entry.address);
        std::string failure;
        if ((fetched.ok || loader.WasCancelled()) && !fetched.bytes.empty() &&
            ReplaceWholeFile(file, fetched.bytes, failure, false)) {
          entries_[static_cast<std::size_t>(i)].cutOff = loader.WasCancelled();
          DetectFileFormat(file);
          // The part that came is made a whole picture, so that it is inserted as it shows.
          if (loader.WasCancelled()) CompleteCutOffPicture(EntryFile(i));
          fetchedFile = true;
        }
        loader.SetCancelCheck(nullptr);
        loader.SetProgress(nullptr);
      }
      // The transfer's box is gone before the picture shows: a question about a file that
      // is no picture stands on its own, in front.
      if (fetchedFile) ShowSelected();
    } else if (mode == 0 && entry.checked && IsDataAddress(entry.address)) {
      // A data address holds the picture itself: it is decoded here, under the size limit
      // of a download, and named by its media type.
      std::string bytes, mediaType, failure;
      if (DecodeDataAddress(entry.address, loader.MaxBytes(), bytes, mediaType) && !bytes.empty() &&
          ReplaceWholeFile(file, bytes, failure, false)) {
        DetectFileFormat(file);
        ShowSelected();
      }
    }
  }
  UpdateButtons();
}

void TImgDown::ShowSelected() {
  const int i = list_->currentRow();
  if (i < 0 || i >= static_cast<int>(entries_.size())) {
    image_->clear();
    return;
  }
  TDownloadEntry& entry = entries_[static_cast<std::size_t>(i)];
  const std::string file = EntryFile(i);
  if (entry.enabled) {
    QImage picture;
    QString failure;
    // A cancelled download shows as far as it had come.
    const bool shown = !file.empty() && (entry.cutOff ? ReadPicture(PathToQString(file), picture, failure, {}, true)
                                                      : ShowWholeImageFile(picture, file));
    if (shown) {
      image_->setPixmap(QPixmap::fromImage(picture).scaled(image_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
      image_->clear();
      if (!file.empty()) {
        // A file that is no picture cannot be inserted.
        entry.enabled = false;
        entry.checked = false;
        filling_ = true;
        list_->item(i)->setCheckState(Qt::Unchecked);
        list_->item(i)->setFlags(list_->item(i)->flags() & ~Qt::ItemIsEnabled);
        filling_ = false;
      }
    }
  }
  const QString name = QString::fromStdString(entry.caption);
  nameLabel_->setText(name);
  nameLabel_->setToolTip(name);
  newName_->setText(name);
  urlLabel_->setText(QString::fromStdString(entry.address));
  urlLabel_->setToolTip(QString::fromStdString(entry.address));
  size_->setText(file.empty() ? QStringLiteral("?") : QString::fromStdString(FormatByteSize(FileSizeOf(file))));
  FitDataFonts();
  UpdateButtons();
}

void TImgDown::UpdateButtons() {
  bool every = true;
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
    if (entries_[static_cast<std::size_t>(i)].checked && EntryFile(i).empty()) every = false;
  if (AnyChecked()) {
    insert_->setEnabled(every);
    // Pictures are localized beside the text's HTML file: a text without one keeps them.
    localize_->setEnabled(every && !htmlFile_.empty());
  } else {
    localize_->setEnabled(false);
  }
}

void TImgDown::TakeNewName() {
  const int i = list_->currentRow();
  if (i < 0 || i >= static_cast<int>(entries_.size()) || newName_->text().isEmpty()) return;
  TDownloadEntry& entry = entries_[static_cast<std::size_t>(i)];
  if (!entry.enabled) return;
  entry.caption = newName_->text().toStdString();
  filling_ = true;
  list_->item(i)->setText(newName_->text());
  list_->item(i)->setCheckState(Qt::Checked);
  filling_ = false;
  entry.checked = true;
  // The data panel shows the entry's name as it now stands.
  nameLabel_->setText(newName_->text());
  nameLabel_->setToolTip(newName_->text());
  FitDataFonts();
  list_->setFocus();
  UpdateButtons();
}

void TImgDown::InsertImages() {
  if (!AnyChecked()) {
    const int i = list_->currentRow();
    if (i < 0 || i >= static_cast<int>(entries_.size())) {
      // Insert closes the dialog as its cancel button does, with nothing inserted.
      ReportWarning("No image selected");
      reject();
      return;
    }
    entries_[static_cast<std::size_t>(i)].checked = true;
  }
  std::vector<TPictureToInsert> pictures;
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const TDownloadEntry& entry = entries_[static_cast<std::size_t>(i)];
    const std::string file = EntryFile(i);
    if (entry.checked && entry.enabled && !file.empty()) pictures.push_back({file, entry.caption});
  }
  InsertDownloadedImages(form_.Core(), pictures);
  accept();
}

void TImgDown::Localize() {
  TStoreOperation operation;
  try {
    if (htmlFile_.empty()) return;
    // The pictures go beside a document of this element's own: a document that other
    // elements use too is copied first, and theirs stays as it is.
    TComponentWindows& components = form_.Core().Components();
    const std::int32_t shared = form_.Core().ComponentData().GetTextMember(component_);
    if (!components.TakeOwnHTMLMember(component_)) return;
    if (form_.Core().ComponentData().GetTextMember(component_) != shared) {
      std::string name;
      htmlFile_.clear();
      components.GetComponentFile(component_, false, htmlFile_, name);
      if (htmlFile_.empty() || !view_.WaitForDocument()) return;
    }
    const std::string folder = HtmlFilesFolder(htmlFile_);
    if (!DirectoryFound(folder) && !CreateDirectoryPath(folder))
      throw std::runtime_error("Cannot create directories for:\r\n" + folder);
    const std::string prefix = FileNameWithoutExtension(htmlFile_) + "_files/";
    QJsonArray moves;
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
      const TDownloadEntry& entry = entries_[static_cast<std::size_t>(i)];
      const std::string file = EntryFile(i);
      if (!entry.checked || file.empty()) continue;
      std::string extension = ExtractExtension(file);
      if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
      const std::string name = FreeLocalImageName(folder, LocalImageName(entry.address, i + 1, extension), file);
      if (!CopyOneFile(file, JoinPath(folder, name))) continue;
      moves.append(QJsonArray{QString::fromStdString(entry.address), QString::fromStdString(prefix + name)});
    }
    // The text's pictures that were kept point at their copies.
    view_.RunScript(QStringLiteral("(function (moves) { Array.from(document.images).forEach(function (i) {"
                                   " moves.forEach(function (m) { if (i.src === m[0]) i.setAttribute('src', m[1]); });"
                                   " }); return true; })(%1)")
                        .arg(QString::fromUtf8(QJsonDocument(moves).toJson(QJsonDocument::Compact))));
    view_.SetModified(true);
    components.SaveHTMLComponent(component_);
    // The component's link to its member is stored with the document.
    form_.Core().SaveElement();
    // Shown again from its document, whose folder the pictures' new addresses lie in: the
    // view's own document may have another base, against which they show nothing.
    if (!moves.isEmpty()) form_.Core().Components().ReloadNewMember(component_, rkText);
  } catch (const std::exception& e) {
    ReportException("Error localizing images", &e);
  }
  accept();
}

namespace {

// Component n's text is an HTML document held in a file of the collection.
bool HoldsHtmlDocument(TElWind& w, int n) {
  TRegistry* texts = w.Database().GetRegistry(rkText);
  const std::int32_t member = w.ComponentData().GetTextMember(n);
  return texts != nullptr && member > 0 && texts->GetMemberFormat(member) == mfHtml;
}

}  // namespace

void DownloadImagesClick(TElWindForm& form) {
  TElWind& w = form.Core();
  if (AccessMode() != amFull || w.DisplayedElement() == 0) return;
  int n = w.Components().HasCurrentComponent() ? w.CurrentComponent() : 0;
  if (n == 0 || w.ComponentData().GetComponentType(n) != ctHTML) {
    n = w.Components().FindTextComponent(1, 1u << ctHTML);
    if (n == 0) return;
    w.Components().SetCurrentComponent(n);
  }
  auto* view = dynamic_cast<TQtHtmlControl*>(w.Components().Control(n));
  if (view == nullptr || !view->WaitForDocument()) return;
  // What the view shows goes into the collection first: a text written or pasted into the
  // view becomes its HTML document there, and localized pictures go beside that document.
  // The file of the text as it was before (none, or a temporary copy of a plain text,
  // which the component takes back at its next reload) must not stand in for it.
  w.SaveElement();
  std::string html;
  if (HoldsHtmlDocument(w, n)) {
    std::string name;
    w.Components().GetComponentFile(n, false, html, name);
  }
  TImgDown dialog(form, *view, n, html);
  ExecWithPlacement(dialog, "ImgDownload");
  w.Components().FocusCurrentComponent();
}

}  // namespace qv
