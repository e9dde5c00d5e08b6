/*
 * Runs a three-page dialog that borrows the contents window's live tree, collects a name and
 * templates, and on Finish adds a root element and makes a category on it. RunCategoryWizard is
 * the way in: it flags the contents window, runs the dialog modally and reads the result before
 * the dialog is destroyed. Page changes go through ShowPage, and template choices gather in
 * record_ until FinishClick hands it to CreateWizardCategory. The location is simply the tree's
 * selection at the moment it is needed. The tree has to be home again before the dialog's widgets
 * die, which done and the destructor ensure through ReturnTree.
 */
#include "browsing/forms/category_wizard.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeView>

#include "browsing/category_wizard.h"
#include "browsing/forms/contents_window.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/forms/fonts_qt.h"
#include "foundation/reporting.h"
#include "registries/forms/registry_position.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

// Template names arrive in code page 1252 and are turned into UTF-8 first, because QString decodes
// a std::string as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// A page: its explanation on top, then its own controls.
QWidget* MakePage(QStackedWidget* pages, const char* name, const QString& explanation, QVBoxLayout*& layout) {
  auto* page = new QWidget(pages);
  page->setObjectName(name);
  // The layout goes back through the reference parameter, so the caller can append its own
  // controls below the explanation.
  layout = new QVBoxLayout(page);
  auto* text = new QLabel(explanation, page);
  text->setWordWrap(true);
  layout->addWidget(text);
  pages->addWidget(page);
  return page;
}

}  // namespace

TCatWizDlg::TCatWizDlg(TDatabase& db, TContents& contents, bool createTasklist, TCategoryWizardServices services,
                       QWidget* owner)
    : QDialog(owner), db_(db), contents_(contents), services_(std::move(services)) {
  setObjectName("CatWizDlg");
  setWindowTitle("Category and Tasklist Wizard");
  setFont(MainWindowQFont());
  if (TRegistry* registry = db_.GetRegistry(rkCategory)) {
    // A local copy, so the collection's option keeps its value even if ReadCategory changes its
    // argument. The record read here supplies the templates the wizard starts with.
    std::int32_t current = CollectionOptions().currentCategory;
    static_cast<TCategoryRegistry*>(registry)->ReadCategory(current, record_);
  } else {
    InitCategoryRecord(record_);
  }

  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_, 1);

  QVBoxLayout* location = nullptr;
  MakePage(pages_, "Location",
           "Choose the location where your new category or tasklist should be inserted in the contents window. All "
           "new elements will be added to this location (as long as the created category is selected as the default "
           "category)",
           location);
  location->addWidget(new QLabel("Location:", pages_->widget(0)));
  // Left empty for now: the tree is put in at the end of the constructor, and the stretch of 1
  // gives it the remaining height of the page.
  treePanel_ = new QVBoxLayout();
  location->addLayout(treePanel_, 1);

  QVBoxLayout* naming = nullptr;
  QWidget* namePage = MakePage(pages_, "Name",
                               "Choose a short name for your category or tasklist. This name can be used, for example, "
                               "to select the default category from the category combo box on the main toolbar (press "
                               "Help button for more)",
                               naming);
  naming->addWidget(new QLabel("Category name:", namePage));
  name_ = new QLineEdit(namePage);
  name_->setObjectName("CatName");
  naming->addWidget(name_);
  tasklist_ = new QCheckBox("Create tasklist", namePage);
  tasklist_->setObjectName("CreateTasklist");
  tasklist_->setToolTip("Create a tasklist associated with the newly defined category");
  tasklist_->setChecked(createTasklist);
  naming->addWidget(tasklist_);
  naming->addStretch(1);

  QVBoxLayout* templating = nullptr;
  QWidget* templatePage =
      MakePage(pages_, "Templates",
               "Templates will determine the look of items, topics and tasks. If you want to change the default look, "
               "change the templates used by a given category. You can change these template later by choosing "
               "Search : Categories",
               templating);
  auto addTemplateRow = [this, templatePage, templating](const QString& caption, const char* name, int code) {
    templating->addWidget(new QLabel(caption, templatePage));
    auto* row = new QHBoxLayout();
    auto* edit = new QLineEdit(templatePage);
    edit->setObjectName(name);
    // The field just displays a name. The template's number lives in record_ and is changed
    // through SetTemplate.
    edit->setReadOnly(true);
    auto* change = new QPushButton("Change", templatePage);
    change->setObjectName(QString(name) + "Change");
    // The code is captured by value, so each Change button keeps asking for its own template after
    // this helper has returned.
    connect(change, &QPushButton::clicked, this, [this, change, code] {
      // The template registry opens just below the button.
      RequestNextRegistryPosition(change->mapToGlobal(QPoint(0, change->height())));
      ChangeTemplate(code);
    });
    row->addWidget(edit, 1);
    row->addWidget(change);
    templating->addLayout(row);
    return edit;
  };
  itemTemplate_ = addTemplateRow("Template for items:", "ItemTemplate", 20);
  topicTemplate_ = addTemplateRow("Template for topics:", "TopicTemplate", 21);
  templating->addStretch(1);

  auto* buttons = new QHBoxLayout();
  auto button = [this, buttons](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so without this Enter in the name field could
    // press one of these.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  auto* help = button("Help", "HelpBtn");
  buttons->addStretch(1);
  back_ = button("<< Back", "BackBtn");
  next_ = button("Next >>", "NextBtn");
  auto* cancel = button("Cancel", "CancelBtn");
  finish_ = button("&Finish", "FinishBtn");
  layout->addLayout(buttons);
  connect(help, &QPushButton::clicked, this, [] { OpenHelpTopic("categs"); });
  connect(back_, &QPushButton::clicked, this, [this] { BackClick(); });
  connect(next_, &QPushButton::clicked, this, [this] { NextClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(finish_, &QPushButton::clicked, this, [this] { FinishClick(); });

  // The contents window's tree moves onto the Location page while the wizard is shown.
  QTreeView* tree = contents_.TreeView();
  // The home widget, the slot in its layout and the window's visibility are noted before the tree
  // moves, since adding it to treePanel_ gives it a new parent. Without a box layout at home,
  // treeIndex_ stays -1.
  treeHome_ = tree->parentWidget();
  if (auto* home = treeHome_ ? qobject_cast<QBoxLayout*>(treeHome_->layout()) : nullptr) treeIndex_ = home->indexOf(tree);
  contentsWasVisible_ = contents_.isVisible();
  treePanel_->addWidget(tree);
  tree->show();
  contents_.hide();

  resize(520, 420);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    CentreFrameOn(this, screen->availableGeometry());
  ShowPage(0);
  ShowTemplates();
}

// Covers a dialog destroyed without passing through done: the tree is then still a child of a page
// and would be deleted with it.
TCatWizDlg::~TCatWizDlg() { ReturnTree(); }

// May run twice, from done and from the destructor. The second call finds the tree under treeHome_
// already and returns at once.
void TCatWizDlg::ReturnTree() {
  QTreeView* tree = contents_.TreeView();
  if (!tree || !treeHome_ || tree->parentWidget() == treeHome_) return;
  treePanel_->removeWidget(tree);
  tree->setParent(treeHome_);
  // The tree goes back to the slot it came from, or to the end of the layout when treeIndex_ is
  // negative.
  if (auto* home = qobject_cast<QBoxLayout*>(treeHome_->layout()))
    home->insertWidget(treeIndex_ < 0 ? home->count() : treeIndex_, tree, 1);
  // Qt hides a widget whose parent changes, so it has to be shown again.
  tree->show();
  if (contentsWasVisible_) contents_.show();
}

// Accepting, rejecting and closing a QDialog all arrive here, so the tree is home before exec
// returns.
void TCatWizDlg::done(int result) {
  ReturnTree();
  QDialog::done(result);
}

int TCatWizDlg::Page() const { return pages_->currentIndex(); }

// Expects 0 to 2 and sets the buttons to match: page 0 has no Back, pages 0 and 1 have Next, and
// Finish waits for page 2.
void TCatWizDlg::ShowPage(int page) {
  pages_->setCurrentIndex(page);
  back_->setEnabled(page > 0);
  next_->setEnabled(page < 2);
  finish_->setEnabled(page == 2);
  // The name starts as the title of the chosen location.
  if (page == 1 && name_->text().isEmpty()) {
    // An empty field is filled from the current selection. After going back to choose another
    // location, a name already in the field stays.
    const std::int32_t location = contents_.GetSelectedElement();
    name_->setText(QString::fromStdU16String(db_.GetTitleText(location)));
  }
  if (page == 1) name_->setFocus();
}

void TCatWizDlg::BackClick() {
  if (Page() > 0) ShowPage(Page() - 1);
}

void TCatWizDlg::NextClick() {
  if (Page() < 2) ShowPage(Page() + 1);
}

void TCatWizDlg::ShowTemplates() {
  TRegistry* templates = db_.GetRegistry(rkTemplate);
  itemTemplate_->setText(Q(CategoryTemplateName(templates, record_.ItemTemplate)));
  topicTemplate_->setText(Q(CategoryTemplateName(templates, record_.TopicTemplate)));
}

void TCatWizDlg::SetTemplate(std::int32_t member, int code) {
  if (code == 20) {
    record_.ItemTemplate = member;
  } else if (code == 21) {
    // The checkbox is read when the answer arrives; ticking it later does not by itself copy the
    // topic template into TaskTemplate.
    record_.TopicTemplate = member;
    if (tasklist_->isChecked()) record_.TaskTemplate = member;
  }
  ShowTemplates();
}

void TCatWizDlg::ChangeTemplate(int code) {
  if (!services_.requestTemplate) return;
  const std::int32_t initial = code == 20 ? record_.ItemTemplate : record_.TopicTemplate;
  // The answer may come after the dialog has gone, so it holds a guarded pointer that turns null
  // then.
  QPointer<TCatWizDlg> self(this);
  services_.requestTemplate(code, initial, [self, code](std::int32_t member) {
    if (self) self->SetTemplate(member, code);
  });
}

void TCatWizDlg::FinishClick() {
  // The name is checked while the dialog is still open, so a refused tasklist name leads back to
  // the Name page with the input kept.
  const std::string name = WizardCategoryName(Utf8ToCp1252(name_->text().toStdString()));
  if (tasklist_->isChecked() && !CheckWizardTasklistName(name)) {
    ShowPage(1);
    return;
  }
  const bool createTasklist = tasklist_->isChecked();
  // Accepting runs done, which returns the tree, so the element is added with the contents window
  // whole again. The dialog's own fields can still be read below, because the object outlives this
  // call.
  accept();
  try {
    const std::int32_t location = contents_.GetSelectedElement();
    // Element 1 is the root of the tree and has nothing beside it, so the new branch goes under
    // it; for another location InsertElement works at the level of the selection.
    const std::int32_t root =
        location == 1 ? contents_.AddChildElement(-1, 1, etTopic) : contents_.InsertElement(etTopic);
    // Nothing was added, so created_ stays 0 and the caller sees that no category was made.
    if (root == 0) return;
    // The root's title keeps the letters that the category's name cannot hold.
    const QString typed = name_->text().trimmed();
    created_ = CreateWizardCategory(db_, root, name, record_, createTasklist,
                                    typed.isEmpty() ? std::u16string() : typed.toStdU16String());
    contents_.RefreshTitleInContents(root, std::u16string());
    contents_.MakeVisible(root, true);
    if (services_.goToElement) services_.goToElement(root);
    contents_.RefreshElementNode(root, true);
  } catch (const std::exception& e) {
    ReportException("Error adding a category", &e);
  }
}

std::int32_t RunCategoryWizard(TDatabase& db, TContents& contents, bool createTasklist,
                               const TCategoryWizardServices& services, QWidget* owner) {
  contents.SetWizardRunning(true);
  std::int32_t created = 0;
  {
    // The inner scope destroys the dialog, and so returns the tree at the latest, before the
    // running flag is cleared and the layout is restored.
    TCatWizDlg dialog(db, contents, createTasklist, services, owner);
    dialog.exec();
    created = dialog.CreatedCategory();
  }
  contents.SetWizardRunning(false);
  if (services.restoreLayout) services.restoreLayout();
  return created;
}

}  // namespace qv
