// The component commands on the element window's menus, their dialogs and the drops on the
// element's canvas (component_menu.h).
#include "element_window/forms/component_menu.h"
#include "element_window/forms/text_menu.h"
#include "collection/database.h"
#include "element_window/forms/element_clipboard_menu.h"
#include "element_window/translation.h"
#include "registries/registry_kinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QEvent>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "element_window/component_commands.h"
#include "element_window/element_search_commands.h"
#include "element_window/text_commands.h"
#include "element_window/forms/element_window_form.h"
#include "element_window/forms/media_menu.h"
#include "foundation/access_mode.h"
#include "foundation/forms/window_placement_qt.h"
#include "foundation/forms/fonts_qt.h"
#include "registries/registry_records.h"
#include "foundation/current_path.h"
#include "registries/component_data.h"
#include "registries/font_registry.h"
#include "foundation/file_choosing.h"

namespace qv {

namespace {

// The captions and cell texts that reach this helper are std::string read as UTF-8, whereas the
// fixed object names and captions in this file go through fromLatin1.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A range test: it relies on ctEllipse, ctRect and ctRRect standing together in the numbering of
// the kinds. A new kind numbered between ctEllipse and ctRRect would count as a shape in every
// menu rule below.
bool IsShape(std::uint8_t t) { return t >= ctEllipse && t <= ctRRect; }
bool IsLine(std::uint8_t t) { return t == ctDownLine || t == ctUpLine; }

// Asked for when a dialog is built, so the parent is whichever window is active at that moment.
// With no active window it is null and the dialog opens without a parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

// The dialog's first place is the middle of the screen, not of the window that opened it.
void CentreOnScreen(QWidget* dialog) {
  // A dialog without a screen falls back to the primary one. When there is none either, the dialog
  // stays where it is.
  const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) CentreFrameOn(dialog, screen->availableGeometry());
}

}  // namespace

// Builds one menu item, which is found later by its object name. The key is written into the
// caption after a tab, where the menu shows it in the shortcut column, but it is not set as the
// action's shortcut: the key itself has to be bound elsewhere, as InstallTemplateKeys does for two
// of them. Pass "" for no key, not null, since the first character is read.
QAction* AddItem(QMenu* into, const char* name, const QString& caption, const char* key,
                 std::function<void()> command, bool enabled) {
  QAction* action = into->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  if (key[0] != '\0')
    action->setText(caption + QLatin1Char('\t') +
                    QKeySequence(QString::fromLatin1(key)).toString(QKeySequence::NativeText));
  action->setEnabled(enabled);
  // The action is also the context of the connection, so the command goes away with the action.
  // What a command captures must live as long as the menu item does, hence the captures by value
  // in the callers.
  QObject::connect(action, &QAction::triggered, action, std::move(command));
  return action;
}

// The name goes both on the menu and on the action that opens it. AddComponentCommandItems finds
// "MIText" by the menu's name, while code that looks through actions finds the same name there.
QMenu* AddSubmenu(QMenu* into, const char* name, const QString& caption) {
  QMenu* menu = into->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  return menu;
}

// ---- The component menu ---------------------------------------------------------------------------------------------------

void AddComponentCommandItems(TElWindForm& form, QMenu* menu, int n) {
  // Fills the menu for component n, counted from 1. Each check mark and enabled state is worked
  // out here, from the component as it is while the menu is being built; a later change to the
  // component does not update these items.
  TElWind& w = form.Core();
  TComponentData& data = w.ComponentData();
  // A number outside 1 to the component count adds nothing and leaves the current component as it
  // was.
  if (n < 1 || n > data.ComponentCount()) return;
  // This must come before the items can be used: many of their commands receive only the element
  // window and no component number, so they depend on n being the current component.
  w.StoreCurrentComponent(static_cast<std::uint8_t>(n));
  const std::uint8_t t = data.GetComponentType(n);
  const std::uint8_t state = data.GetDisplayState(n);
  TElWind* core = &w;

  QMenu* mode = AddSubmenu(menu, "MICompMode", QStringLiteral("&Mode"));
  QAction* display = AddItem(mode, "MIDisplay", QStringLiteral("Presentation mode"), "Esc",
                             [core] { SetCurrentComponentState(*core, emPresentation); });
  QAction* edit = AddItem(mode, "MIEdit", QStringLiteral("Editing mode"), "Ctrl+E",
                          [core] { SetCurrentComponentState(*core, emEditing); });
  QAction* drag = AddItem(mode, "MIDrag", QStringLiteral("Dragging mode"), "",
                          [core] { SetCurrentComponentState(*core, emDragging); });
  for (QAction* a : {display, edit, drag}) a->setCheckable(true);
  // State 0 is editing, 1 is dragging, and every value from 2 up counts as presentation, so
  // exactly one of the three is checked.
  edit->setChecked(state == 0);
  drag->setChecked(state == 1);
  display->setChecked(state >= 2);
  mode->addSeparator();
  AddItem(mode, "MISendToBack", QStringLiteral("&Send to back"), "", [core] { MISendToBackClick(*core); });

  // This enables the colour items and does not hide them: an HTML component, for example, shows
  // both greyed out. Hiding is decided apart, for images.
  const bool coloured = t == ctText || t == ctSpell || t == ctSound || IsShape(t) || IsLine(t) || t == ctRTF;
  // An image has no colour of its own: its menu hides both colour items.
  AddItem(menu, "MICompColor", QStringLiteral("&Color"), "", [core] { MICompColorClick(*core); }, coloured)
      ->setVisible(t != ctImage);
  QAction* defaultColor =
      AddItem(menu, "MIDefaultColor", QStringLiteral("Default color"), "", [core] { MIDefaultColorClick(*core); }, coloured);
  defaultColor->setVisible(t != ctImage);
  defaultColor->setCheckable(true);
  // A stored colour of -1 means that the component has no colour of its own, so the default
  // applies.
  defaultColor->setChecked(data.GetComponentColor(n) == -1);
  AddItem(menu, "MIDisplayAt", QStringLiteral("Display at"), "", [core] { MIDisplayAtClick(*core); });
  if (t == ctSound) AddItem(menu, "MIPlayAt", QStringLiteral("Play at"), "", [core] { MIPlayAtClick(*core); });
  QAction* answer = AddItem(menu, "MIAnswer", QStringLiteral("&Answer"), "", [core] { MIAnswerClick(*core); });
  answer->setCheckable(true);
  answer->setChecked(data.IsAnswerComponent(n));

  if (IsShape(t) || IsLine(t)) {
    QMenu* shape = AddSubmenu(menu, "MIShapeMenu", QStringLiteral("Shape"));
    if (IsLine(t)) {
      QMenu* thickness = AddSubmenu(shape, "MILineThickness", QStringLiteral("&Line thickness"));
      // Only these nine widths are offered. A line stored with another width, such as 5, leaves
      // all of them unchecked.
      for (int width : {1, 2, 3, 4, 6, 9, 13, 18, 25}) {
        // The name is the letter, the width and a closing 1, so width 13 gives "N131". The string
        // has to last only through the AddItem call, which copies it.
        const std::string name = "N" + std::to_string(width) + "1";
        QAction* a = AddItem(thickness, name.c_str(), QString::number(width), "", [core, n, width] {
          SetLineWidth(*core, n, static_cast<std::uint8_t>(width));
        });
        a->setCheckable(true);
        a->setChecked(data.GetLineWidth(n) == width);
      }
      QMenu* style = AddSubmenu(shape, "MILineStyle", QStringLiteral("Line s&tyle"));
      // Line styles are offered for a line of width 1 alone. The width is read while the menu is
      // built, so after a new width is chosen the submenu follows when the menu is built again.
      style->setEnabled(data.GetLineWidth(n) == 1);
      AddItem(style, "Solid1", QStringLiteral("&Solid"), "", [core, n] { SetLineStyle(*core, n, 0); });
      AddItem(style, "Dash1", QStringLiteral("&Dash"), "", [core, n] { SetLineStyle(*core, n, 1); });
      AddItem(style, "Dot1", QStringLiteral("Do&t"), "", [core, n] { SetLineStyle(*core, n, 2); });
    } else {
      QMenu* brush = AddSubmenu(shape, "MIBrushStyle", QStringLiteral("&Brush style"));
      // The last argument is the style number handed to SetBrushStyle, and it does not follow the
      // order of the items: Cross is 6 and Clear is 1. When items are moved, the number has to
      // move with its caption.
      AddItem(brush, "Solid2", QStringLiteral("&Solid"), "", [core, n] { SetBrushStyle(*core, n, 0); });
      AddItem(brush, "Cross1", QStringLiteral("&Cross"), "", [core, n] { SetBrushStyle(*core, n, 6); });
      AddItem(brush, "Horizontal1", QStringLiteral("&Horizontal"), "", [core, n] { SetBrushStyle(*core, n, 2); });
      AddItem(brush, "Vertical1", QStringLiteral("&Vertical"), "", [core, n] { SetBrushStyle(*core, n, 3); });
      AddItem(brush, "Clear1", QStringLiteral("Clea&r"), "", [core, n] { SetBrushStyle(*core, n, 1); });
    }
  }

  // The texts submenu (made by the window) gets the flags and the font of text components.
  QMenu* texts = menu->findChild<QMenu*>(QStringLiteral("MIText"));
  if (texts == nullptr) texts = AddSubmenu(menu, "MIText", QStringLiteral("&Text"));
  // For kinds without text the submenu is hidden through its action, yet the items below are still
  // added, so looking them up by name works for every kind.
  texts->menuAction()->setVisible(t == ctText || t == ctSpell || t == ctSound || t == ctRTF || t == ctHTML);
  texts->addSeparator();
  // Only a Text label draws transparently; Read only is a property of rich texts.
  QAction* transparent = AddItem(texts, "MITransparent", QStringLiteral("&Transparent"), "",
                                 [core] { MITransparentClick(*core); }, t == ctText);
  transparent->setVisible(t == ctText);
  transparent->setCheckable(true);
  // The flag is asked for only when the component is a Text. Images have a transparent flag too,
  // but theirs is shown by MIImageTransparent further down.
  transparent->setChecked(t == ctText && data.GetTransparent(n));
  const bool rich = t == ctRTF || t == ctHTML;
  QAction* readOnly =
      AddItem(texts, "MIReadOnly", QStringLiteral("Read only"), "", [core] { MIReadOnlyClick(*core); }, rich);
  readOnly->setCheckable(true);
  // The kind is tested first, so GetReadOnly is called for RTF and HTML components alone.
  readOnly->setChecked(rich && data.GetReadOnly(n));
  const bool fonts = t == ctText || t == ctSpell || t == ctSound || t == ctRTF || t == ctHTML;
  QMenu* font = AddSubmenu(texts, "MIFont", QStringLiteral("&Font"));
  font->setEnabled(fonts);
  AddItem(font, "MIEditFont", QStringLiteral("Edit font"), "", [core] { EditFontClick(*core); });
  AddItem(font, "MINewFont", QStringLiteral("&New font"), "", [core] { NewFontClick(*core); },
          AccessMode() == amFull);
  // Linking a font opens the font registry also while it is empty, where a first font can
  // be added and linked.
  if (TextCommandWindows().requestMember)
    AddItem(font, "MILinkFont", QStringLiteral("&Link font"), "Ctrl+Shift+F", [core] { LinkFontClick(*core); });
  AddItem(font, "MIDefaultFont", QStringLiteral("&Default font"), "", [core, n] {
    // Going back to the default font means linking font member 0. This command carries the
    // component number n from the time the menu was built and does not go by the current
    // component.
    core->Components().LinkMemberToComponent(n, rkFont, 0);
  });
  if (t == ctImage) {
    QMenu* image = AddSubmenu(menu, "MIImage", QStringLiteral("&Image"));
    // Runs the same command as the Transparent item for texts. It has its own object name because
    // both items exist in an image's menu, the text one being hidden.
    QAction* imageTransparent = AddItem(image, "MIImageTransparent", QStringLiteral("&Transparent"), "",
                                        [core] { MITransparentClick(*core); });
    imageTransparent->setCheckable(true);
    imageTransparent->setChecked(data.GetTransparent(n));
  }
  AddMediaComponentItems(form, menu, n);

  QMenu* file = AddSubmenu(menu, "MIEditMenu", QStringLiteral("&File"));
  // A picture's file is not deleted from its menu.
  const bool deletable =
      t == ctSound || t == ctVideo || t == ctScript || t == ctBinary || t == ctHTML || t == ctOLE;
  AddItem(file, "MIDeleteFile", QStringLiteral("Delete file"), "", [core] { core->Components().MIDeleteFileClick(); },
          deletable);
  // A plain text takes a file by Ctrl+Q alone; an OLE object through Insert OLE object.
  if (t == ctImage || t == ctSound || t == ctVideo || t == ctScript || t == ctBinary || t == ctRTF || t == ctHTML)
    AddItem(file, "MIImport", QStringLiteral("&Import file"), "Ctrl+Q", [core, n] { ImportFileIntoComponent(*core, n); },
            AccessMode() == amFull);
  // A binary component is left out here although it can be imported and saved: viewing and editing
  // are offered for the kinds listed, while Save file below is ruled by what it excludes.
  const bool viewable =
      t == ctText || t == ctImage || t == ctSound || t == ctVideo || t == ctScript || t == ctRTF || t == ctHTML;
  AddItem(file, "MIEditFile", QStringLiteral("Edit file"), "Ctrl+F9", [core] { EditFileClick(*core); }, viewable);
  AddItem(file, "MIViewFile", QStringLiteral("&View file"), "F9", [core] { MIViewFileClick(*core); }, viewable);
  AddItem(file, "MISaveFile", QStringLiteral("&Save file"), "Ctrl+Alt+S", [core] { MISaveFileClick(*core); },
          t != ctSpell && !IsShape(t) && !IsLine(t) && t != ctOLE);
  // Offered whenever an element shows; a ClipBox that holds a component keeps it.
  AddItem(file, "MIMoveToCompClipBox", QStringLiteral("Copy to ClipBox"), "", [core] { MIMoveToCompClipBoxClick(*core); },
          w.ShowsComponents());
  // Next and previous component are also on the element menu, with the same commands under other
  // object names (Tab1 and ShiftTab1).
  AddItem(file, "SelectNextComponent1", QStringLiteral("Select next component"), "Ctrl+T", [core] { core->Tab1Click(); });
  AddItem(file, "MISelectPreviousComponents", QStringLiteral("Select previous component"), "",
          [core] { core->ShiftTab1Click(); });
  // An OLE component without an object has no link to delete.
  const bool linked = t != ctEllipse && t != ctRect && t != ctRRect && !IsLine(t) && t != ctSpell &&
                      !(t == ctOLE && data.GetOLEMember(n) <= 0);
  // Shapes, lines and spelling components have no registry link to delete. An OLE component is
  // judged by its member number: 0 or less disables the item, 12 would enable it.
  AddItem(menu, "MIDeleteLink", QStringLiteral("&Delete registry link"), "",
          [core] { core->Components().MIDeleteLinkClick(); }, linked);
  menu->addSeparator();
  AddItem(menu, "MIDeleteComponent", QStringLiteral("&Delete component"), "Ctrl+Del",
          [core] { core->Components().MIDeleteComponentClick(); }, AccessMode() == amFull);
}

// ---- The element menu -------------------------------------------------------------------------------------------------------

void AddElementCommandItems(TElWindForm& form, QMenu* menu) {
  // Fills the menu for the element as a whole. As in the component menu, the states are taken once
  // while it is built. Where a submenu is disabled its items are still created, and the submenu's
  // state then overrules theirs.
  TElWind* core = &form.Core();
  const bool displayed = core->ShowsComponents();
  const bool full = AccessMode() == amFull;
  const int count = core->ComponentData().ComponentCount();

  QMenu* selection = AddSubmenu(menu, "MISelection", QStringLiteral("&Selection"));
  selection->setEnabled(displayed);
  AddItem(selection, "MIAlignment", QStringLiteral("&Alignment and size"), "", [core] { OpenAlignDialog(*core); });
  AddItem(selection, "MITileComponents", QStringLiteral("Tile components"), "",
          [core] { core->Components().MITileComponentsClick(); });
  AddItem(selection, "ShiftTab1", QStringLiteral("&Previous component"), "", [core] { core->ShiftTab1Click(); });
  // The two link items are left out entirely, not greyed, unless the linkSelection window has been
  // set. InstallComponentCommandWindows below does not set it.
  if (ComponentCommandWindows().linkSelection) {
    selection->addSeparator();
    AddItem(selection, "MILinkRegistryFont", QStringLiteral("Link registry &font"), "",
            [core] { LinkRegistryFontClick(*core); }, full);
    AddItem(selection, "MILinkRegistryMember", QStringLiteral("Link registry &member"), "",
            [core] { LinkRegistryMemberClick(*core); }, full);
  }

  QMenu* components = AddSubmenu(menu, "MIComponents", QStringLiteral("Components"));
  components->setEnabled(displayed);
  // Ordering needs at least two components, and changing the order needs full access.
  AddItem(components, "ComponentOrder1", QStringLiteral("Component &order"), "Ctrl+Shift+O",
          [core] { ComponentOrderClick(*core); }, count > 1 && full);
  // The repetition cycle is open in every access mode but amRead, so it asks for less than the
  // neighbouring items that change the element.
  AddItem(components, "MITestRepetition", QStringLiteral("Test repetition c&ycle"), "Ctrl+Shift+L",
          [core] { core->StartTestRepetition(); }, AccessMode() != amRead);
  AddItem(components, "Tab1", QStringLiteral("&Next component"), "Ctrl+T", [core] { core->Tab1Click(); });
  // Without full access this item is missing altogether. With it, the item is present but greyed
  // while the element has no components.
  if (full)
    AddItem(components, "MIDeleteAll", QStringLiteral("Delete components"), "",
            [core] { core->Components().MIDeleteAllClick(); }, count > 0);
  AddItem(components, "MIElColor", QStringLiteral("Color"), "", [core] { EditElementColor(*core); }, full);
  // Needs a translation registry in the open collection; the transliteration item below needs a
  // phonetic pair instead. The two conditions are independent, so one item can be enabled without
  // the other.
  AddItem(components, "MITranslateAll", QStringLiteral("Translate all"), "Alt+U",
          [core] { core->Translation().TranslateAll(); }, core->Database().GetRegistry(rkTranslation) != nullptr);
  AddItem(components, "MITransliterateAll", QStringLiteral("Transliterate all"), "Alt+Y",
          [core] { core->Translation().TransliterateAll(); }, core->Database().PhoneticPair() != nullptr);
  QAction* scaled =
      AddItem(components, "MIScaleable", QStringLiteral("Scaled"), "", [core] { MIScaleableClick(*core); }, full);
  scaled->setCheckable(true);
  scaled->setChecked(core->ComponentData().Parameters().Scaled != 0);

  QMenu* templates = AddSubmenu(menu, "MITemplateMenu", QStringLiteral("&Template"));
  templates->setEnabled(displayed && full);
  // UpdateTemplateMenu is asked only while components are shown. Otherwise a default state stands
  // in for it, and the submenu is disabled anyway by the line above.
  const TTemplateMenuState s = displayed ? UpdateTemplateMenu(*core) : TTemplateMenuState{};
  // A template window (no displayed element) offers none of the commands on templates.
  const bool own = s.templateCommands;
  AddItem(templates, "MISaveAsTemplate", QStringLiteral("&Save as template"), "", [core] { SaveAsTemplateClick(*core); },
          own);
  AddItem(templates, "MISaveAsDefault", QStringLiteral("Save as &default"), "Ctrl+Alt+M",
          [core] { SaveAsDefaultTemplate(*core); }, own);
  // The same command as Save as template, with a second argument of true for saving the objects
  // too.
  AddItem(templates, "Savewithobjects1", QStringLiteral("Save with objects"), "",
          [core] { SaveAsTemplateClick(*core, true); }, own);
  // One command serves three items and the number tells them apart: 1 applies the template, 0
  // replaces with it and 3 adds it. The numbers belong to UseTemplateClick and are not positions
  // in the menu.
  AddItem(templates, "MIApplyTemplate", QStringLiteral("&Apply template"), "Ctrl+Shift+M",
          [core] { UseTemplateClick(*core, 1); },
          own);
  AddItem(templates, "MIReplaceTemplate", QStringLiteral("Replace with template"), "",
          [core] { UseTemplateClick(*core, 0); }, own);
  AddItem(templates, "MIAddTemplate", QStringLiteral("Add template"), "", [core] { UseTemplateClick(*core, 3); }, own);
  // Copying depends on an element being displayed and not on the template commands being offered,
  // unlike its neighbours.
  AddItem(templates, "Copytemplate1", QStringLiteral("Copy template"), "", [core] { CopyElementClick(*core); },
          core->DisplayedElement() != 0);
  // Like the Edit menu's, it needs text on the clipboard.
  const QClipboard* clipboard = QGuiApplication::clipboard();
  AddItem(templates, "MIPasteTemplate2", QStringLiteral("Paste template"), "", [core] { PasteTemplateClick(*core); },
          own && clipboard != nullptr && !clipboard->text().isEmpty());
  templates->addSeparator();
  AddItem(templates, "MIDetachTemplate", QStringLiteral("Detach template"), "", [core] { DetachTemplate(*core); },
          own && s.hasTemplate);
  AddItem(templates, "MIImposeTemplate", QStringLiteral("Impose template"), "Ctrl+Shift+F2",
          [core] { ImposeTemplate(*core, true, true); }, own && s.hasTemplate);
  // The command turns the view around from the state found when it is clicked, while the check
  // mark shows the state found when the menu was built.
  QAction* source = AddItem(templates, "MIViewSource", QStringLiteral("View source"), "Ctrl+Shift+U",
                            [core] { SetSourceView(*core, !core->InSourceView()); }, own && s.hasTemplate);
  source->setCheckable(true);
  source->setChecked(s.viewSourceChecked);
  templates->addSeparator();
  // A template window writes the look of the template it shows.
  AddItem(templates, "MISaveToFile", QStringLiteral("Save to file"), "", [core] { SaveTemplateToFile(*core); },
          core->DisplayedElement() != 0 || core->IsTemplateWindow());
  AddItem(templates, "MILoadTemplateFromFile", QStringLiteral("Load from file"), "",
          [core] { LoadTemplateFromFile(*core); }, own);
  // The flags steer the merge of the element with a template; they can be set before one
  // is applied, and in a template window for the template itself.
  QMenu* flags = AddSubmenu(templates, "MITemplateFlags", QStringLiteral("Template flags"));
  const std::uint8_t mark = core->ComponentData().Parameters().ChangeMark;
  const std::pair<const char*, std::uint8_t> flagItems[] = {{"Delete template extras", kTemplateDeleteExtras},
                                                             {"Skip source extras", kTemplateSkipSourceExtras},
                                                             {"Check source", kTemplateCheckSource},
                                                             {"Check template", kTemplateCheckTemplate}};
  int k = 1;
  // The names are numbered in the order of the table, MITemplateFlag1 to MITemplateFlag4. An entry
  // put in the middle would rename those after it, so a new flag belongs at the end if names are
  // looked up elsewhere.
  for (const auto& [caption, bit] : flagItems) {
    const std::string name = "MITemplateFlag" + std::to_string(k++);
    // A structured binding cannot be captured by a lambda in C++17, so the bit is first copied
    // into an ordinary variable.
    const std::uint8_t flag = bit;
    QAction* a = AddItem(flags, name.c_str(), QString::fromLatin1(caption), "", [core, flag] {
      ToggleTemplateFlag(*core, flag);
    });
    a->setCheckable(true);
    // Each item looks at its own bit of the mark, so several flags can be checked together.
    a->setChecked((mark & bit) != 0);
  }
  // Paste by the clipboard's format: an element, a picture, a sound or a text.
  AddItem(menu, "MIElementPaste", QStringLiteral("Paste"), "Ctrl+V",
          [core] {
            // The paste service is looked up at the click, not while the menu is built. If none is
            // set by then, the command does nothing.
            if (core->Services().pasteFromClipboard) core->Services().pasteFromClipboard();
          },
          displayed && full);
  AddMediaElementItems(form, menu);
}

// Binds the two keys that the template menu merely displays. A key can be pressed without the menu
// ever having been opened, so access, displayed element and template are all tested again at each
// press; a press that fails a test does nothing.
void InstallTemplateKeys(TElWindForm& form) {
  TElWind* core = &form.Core();
  // The keys of the template menu's commands on the displayed element's template.
  AddWindowKey(form, "Ctrl+Shift+F2", [core] {
    if (AccessMode() == amFull && core->DisplayedElement() != 0 && UpdateTemplateMenu(*core).hasTemplate)
      ImposeTemplate(*core, true, true);
  });
  AddWindowKey(form, "Ctrl+Shift+U", [core] {
    if (AccessMode() == amFull && core->DisplayedElement() != 0 && UpdateTemplateMenu(*core).hasTemplate)
      SetSourceView(*core, !core->InSourceView());
  });
}

// ---- The dialogs ------------------------------------------------------------------------------------------------------------

namespace {

// The Display At dialog: bits 2..7 from their boxes; editing and dragging always on.
std::uint8_t AskDisplayTime(std::uint8_t mask, const std::string& caption) {
  // Shows the mask as eight boxes and returns the new mask. With mask 4, At browsing is checked
  // besides the two fixed boxes; checking On answer (bit 6) as well and pressing OK gives 1 + 2 +
  // 4 + 64 = 71.
  QDialog dialog(DialogParent());
  dialog.setObjectName("ShowTimeDialog");
  dialog.setWindowTitle(Q(caption));
  auto* layout = new QVBoxLayout(&dialog);
  const std::pair<const char*, const char*> boxes[] = {
      {"AtEditing", "At editing"},         {"AtDragging", "At dragging"},     {"AtBrowsing", "At &browsing"},
      {"CheckBox4", "On first question"},  {"CheckBox6", "On &question"},     {"CheckBox5", "On first answer"},
      {"CheckBox7", "On &answer"},         {"CheckBox8", "After &grading"}};
  // The bit of each box in the order shown.
  const int bits[] = {0, 1, 2, 3, 5, 4, 6, 7};
  QCheckBox* checks[8];
  for (int i = 0; i < 8; ++i) {
    checks[i] = new QCheckBox(QString::fromLatin1(boxes[i].second), &dialog);
    checks[i]->setObjectName(QString::fromLatin1(boxes[i].first));
    // The first two boxes are checked whatever the mask says, and they are disabled, so the user
    // cannot clear them. A mask of 0 accepted without a change therefore comes back as 3.
    checks[i]->setChecked(i < 2 || (mask & (1 << bits[i])) != 0);
    checks[i]->setEnabled(i >= 2);
    layout->addWidget(checks[i]);
  }
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("&OK"), &dialog);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* clear = new QPushButton(QStringLiteral("&Clear"), &dialog);
  clear->setObjectName("ClearBtn");
  clear->setToolTip(QStringLiteral("Clear all checkboxes (and make the component invisible)"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
  cancel->setObjectName("CancelBtn");
  for (QPushButton* b : {ok, clear, cancel}) buttons->addWidget(b);
  layout->addLayout(buttons);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  // The array is captured by reference, which holds because exec() below returns before the array
  // goes out of scope. The loop starts at 2 to leave the editing and dragging boxes checked.
  QObject::connect(clear, &QPushButton::clicked, &dialog, [&checks] {
    for (int i = 2; i < 8; ++i) checks[i]->setChecked(false);
  });
  // Opens around the mouse, its corner 40 pixels left of and 70 above the pointer, whereas the
  // other two dialogs here are centred on the screen.
  const QPoint cursor = QCursor::pos();
  dialog.move(cursor.x() - 40, cursor.y() - 70);
  // Cancel returns the mask untouched, so the caller cannot tell it from an OK that changed
  // nothing.
  if (dialog.exec() != QDialog::Accepted) return mask;
  // Starts with all bits set and takes away the bit of each unchecked box. The position of a box
  // is not its bit: the fifth box, On question, clears bit 5, and the sixth, On first answer,
  // clears bit 4.
  std::uint8_t result = 255;
  for (int i = 0; i < 8; ++i)
    if (!checks[i]->isChecked()) result = static_cast<std::uint8_t>(result & ~(1 << bits[i]));
  return result;
}

// Asks for four independent choices and writes them into the caller's structure on OK alone; on
// Cancel it returns false and the structure keeps its values. The dialog opens with No change in
// every group, whatever the structure holds.
bool AlignDialog(TAlignChoice& choice) {
  QDialog dialog(DialogParent());
  dialog.setObjectName("AlignDlg");
  dialog.setWindowTitle(QStringLiteral("Alignment and Size"));
  auto* grid = new QGridLayout(&dialog);
  struct TGroup {
    const char* title;
    std::vector<std::pair<const char*, const char*>> items;
    // Points into the caller's choice, at the field that receives the position of the selected
    // item. The order of the items is therefore their meaning: Bottoms, at position 3, stores 3 in
    // choice.vertical.
    std::uint8_t* value;
  };
  TGroup groups[] = {
      {"Horizontal",
       {{"HNoChange", "No change"}, {"LeftSides", "Left sides"}, {"HCenters", "Centers"}, {"RightSides", "Right sides"},
        {"HSpace", "Space equally"}, {"HCenter", "Center in window"}},
       &choice.horizontal},
      {"Vertical",
       {{"VNoChange", "No change"}, {"Tops", "Tops"}, {"VCenters", "Centers"}, {"Bottoms", "Bottoms"},
        {"VSpace", "Space equally"}, {"VCenter", "Center in window"}},
       &choice.vertical},
      {"Width", {{"WNoChange", "No change"}, {"HShrink", "Shrink to the smallest"}, {"HGrow", "Grow to the largest"}},
       &choice.width},
      {"Height", {{"HtNoChange", "No change"}, {"VShrink", "Shrink to the smallest"}, {"VGrow", "Grow to the largest"}},
       &choice.height}};
  std::vector<std::pair<QRadioButton*, std::pair<std::uint8_t*, std::uint8_t>>> radios;
  int g = 0;
  for (TGroup& group : groups) {
    auto* box = new QGroupBox(QString::fromLatin1(group.title), &dialog);
    auto* column = new QVBoxLayout(box);
    for (std::size_t i = 0; i < group.items.size(); ++i) {
      // The group box is the parent, and Qt makes radio buttons exclusive among those that share a
      // parent. With the dialog as parent, a choice under Width would undo the one under
      // Horizontal.
      auto* radio = new QRadioButton(QString::fromLatin1(group.items[i].second), box);
      radio->setObjectName(QString::fromLatin1(group.items[i].first));
      radio->setChecked(i == 0);
      column->addWidget(radio);
      radios.push_back({radio, {group.value, static_cast<std::uint8_t>(i)}});
    }
    // Fills two columns row by row: Vertical (g = 1) goes to row 0, column 1, and Width (g = 2) to
    // row 1, column 0. The buttons then take row 2 across both columns.
    grid->addWidget(box, g / 2, g % 2);
    ++g;
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OK");
  grid->addWidget(buttons, 2, 0, 1, 2);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The size has to be settled before centring, which works from it.
  dialog.adjustSize();
  CentreOnScreen(&dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  // One button is checked in each group, so this writes all four fields once, No change included
  // as 0.
  for (auto& [radio, target] : radios)
    if (radio->isChecked()) *target.first = target.second;
  return true;
}

// The registered name takes the rest of the grid's width less 5 pixels, whenever the grid
// changes size: the table always fits, so it never scrolls sideways (a selected row's
// number, shown in bold, widens the row headers a little).
class TLastColumnFitter final : public QObject {
 public:
  // The grid is the parent and deletes the fitter, so the caller need not keep the pointer. The
  // viewport is watched and not the grid, because its width is what the columns have to share.
  explicit TLastColumnFitter(QTableWidget* grid) : QObject(grid), grid_(grid) {
    grid->viewport()->installEventFilter(this);
  }
  // Returns false so that the viewport still handles its own resize.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) Fit();
    return false;
  }
  // Gives the last column what the others leave. With the editor's starting widths, which add up
  // to 295 without the last, a viewport of 400 leaves 400 - 5 - 295 = 100. It runs on resizes
  // alone, so a column the user widens is taken into account at the next one.
  void Fit() {
    int rest = grid_->viewport()->width() - 5;
    for (int c = 0; c < grid_->columnCount() - 1; ++c) rest -= grid_->columnWidth(c);
    // In a narrow window the rest can fall to zero or below, and the header's smallest section
    // width is used in its place.
    grid_->setColumnWidth(grid_->columnCount() - 1, std::max(rest, grid_->horizontalHeader()->minimumSectionSize()));
  }

 private:
  QTableWidget* grid_;
};

// Lets the user drag rows into a new order and returns the component numbers from top to bottom.
// On Cancel it returns false and leaves the caller's order alone.
bool OrderEditor(const std::vector<TOrderRow>& rows, std::vector<int>& order) {
  QDialog dialog(DialogParent());
  dialog.setObjectName("OrderEditor");
  dialog.setWindowTitle(QStringLiteral("Component Order Editor"));
  dialog.setToolTip(QStringLiteral("Drag and drop rows to change the component order"));
  // A window of its own size: it can be maximised to show long names.
  dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QTableWidget(static_cast<int>(rows.size()), 7, &dialog);
  grid->setObjectName("StringGrid1");
  grid->setHorizontalHeaderLabels(
      {QStringLiteral("No"), QStringLiteral("Type"), QStringLiteral("MCT"), QStringLiteral("Ans"),
       QStringLiteral("S.Ext"), QStringLiteral("T.Ext"), QStringLiteral("Registered name")});
  const int widths[] = {35, 70, 45, 45, 50, 50, 100};
  for (int c = 0; c < 7; ++c) grid->setColumnWidth(c, widths[c]);
  new TLastColumnFitter(grid);
  // Dragging a row header moves the row in the view alone: the items keep their logical row, and
  // the header maps visual positions to logical ones. Both loops over the rows below depend on
  // that mapping.
  grid->verticalHeader()->setSectionsMovable(true);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 3);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const TOrderRow& row = rows[r];
    const QString cells[] = {QString::number(r + 1), Q(row.type), Q(row.mct), Q(row.answer), Q(row.sExt),
                             Q(row.tExt), Q(row.name)};
    for (int c = 0; c < 7; ++c) grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    // The component number travels with the item as data, apart from its text, since the text in
    // column 0 is rewritten after each move.
    grid->item(r, 0)->setData(Qt::UserRole, row.component);
  }
  // After a row is dragged, column 0 numbers the rows as they stand.
  QObject::connect(grid->verticalHeader(), &QHeaderView::sectionMoved, grid, [grid] {
    // Goes down the rows as seen and numbers them from 1. Only the shown text changes, so the
    // component numbers stored in the same items are kept.
    for (int v = 0; v < grid->rowCount(); ++v)
      grid->item(grid->verticalHeader()->logicalIndex(v), 0)->setText(QString::number(v + 1));
  });
  layout->addWidget(grid);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setObjectName("OK");
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName("Cancel");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Wide enough for every column at its width, the registered name taking the rest.
  int wide = grid->verticalHeader()->sizeHint().width() + 2 * grid->frameWidth() + layout->contentsMargins().left() +
             layout->contentsMargins().right() + 5 + 5;
  // The first six columns add 295. The last is added separately, because its header may need more
  // than its 100 pixels.
  for (int c = 0; c < 6; ++c) wide += widths[c];
  // The registered name's column shows its whole header, with room for the row headers
  // to widen a little once a row is dragged.
  wide += std::max(widths[6], grid->horizontalHeader()->sectionSizeHint(6)) + 10;
  // At least 420 wide and 300 high. Size and centring are set before the stored placement is
  // restored, so that the restored one has the last word.
  dialog.resize(std::max(420, wide), 300);
  CentreOnScreen(&dialog);
  // The editor opens where the user left it last time, maximised when it was left so. The
  // restore shows it: modal from the start, it is not hidden again, which would end the
  // maximised state with the desktop.
  dialog.setWindowModality(Qt::ApplicationModal);
  RestoreWindowPlacement(&dialog, "OrderEditor", true, true);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Saved before the answer is looked at, so a window moved or resized and then cancelled is
  // remembered too.
  SaveWindowPlacement(&dialog, "OrderEditor");
  if (!accepted) return false;
  // Cleared only now that the user has accepted. If rows of components 1, 2, 3 had the third
  // dragged to the top, visual row 0 maps to logical row 2 and the result is 3, 1, 2.
  order.clear();
  for (int v = 0; v < grid->rowCount(); ++v)
    order.push_back(grid->item(grid->verticalHeader()->logicalIndex(v), 0)->data(Qt::UserRole).toInt());
  return true;
}

}  // namespace

// Hands the dialogs to the component commands, which reach them through these function slots and
// not by calling this file. It has to run before a command needs one of the dialogs.
void InstallComponentCommandWindows() {
  TComponentCommandWindows& w = ComponentCommandWindows();
  w.askDisplayTime = AskDisplayTime;
  w.chooseColor = [](std::int32_t& color) {
    // The dialog starts from the component's present colour. Cancel yields an invalid colour, and
    // then the caller's value stays as it was.
    const QColor picked = QColorDialog::getColor(ToQColor(color, QApplication::palette()), DialogParent());
    if (!picked.isValid()) return false;
    color = FromQColor(picked);
    return true;
  };
  w.chooseFont = [](TFont& font) { return ChooseFontInDialog(font, DialogParent()); };
  w.chooseSaveFile = [](const std::string& folder, const std::string& proposed, TFileKind kind) {
    return ChooseFileName(folder, proposed, kind);
  };
  // The component's kind shapes the request, so the file dialog suits what is to be imported.
  w.chooseImportFile = [](std::uint8_t type, const std::string& folder) {
    return ChooseRequestedFile(ImportFileRequest(type, folder));
  };
  w.alignDialog = AlignDialog;
  w.orderEditor = OrderEditor;
}

// ---- Drops on the element's canvas -----------------------------------------------------------------------------------------

bool HandleComponentDrop(TElWindForm& form, QObject* watched, QEvent* event) {
  // The paint box takes the drops, and so does every component control on it (a text
  // box, a rich text, an HTML view...) that takes drops of its own.
  QWidget* box = form.PaintBox();
  // The return value decides who handles the event: false leaves it to the control it was sent to,
  // true ends it here. Events for widgets outside the paint box, other kinds of event and drags in
  // neither of the two component formats are passed on.
  auto* target = qobject_cast<QWidget*>(watched);
  if (box == nullptr || target == nullptr) return false;
  if (target != box && !box->isAncestorOf(target)) return false;
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  // One cast serves all three kinds, since Qt derives the enter and move events from QDropEvent.
  auto* drop = static_cast<QDropEvent*>(event);
  const QMimeData* mime = drop->mimeData();
  const bool componentType = mime->hasFormat(kComponentTypeMime);
  const bool clipBox = mime->hasFormat(kComponentClipBoxMime);
  if (!componentType && !clipBox) return false;
  // The point on the canvas, where the components' rectangles are counted.
  const QPoint at = target->mapTo(box, drop->position().toPoint());
  // Entering and moving must be accepted, or Qt would not deliver the drop. They change nothing in
  // the element and just show the position.
  if (type != QEvent::Drop) {
    form.Components().ShowDragPosition(at.x(), at.y());
    drop->acceptProposedAction();
    return true;
  }
  drop->acceptProposedAction();
  TElWind& w = form.Core();
  // A drop that cannot be carried out is still reported as handled, so that the control under the
  // mouse does not take the data for itself.
  if (!w.ShowsComponents() || AccessMode() != amFull) return true;
  if (componentType) {
    const QByteArray bytes = mime->data(kComponentTypeMime);
    // The first byte of the data is the component's kind; empty data starts nothing. If a drag
    // carries both formats, the component type wins and the ClipBox is ignored.
    if (!bytes.isEmpty()) w.Components().StartDrawing(static_cast<std::uint8_t>(bytes[0]), at.x(), at.y());
  } else {
    DropComponentClipBox(w, at.x(), at.y());
  }
  return true;
}

}  // namespace qv
