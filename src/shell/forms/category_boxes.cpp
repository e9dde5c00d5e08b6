// The Tools toolbar's category and tasklist boxes and their registry buttons, and
// Window > Select > Category and Tasklist (toolbars.h).
#include <QAbstractItemView>
#include <functional>
#include <QComboBox>
#include <QEvent>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/tasklist.h"
#include "element_window/element_window.h"
#include "foundation/forms/qt_text.h"
#include "foundation/reporting.h"
#include "registries/forms/registry_form.h"
#include "registries/member_commands.h"
#include "registries/registry_kinds.h"
#include "shell/category_selection.h"
#include "shell/forms/main_form.h"
#include "shell/forms/registry_windows.h"
#include "shell/forms/toolbars.h"
#include "foundation/forms/combo_handling.h"
#include "foundation/forms/window_placement_qt.h"

namespace qv {

namespace {

constexpr int kRequestCategory = 15;
constexpr int kRequestTasklist = 16;

// The box lists the choices sorted by name, each with its member number; it shows `shown`.
void FillBox(QComboBox* box, const TRegistryChoices& choices) {
  if (box == nullptr) return;
  const QSignalBlocker block(box);
  box->clear();
  for (const TRegistryChoice& choice : choices.items) box->addItem(ToQString(choice.text), choice.member);
  box->model()->sort(0);
  const int index = box->findData(choices.selected);
  box->setCurrentIndex(choices.selected != 0 ? index : -1);
  box->setEditText(ToQString(choices.shown));
  // The member applied last: Tab puts it back when the typed text names none.
  box->setProperty("comboTag", choices.selected);
}

}  // namespace

void TToolbarDock::BuildCategoryBoxes(QToolBar* bar) {
  auto box = [bar](const char* name, const QString& text, const QString& hint) {
    QComboBox* combo = NewChoiceCombo(bar, QString::fromLatin1(name));
    combo->setFixedWidth(176);
    combo->setToolTip(hint);
    combo->setEditText(text);
    bar->addWidget(combo);
    return combo;
  };
  auto registryButton = [this, bar](const char* name, const QString& text, const QString& hint, TRegistryKind kind,
                                     int code) {
    QToolButton* button = AddButton(bar, name, text, hint);
    connect(button, &QToolButton::clicked, this, [this, kind, code] {
      if (!main_.Shell().HasDatabase() || !main_.Shell().Database().CollectionOpen()) return;
      TRegistryForm* form = OpenRegistryWindow(kind);
      if (form == nullptr) return;
      // The member accepted in the window becomes the current one.
      TLinkRequest request;
      request.code = code;
      request.initialMember = kind == rkCategory ? CollectionOptions().currentCategory : CollectionOptions().currentTasklist;
      request.accept = [this, kind](std::int32_t member) {
        if (kind == rkCategory) SelectCategory(member);
        else SelectTasklist(member);
      };
      form->RequestMember(request);
    });
  };
  categoryCombo_ = box("CategoryCombo", QStringLiteral("Categories"), QStringLiteral("The current category"));
  registryButton("CategoryButton", QStringLiteral("Categories"), QStringLiteral("The category registry"), rkCategory,
                 kRequestCategory);
  taskCombo_ = box("TaskCombo", QStringLiteral("Tasks"), QStringLiteral("The current tasklist"));
  MarkActiveTasklistCombo(taskCombo_);  // follows the element parameters' tasklist box
  registryButton("TasklistButton", QStringLiteral("Tasklists"), QStringLiteral("The tasklist registry"), rkTasklist,
                 kRequestTasklist);
  bar->installEventFilter(this);
  // The shared handling: an exactly typed name applies, Enter completes and applies, Tab
  // leaves with the item applied last, the list takes the room below the box. Both boxes
  // serve the element window: what they apply, and Tab, bring it to the front with its
  // default control focused (without an element window Tab goes on along the toolbar).
  auto toElementWindow = [this](QComboBox* combo) {
    if (TElWind* w = Window()) w->BringWindowToFront();
    else if (QWidget* next = combo->nextInFocusChain()) next->setFocus(Qt::TabFocusReason);
  };
  auto apply = [this](bool category) {
    return [this, category](int member, bool jump) {
      if (category) SelectCategory(member, jump);
      else SelectTasklist(member, jump);
      // The jump has brought the element window forward already.
      if (!jump)
        if (TElWind* w = Window()) w->BringWindowToFront();
    };
  };
  InstallComboHandling(categoryCombo_, {apply(true), [this, toElementWindow] { toElementWindow(categoryCombo_); }, {}});
  InstallComboHandling(taskCombo_, {apply(false), [this, toElementWindow] { toElementWindow(taskCombo_); }, {}});
}

bool TToolbarDock::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched == toolbars_[0].data()) {
    FillCategoryCombo();
    FillTasklistCombo();
  }
  // A floating toolbar that grows by its own buttons (a level that shows more of them)
  // stays on the screen.
  if (event->type() == QEvent::Resize && watched == &main_) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->size().height() > resize->oldSize().height()) KeepElementWindowBelow();
  }
  if (event->type() == QEvent::Resize) {
    auto* bar = qobject_cast<QToolBar*>(watched);
    if (bar && bar->isWindow() && bar->isVisible()) KeepOnScreen(bar);
  }
  return QObject::eventFilter(watched, event);
}

void TToolbarDock::FillCategoryCombo() {
  if (!main_.Shell().HasDatabase() || !main_.Shell().Database().CollectionOpen()) return;
  FillBox(categoryCombo_, CategoryChoices(main_.Shell().Database(), CollectionOptions().currentCategory));
}

void TToolbarDock::FillTasklistCombo() {
  if (!main_.Shell().HasDatabase() || !main_.Shell().Database().CollectionOpen()) return;
  try {
    FillBox(taskCombo_, TasklistChoices(main_.Shell().Database()));
  } catch (const std::exception& e) {
    ReportException("Error setting tasklist combo", &e);
  }
}

void TToolbarDock::SelectCategory(std::int32_t member, bool jump) {
  if (!main_.Shell().HasDatabase() || !main_.Shell().Database().CollectionOpen()) return;
  try {
    TDatabase& db = main_.Shell().Database();
    const std::int32_t element = qv::SelectCategory(db, member);
    FillCategoryCombo();
    TElWind* w = Window();
    if (w == nullptr || !jump) return;
    if (element != 0) w->GoToElement(element);
    w->BringWindowToFront();
  } catch (const std::exception& e) {
    ReportException("Error selecting category", &e);
  }
}

void TToolbarDock::SelectTasklist(std::int32_t member, bool jump) {
  if (!main_.Shell().HasDatabase() || !main_.Shell().Database().CollectionOpen()) return;
  try {
    TDatabase& db = main_.Shell().Database();
    qv::SelectTasklist(db, member);
    FillTasklistCombo();
    TElWind* w = Window();
    if (w == nullptr || !jump) return;
    // A tasklist chosen in the box shows its first task.
    TTasklist* list = db.CurrentTasklist();
    const std::int32_t first = list ? list->GetFirstTask() : 0;
    if (first > 0 && !db.IsDeleted(first)) w->GoToElement(first);
    w->BringWindowToFront();
  } catch (const std::exception& e) {
    ReportException("Error selecting tasklist", &e);
  }
}

namespace {

// Another member than `given` of the category (tasklist) registry becomes current through
// `select`; false with the warning when there is none.
bool SelectAnother(TQVMain& main, TRegistryKind kind, std::int32_t given,
                   const std::function<void(std::int32_t)>& select) {
  const std::string word = kind == rkCategory ? "category" : "tasklist";
  if (!main.Shell().HasDatabase() || !main.Shell().Database().CollectionOpen()) return false;
  try {
    TRegistry* registry = main.Shell().Database().GetRegistry(kind);
    const std::int32_t other = registry != nullptr ? FirstOtherLiveMember(*registry, given) : 0;
    if (other == 0) {
      ReportWarning("Cannot change " + word + "! Only one " + word + " available");
      return false;
    }
    select(other);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error changing " + word, &e);
    return false;
  }
}

}  // namespace

bool TToolbarDock::SelectAnotherCategory(std::int32_t given) {
  return SelectAnother(main_, rkCategory, given, [this](std::int32_t member) { SelectCategory(member, true); }) &&
         CollectionOptions().currentCategory != given;
}

bool TToolbarDock::SelectAnotherTasklist(std::int32_t given) {
  return SelectAnother(main_, rkTasklist, given, [this](std::int32_t member) { SelectTasklist(member, true); }) &&
         CollectionOptions().currentTasklist != given;
}

void TToolbarDock::DropDown(QComboBox* combo) {
  if (combo == nullptr) return;
  QToolBar* tools = toolbars_[0];
  if (!DockShown()) ShowToolbarDock(true);
  DockToolbar(tools);
  ShowToolbarAt(tools, 0, 0);
  main_.raise();
  main_.activateWindow();
  combo->setFocus();
  FitComboDropDown(combo);
  combo->showPopup();
}

void TToolbarDock::DropDownCategories() {
  FillCategoryCombo();
  DropDown(categoryCombo_);
}

void TToolbarDock::DropDownTasklists() {
  FillTasklistCombo();
  DropDown(taskCombo_);
}

}  // namespace qv
