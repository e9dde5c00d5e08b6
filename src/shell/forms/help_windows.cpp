// The Help menu, the about box, the question of the day, the questionnaire and the
// contact dialog.
#include "shell/forms/help_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "collection/database.h"
#include "collection/registry_file_choice.h"
#include "element_window/element_window.h"
#include "element_window/forms/element_window_form.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/forms/image_files_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/help_topics.h"
#include "foundation/program_registration.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "foundation/version.h"
#include "platform/ini_file.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "shell/help_addresses.h"
#include "shell/interface_translation.h"
#include "shell/mail_sending.h"
#include "shell/questionnaire.h"
#include "browsing/forms/contents_window.h"
#include "shell/forms/program_services.h"
#include "shell/main_menu.h"
#include "statistics/forms/stats_form.h"
#include "foundation/current_path.h"
#include "foundation/file_choosing.h"
#include "shell/distributor_data.h"

namespace qv {

namespace {

// The one splash window, if there is any. As a QPointer it turns null by itself when the widget is
// destroyed, so Splash() does not return a dangling pointer.
QPointer<TAboutBox> gSplash;

// Auto-default is switched off because in a QDialog an auto-default button reacts to Enter when it
// has the focus; only a button explicitly made the default should do so. The object name lets code
// find the button later.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// The picture the program shows when no about picture is installed: its name on a
// blue ground.
QPixmap BuiltInAboutPicture() {
  QPixmap pixmap(360, 180);
  QPainter painter(&pixmap);
  QLinearGradient ground(0, 0, 0, 180);
  ground.setColorAt(0, QColor(20, 40, 140));
  ground.setColorAt(1, QColor(90, 140, 230));
  painter.fillRect(pixmap.rect(), ground);
  QFont font("Times New Roman");
  font.setPixelSize(34);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(255, 220, 0));
  painter.drawText(pixmap.rect(), Qt::AlignCenter, kProductTitle);
  return pixmap;
}

// Codes up to 32 mean failure, following the convention of the Windows ShellExecute call; larger
// ones mean the address was opened.
void OpenAddress(const std::string& address) {
  const int code = Desktop().OpenAddress(address);
  if (code <= 32) ReportShellError(static_cast<unsigned char>(code), address);
}

// Help > Web: the text to search for, then its address.
void WebSearch(TWebSearch kind) {
  std::string text;
  if (!MessageBoxes().InputQuery("Search", "Text to search:", text, TTextForm::Utf8)) return;
  OpenAddress(WebSearchAddress(kind, text));
}

// The open database, or null when there is none. HasDatabase() is tested first because Database()
// may be used only after it.
TDatabase* OpenDatabaseOfMain(TProgramMainForm& main) {
  return main.Shell().HasDatabase() && main.Shell().Database().CollectionOpen() ? &main.Shell().Database() : nullptr;
}

}  // namespace

// ---- Help pages ---------------------------------------------------------------------------------

bool InstallHelpPages() {
  // Copies the help pages built into the program to the help folder, keeping their subfolders. A
  // page already there with the same bytes is left alone, so later starts write just what differs.
  // The result is false when at least one page could not be written.
  bool ok = true;
  const QString target = PathToQString(HtmlHelpFolder());
  QDirIterator it(":/help", QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    // Strips the resource prefix: ":/help/faq/index.htm" becomes "faq/index.htm". The rest is
    // appended directly to the target, which therefore has to end with a separator.
    const QString relative = source.mid(QString(":/help/").size());
    const QString path = target + relative;
    QFile shipped(source);
    if (!shipped.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = shipped.readAll();
    QFile present(path);
    if (present.open(QIODevice::ReadOnly) && present.readAll() == bytes) continue;
    // The old page is closed before it is replaced, since some systems refuse to replace a file
    // that is still open.
    present.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::string failure;
    // The write stands left of && so that it runs even after an earlier page failed; the other way
    // round, one failure would stop all further writes.
    ok = ReplaceWholeFile(PathFromQString(path), std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), failure, false) && ok;
  }
  return ok;
}

// Has three outcomes: true with a path when a picture was installed, true with an empty path when
// the user cleared it, and false when nothing changed. Callers must tell the first two apart by
// the path.
bool ChooseProgramPicture(int number, std::string& path, TDatabase* db) {
  // A picture of the collection's image registry: the choice starts where the last picture
  // was chosen and remembers where this one was.
  constexpr std::uint8_t kImageRegistry = 4;
  const std::string file =
      db ? ChooseRegistryFile(*db, "", kImageRegistry, true) : ChooseExistingFile(OpenCollectionFolder(), "*.*", fkGraphic);
  if (file.empty()) {
    // Choosing no file is read as a possible wish to clear the picture; any answer but Yes leaves
    // it in place.
    if (AskYesNoCancel("Clear the picture?") != idYes) return false;
    const std::string installed = ProgramPictureFile(number);
    if (!installed.empty()) RemoveFile(installed);
    path.clear();
    return true;
  }
  // The path of the installed picture is what callers get, not the file that was chosen; an empty
  // one means the installation failed.
  const std::string installed = SetProgramPicture(file, number);
  if (installed.empty()) return false;
  path = installed;
  return true;
}

// ---- The about box ----------------------------------------------------------------------------------

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
  setObjectName("TAboutBox");
  setWindowTitle(kProductTitle);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  auto* grid = new QGridLayout(panel);
  picture_ = new QLabel(panel);
  picture_->setObjectName("AboutPic");
  picture_->setAlignment(Qt::AlignCenter);
  grid->addWidget(picture_, 0, 0, Qt::AlignCenter);
  QFont name("Times New Roman");
  name.setPixelSize(26);
  name.setBold(true);
  label1_ = new QLabel(kProductTitle, panel);
  label1_->setObjectName("Label1");
  label1_->setFont(name);
  label1_->setStyleSheet("color: blue; background: transparent;");
  label2_ = new QLabel(kProductTitle, panel);
  label2_->setObjectName("Label2");
  label2_->setFont(name);
  label2_->setStyleSheet("color: yellow; background: transparent;");
  // Both labels share the grid cell of the picture, so they lie over it at its top and bottom
  // edges.
  grid->addWidget(label1_, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
  grid->addWidget(label2_, 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
  layout->addWidget(panel);

  bottom_ = new QWidget(this);
  bottom_->setObjectName("BottomPanel");
  bottom_->setAutoFillBackground(true);
  bottom_->setStyleSheet("#BottomPanel { background: white; }");
  auto* row = new QHBoxLayout(bottom_);
  auto* version = new QLabel(ToQString(GetVersionText()), bottom_);
  version->setObjectName("Version");
  row->addWidget(version);
  auto* change = new QLabel("<u>Choose picture</u>", bottom_);
  change->setObjectName("ChangePictureLabel");
  change->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the click is caught in eventFilter, which recognises the
  // label by its object name.
  change->installEventFilter(this);
  row->addWidget(change);
  QPushButton* changeButton = MakeButton(bottom_, "ChangePictureButton", "...");
  changeButton->setFlat(true);
  connect(changeButton, &QPushButton::clicked, this, [this] { ChoosePicture(); });
  row->addWidget(changeButton);
  QPushButton* contributions = MakeButton(bottom_, "ContributionsButton", "Contributions");
  connect(contributions, &QPushButton::clicked, this, [this] {
    QDialog credits(this);
    credits.setObjectName("TContributions");
    credits.setWindowTitle("Contributions");
    auto* l = new QVBoxLayout(&credits);
    l->addWidget(new QLabel("Quelvaron is made with the help of its users.", &credits));
    auto* link = new QLabel("<a href=\"contributors\">Quelvaron learning material contributors</a>", &credits);
    link->setObjectName("ContributorsLink");
    // The label does not open links itself unless told to, so the signal arrives here. The href is
    // just a placeholder; the address comes from MakerAddress.
    connect(link, &QLabel::linkActivated, &credits, [] { OpenAddress(MakerAddress("/contributors.htm")); });
    l->addWidget(link);
    auto* memo = new QPlainTextEdit(&credits);
    memo->setReadOnly(true);
    memo->setPlainText("The authors of the learning material of the default collection\n"
                       "The users who reported errors and sent their ideas");
    l->addWidget(memo);
    QPushButton* close = MakeButton(&credits, "CloseButton", "&Close");
    connect(close, &QPushButton::clicked, &credits, &QDialog::accept);
    l->addWidget(close);
    credits.exec();
  });
  row->addWidget(contributions);
  // The distributor's name; a copy without one names the company that made it.
  const std::string distributor = DistributorData().name.empty() ? "Company" : DistributorData().name;
  auto* reseller = new QLabel(ToQString("<u>" + distributor + "</u>"), bottom_);
  reseller->setObjectName("Reseller");
  reseller->setCursor(Qt::PointingHandCursor);
  reseller->installEventFilter(this);
  row->addWidget(reseller);
  layout->addWidget(bottom_);

  if (owner == nullptr) {
    // The splash window: no frame, no bottom panel, half transparent.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    // About 0.71, where 1.0 would be opaque.
    setWindowOpacity(180.0 / 255.0);
    bottom_->hide();
    gSplash = this;
  }
  // Has to come last: the size depends on whether the bottom panel is hidden, and that is decided
  // just above.
  LoadPicture();
}

TAboutBox::~TAboutBox() {
  // A dialog closed while a splash exists must not clear the splash's entry, hence the comparison.
  if (gSplash == this) gSplash = nullptr;
}

TAboutBox* TAboutBox::Splash() { return gSplash.data(); }

// Shows the installed picture, or the built-in one when there is none or it cannot be read. The
// two title labels accompany an installed picture only. Ends by fitting the window, so callers
// need not resize it.
void TAboutBox::LoadPicture() {
  const std::string path = ProgramPictureFile(kAboutPicture);
  QImage image;
  if (!path.empty() && ShowWholeImageFile(image, path)) {
    // A picture larger than the screen allows is shown whole, scaled down, so that the
    // box with its bottom row stays on the screen.
    const QSize room = PictureRoom();
    // For room of 800 by 600, a picture of 1600 by 900 becomes 800 by 450. Smaller pictures are
    // not enlarged.
    if (image.width() > room.width() || image.height() > room.height())
      image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture_->setPixmap(QPixmap::fromImage(image));
    label1_->show();
    label2_->show();
  } else {
    // The built-in picture carries the name itself.
    picture_->setPixmap(BuiltInAboutPicture());
    label1_->hide();
    label2_->hide();
  }
  FitSize();
}

// The space the window needs around the picture: 8 by 12 pixels of margins, the bottom row if it
// is in use, and the desktop's frame. PictureRoom subtracts it from the screen, and FitSize
// derives the frame from it, so the margins here must match those in FitSize.
QSize TAboutBox::Chrome() const {
  // Asks whether the panel would show once the dialog does. A plain isVisible() would be false for
  // every child before the dialog is shown, and the first layout runs in the constructor.
  const bool bottom = bottom_->isVisibleTo(this);
  QSize chrome(8, 12 + (bottom ? bottom_->sizeHint().height() : 0));
  // The desktop's frame: as it stands once shown, else a caption and borders for a framed box.
  QSize frame = frameGeometry().size() - size();
  // Before the window is shown the difference is zero, so a frame is estimated from the style's
  // title bar height; the frameless splash keeps zero.
  if (frame.isEmpty() && !(windowFlags() & Qt::FramelessWindowHint))
    frame = QSize(8, 8 + style()->pixelMetric(QStyle::PM_TitleBarHeight));
  return chrome + frame;
}

// The largest picture that still leaves the whole window on the screen. Without a screen a
// generous fixed size is returned, and on a very small one the result does not drop below 50 by
// 50, so scaling always has a usable target.
QSize TAboutBox::PictureRoom() const {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return {4096, 4096};
  const QSize area = screen->availableGeometry().size() - Chrome();
  return area.expandedTo(QSize(50, 50));
}

// Sizes the window around the picture, with a minimum that is larger when the bottom row shows,
// then centres it. For the splash, a picture of 100 by 50 asks for 108 by 62 and gets 230 by 90;
// one of 360 by 180 gets 368 by 192.
void TAboutBox::FitSize() {
  const QSize picture = picture_->pixmap().size();
  const bool bottom = bottom_->isVisibleTo(this);
  const int minWidth = bottom ? 360 : 230;
  const int minHeight = bottom ? 140 : 90;
  int height = picture.height() + 12 + (bottom ? bottom_->sizeHint().height() : 0);
  resize(std::max(picture.width() + 8, std::max(minWidth, bottom ? bottom_->sizeHint().width() : 0)),
         std::max(height, minHeight));
  // Centred on the screen at its new size.
  if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Takes the margins and the bottom row off again, which leaves just the desktop's frame; it
    // has to count in the centring because move() places the outer frame.
    const QSize frame = Chrome() - QSize(8, 12 + (bottom ? bottom_->sizeHint().height() : 0));
    const QSize whole = size() + frame;
    // In an area 1920 wide starting at 0, a window 400 wide goes to 760. For a window wider than
    // the area the half difference is negative, and the maximum then keeps its left edge on the
    // screen; the line below does the same for the top.
    const int x = std::max(area.left(), area.left() + (area.width() - whole.width()) / 2);
    const int y = std::max(area.top(), area.top() + (area.height() - whole.height()) / 2);
    move(x, y);
  }
}

void TAboutBox::ChoosePicture() {
  std::string path;
  // The cast yields null when the box has no owner or one of another kind; the picture is then
  // chosen from files instead of a collection's registry.
  auto* main = dynamic_cast<TProgramMainForm*>(parentWidget());
  if (!ChooseProgramPicture(kAboutPicture, path, main ? OpenDatabaseOfMain(*main) : nullptr)) return;
  // An empty path after success means the picture was cleared, and the box closes rather than show
  // the built-in one.
  if (path.empty()) {
    close();
    return;
  }
  LoadPicture();
}

// Acts on the release of the button, and still passes the event on to the base class, so the
// labels get their normal handling too.
bool TAboutBox::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    if (watched->objectName() == "ChangePictureLabel") ChoosePicture();
    else if (watched->objectName() == "Reseller") ShowContactDialog(this);
  }
  return QDialog::eventFilter(watched, e);
}

// ---- The question of the day -----------------------------------------------------------------------

TQODDlg::TQODDlg(TProgramMainForm& main, QWidget* owner) : QDialog(owner), main_(main) {
  // HelpContextOf finds this number when F1 is pressed on any control inside the dialog.
  setProperty(kHelpContextProperty, 20);
  setObjectName("TQODDlg");
  setWindowTitle("Question of the Day");
  setFont(main.font());
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Question", this), 0, 0);
  question_ = new QPlainTextEdit(this);
  question_->setObjectName("Question");
  question_->setReadOnly(true);
  layout->addWidget(question_, 1, 0);
  layout->addWidget(new QLabel("Answer", this), 2, 0);
  answer_ = new QPlainTextEdit(this);
  answer_->setObjectName("Answer");
  answer_->setReadOnly(true);
  layout->addWidget(answer_, 3, 0);
  auto* buttons = new QVBoxLayout;
  QPushButton* remember = MakeButton(this, "RememberButton", "&Remember");
  QPushButton* next = MakeButton(this, "NextButton", "&Next question");
  // Enter moves on to the next question, as this is the dialog's default button.
  next->setDefault(true);
  QPushButton* del = MakeButton(this, "DeleteButton", "&Delete");
  QPushButton* close = MakeButton(this, "CloseButton", "Cl&ose");
  for (QPushButton* b : {remember, next, del, close}) buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons, 1, 1, 3, 1);
  showTips_ = new QCheckBox("&Show Question of the Day on starting Quelvaron", this);
  showTips_->setObjectName("ShowTipsBox");
  showTips_->setChecked(Settings().showTips);
  layout->addWidget(showTips_, 4, 0, 1, 2);
  // Connected after the box got its initial state, so opening the dialog does not write the
  // setting; each later change is saved at once, including the one ShowNext makes when the
  // questions run out.
  connect(showTips_, &QCheckBox::toggled, this, [](bool on) {
    Settings().showTips = on;
    WriteShowTipsSetting();
  });
  connect(remember, &QPushButton::clicked, this, [this] { RememberClick(); });
  connect(next, &QPushButton::clicked, this, [this] { NextQuestionClick(); });
  connect(del, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
  if (FileFound(TipsFileName()))
    tips_ = TTipsList::ReadFile(TipsFileName());
  else
    Settings().showTips = false;
  ShowNext();
}

// The list is changed in memory by the buttons and reaches the disk here, whichever way the dialog
// ended.
TQODDlg::~TQODDlg() {
  if (!tips_.WriteFile(TipsFileName())) ReportWarning("Cannot write " + TipsFileName());
}

// Displays the current question without taking it out of the list; the button handlers do that
// with Take(true) and then call this again. An empty one means the list is used up: the user is
// told, showing at start is switched off and the dialog ends.
void TQODDlg::ShowNext() {
  shown_ = tips_.Take(false);
  question_->setPlainText(ToQString(shown_.question));
  answer_->setPlainText(ToQString(shown_.answer));
  if (shown_.Empty()) {
    tips_.Clear();
    MessageBoxes().MsgDialogInformation("No more questions");
    Settings().showTips = false;
    // When the box was checked, this fires its toggled signal, and that handler writes the
    // setting.
    showTips_->setChecked(false);
    // Must be set before the dialog ends: it is what the constructor's caller checks, and it makes
    // reject() skip the handling of a current question.
    ranOut_ = true;
    done(QDialog::Rejected);
  }
}

// The question is appended again after being taken out, so it goes behind the others and comes
// round later. DeleteClick leaves out the second step, and the question is gone.
void TQODDlg::NextQuestionClick() {
  const TTip tip = tips_.Take(true);
  if (!tip.Empty()) tips_.Append(tip);
  ShowNext();
}

void TQODDlg::DeleteClick() {
  tips_.Take(true);
  ShowNext();
}

// Turns the question into a new item in the open collection: question and answer become text
// members of its first two components, and the item is memorized at once. It leaves the list of
// questions, since it now belongs to the learning material.
void TQODDlg::RememberClick() {
  const TTip tip = tips_.Take(true);
  TElWind* w = main_.ElWind();
  TDatabase* db = OpenDatabaseOfMain(main_);
  // Needs an element window, an open collection and more than read-only access; without them no
  // item is made and the dialog just moves on.
  if (w && db && AccessMode() != amRead) {
    try {
      const std::int32_t n = w->AddNewElement(etItem, false);
      TComponentData* data = w->ComponentDataOf(n);
      TRegistry* texts = db->GetRegistry(rkText);
      if (n != 0 && data && texts) {
        // The questions are held in code page 1252 while the registry takes UTF-16, so they are
        // converted by way of UTF-8.
        const std::u16string texts2[2] = {Utf8ToWide(Cp1252ToUtf8(tip.question)), Utf8ToWide(Cp1252ToUtf8(tip.answer))};
        // Component 1 gets the question and component 2 the answer. With a single component just
        // the question is stored, and a component of a kind other than the four text ones is
        // skipped.
        for (int k = 1; k <= 2 && k <= data->ComponentCount(); ++k)
          if (const std::uint8_t t = data->GetComponentType(k); t == ctText || t == ctSpell || t == ctRTF || t == ctHTML)
            w->Components().SetTextMember(k, texts->AddText(texts2[k - 1]), false);
        // The order matters: the texts are saved with the element before it is memorized, and the
        // window is then made to reload so that it shows the stored state.
        w->SaveElement();
        w->MemorizeElement(false);
        w->RequestReload(true);
        w->RefreshElement();
      }
    } catch (const std::exception& e) {
      // An exception is reported and goes no further, so the dialog still moves on to the next
      // question.
      ReportException("Cannot remember the question", &e);
    }
  }
  ShowNext();
  // Adding an element works on the element window, so the dialog is put in front again.
  raise();
}

// Puts the current question behind the others before closing, so that the next start opens with a
// different one.
void TQODDlg::CloseClick() {
  const TTip tip = tips_.Take(true);
  if (!tip.Empty()) tips_.Append(tip);
  accept();
}

// Escape and the window's close button arrive here. They are treated like the Close button, so the
// question moves on for them too. Once the questions have run out there is nothing to move, and
// the dialog simply closes.
void TQODDlg::reject() {
  if (ranOut_) {
    QDialog::reject();
    return;
  }
  CloseClick();
}

void ShowQuestionOfTheDay(TProgramMainForm& main) {
  // Without a file of questions nothing happens, not even a message, which suits a call at program
  // start.
  if (!FileFound(TipsFileName())) return;
  QWidget* owner = main.ElementWindowForm() ? static_cast<QWidget*>(main.ElementWindowForm()) : &main;
  if (main.ElementWindowForm()) {
    // The element window is restored and painted before the modal dialog opens over it; repaint()
    // draws at once instead of waiting for the event loop.
    main.ElementWindowForm()->showNormal();
    main.ElementWindowForm()->raise();
    main.ElementWindowForm()->repaint();
  }
  TQODDlg dialog(main, owner);
  // A tips file without a question has been reported already; no empty dialog follows.
  if (dialog.RanOut()) return;
  dialog.raise();
  dialog.exec();
}

// ---- The questionnaire ------------------------------------------------------------------------------

namespace {

// A form that is filled from the stored answers when it opens and written back by Send, Save and
// Close; Cancel and Escape drop the changes since the last save. Each widget is tied to one field
// of the answers through the pair Answers() and Fill(), so a new field needs a line in both.
class TQuestions final : public QDialog {
 public:
  explicit TQuestions(QWidget* owner) : QDialog(owner), file_(QuestionnaireFilePath()) {
    setObjectName("TQuestions");
    setWindowTitle("Quelvaron Questionnaire");
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("ScrollBox");
    scroll->setWidgetResizable(true);
    // Created without a parent: setWidget() below hands it to the scroll area, and the layouts
    // adopt the controls placed in them.
    auto* inner = new QWidget;
    auto* form = new QVBoxLayout(inner);
    form->addWidget(new QLabel("Thank you for your time. All fields are optional. Use Tab to move from field to field."));
    // Adds a question with its edit field. Tab leaves the field instead of typing a tab, as the
    // introduction promises, and the height is fixed to the given number of text lines plus 12
    // pixels for the frame.
    auto memo = [&](QVBoxLayout* into, const char* name, const char* question, int lines) {
      into->addWidget(new QLabel(question));
      auto* edit = new QPlainTextEdit;
      edit->setObjectName(name);
      edit->setTabChangesFocus(true);
      edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 12);
      into->addWidget(edit);
      return edit;
    };
    auto group = [&](const char* title) {
      auto* box = new QGroupBox(title);
      auto* l = new QVBoxLayout(box);
      form->addWidget(box);
      return l;
    };
    QVBoxLayout* you = group("About you");
    country_ = memo(you, "Country", "1. Country:", 1);
    occupation_ = memo(you, "Occupation", "2. Occupation", 1);
    education_ = memo(you, "Education", "3. Educational background (degree, major)", 1);
    age_ = memo(you, "Age", "4. Age", 1);
    QVBoxLayout* use = group("About your use of Quelvaron");
    source_ = memo(use, "HowLearn", "5. How did you first learn about Quelvaron?", 2);
    use->addWidget(new QLabel("6. Which versions have you used (except for QV2006)?"));
    auto* editions = new QHBoxLayout;
    for (const auto& [caption, code] : EarlierEditions()) {
      auto* box = new QCheckBox(ToQString(caption));
      box->setObjectName(ToQString("Version" + code));
      editions->addWidget(box);
      // The position in this list is also the index into EarlierEditions(); Answers() and Fill()
      // rely on it.
      versions_.push_back(box);
    }
    use->addLayout(editions);
    use_ = memo(use, "Use", "How long have you been using Quelvaron (years)?", 1);
    time_ = memo(use, "Time", "8. How much time per day do you spend with Quelvaron?", 1);
    memorized_ = memo(use, "Memorized", "9. What is the total number of elements memorized in your collections?", 1);
    // The captions must stay in the order of MethodGrades(), because a button is matched to its
    // stored value by position. The same holds for the software question and SoftwareGrades().
    method_ = Opinions(form, "MethodGroup", "10. What is your opinion about the Quelvaron method?",
                       {"Excellent aid in learning", "Useful idea", "Nothing special", "Artificial approach to learning",
                        "Waste of time", "No opinion"});
    software_ = Opinions(form, "SoftwareGroup", "11. What is your opinion about Quelvaron software?",
                         {"Excellent piece of software", "Reliable product", "Good software that is not user friendly",
                          "Poor quality software", "Bag of bugs", "No opinion"});
    QVBoxLayout* likes = group("Likes and dislikes");
    like_ = memo(likes, "Like", "12. What do you like most in Quelvaron?", 3);
    dislike_ = memo(likes, "Dislike", "13. What do you dislike most in Quelvaron?", 3);
    QVBoxLayout* scope = group("Scope for improvement");
    improvements_ = memo(scope, "Improvements", "14. What are the most important improvements you would welcome?", 3);
    help_ = memo(scope, "Help", "15. What subjects are insufficiently or unclearly covered in help (F1)?", 3);
    ir_ = memo(scope, "IR", "16. Dou you use incremental reading? How does it affect your learning?", 3);
    scroll->setWidget(inner);
    auto* buttons = new QVBoxLayout;
    QPushButton* send = MakeButton(this, "SendButton", "&Send");
    QPushButton* save = MakeButton(this, "SaveButton", "Save");
    QPushButton* close = MakeButton(this, "CloseButton", "Close");
    QPushButton* cancel = MakeButton(this, "CancelButton", "Cancel");
    for (QPushButton* b : {send, save, close, cancel}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(close, &QPushButton::clicked, this, [this] {
      Save();
      accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(send, &QPushButton::clicked, this, [this] {
      // Saved before sending, so the answers are kept if the mail fails. The dialog stays open in
      // that case, as only a successful send closes it.
      Save();
      if (SendMail("", MakerHelpAddress(), "Quelvaron 2006 Questionnaire", QuestionnaireMailText(Answers())))
        accept();
    });
    // Runs after every control has been created, since it writes to all of them.
    Fill(ReadQuestionnaire(file_));
    resize(640, 600);
  }

 private:
  // The edit field separates lines with a bare line feed, while the stored form uses carriage
  // return and line feed: "a\nb" is returned as "a\r\nb". SetText drops the carriage returns again
  // on the way back.
  static std::string Text(QPlainTextEdit* edit) {
    std::string text = FromQString(edit->toPlainText());
    std::string crlf;
    for (char c : text) {
      if (c == '\n') crlf += "\r\n";
      else crlf += c;
    }
    return crlf;
  }
  static void SetText(QPlainTextEdit* edit, const std::string& text) {
    std::string plain;
    for (char c : text)
      if (c != '\r') plain += c;
    edit->setPlainText(ToQString(plain));
  }
  std::vector<QRadioButton*> Opinions(QVBoxLayout* form, const char* name, const char* title,
                                      std::initializer_list<const char*> captions) {
    auto* box = new QGroupBox(title);
    box->setObjectName(name);
    auto* l = new QVBoxLayout(box);
    std::vector<QRadioButton*> buttons;
    for (const char* caption : captions) {
      buttons.push_back(new QRadioButton(caption));
      l->addWidget(buttons.back());
    }
    // The last caption, "No opinion" in both groups, is the initial choice. This needs at least
    // one caption in the list.
    buttons.back()->setChecked(true);
    form->addWidget(box);
    return buttons;
  }
  // Returns the value at the position of the checked button, or an empty text when none is
  // checked. There must be at least as many buttons as values.
  static std::string Chosen(const std::vector<QRadioButton*>& buttons, const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
      if (buttons[i]->isChecked()) return values[i];
    return "";
  }
  // An empty stored value selects the last button. Otherwise all are cleared first, and their
  // exclusivity is lifted while that happens, because Qt does not let the checked button of an
  // exclusive group be unchecked directly.
  static void Choose(const std::vector<QRadioButton*>& buttons, const std::vector<std::string>& values,
                     const std::string& value) {
    if (value.empty()) {
      buttons.back()->setChecked(true);
      return;
    }
    // A stored text that matches no value checks no button.
    for (QRadioButton* b : buttons) b->setAutoExclusive(false), b->setChecked(false), b->setAutoExclusive(true);
    for (std::size_t i = 0; i < values.size(); ++i)
      if (values[i] == value) buttons[i]->setChecked(true);
  }
  TQuestionnaireAnswers Answers() const {
    TQuestionnaireAnswers a;
    a.country = Text(country_);
    a.occupation = Text(occupation_);
    a.education = Text(education_);
    a.age = Text(age_);
    a.source = Text(source_);
    // Each checked edition adds a space and its code, so the codes "A" and "B" give " A B".
    for (std::size_t i = 0; i < versions_.size(); ++i)
      if (versions_[i]->isChecked()) a.versions += " " + EarlierEditions()[i].second;
    a.use = Text(use_);
    a.time = Text(time_);
    a.memorized = Text(memorized_);
    a.method = Chosen(method_, MethodGrades());
    a.software = Chosen(software_, SoftwareGrades());
    a.like = Text(like_);
    a.dislike = Text(dislike_);
    a.improvements = Text(improvements_);
    a.help = Text(help_);
    a.incrementalReading = Text(ir_);
    return a;
  }
  void Fill(const TQuestionnaireAnswers& a) {
    SetText(country_, a.country);
    SetText(occupation_, a.occupation);
    SetText(education_, a.education);
    SetText(age_, a.age);
    SetText(source_, a.source);
    // Both sides are padded with spaces so that only whole codes match: looking for "7" in "97"
    // finds nothing, because " 7 " does not occur in " 97 ".
    for (std::size_t i = 0; i < versions_.size(); ++i)
      versions_[i]->setChecked((" " + a.versions + " ").find(" " + EarlierEditions()[i].second + " ") !=
                               std::string::npos);
    SetText(use_, a.use);
    SetText(time_, a.time);
    SetText(memorized_, a.memorized);
    Choose(method_, MethodGrades(), a.method);
    Choose(software_, SoftwareGrades(), a.software);
    SetText(like_, a.like);
    SetText(dislike_, a.dislike);
    SetText(improvements_, a.improvements);
    SetText(help_, a.help);
    SetText(ir_, a.incrementalReading);
  }
  void Save() {
    // A failed write is reported but does not stop the caller, so Close still closes and Send
    // still tries to send.
    if (!WriteQuestionnaire(file_, Answers())) ReportError(file_.LastError());
  }

  TIniFile file_;
  QPlainTextEdit *country_, *occupation_, *education_, *age_, *source_, *use_, *time_, *memorized_;
  QPlainTextEdit *like_, *dislike_, *improvements_, *help_, *ir_;
  std::vector<QCheckBox*> versions_;
  std::vector<QRadioButton*> method_, software_;
};

}  // namespace

void ShowQuestionnaire(QWidget* owner) {
  TQuestions dialog(owner);
  dialog.exec();
}

// Two read-only columns, one for the distributor and one for the developer, built by the same
// helper. The dialog lives on the stack and is modal, so its children go with it on return.
void ShowContactDialog(QWidget* owner) {
  QDialog dialog(owner);
  dialog.setObjectName("TAddressDlg");
  dialog.setWindowTitle("Company");
  auto* layout = new QHBoxLayout(&dialog);
  auto memo = [&](const char* label, const char* name, const std::string& text) {
    auto* column = new QVBoxLayout;
    auto* caption = new QLabel(label, &dialog);
    // Gives the caption a name made from its text, "Reseller" becoming "ResellerLabel"; the lookup
    // for the tooltip below depends on it.
    caption->setObjectName(QString::fromLatin1(label) + "Label");
    column->addWidget(caption);
    auto* edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setPlainText(ToQString(text));
    column->addWidget(edit);
    layout->addLayout(column);
  };
  memo("Reseller", "ResellerMemo", DistributorContactText(DistributorData()));
  if (QLabel* reseller = dialog.findChild<QLabel*>("ResellerLabel")) reseller->setToolTip(ToQString(DistributorData().hint));
  memo("Developer", "DeveloperMemo",
       "Quelvaron\nWeb: " + MakerSite() + "\nE-mail: " + MakerHelpAddress() + "\n");
  dialog.resize(480, 200);
  dialog.exec();
}

// The details are gathered first because they go into the text of the report. The message may be
// empty, as it is when the Help menu calls this.
void MailBugReport(const std::string& message, const std::string& address) {
  std::string details;
  AppendMailDetails(details);
  std::string subject, body;
  BuildBugReport(message, details, subject, body);
  SendMail("", address, subject, body);
}

// ---- Help by context -----------------------------------------------------------------------------

int HelpContextOf(const QWidget* control) {
  for (const QWidget* w = control; w != nullptr; w = w->parentWidget()) {
    // A widget without the property yields an invalid value, which converts to 0 and so means
    // "look further up".
    const int context = w->property(kHelpContextProperty).toInt();
    if (context != 0) return context;
    // A window without a context of its own does not borrow its owner's.
    if (w->isWindow()) break;
  }
  return 0;
}

// Falls back to the focused control, then to the active window. If both are missing the context is
// 0, and HelpTopicForContext decides which page that opens.
void OpenContextHelp(const QWidget* control) {
  if (control == nullptr) control = QApplication::focusWidget();
  if (control == nullptr) control = QApplication::activeWindow();
  OpenHelpTopic(HelpTopicForContext(HelpContextOf(control)));
}

namespace {

// F1 that no shortcut of the window took (a dialog has no Help menu) asks for the help
// of the control that has the focus.
class TContextHelpFilter final : public QObject {
 public:
  explicit TContextHelpFilter(QObject* parent) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Installed on the whole application, the filter sees the events of every object. Returning
    // false lets all others pass unchanged, and the test for a widget must come before the cast
    // further down.
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    // Shift, Ctrl or Alt with F1 is left to others; the keypad flag is ignored because it says
    // only where the key sits.
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    OpenContextHelp(static_cast<QWidget*>(watched));
    // Consumes the key. Otherwise it would travel on to the parent widgets, and each of them would
    // pass through this filter and open help again.
    return true;
  }
};

}  // namespace

// May be called repeatedly: a filter that exists is kept, so one key press does not open help
// twice. The application owns it, and the QPointer turns null when it is destroyed.
void InstallContextHelp() {
  static QPointer<TContextHelpFilter> filter;
  if (filter) return;
  filter = new TContextHelpFilter(qApp);
  qApp->installEventFilter(filter);
}

// ---- The Help menu's commands ------------------------------------------------------------------

void InstallHelpWindows(TProgramMainForm& main) {
  using C = TMenuCommand;
  TCommandRegistry& c = main.Commands();
  TProgramMainForm* m = &main;
  // The command keeps just the pointer to the name, which is fine for string literals as they last
  // for the whole run. The address helper below works the same way, so neither should be given a
  // temporary text.
  auto page = [&c](C command, const char* name) { c.SetCommand(command, [name] { OpenHelpTopic(name); }); };
  page(C::HelpWelcome, "help");
  page(C::HelpGuide, "guide");
  page(C::HelpContents, "index");
  page(C::HelpFaq, "faq/index");
  page(C::HelpHints, "hints");
  c.SetCommand(C::HelpContext, [] { OpenContextHelp(nullptr); });
  InstallContextHelp();
  c.SetCommand(C::HelpTranslated, [] { OpenLocalizedHelp(); });
  auto address = [&c](C command, const char* path) {
    c.SetCommand(command, [path] { OpenAddress(MakerAddress(path)); });
  };
  address(C::HelpTroubleshooter, "/help/ts/index.htm");
  address(C::WebOnlineHelp, "/help/index.htm");
  address(C::WebFaq, "/help/faq/index.htm");
  address(C::MailSupport, "/help/support.htm");
  c.SetCommand(C::WebSearchHelp, [] { WebSearch(TWebSearch::Help); });
  c.SetCommand(C::WebSearchWiki, [] { WebSearch(TWebSearch::Wiki); });
  c.SetCommand(C::WebSearchWeb, [] { WebSearch(TWebSearch::Web); });
  c.SetCommand(C::WebSearchForum, [] { WebSearch(TWebSearch::Forum); });
  c.SetCommand(C::WebSearchGroups, [] { WebSearch(TWebSearch::Groups); });
  c.SetCommand(C::MailBugReport, [] { MailBugReport("", MakerBugAddress()); });
  c.SetCommand(C::MailQuestionnaire, [m] {
    ShowQuestionnaire(m->ElementWindowForm() ? static_cast<QWidget*>(m->ElementWindowForm()) : m);
  });
  c.SetCommand(C::QuestionOfTheDay, [m] { ShowQuestionOfTheDay(*m); });
  c.SetCommand(C::About, [m] {
    TAboutBox box(m);
    box.exec();
  });
  c.SetCommand(C::AboutPicture, [m] {
    std::string path;
    if (!ChooseProgramPicture(kAboutPicture, path, OpenDatabaseOfMain(*m))) return;
    // Opened after a successful choice to show the result; after clearing, that is the built-in
    // picture.
    TAboutBox box(m);
    box.exec();
  });
  c.SetCommand(C::InstallIcons, [] {
    // Any answer but Yes leaves the desktop and the menu untouched.
    if (AskYesNo("This will install Quelvaron icons on your desktop and in your applications menu\r\nTo remove "
                 "them, delete the Quelvaron launcher from your desktop\r\nContinue?") != idYes)
      return;
    try {
      InstallProgramShortcuts();
      MessageBoxes().MsgDialogInformation("Icons installed");
    } catch (const std::exception& e) {
      ReportException("Cannot install icons", &e);
    }
  });
  // The Help menu's "Translated" carries the language's name when its help exists.
  c.SetOpenHandler(C::MenuHelp, [m] {
    if (QAction* translated = m->ActionOf(C::HelpTranslated)) {
      std::string language = LowerCase(Settings().interfaceLanguage);
      // Capitalises the first letter, "german" becoming "German". An empty name has no first
      // letter, hence the test, and the cast is needed because toupper is undefined for negative
      // char values.
      if (!language.empty()) language[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(language[0])));
      // Qt shows what follows the tab in a menu text in the shortcut column.
      translated->setText(ToQString(language + " help\tF2"));
    }
  });
  // Brings the help folder up to date whenever the menu is set up; unchanged pages cost a
  // comparison but no write.
  InstallHelpPages();
}

}  // namespace qv
