// The text commands on the element window's menus and keys (text_menu.h).
#include "element_window/forms/text_menu.h"
#include "exchange/forms/url_open_dialog.h"
#include "element_window/forms/component_controls_qt.h"
#include "element_window/forms/picture_view.h"
#include "element_window/command_store.h"
#include "element_window/component_commands.h"
#include "foundation/system_info.h"
#include "element_window/forms/element_clipboard_menu.h"
#include "element_window/forms/image_download_dialog.h"
#include "element_window/forms/translation_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/component_commands.h"
#include "element_window/forms/component_menu.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/script_editor.h"
#include "element_window/text_commands.h"
#include "foundation/access_mode.h"
#include "foundation/forms/clipboard_qt.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/strings.h"
#include "foundation/unit_conversion.h"
#include "registries/font_registry.h"
#include "registries/component_data.h"
#include "collection/registry_file_choice.h"
#include "element_window/element_search_commands.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

// The hint of a menu item: shown in the status bar's hint area while the item is under
// the mouse, and as its tool tip.
void Hint(QAction* action, const QString& hint) {
  action->setToolTip(hint);
  action->setStatusTip(hint);
}

// Reuses the submenu of this object name if there is one, so items from several places gather in
// one submenu. The lookup goes through nested menus too, so a name must be unique in the whole
// menu tree. The caption counts only when the submenu is made here; a found one keeps its own.
QMenu* Submenu(QMenu* parent, const char* name, const QString& caption) {
  if (QMenu* found = parent->findChild<QMenu*>(QString::fromLatin1(name))) return found;
  QMenu* menu = parent->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

// A sound counts as a text here, because its component carries a text that can be copied, aligned
// and spell-checked. The Q&A test of the element menu uses a narrower set without it.
bool IsTextType(std::uint8_t t) { return t == ctText || t == ctSpell || t == ctSound || t == ctRTF || t == ctHTML; }

// Copy: the component's text; an image puts the picture it shows on the clipboard.
void CopyComponent(TElWind& w) {
  // The text copy runs for every type and comes first. For an image with a picture, setImage below
  // then replaces whatever is on the clipboard; an image without a picture leaves the clipboard as
  // the text copy left it.
  CopyComponentText(w);
  if (!w.Components().HasCurrentComponent()) return;
  const int n = w.CurrentComponent();
  if (w.ComponentData().GetComponentType(n) != ctImage) return;
  // The cast yields null when the control on the window is not the Qt image control, and then no
  // picture is copied.
  auto* image = dynamic_cast<TQtImageControl*>(w.Components().Control(n));
  if (!image || !image->HasPicture()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(image->View()->Picture());
}

// The copy has to come first: once the delete has run, there is no text left to put on the
// clipboard.
void CutComponent(TElWind& w) {
  CopyComponent(w);
  DeleteComponentText(w);
}

// The units of the Units submenu in its order.
struct TUnitItem {
  const char* name;
  const char* caption;
  std::uint8_t code;
};
// The order of the rows is the order of the menu items. Square feet, square miles and time to
// speed are not here because they stand below separators, which the loop over this table cannot
// make.
constexpr TUnitItem kUnitItems[] = {
    {"MIAcre", "Acre", ucAcre},           {"MIBarrel", "Barrel", ucBarrel},
    {"MIBushel", "Bushel", ucBushel},     {"MIFeet", "Feet", ucFeet},
    {"MIGallon", "Gallon", ucGallon},     {"MIGrain", "Grain", ucGrain},
    {"MIHorsepower", "Horsepower", ucHorsepower}, {"MIFahrenheit", "Fahrenheit", ucFahrenheit},
    {"MIInch", "Inch", ucInch},           {"MIKnot", "Knot", ucKnot},
    {"MIMile", "Mile", ucMile},           {"MIOunce", "Ounce", ucOunce},
    {"MIQuart", "Quart", ucQuart},        {"MIPint", "Pint", ucPint},
    {"MIPounds", "Pounds", ucPounds},     {"MIStone", "Stone", ucStone},
    {"MIYard", "Yard", ucYard},
};

}  // namespace

// ---- The component menu ------------------------------------------------------------------------------

void AddTextCommandItems(TElWindForm& form, QMenu* menu, int n) {
  // The commands run long after this function has returned, so they capture this pointer by value.
  // The window behind it must outlive the menu items.
  TElWind* core = &form.Core();
  TComponentData& data = core->ComponentData();
  // Components are numbered from 1. A number out of range adds nothing and, as the test stands
  // before the store below, leaves the current component as it was.
  if (n < 1 || n > data.ComponentCount()) return;
  // Most commands below take only the window and work on its current component, as CopyComponent
  // does, so the component the menu is for has to become current before any of them can be chosen.
  core->StoreCurrentComponent(static_cast<std::uint8_t>(n));
  const std::uint8_t t = data.GetComponentType(n);
  const std::uint8_t state = core->Components().GetComponentState(n);
  const bool displayed = core->DisplayedElement() != 0;
  const bool full = AccessMode() == amFull;
  const bool html = t == ctHTML;
  // Items that need one of these windows are added only where its port is set; without the port
  // the item is missing rather than disabled.
  const TTextCommandWindows& ports = TextCommandWindows();

  // Copy/Cut/Paste.
  QMenu* clip = Submenu(menu, "MIClipboard", QStringLiteral("Copy/Cut/Paste"));
  // This one flag shows the whole submenu and enables Cut, Copy and Delete. Undo and Select all
  // need a text, so for an image they stay disabled while the submenu is shown.
  const bool copyable = IsTextType(t) || t == ctImage;
  // Only texts and pictures go to and come from the clipboard.
  clip->menuAction()->setVisible(copyable);
  AddItem(clip, "MIUndo", QStringLiteral("Undo"), "Ctrl+Z", [core] { UndoComponentText(*core); }, IsTextType(t));
  AddItem(clip, "MICut", QStringLiteral("Cut"), "Ctrl+X", [core] { CutComponent(*core); }, copyable);
  AddItem(clip, "MICopy", QStringLiteral("Copy"), "Ctrl+C", [core] { CopyComponent(*core); }, copyable);
  // Paste hands the clipboard to the element's paste by its format (an element, a sound, a
  // picture, a text); it is offered where the clipboard holds what the component takes.
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  // An empty string on the clipboard counts as no text, so Paste is not offered for it to a plain
  // text component.
  const bool clipText = clipboard && clipboard->hasText() && !clipboard->text().isEmpty();
  const bool clipPicture = clipboard && clipboard->hasImage();
  const bool clipWave = !WaveAudioFormat(clipboard).isEmpty();
  // An image takes only a picture, and the text types other than HTML only a text. HTML is offered
  // Paste whatever the clipboard holds. With a bare picture on the clipboard, an RTF text has
  // Paste disabled while an image and an HTML text have it enabled. The last case is for types
  // whose submenu is hidden above.
  const bool pasteable = t == ctImage                                                     ? clipPicture
                         : html                                                           ? true
                         : t == ctText || t == ctSpell || t == ctSound || t == ctRTF ? clipText
                                                                                         : clipText || clipPicture || clipWave;
  // The service is looked up when the command runs, not when the menu is built, so one installed
  // in between is used. Without it only the text paste into the current component is left.
  AddItem(clip, "MIPaste", QStringLiteral("Paste"), "Ctrl+V", [core] {
    if (core->Services().pasteFromClipboard)
      core->Services().pasteFromClipboard();
    else
      PasteComponentText(*core);
  }, pasteable);
  AddItem(clip, "MIDelete", QStringLiteral("Delete"), "Del", [core] { DeleteComponentText(*core); }, copyable);
  AddItem(clip, "MISelectAll", QStringLiteral("Select all"), "Ctrl+A", [core] { SelectAllComponentText(*core); },
          IsTextType(t));

  // The Text submenu (made by the window).
  QMenu* text = Submenu(menu, "MIText", QStringLiteral("&Text"));
  // The numbers passed to ChangeCase are 0 for upper case, 1 for lower case and 2 for capitalized,
  // which is not the order of the items.
  QMenu* caseMenu = Submenu(text, "MICase", QStringLiteral("Case"));
  AddItem(caseMenu, "MILowercase", QStringLiteral("Lowercase"), "", [core] { ChangeCase(*core, 1); });
  AddItem(caseMenu, "MIUppercase", QStringLiteral("Uppercase"), "", [core] { ChangeCase(*core, 0); });
  AddItem(caseMenu, "MICapitalized", QStringLiteral("Capitalized"), "Ctrl+Alt+Z", [core] { ChangeCase(*core, 2); });
  QMenu* convert = Submenu(text, "MIConvert", QStringLiteral("&Convert"));
  // Two separate rules apply: full access enables the item, and the type decides whether it is
  // seen at all. An RTF text without full access shows it greyed, while a plain text does not show
  // it.
  QAction* plain = AddItem(convert, "MIPlainText", QStringLiteral("Plain text"), "Ctrl+Shift+F12",
                           [core] { PlainTextClick(*core); }, full);
  plain->setVisible(t == ctRTF || html);
  QAction* dehtml = AddItem(convert, "MIDeHTMLize", QStringLiteral("deHTML-ize"), "Ctrl+Shift+1",
                            [core] { DeHtmlize(*core); }, html);
  dehtml->setVisible(html);
  AddItem(convert, "MIDecodeUTF8", QStringLiteral("Decode UTF-8"), "", [core] { DecodeUtf8Click(*core); });
  AddItem(convert, "MIEncodeUTF8", QStringLiteral("Encode UTF-8"), "", [core] { EncodeUtf8Click(*core); });
  AddItem(convert, "MIUnicode", QStringLiteral("Unicode"), "", [core] { UnicodeConversionClick(*core); });

  QMenu* alignment = Submenu(text, "MIAlignmentMenu", QStringLiteral("Alignment"));
  // A spell component is a text type but has no alignment commands, so the submenu is greyed for
  // it.
  alignment->setEnabled(t == ctText || t == ctSound || t == ctRTF || html);
  // Alignment codes are 0 for left, 1 for right and 2 for center, so the items in menu order carry
  // 0, 2, 1. The same codes are written by SetAlignment and compared below for the check marks.
  const std::uint8_t code = data.GetAlignment(n);
  QAction* left = AddItem(alignment, "MILeft", QStringLiteral("Left"), "", [core] { SetAlignment(*core, 0); });
  QAction* center = AddItem(alignment, "MICenter", QStringLiteral("Center"), "", [core] { SetAlignment(*core, 2); });
  QAction* right = AddItem(alignment, "MIRight", QStringLiteral("Right"), "", [core] { SetAlignment(*core, 1); });
  // Only these two types show the stored code as a mark: with code 2, Center is checked and the
  // others are not. For RTF and HTML the three items stay plain commands without a mark.
  if (t == ctText || t == ctSound) {
    for (QAction* a : {left, center, right}) a->setCheckable(true);
    left->setChecked(code == 0);
    center->setChecked(code == 2);
    right->setChecked(code == 1);
  }
  QAction* rtlText = AddItem(alignment, "MIRTLText", QStringLiteral("RTL text"), "", [core] { RtlTextClick(*core); });
  rtlText->setVisible(html);
  // Checked when the document runs right to left, read as the submenu opens.
  rtlText->setCheckable(html);
  // The action is also the context object of the connection, so the connection ends with the
  // action and the lambda cannot run on a deleted one.
  if (html)
    QObject::connect(alignment, &QMenu::aboutToShow, rtlText,
                     [core, n, rtlText] { rtlText->setChecked(IsRtlText(*core, n)); });
  QAction* useRtl =
      AddItem(alignment, "MIRTLAlignments", QStringLiteral("RTL alignments"), "", [core] { ToggleUseRtl(*core); });
  useRtl->setVisible(html);
  useRtl->setCheckable(true);
  // This mark shows an option of the collection, not a property of the component, so it is the
  // same for all HTML texts.
  useRtl->setChecked(CollectionOptions().useRtl);

  // The store object is made before the change and lives to the end of the command, so both the
  // switch and the modified mark fall within its lifetime. The flag is read again at the click, so
  // the command turns over the value of that moment, not the one the check mark was drawn from.
  QAction* caseSensitive = AddItem(text, "MICaseSensitive", QStringLiteral("Case sensitive"), "", [core, n] {
    TCommandStore store(*core);
    core->ComponentData().SetCaseSensitive(n, !core->ComponentData().GetCaseSensitive(n));
    core->SetModified(kModifiedOwn);
  });
  caseSensitive->setVisible(t == ctSpell);
  caseSensitive->setCheckable(true);
  // The type is tested first, so the flag is read only for a spell component; for other types the
  // hidden item is simply unchecked.
  caseSensitive->setChecked(t == ctSpell && data.GetCaseSensitive(n));
  QAction* fullHtml = AddItem(text, "MIFullHTML", QStringLiteral("Full HTML"), "", [core] { ToggleFullHtml(*core); });
  fullHtml->setVisible(html);
  fullHtml->setCheckable(true);
  fullHtml->setChecked(html && data.IsFullHTML(n));
  AddItem(text, "MIPasteHTML", QStringLiteral("Paste HTML"), "", [core] { PasteHtml(*core); }, html)->setVisible(html);
  QMenu* lists = Submenu(text, "MIParagraph", QStringLiteral("Paragraph"));
  // RTF sees the same submenu as HTML but can use only Bullets and Numbering; the indents and
  // scripts below are enabled for HTML alone.
  lists->menuAction()->setVisible(html || t == ctRTF);
  AddItem(lists, "MIBullets", QStringLiteral("Bullets"), "", [core, n] { ToggleBullets(*core, n); });
  AddItem(lists, "MINumbering", QStringLiteral("Numbering"), "", [core, n] { ToggleNumbering(*core, n); });
  AddItem(lists, "MIIndent", QStringLiteral("Indent"), "", [core, n] { IndentText(*core, n, true); }, html);
  AddItem(lists, "MIOutdent", QStringLiteral("Outdent"), "", [core, n] { IndentText(*core, n, false); }, html);
  AddItem(lists, "MISubscript", QStringLiteral("Subscript"), "", [core] { SetScript(*core, false); }, html);
  AddItem(lists, "MISuperscript", QStringLiteral("Superscript"), "", [core] { SetScript(*core, true); }, html);
  AddItem(text, "MICopyTranscription", QStringLiteral("Copy transcription"), "Ctrl+Shift+Y",
          [core] { CopyTranscription(*core); })
      ->setVisible((t == ctText || t == ctSpell) && HasPhoneticWords(*core));
  AddItem(text, "MISpellCheck", QStringLiteral("Spell-check"), "F7", [core, n] { SpellCheckComponent(*core, n); },
          full && IsTextType(t));

  QMenu* units = Submenu(text, "MIUnits", QStringLiteral("Units"));
  // Access and type are tested once on the submenu, so the items inside need no tests of their
  // own.
  units->setEnabled(full && (t == ctText || t == ctRTF || html));
  for (const TUnitItem& unit : kUnitItems) {
    // The lambda keeps just the code of its unit, so each item converts with its own row's value
    // after the loop has ended.
    const std::uint8_t c = unit.code;
    AddItem(units, unit.name, QString::fromLatin1(unit.caption), "", [core, c] { ConvertUnits(*core, c); });
  }
  units->addSeparator();
  AddItem(units, "MISquareFeet", QStringLiteral("Square feet"), "", [core] { ConvertUnits(*core, ucSquareFeet); });
  AddItem(units, "MISquareMiles", QStringLiteral("Square miles"), "", [core] { ConvertUnits(*core, ucSquareMiles); });
  units->addSeparator();
  AddItem(units, "MITimeToSpeed", QStringLiteral("Time to speed"), "", [core] { TimeToSpeed(*core); });

  // Search: the web for the selection or the component's text (any component: without a
  // text of its own the first text of the element serves), and the text itself.
  AddItem(menu, "MIWebSearch", QStringLiteral("&Web search"), "Ctrl+F3", [core] { WebSearchClick(*core); }, displayed);
  // Two rules again: a displayed element enables the item, and the type decides whether it is
  // shown. Spell and sound components do not show it, though they count as text types elsewhere.
  QAction* search = AddItem(menu, "MISearch", QStringLiteral("Search"), "F3", [core] { SearchClick(*core); },
                            displayed);
  search->setVisible(t == ctText || t == ctRTF || html);

  // File: View source and Copy path.
  QMenu* file = Submenu(menu, "MIEditMenu", QStringLiteral("&File"));
  // Scripts are included here although they are not text types, and sound and spell components are
  // left out although they are. The source is offered only with full access, while Copy path below
  // works without it.
  AddItem(file, "MIViewSource", QStringLiteral("View source"), "Ctrl+Shift+F6", [core] { ViewSource(*core); },
          full && (t == ctText || t == ctScript || t == ctRTF || html));
  AddItem(file, "MICopyPath", QStringLiteral("Copy path"), "", [core] { CopyPath(*core); },
          t == ctImage || t == ctSound || t == ctVideo || t == ctScript || t == ctBinary || html || t == ctOLE);

  // Links.
  QMenu* links = Submenu(menu, "MILinks", QStringLiteral("Lin&ks"));
  // A line links to nothing.
  links->menuAction()->setVisible(!IsLineType(t));
  links->setToolTip(QStringLiteral("Links to other elements, components or files"));
  Hint(links->menuAction(), links->toolTip());
  // The first test is a range over the type codes: every type numbered up to ctRRect can carry a
  // hyperlink. A new type given a code inside that range becomes linkable without any change here,
  // and one given a later code has to be named.
  const bool linkable = (t <= ctRRect || t == ctRTF || html || t == ctOLE) && full;
  if (ports.pickElement)
    Hint(AddItem(links, "MIHyperlink", QStringLiteral("&Hyperlink"), "Ctrl+K", [core] { HyperlinkClick(*core); },
                 linkable),
         QStringLiteral("Specify the component's hyperlink"));
  // This item needs no element picker, so it is added even where the port for the Hyperlink item
  // above is not set.
  Hint(AddItem(links, "MIHyperlinkNumber", QStringLiteral("Hyperlink &number"), "",
               [core] { HyperlinkNumberClick(*core); }, linkable),
       QStringLiteral("View or input the number of element to link from the component"));
  // The types are those of Copy path above, but linking changes the component and so needs full
  // access as well.
  QAction* external = AddItem(links, "MILinkExternal", QStringLiteral("External file"), "",
                              [core, n] { ImportFileIntoComponent(*core, n, true); },
                              full && (t == ctImage || t == ctSound || t == ctVideo || t == ctScript || t == ctBinary ||
                                       html || t == ctOLE));
  Hint(external, QStringLiteral("Connect an external file with a given component"));
  if (html) {
    TElWindForm* owner = &form;
    // The displayed element is read when the item is chosen, while the component number is fixed
    // when the menu is built.
    QAction* open = AddItem(links, "MIOpenHyperlinks", QStringLiteral("Open hyperlinks"), "", [core, owner, n] {
      ShowURLOpenDialog(core->Database(), core->DisplayedElement(), n, owner);
    }, displayed);
    Hint(open, QStringLiteral("Open all hyperlinks listed in an HTML text"));
    // The view's next right click opens the browser's own menu in place of this one.
    AddItem(menu, "MIBrowserMenu", QStringLiteral("Browser menu"), "", [core, n] {
      // The control is looked up again at the click. If it is missing or is not an HTML view, the
      // cast gives null and nothing happens.
      if (auto* view = dynamic_cast<TQtHtmlControl*>(core->Components().Control(n))) view->UseBrowserMenuOnce();
    });
    // The link the mouse was on when the menu was asked for, else the component's file.
    QAction* newWindow = AddItem(menu, "MIOpenInNewWindow", QStringLiteral("Open in &new window"), "",
                                 [core, link = HtmlLinkUnderMouse()] {
      // The link was captured while the menu was being built, since by the time of the click the
      // mouse is over the menu and no longer on the link. A link that FollowInternalLink accepts
      // goes no further; only one it refuses is handed to ShellOpen.
      if (link.empty()) MIViewFileClick(*core);
      else if (!core->FollowInternalLink(link)) ShellOpen(link);
    }, displayed);
    Hint(newWindow, QStringLiteral("Open a new browser window with the page pointed to by the hyperlink"));
  }
  // A hyperlink value of 0 means that the component has none, so there is nothing to delete and
  // the item is greyed.
  Hint(AddItem(links, "MIDeleteHyperlink", QStringLiteral("Delete hyperlink"), "",
               [core] { DeleteHyperlinkClick(*core); }, linkable && data.GetHyperlink(n) != 0),
       QStringLiteral("Delete the hyperlink associated with the component"));
  // The component's registry member and its font, each chosen in its registry window;
  // shapes and lines have no member.
  if (ports.requestLinkedMember)
    AddItem(links, "MILinkMember", QStringLiteral("&Registry member"), "Ctrl+Shift+K", [core] { LinkMemberClick(*core); },
            full && core->Components().GetComponentRegistryKind(n) != rkNone)
        ->setVisible((t < ctEllipse || t > ctRRect) && !IsLineType(t));
  if (ports.requestMember)
    AddItem(links, "MILinksFont", QStringLiteral("&Font"), "Ctrl+Shift+F", [core] { LinkFontClick(*core); }, full)
        ->setVisible(IsTextType(t));
  // The style of an HTML text is linked here too, as under Text > Style.
  if (html && ports.requestMember)
    AddItem(links, "MILinksStyle", QStringLiteral("&Style"), "", [core] { core->LinkStyle(); }, full);

  QMenu* insert = Submenu(menu, "MIInsertHTMLLink", QStringLiteral("Insert HTML link"));
  insert->menuAction()->setVisible(html);
  // The submenu as a whole is open only for an HTML component whose state is 0 in a displayed
  // element, so its items do not repeat these tests.
  insert->setEnabled(html && state == 0 && displayed);
  insert->setToolTip(QStringLiteral("Insert Quelvaron-specific links to HTML code"));
  Hint(insert->menuAction(), insert->toolTip());
  // Ctrl+K stands here and at Links > Hyperlink. The window's own key goes to neither directly but
  // to HyperlinkKeyClick, installed in InstallTextCommands.
  Hint(AddItem(insert, "MILinkToURL", QStringLiteral("Web address"), "Ctrl+K", [core] { LinkToUrlClick(*core); }),
       QStringLiteral("Insert a WWW URL into HTML source text"));
  if (ports.pickElement)
    Hint(AddItem(insert, "MIInsertElementLink", QStringLiteral("Element"), "", [core] { InsertElementLinkClick(*core); }),
         QStringLiteral("Insert a link to another element into HTML source text"));
  Hint(AddItem(insert, "MILinkToElementNo", QStringLiteral("Element number"), "", [core] { LinkToElementNoClick(*core); }),
       QStringLiteral("Link to an element with a given number"));
  if (ports.requestMember)
    Hint(AddItem(insert, "MILinkToTextRegistry", QStringLiteral("Text registry"), "",
                 [core] { LinkToTextRegistryClick(*core); }),
         QStringLiteral("Insert a link to another registry text into HTML source text"));
  Hint(AddItem(insert, "LinkToHTMLFile", QStringLiteral("HTML file"), "", [core] { LinkToHtmlFileClick(*core); }),
       QStringLiteral("Insert a link to another HTML file into HTML source text"));
  if (ports.requestMember)
    AddItem(insert, "MIInsertRegistryImage", QStringLiteral("Registry image"), "",
            [core] { LinkToRegistryImageClick(*core); });
  if (ports.requestMember)
    Hint(AddItem(insert, "MIInsertRegistryScriptLink", QStringLiteral("Registry script"), "",
                 [core] { LinkToRegistryScriptClick(*core); }),
         QStringLiteral("Insert a link to a Quelvaron script"));
  TElWindForm* formPointer = &form;
  // The download takes the form and not just its core, so the form's pointer is captured here.
  QAction* download = AddItem(menu, "MIDownloadImages", QStringLiteral("Download images"), "Ctrl+F8",
                              [formPointer] { DownloadImagesClick(*formPointer); }, html && displayed);
  download->setVisible(html);
}

// ---- The element menu -----------------------------------------------------------------------------

void AddElementTextItems(TElWindForm& form, QMenu* menu) {
  TElWind* core = &form.Core();
  TComponentData& data = core->ComponentData();
  // These flags are gathered over all components first, since the enabling of Q&A and Texts
  // depends on the element as a whole and not on the current component.
  bool question = false, answer = false, texts = false;
  for (int k = 1; k <= data.ComponentCount(); ++k) {
    const std::uint8_t t = data.GetComponentType(k);
    // Narrower than IsTextType, which also takes sounds. An element with just one sound enables
    // Texts but never Q&A, whatever role the sound has.
    const bool textual = t == ctText || t == ctSpell || t == ctRTF || t == ctHTML;
    // The two roles are tested independently, so a single component that is both question and
    // answer is enough to enable Q&A.
    if (textual && data.IsQuestionComponent(k)) question = true;
    if (textual && data.IsAnswerComponent(k)) answer = true;
    if (IsTextType(t)) texts = true;
  }
  QMenu* copy = Submenu(menu, "MICopyMenu", QStringLiteral("Copy"));
  QAction* component = AddItem(copy, "MICopyComponent", QStringLiteral("Component"), "",
                               [core] { CopyComponent(*core); }, data.ComponentCount() > 0);
  // In the caption the first ampersand marks Q as the mnemonic and the doubled one shows as a
  // single ampersand.
  QAction* qa =
      AddItem(copy, "MICopyQA", QStringLiteral("&Q&&A "), "", [core] { CopyTextsToClipboard(*core, true); }, question && answer);
  QAction* all =
      AddItem(copy, "MICopyTexts", QStringLiteral("Te&xts"), "", [core] { CopyTextsToClipboard(*core, false); }, texts);
  QAction* element = AddItem(copy, "MICopyElementText", QStringLiteral("&Element"), "", [core] { CopyElementClick(*core); },
                             core->DisplayedElement() != 0);
  // Ctrl+C goes to the first enabled of Q&A, Component, Texts and Element.
  for (QAction* a : {qa, component, all, element})
    if (a->isEnabled()) {
      // Text after a tab is drawn in the menu's shortcut column. This is only a label: no shortcut
      // is set on the action here. With a question and an answer text it goes to Q&A, with a lone
      // sound to Component, and in a displayed element without components to Element.
      a->setText(a->text() + QLatin1Char('\t') + QKeySequence(QStringLiteral("Ctrl+C")).toString(QKeySequence::NativeText));
      break;
    }
}

// ---- The spelling dialog ------------------------------------------------------------------------------

TSpellDlg::TSpellDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SpellDlg"));
  setWindowTitle(QStringLiteral("Spelling"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* grid = new QGridLayout(this);
  errorEdit_ = new QLineEdit(this);
  errorEdit_->setObjectName(QStringLiteral("ErrorEdit"));
  errorEdit_->setReadOnly(true);
  replaceEdit_ = new QLineEdit(this);
  replaceEdit_->setObjectName(QStringLiteral("ReplaceEdit"));
  suggestions_ = new QListWidget(this);
  suggestions_->setObjectName(QStringLiteral("lbSuggestions"));
  grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
  grid->addWidget(errorEdit_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Replace with:"), this), 1, 0);
  grid->addWidget(replaceEdit_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 2, 0);
  grid->addWidget(suggestions_, 2, 1);
  auto* buttons = new QDialogButtonBox(this);
  // A button of the action role does not end a dialog by itself, so each of the three buttons gets
  // its own connection below.
  QPushButton* ignore = buttons->addButton(QStringLiteral("Ignore"), QDialogButtonBox::ActionRole);
  ignore->setObjectName(QStringLiteral("IgnoreButton"));
  QPushButton* change = buttons->addButton(QStringLiteral("&Change"), QDialogButtonBox::AcceptRole);
  change->setObjectName(QStringLiteral("ChangeButton"));
  change->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  grid->addWidget(buttons, 3, 0, 1, 2);
  // The value 2 sets Ignore apart from QDialog's own results, 1 for accepted and 0 for rejected.
  // The spellDialog port in InstallTextCommands tests for the same 2, so both places must change
  // together.
  connect(ignore, &QPushButton::clicked, this, [this] { done(2); });
  connect(change, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A suggestion clicked goes into the replacement; no selection empties it.
  connect(suggestions_, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> chosen = suggestions_->selectedItems();
    replaceEdit_->setText(chosen.isEmpty() ? QString() : chosen.front()->text());
  });
}

// Shows one unknown word, waits for the answer and returns the dialog's result: accepted, rejected
// or 2 for Ignore. The replacement is written back into the query in every case, and is empty
// unless Change was chosen.
int TSpellDlg::Ask(TSpellQuery& query) {
  errorEdit_->setText(QString::fromStdU16String(query.word));
  suggestions_->clear();
  // The replacement is emptied before the list is filled, because choosing the first row below
  // writes into it through the selection handler. Done later, this would wipe the first suggestion
  // again.
  replaceEdit_->clear();
  for (const std::u16string& s : query.suggestions) suggestions_->addItem(QString::fromStdU16String(s));
  // Selecting the row puts its text into the replacement: with the suggestions "their" and "there"
  // the box starts with "their", and Enter accepts it. Without suggestions the box stays empty
  // until the user types.
  if (suggestions_->count() > 0) suggestions_->setCurrentRow(0);
  const int result = exec();
  // Accepting with an empty box gives an empty replacement too, so the caller must tell the cases
  // apart by the result and not by the text.
  query.replacement = result == QDialog::Accepted ? replaceEdit_->text().toStdU16String() : std::u16string();
  return result;
}

// ---- Keys and ports ---------------------------------------------------------------------------------------

namespace {

// Enter in a spell pad of the window.
class TSpellPadFilter final : public QObject {
 public:
  // The form is the parent, so the filter is deleted with it, and Qt then drops it from the
  // application's filters.
  explicit TSpellPadFilter(TElWindForm& form) : QObject(&form), form_(form) {}

 protected:
  // The filter sits on the whole application and sees the events of every object, so the cheapest
  // tests come first. False lets the event go on to its target.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Key_Return is the main key and Key_Enter the one on the number pad; both count as Enter.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Line edits of dialogs and other windows pass through here as well; only those inside this
    // form are looked at further.
    if (!edit || !form_.isAncestorOf(edit)) return false;
    // The line edit is matched to its component by comparing widgets. SpellPadEnter's answer
    // becomes the filter's own: true stops the key here, false lets the line edit have it.
    for (int n = 1; n <= form_.Core().ComponentData().ComponentCount(); ++n)
      if (form_.ComponentWidget(n) == edit) return SpellPadEnter(form_.Core(), n);
    return false;
  }

 private:
  TElWindForm& form_;
};

}  // namespace

TTextSearchDlg::TTextSearchDlg(QWidget* parent) : QDialog(parent) {
  // The port that opens the dialog finds an existing one by this name, so the two must stay the
  // same.
  setObjectName("TextSearchDlg");
  setWindowTitle(QStringLiteral("Find"));
  // Not modal, so the window stays usable while the dialog is open and Find Next can be pressed
  // again and again.
  setModal(false);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Find what:"), this), 0, 0);
  findEdit_ = new QLineEdit(this);
  findEdit_->setObjectName("FindEdit");
  grid->addWidget(findEdit_, 0, 1, 1, 2);
  matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
  matchCase_->setObjectName("MatchCase");
  wholeWord_ = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  wholeWord_->setObjectName("WholeWord");
  up_ = new QRadioButton(QStringLiteral("&Up"), this);
  up_->setObjectName("Up");
  down_ = new QRadioButton(QStringLiteral("&Down"), this);
  down_->setObjectName("Down");
  grid->addWidget(matchCase_, 1, 0, 1, 2);
  grid->addWidget(wholeWord_, 2, 0, 1, 2);
  grid->addWidget(up_, 1, 2);
  grid->addWidget(down_, 2, 2);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* find = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
  find->setObjectName("FindNext");
  find->setDefault(true);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName("Cancel");
  connect(find, &QPushButton::clicked, this, [this] { FindNext(); });
  // Cancel only hides the dialog. The object stays with its window and is filled afresh by the
  // next Open.
  connect(cancel, &QPushButton::clicked, this, [this] { Close(); });
  grid->addWidget(buttons, 3, 0, 1, 3);
}

// Prepares the dialog for a new search and shows it; it can be called while the dialog is already
// open. The function given here replaces the former one and is what FindNext runs. With options
// off, FindNext therefore passes 0 as its options.
void TTextSearchDlg::Open(const std::u16string& text, std::uint16_t options, bool withOptions, TFind find) {
  find_ = std::move(find);
  // A search that takes no options (an HTML view finds every occurrence) shows them all
  // cleared, and they cannot be chosen.
  for (QWidget* option : std::initializer_list<QWidget*>{matchCase_, wholeWord_, up_, down_})
    option->setEnabled(withOptions);
  findEdit_->setText(QString::fromStdU16String(text));
  matchCase_->setChecked(withOptions && (options & frMatchCase));
  wholeWord_->setChecked(withOptions && (options & frWholeWord));
  // An exclusive radio button cannot be unchecked while it is the chosen one, so exclusiveness is
  // lifted to allow both to be cleared and is restored afterwards. With frDown set, Down is
  // checked; with options 0, Up is; without options, neither.
  for (QRadioButton* direction : {up_, down_}) direction->setAutoExclusive(false);
  up_->setChecked(withOptions && !(options & frDown));
  down_->setChecked(withOptions && (options & frDown));
  for (QRadioButton* direction : {up_, down_}) direction->setAutoExclusive(true);
  ShowActivated(*this);
  // The old text is selected, so typing replaces it at once.
  findEdit_->selectAll();
  findEdit_->setFocus();
}

// The result tells whether the dialog was really showing, so a caller can learn if the call had
// any effect.
bool TTextSearchDlg::Close() {
  if (!isVisible()) return false;
  hide();
  return true;
}

// Text and options are read at each press, so changes made between two presses count from the next
// one. No flag stands for Up: it is simply the absence of frDown.
void TTextSearchDlg::FindNext() {
  const std::u16string text = findEdit_->text().toStdU16String();
  const auto options = static_cast<std::uint16_t>((matchCase_->isChecked() ? frMatchCase : 0) |
                                                  (wholeWord_->isChecked() ? frWholeWord : 0) |
                                                  (down_->isChecked() ? frDown : 0));
  // The search may close this dialog (an HTML view's search does).
  if (find_ && !text.empty()) {
    // The copy keeps the function alive while it runs, even if the search leads to Open, which
    // replaces find_. Nothing of the dialog is touched after the call.
    const TFind find = find_;
    find(text, options);
  }
}

// Gives the window a key without a menu item. The action belongs to the window and goes with it.
// Two enabled actions with the same key in one window make the key ambiguous for Qt, and then
// neither is triggered.
void AddWindowKey(QWidget& window, const char* sequence, std::function<void()> command) {
  auto* action = new QAction(&window);
  action->setShortcut(QKeySequence(QString::fromLatin1(sequence)));
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, action, std::move(command));
  // The shortcut works only once the action is added to a widget; being its child is not enough.
  window.addAction(action);
}

// Installs the keys and services on this one window, then, for the program's element window only,
// the ports that all text commands share. Call it once per window: a second call would add every
// key twice and make them all ambiguous.
void InstallTextCommands(TElWindForm& form) {
  TElWind* core = &form.Core();
  QWidget* window = &form;
  // The keys of the component menu's text commands.
  const auto key = [&form](const char* sequence, std::function<void()> command) {
    AddWindowKey(form, sequence, std::move(command));
  };
  key("Ctrl+Alt+Z", [core] { ChangeCase(*core, 2); });
  key("Ctrl+Shift+F12", [core] { PlainTextClick(*core); });
  key("Ctrl+Shift+1", [core] { DeHtmlize(*core); });
  key("F7", [core] {
    // The key does not pass through the menu, so the access test the menu makes is repeated here.
    // The current component is asked for only after it is known to exist.
    if (AccessMode() == amFull && core->Components().HasCurrentComponent())
      SpellCheckComponent(*core, core->CurrentComponent());
  });
  // In the template registry window F3 is the registry's Find next.
  if (!form.IsTemplateWindow()) key("F3", [core] { SearchClick(*core); });
  // As the menu offers it: for a current Text or Spell component only.
  key("Ctrl+Shift+Y", [core] {
    // Tested at each press, since the current component and its text change while the key stays
    // installed.
    if (!core->Components().HasCurrentComponent() || !HasPhoneticWords(*core)) return;
    const std::uint8_t t = core->ComponentData().GetComponentType(core->CurrentComponent());
    if (t == ctText || t == ctSpell) CopyTranscription(*core);
  });
  key("Ctrl+K", [core] { HyperlinkKeyClick(*core); });
  // Move: the element goes elsewhere in the tree, picked in the contents window.
  if (!form.IsTemplateWindow())
    key("Ctrl+Shift+V", [core] {
      // Access is tested when the key is pressed, so a change of the access mode takes effect
      // without installing the keys again.
      if (AccessMode() == amFull) core->MIMoveElementClick();
    });
  // The fonts of the whole element: every visible component one step larger or smaller,
  // or its bold switched; while a text is being typed in, that text's alone.
  const auto wholeElement = [core](std::function<void(TElWind&)> step) {
    // Wraps a step into a command for a key. Access and the display of components are tested at
    // each press, and where either fails the key does nothing.
    return [core, step = std::move(step)] {
      if (AccessMode() == amFull && core->ShowsComponents()) step(*core);
    };
  };
  key("Ctrl+]", wholeElement([](TElWind& w) { FontSizeKey(w, 1); }));
  key("Ctrl+[", wholeElement([](TElWind& w) { FontSizeKey(w, -1); }));
  // In the template registry window Ctrl+B is the registry's Browse current.
  if (!form.IsTemplateWindow()) key("Ctrl+B", wholeElement([](TElWind& w) { BoldKey(w); }));
  // Services belong to this window's core, so a template window gets its own here, before the
  // return that keeps it from the shared ports.
  core->Services().viewSource = [core] { ViewSource(*core); };
  InstallTranslationWindows(form);
  core->Services().copyComponent = [core] { CopyComponent(*core); };
  // Each window installs its own filter on the application, and each ignores the line edits
  // outside its form.
  QApplication::instance()->installEventFilter(new TSpellPadFilter(form));
  // The ports are the program's element window's: a template window leaves them to it.
  if (form.IsTemplateWindow()) return;

  TTextCommandWindows& w = TextCommandWindows();
  w.clipboardText = [] {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text().toStdU16String() : std::u16string();
  };
  w.clipboardHtml = [] {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // An empty result means that the clipboard offers no HTML, even when it holds a plain text.
    return data && data->hasHtml() ? data->html().toStdU16String() : std::u16string();
  };
  w.setClipboardText = [](const std::u16string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdU16String(text));
  };
  w.spellDialog = [window](TSpellQuery& query) {
    // A fresh modal dialog is made for each query. Change gives Change, the 2 of the Ignore button
    // gives Ignore, and everything else, such as closing the window, gives Cancel.
    TSpellDlg dialog(window);
    const int result = dialog.Ask(query);
    return result == QDialog::Accepted ? TSpellAnswer::Change : result == 2 ? TSpellAnswer::Ignore : TSpellAnswer::Cancel;
  };
  TElWindForm* formPointer = &form;
  w.editScript = [formPointer](int n) { EditScript(*formPointer, n); };
  w.chooseHtmlFile = [core] { return ChooseTextFile(core->Database(), ""); };
  // One search dialog per window, made when first needed.
  const auto searchDialog = [formPointer](bool make) {
    // The search also finds a hidden dialog, so one closed by the user is used again. Closing
    // passes false, so that no dialog is made just to be closed. A new one is the form's child and
    // is freed with it.
    auto* dialog = formPointer->findChild<TTextSearchDlg*>(QStringLiteral("TextSearchDlg"));
    if (!dialog && make) dialog = new TTextSearchDlg(formPointer);
    return dialog;
  };
  w.openSearchDialog = [searchDialog](const std::u16string& text, std::uint16_t options, bool withOptions,
                                      TTextSearchDlg::TFind find) {
    searchDialog(true)->Open(text, options, withOptions, std::move(find));
  };
  w.closeSearchDialog = [searchDialog] {
    TTextSearchDlg* dialog = searchDialog(false);
    // False when there is no dialog yet as well as when it is already hidden.
    return dialog != nullptr && dialog->Close();
  };
  // The box is looked up by name at every use instead of being kept, and the users below all cope
  // with null.
  const auto spellResult = [formPointer] { return formPointer->findChild<QPlainTextEdit*>(QStringLiteral("SpellResult")); };
  w.showSpellResult = [spellResult, formPointer](int n, const std::u16string& text, std::int32_t color,
                                                 std::int32_t background) {
    QPlainTextEdit* result = spellResult();
    if (!result) return;
    // The answer shows just under the spell pad: at its left plus an average character,
    // one pixel below it, as wide and high as the pad, in the pad's font.
    if (QWidget* pad = formPointer->ComponentWidget(n); pad && pad->parentWidget()) {
      // The geometry below is in the coordinates of the pad's parent, so the box needs the same
      // parent. Changing the parent hides a widget, which is one reason why show has to follow
      // further down.
      if (result->parentWidget() != pad->parentWidget()) result->setParent(pad->parentWidget());
      result->setFont(pad->font());
      // A limit on the height would cut down the geometry set below, so it is lifted first.
      result->setMaximumHeight(QWIDGETSIZE_MAX);
      const int indent = QFontMetrics(QApplication::font()).averageCharWidth();
      // A pad at 10, 20 of 200 by 24 pixels, with an average character 7 wide, puts the box at 17,
      // 45 with the same size. The character is measured in the application's font, not in the
      // pad's.
      result->setGeometry(pad->x() + indent, pad->y() + pad->height() + 1, pad->width(), pad->height());
      result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // System colours (the pad's defaults) are the real colours the pad shows with them.
    QPalette palette = result->palette();
    // When the component has no widget, the answer box's own palette serves as the source.
    const QPalette& source = formPointer->ComponentWidget(n) ? formPointer->ComponentWidget(n)->palette() : palette;
    // A colour that gives no valid QColor leaves the palette's entry as it is; the same holds for
    // the background.
    if (const QColor c = ToQColor(color, source); c.isValid()) palette.setColor(QPalette::Text, c);
    if (const QColor c = ToQColor(background, source); c.isValid()) palette.setColor(QPalette::Base, c);
    result->setPalette(palette);
    result->setPlainText(QString::fromStdU16String(text));
    result->show();
    result->raise();
    // Called after the box is placed and shown, so the form fits its paint box with the answer
    // already there; hiding the answer calls it again.
    formPointer->FitPaintBox();
  };
  w.hideSpellResult = [spellResult, formPointer] {
    if (QPlainTextEdit* result = spellResult()) result->hide();
    formPointer->FitPaintBox();
  };
  w.spellResultShown = [spellResult] {
    QPlainTextEdit* result = spellResult();
    // isHidden looks at the box's own state, where isVisible would also be false while the window
    // around it is not shown. The answer so counts as shown even then.
    return result && !result->isHidden();
  };
  // The ports that reach this window go with it.
  QObject::connect(&form, &QObject::destroyed, [] {
    // The signal comes when the form's own part is already destroyed, so only the shared table is
    // touched. The three clipboard ports hold nothing of the window and stay set. As there is a
    // single table, this relies on one element window using it at a time.
    TTextCommandWindows& ports = TextCommandWindows();
    ports.spellDialog = nullptr;
    ports.editScript = nullptr;
    ports.chooseHtmlFile = nullptr;
    ports.openSearchDialog = nullptr;
    ports.closeSearchDialog = nullptr;
    ports.showSpellResult = nullptr;
    ports.hideSpellResult = nullptr;
    ports.spellResultShown = nullptr;
  });
}

}  // namespace qv
