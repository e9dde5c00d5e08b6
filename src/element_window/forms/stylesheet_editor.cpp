/*
 * Shows one rule of a stylesheet file as a text sample and lets the user change its font and
 * colors. Choosing a selector reads its rule from the file into sample_, from which the memo is
 * painted. A picked font or color changes sample_, repaints the memo and writes the rule to the
 * file at once, so Close takes nothing back. After each save or delete the written_ callback, if
 * set, tells the owner that the file may have changed.
 */
#include "element_window/forms/stylesheet_editor.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "foundation/file_ops.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/forms/qt_text.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

// The lowest byte is red, then green, then blue: 0xFF8040 gives red 64, green 128, blue 255. Bits
// above the 24th are ignored.
QColor ToColor(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

TStylesheetEditor::TStylesheetEditor(const std::string& memberName, const std::string& file, QWidget* parent)
    : QDialog(parent), file_(file) {
  setObjectName(QStringLiteral("StylesheetEditor"));
  setWindowTitle(QStringLiteral("Quelvaron Stylesheet"));
  auto* layout = new QVBoxLayout(this);
  auto* name = new QLabel(ToQString(memberName), this);
  name->setObjectName(QStringLiteral("MemberName"));
  auto* path = new QLabel(PathToQString(file), this);
  path->setObjectName(QStringLiteral("FileName"));
  layout->addWidget(name);
  layout->addWidget(path);
  combo_ = new QComboBox(this);
  combo_->setObjectName(QStringLiteral("SelectorCombo"));
  // The items go in before the signal is connected, so the combo's move to its first item loads no
  // rule. The length is passed because a string_view need not end in a null.
  for (std::string_view item : kStyleItems) combo_->addItem(QString::fromLatin1(item.data(), static_cast<int>(item.size())));
  layout->addWidget(combo_);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Sample"));
  memo_->setReadOnly(true);
  layout->addWidget(memo_);
  auto* buttons = new QHBoxLayout;
  const auto button = [&](const char* caption, const char* objectName) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(objectName));
    buttons->addWidget(b);
    return b;
  };
  QPushButton* font = button("&Font", "FontButton");
  font->setToolTip(QStringLiteral("Default question font used in question text components"));
  QPushButton* background = button("&Background", "BackgroundButton");
  QPushButton* color = button("&Color", "ColorButton");
  QPushButton* ok = button("&OK", "OKButton");
  QPushButton* remove = button("&Delete", "DeleteButton");
  QPushButton* view = button("&View", "ViewButton");
  QPushButton* edit = button("&Edit", "EditButton");
  QPushButton* close = button("Close", "CloseButton");
  layout->addLayout(buttons);

  // Loads the rule before anything can be saved under the new selector. Without this, sample_
  // would still hold the previous selector's values and SaveRule would write them to the wrong
  // rule.
  connect(combo_, &QComboBox::currentIndexChanged, this, [this, font] {
    LoadRule();
    font->setFocus();
  });
  connect(font, &QPushButton::clicked, this, [this] {
    // What the dialog was not used to change keeps the rule's own value (its family as
    // the rule names it, not the installed substitute the dialog shows).
    QFont picked = memo_->font();
    if (RunFontDialog(picked, this))
      SetSampleFont(FromQString(picked.family()), picked.pointSize(), picked.bold(), picked.italic());
  });
  connect(background, &QPushButton::clicked, this, [this] {
    const QColor picked = QColorDialog::getColor(ToColor(sample_.background), this);
    // A cancelled color dialog returns an invalid color, and then nothing is changed or written.
    if (picked.isValid()) SetSampleBackground(FromQColor(picked));
  });
  connect(color, &QPushButton::clicked, this, [this] {
    const QColor picked = QColorDialog::getColor(ToColor(sample_.color), this);
    if (picked.isValid()) SetSampleColor(FromQColor(picked));
  });
  // Writes the sample as shown and leaves the dialog open.
  connect(ok, &QPushButton::clicked, this, [this] { SaveRule(); });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteRule(); });
  connect(view, &QPushButton::clicked, this, [this] { ShellOpenFile(file_); });
  connect(edit, &QPushButton::clicked, this, [this] { ShellEditFile(file_); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // On showing: the second item (Extract) and its rule.
  combo_->setCurrentIndex(1);
  // Centred on the screen.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());
}

// Worked out from the combo's current text at every call, so loading, saving and deleting all act
// on the item shown.
std::string TStylesheetEditor::Selector() const { return StyleSelector(FromQString(combo_->currentText())); }

// Reads the file anew each time, so a change made to it through Edit shows once the selector is
// chosen again. Replacing sample_ loses nothing, as each pick has already been written.
void TStylesheetEditor::LoadRule() {
  const std::string selector = Selector();
  sample_ = StyleSampleOfRule(ExtractStyleRule(ReadTextFile(file_), selector), selector);
  ShowSample();
}

void TStylesheetEditor::SaveRule() {
  SaveStyleRule(file_, Selector(), sample_);
  if (written_) written_();
}

// Reloads after deleting, so the sample stops showing the deleted values.
void TStylesheetEditor::DeleteRule() {
  DeleteStyleRule(file_, Selector());
  if (written_) written_();
  LoadRule();
}

void TStylesheetEditor::SetSampleFont(const std::string& name, int size, bool bold, bool italic) {
  sample_.fontName = name;
  // QFont::pointSize() is -1 for a font sized in pixels; such a size keeps the old one. With 12 in
  // the sample, -1 leaves 12 and 14 gives 14.
  sample_.size = size > 0 ? size : sample_.size;
  sample_.bold = bold;
  sample_.italic = italic;
  ShowSample();
  SaveRule();
}

void TStylesheetEditor::SetSampleBackground(std::int32_t color) {
  sample_.background = color;
  ShowSample();
  SaveRule();
}

void TStylesheetEditor::SetSampleColor(std::int32_t color) {
  sample_.color = color;
  ShowSample();
  SaveRule();
}

// Paints the memo from sample_ without touching the file, so callers change sample_ first. The
// item Extract, for example, reads "Extract Text Sample", while BODY and .Cloze have wordings of
// their own.
void TStylesheetEditor::ShowSample() {
  const std::string selector = Selector();
  const QString item = combo_->currentText();
  QString text = item + QStringLiteral(" Text Sample");
  if (selector == "BODY") text = QStringLiteral("Text Sample");
  else if (selector == ".Cloze") text = QStringLiteral("Cloze [...] Sample");
  memo_->setPlainText(text);
  QPalette palette = memo_->palette();
  palette.setColor(QPalette::Base, ToColor(sample_.background));
  palette.setColor(QPalette::Text, ToColor(sample_.color));
  memo_->setPalette(palette);
  QFont font(ToQString(sample_.fontName));
  // QFont takes only sizes above 0, so a sample without one is shown at 9 points. sample_.size
  // itself is not changed here.
  font.setPointSize(sample_.size > 0 ? sample_.size : 9);
  font.setBold(sample_.bold);
  font.setItalic(sample_.italic);
  memo_->setFont(font);
}

}  // namespace qv
