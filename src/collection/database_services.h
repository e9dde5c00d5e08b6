// What the open collection asks of the windows and the other parts of the program built on
// top of it. The collection holds one installed object of this interface; every default
// does the least, so that the collection works on its record files alone.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/clock.h"

namespace qv {

class TDatabase;
class TQueue;
class TComponentData;
struct TItemInfo;

// What the collection asks of the parts of the program that are built on top of it: the
// description of an element in messages (its type word and title come from the text
// registry), and below, what the knowledge tree, the options, the filespace and the open
// and close of a collection ask of the windows and of the parts still to come. Without
// installed services an element is described as "Element #" + n.
class TDatabaseServices {
 public:
  virtual ~TDatabaseServices() = default;
  // "Element #" + n, or the type's word + " #" + n + ": " + the title.
  virtual std::string DescribeElement(TDatabase& db, std::int32_t n) = 0;

  // ---- What the knowledge tree asks of the rest of the program ----------------------------
  // Each default does the least, so that the tree works on the record files alone.

  // The element's title, every letter kept (UTF-8), for messages; "" by default.
  virtual std::string ElementTitle(TDatabase& db, std::int32_t n);
  // The element's category member (0 none), and setting it (moving the element between
  // the categories' user lists).
  virtual std::int32_t GetCategory(TDatabase& db, std::int32_t n);
  virtual void SetCategory(TDatabase& db, std::int32_t n, std::int32_t category);
  // The forgetting index and ordinal (0 = none) that new elements of the category take;
  // false when the category's record cannot be had.
  virtual bool GetCategoryDefaults(TDatabase& db, std::int32_t category, std::uint8_t& forgettingIndex,
                                   double& ordinal);
  // Registers the moment in the activity timeline; nothing by default.
  virtual void UpdateActivityBlock(TDateTime moment);
  // Dismisses the element with everything that goes with it (queues, statistics). By
  // default only its status becomes Dismissed.
  virtual void DismissElement(TDatabase& db, std::int32_t n);
  // Turns the element into a topic. By default its type byte becomes Topic and the
  // header's items count follows.
  virtual void MakeTopic(TDatabase& db, std::int32_t n);
  // For an element with component data: clears its task entry, unregisters it from the
  // registry members its components use and disposes of the components.
  virtual void ReleaseComponents(TDatabase& db, std::int32_t n);
  // The program-wide change counter of the element operations; nullptr when none.
  virtual std::int32_t* ChangeCounter();
  // The program-wide flags: branches are being arranged in folders; the whole
  // collection is being processed (element operations ask and announce nothing).
  virtual bool ArrangingBranches();
  virtual bool BulkUpdate();
  // Tells the main window that the element changed.
  virtual void ElementChanged(TDatabase& db, std::int32_t n);
  // Refreshes the statistics window.
  virtual void RefreshStatistics(TDatabase& db);

  // ---- What the learning queues ask of the rest of the program (learning_queues.cpp) -------

  // The main window closes every open browser.
  virtual void CloseBrowsers(TDatabase& db);

  // ---- What subset and branch learning ask (subset_learning.cpp) ---------------------------

  // The element window tells the user that nothing is left to learn (an information box
  // with the caption "Nothing more to learn" by default).
  virtual void ReportNoMoreRepetitions(TDatabase& db);

  // ---- What the options file asks of the rest of the program -------------------------------

  // Outstanding elements or final-drill items remain today.
  virtual bool OutstandingOrDrillRemain(TDatabase& db);
  // The main window applies the options it depends on, after they were read.
  virtual void ApplyCollectionOptions(TDatabase& db);
  // A collection whose options were just made: the window layout chosen for new
  // collections becomes its default layout, and the choice is cleared.
  virtual void AdoptLayoutForNewCollection(TDatabase& db);

  // ---- What the filespace asks of the rest of the program (filespace.cpp) ------------------

  // The size in bytes of the files the registry of the kind keeps in secondary storage,
  // from its statistics; -1 when they were cancelled; 0 without such a registry.
  virtual std::int64_t RegistrySecondaryStorageSize(TDatabase& db, std::uint8_t registryKind);
  // The renumbering lists of the import or element pasting in progress: old element
  // number to new and old slot to new (position = old number, value = new number), and
  // the new slots whose files are HTML texts. nullptr each when there is none (default).
  virtual void GetImportRenumbering(const TQueue*& elements, const TQueue*& slots, const TQueue*& htmlSlots);

  // ---- What opening and closing a collection asks of the rest of the program ----------------
  // (collection_object.cpp, open_checks.cpp). The windows answer through these, and so do
  // the parts of the collection that are built on the open collection. Each default does
  // the least: the collection opens and closes on its files alone.

  // The main window's caption and the application title, and the statistics window's.
  virtual void SetApplicationTitle(TDatabase& db, const std::string& title, const std::string& statisticsTitle);
  // The main window reloads its interface translation and applies it.
  virtual void LoadInterfaceTranslation(TDatabase& db);
  // The main window warns when the collection was last used more than 10 days ago or
  // the clock went back.
  virtual void CheckLastUseDate(TDatabase& db);
  // The interface translation of a caption, else its English text (49: the reminder of
  // the secondary storage disc).
  virtual std::string LocalizedCaption(int number);
  // The main window's category box shows the category.
  virtual void ShowCurrentCategory(TDatabase& db, std::int32_t category);
  // A collection was opened: the find dialog shows its short form and the element window
  // stops learning.
  virtual void ResetWindowsForCollection(TDatabase& db);
  // The current tasklist is checked against the tasklist registry.
  virtual void CheckCurrentTasklist(TDatabase& db);
  // The activity timeline's part of the use statistics (use_statistics.cpp): when the
  // series "time" is missing it is rebuilt from the timeline for every past day; today's
  // use time from the timeline. By default nothing is rebuilt and the time is 0.
  virtual void RecreateUseTimeStatistics(TDatabase& db);
  virtual double GetTodayUseTime(TDatabase& db);
  // The activity timeline: loaded at open; at close its current block is committed and,
  // when the timeline is kept, saved. By default there is no timeline.
  virtual void LoadTimeline(const std::string& path);
  virtual void SaveTimeline(const std::string& path);
  // Branch and subset learning release what they hold (at close).
  virtual void FreeBranchLearning(TDatabase& db);
  // The user agreed to the repair of damage met after the open (damage_checks.h): the
  // program runs it once the command under way has ended. Nothing by default.
  virtual void RepairAgreed(TDatabase& db);
  // Damage met after the open left the collection read-only: the windows stop offering the
  // commands that would write, once the command under way has ended. Nothing by default.
  virtual void TurnedReadOnly(TDatabase& db);
  // A write to the collection's files failed (store_journal.h) and the command under way
  // has ended: the program closes the collection and opens it again read-only
  // (ReopenAfterWriteFailure), once that command has returned. Nothing by default.
  virtual void WriteFailed(TDatabase& db);

  // ---- What titles, templates, categories and tasklists ask (titles.cpp, categories.cpp) ----

  // The component data the element window holds when it shows element n; nullptr when it
  // shows another element (and by default).
  virtual TComponentData* DisplayedComponentData(TDatabase& db, std::int32_t n);
  // When the element window shows element n, its held template number becomes the new one.
  virtual void SetDisplayedTemplate(TDatabase& db, std::int32_t n, std::int32_t templateMember);
  // The contents window collapses element n's node; rebuilds its children; moves the
  // element into the category's branch.
  virtual void CollapseContentsNode(TDatabase& db, std::int32_t n);
  virtual void RebuildContentsChildren(TDatabase& db, std::int32_t n);
  virtual void MoveElementToCategory(TDatabase& db, std::int32_t n, std::int32_t category);
  // The main window fills its tasklist box again, the current tasklist selected.
  virtual void FillTasklistCombo(TDatabase& db);

  // ---- What the element parameters ask (learning_parameters.cpp) ----------------------------

  // Whether the element passes the current element filter of the browsers (with
  // `semiLeech` judged with one more lapse); true by default (no filter).
  virtual bool ElementQualifies(TDatabase& db, std::int32_t n, const TItemInfo& record, bool semiLeech);
  // The element data window shows the element.
  virtual void ShowElementData(TDatabase& db, std::int32_t n);

  // ---- What the element sets ask (element_sets.cpp) -------------------------------------------

  // The visit history's elements, newest first, after the forward list went back in front
  // of the back list; nothing by default.
  virtual void HistoryList(TDatabase& db, TQueue& list);
  // The element window commits a grade that it still holds; nothing by default.
  virtual void CommitPendingRepetition(TDatabase& db);

  // ---- What the registries ask ----------------------------------------------------------------

  // A registry switches to a subset other than the whole: the translation editor is
  // hidden when it is shown (which stores what it holds); nothing by default.
  virtual void HideTranslationEditor(TDatabase& db);
  // A registry replaced an invalid member reference by 0 (bits 4): the bits are ORed into
  // the modified flags of the element the element window displays, so that the element is
  // stored without the reference; nothing by default.
  virtual void SetDisplayedElementModified(TDatabase& db, std::uint8_t bits);
  // The program's message box is being shown (a registry then says nothing more); false
  // by default.
  virtual bool MessageBoxShowing();
};

}  // namespace qv
