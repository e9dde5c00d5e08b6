// The middle of the registry phase of the repair: while the rebuilt registries are
// installed, every element that is not deleted becomes a user of its title, template and
// every member its components refer to; its task and category references are checked,
// its components go into a new component file, and the templates' components follow.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "collection/collection_parts.h"
#include "collection/repair.h"
#include "collection/tasklist.h"
#include "collection/titles.h"
#include "foundation/file_ops.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "registries/template_registry.h"

namespace qv {

namespace {

std::string Num(long long n) { return std::to_string(n); }

const char* const kNewComponentFile = "info/newcomp.dat";

bool IsFormattedText(std::uint8_t type) { return type == ctRTF || type == ctHTML; }

}  // namespace

void TRDatabase::RegisterAllComponents() {
  try {
    RemoveWrittenFile(CollectionFile(kNewComponentFile));
    const bool saving = RegistrySwitches().SaveSubsets;
    RegistrySwitches().SaveSubsets = false;
    // Every registry stays open for the pass, not once per element.
    std::vector<std::unique_ptr<TRegistryFilesScope>> open;
    for (const std::uint8_t kind : {rkText, rkFont, rkImage, rkSound, rkVideo, rkScript, rkStyle, rkBinary, rkTemplate,
                                    rkTranslation, rkOLE, rkCategory, rkTasklist})
      open.push_back(std::make_unique<TRegistryFilesScope>(GetRegistry(kind)));
    dismissals_.clear();
    TComponentData own(*this);
    TComponentData templateData(*this);
    TComponentData merged(*this);
    // The element records are read and written in memory and go back to the file at the
    // end of the pass (the copy made before the repair keeps the collection as it was).
    auto records = std::make_unique<TRecordBatch>(*this);
    for (std::int32_t n = 1; n <= elementCount_; ++n) {
      progressPosition_ += 400;
      if (n % 80 == 0) {
        ShowPosition();
        ShowText("Registering components at element #" + Num(n) + " of " + Num(elementCount_));
      }
      if (IsDeleted(n)) continue;
      MergeComponentData(n, own, templateData, merged);
      if (Settings().removeFormatting) MarkFormattedTexts(n, merged);
      RegisterComponents(n, own, merged);
      own.DisposeComponents();
      templateData.DisposeComponents();
      merged.DisposeComponents();
    }
    RegisterTaskDescriptions();
    // The empty elements found are dismissed together, their records still in memory.
    if (!dismissals_.empty()) {
      ShowText("Dismissing " + Num(static_cast<long long>(dismissals_.size())) + " empty elements");
      DismissEmptyElements();
    }
    records.reset();
    dismissals_.clear();
    dismissals_.shrink_to_fit();
    RegistrySwitches().SaveSubsets = saving;
  } catch (const std::exception&) {
    ReportError("Error registering components");
    cancelled_ = true;
  }
}

void TRDatabase::DismissEmptyElements() {
  // Each dismissal reads and writes its element record, appends two repetitions to the
  // history, and changes the workload and the tree's records: written one by one, every
  // record would go to the journal on its own, with a sync before the history file is
  // read again. The records of a run of elements are kept in memory instead and go out
  // together at its end, each stretch of neighbouring records in one write; the run is a
  // multiple of the dismissal's own step, so the queues change in the same steps.
  constexpr std::size_t kRun = 40 * 1500;
  // A memorized element goes back to the pending queue (and leaves the drill queue) before
  // it is dismissed: those queues write their files once a run, not once an element.
  class THeldQueue {
   public:
    explicit THeldQueue(TQueue* queue) : queue_(queue), saving_(queue != nullptr && queue->IsAutoSave()) {
      if (saving_) queue_->SetAutoSave(false);
    }
    ~THeldQueue() {
      if (!saving_) return;
      queue_->SetAutoSave(true);
      try {
        queue_->AutoSave();
      } catch (const std::exception&) {
        ReportError("Cannot save " + queue_->FileName());
      }
    }
    THeldQueue(const THeldQueue&) = delete;
    THeldQueue& operator=(const THeldQueue&) = delete;

   private:
    TQueue* queue_;
    bool saving_;
  };
  THistoryScope history(*this);
  TRecordFile& historyFile = HistoryFile();
  for (std::size_t at = 0; at < dismissals_.size(); at += kRun) {
    const auto first = dismissals_.begin() + static_cast<std::ptrdiff_t>(at);
    const std::vector<std::int32_t> run(first, first + static_cast<std::ptrdiff_t>(
                                                           std::min(kRun, dismissals_.size() - at)));
    TRecordCache records(*this);
    THeldQueue pending(PendingQueue());
    THeldQueue drill(DrillQueue());
    const bool cachingHistory = historyFile.IsOpen();
    if (cachingHistory) historyFile.BeginCache();
    DismissElements(run);
    if (cachingHistory && !historyFile.EndCache())
      ReportError("Cannot write " + historyFile.Path() + ": " + historyFile.LastError());
  }
}

void TRDatabase::RegisterTaskDescriptions() {
  // A task's record names its description member, and its element is a user of it on the
  // task's own account, as the tasklist made it one; the element's data counted its use
  // through the task above. Every task of every tasklist whose element is there counts.
  TRegistry* tasklists = GetRegistry(rkTasklist);
  TRegistry* texts = GetRegistry(rkText);
  if (tasklists == nullptr || texts == nullptr) return;
  for (std::int32_t t = 1; t <= tasklists->GetMemberCount(); ++t) {
    if (tasklists->IsDeleted(t)) continue;
    try {
      TTasklistUse list(*this, t);
      const std::int32_t count = list->RecordCount();
      for (std::int32_t task = 1; task <= count; ++task) {
        TTaskRecord record{};
        if (!list->ReadTask(task, record)) break;
        const std::int32_t n = record.Element;
        std::int32_t member = record.Description;
        if (n < 1 || n > elementCount_ || IsDeleted(n) || member < 1 || member > texts->GetMemberCount() ||
            texts->IsDeleted(member))
          continue;
        texts->AddMemberUser(member, n);
      }
    } catch (const std::exception& e) {
      ReportException("Cannot register the task descriptions of " + tasklists->DescribeMember(t), &e);
    }
  }
}

void TRDatabase::MarkFormattedTexts(std::int32_t n, const TComponentData& data) {
  try {
    for (int c = 1; c <= data.ComponentCount(); ++c) {
      if (!IsFormattedText(data.GetComponentType(c))) continue;
      const std::int32_t text = data.GetTextMember(c);
      if (text >= 1 && text <= static_cast<std::int32_t>(textMarks_.size()))
        textMarks_[static_cast<std::size_t>(text - 1)] = 0;
    }
  } catch (const std::exception&) {
    ReportError("Cannot test text formatting " + DescribeElement(n));
  }
}

void TRDatabase::RegisterComponents(std::int32_t n, TComponentData& own, TComponentData& merged) {
  (void)merged;
  try {
    TItemInfo record{};
    ReadElementData(n, record);
    bool changed = false;
    if (record.Title > 0) {
      TRegistry* texts = GetRegistry(rkText);
      // A title merged into another member leads to that member: the element keeps its
      // title through it, as an element keeps a merged template.
      std::int32_t final = record.Title;
      if (final <= texts->GetMemberCount()) texts->ResolveRedirection(final, n);
      if (record.Title > texts->GetMemberCount() || texts->IsDeleted(final)) {
        // The title's member was lost with the end of the member file.
        ReportProblem("Invalid title reference at " + DescribeElement(n) + "\r\n   " + "Text #" +
                      Num(record.Title));
        record.Title = 0;
        changed = true;
      } else {
        std::int32_t title = final;
        texts->AddMemberUser(title, n);
        if (title != record.Title) {
          record.Title = title;
          changed = true;
        }
      }
    }
    if (record.Template > 0) {
      TRegistry* templates = GetRegistry(rkTemplate);
      std::int32_t t = record.Template;
      if (t <= templates->GetMemberCount()) templates->AddMemberUser(t, n);
      if (t != record.Template) {
        if (box_ != nullptr)
          box_->ReportMessage("Warning: Template redirected at " + DescribeElement(n) + "\r\n   " + "From: " +
                                  Num(record.Template) + "\r\n   " + "To: " + Num(t),
                              false);
        record.Template = t;
        changed = true;
      }
    }
    if (record.ComponentLength > 0) {
      VerifyTaskReferences(n, record, own);
      VerifyElementCategory(n, own);
      if (!Settings().removeFormatting) MarkFormattedTexts(n, own);
      if (record.ComponentPosition >= 0) {
        if (own.ComponentCount() == 0) CheckEmptyElement(n, record);
        own.SetElementNumber(n);
        RegisterUsers(own);
      }
      std::uint16_t allotment = 0;
      std::int32_t position = -1;
      if (own.SaveToBuffer(n, CollectionFile(kNewComponentFile), allotment, position)) {
        record.ComponentPosition = position;
        record.ComponentLength = allotment;
      }
      WriteElementData(n, record);
    } else {
      record.ComponentPosition = -1;
      WriteElementData(n, record);
      CheckEmptyElement(n, record);
    }
    if (changed && record.ComponentLength == 0) WriteElementData(n, record);
  } catch (const std::exception&) {
    ReportError("Cannot register components for " + DescribeElement(n));
  }
}

void TRDatabase::CheckEmptyElement(std::int32_t n, TItemInfo& record) {
  if (record.Status != esPending && record.Status != esMemorized) return;
  ++emptyElements_;
  if (record.Comment == 0) {
    ReportWarning("Warning! Dismissing empty element:\r\n   " + DescribeElement(n));
    WriteElementData(n, record);
    // Dismissed with the others at the end of the registration.
    dismissals_.push_back(n);
  } else if (emptyElements_ <= 10) {
    ReportWarning("Warning! Empty element #" + Num(n) + " (" + Num(emptyElements_) + ")");
  } else if (emptyElements_ == 11) {
    ReportWarning("Warning! Only first 10 empty elements have been listed");
  }
}

void TRDatabase::VerifyTaskReferences(std::int32_t n, TItemInfo& record, TComponentData& own) {
  try {
    TElementParameters p = own.Parameters();
    const auto lines = [&] {
      return "\r\n   " + DescribeElement(n) + "\r\n   " + "Tasklist #" + Num(p.Tasklist) + ": " +
             WideToUtf8(TasklistTitle(p.Tasklist)) + "\r\n   " + "TaskNo #" + Num(p.Task) + ": " +
             WideToUtf8(GetTaskDescription(p.Tasklist, p.Task));
    };
    bool changed = false;
    bool dismiss = false;
    if (record.Type == etTask) {
      if (p.Task != 0 && p.Tasklist == 0) {
        ReportProblem("No tasklist reference it task element #" + Num(n));
        record.Type = etTopic;
        p.Task = 0;
        changed = true;
      } else if (p.Task != 0 && RepairOptions().tasklists) {
        if (!TaskExists(p.Tasklist, p.Task)) {
          ReportProblem("Dismissing taskless element" + lines());
          dismiss = true;
          record.Type = etTopic;
          p.Task = 0;
          p.Tasklist = 0;
          changed = true;
        } else if (!EnsureTaskListed(p.Tasklist, p.Task)) {
          ReportProblem("Task not listed with the tasklist" + lines());
        }
      } else if (p.Task == 0) {
        ReportProblem("No task reference in task element #" + Num(n));
        record.Type = etTopic;
        p.Tasklist = 0;
        changed = true;
      }
    } else if (p.Task != 0 || p.Tasklist != 0) {
      ReportProblem("Non-task element includes task references" + lines());
      p.Task = 0;
      p.Tasklist = 0;
      changed = true;
    }
    if (!changed) return;
    own.SetParameters(p);
    WriteElementData(n, record);
    if (dismiss && record.Status != esDismissed) {
      DismissElement(n);
      ReadElementData(n, record);
    }
  } catch (const std::exception&) {
    ReportError("Error verifying task reference compatibility");
  }
}

void TRDatabase::VerifyElementCategory(std::int32_t n, TComponentData& own) {
  TElementParameters p = own.Parameters();
  if (p.Category == 0) return;
  // The category records belong to the collection's own registry.
  auto* categories = static_cast<TCategoryRegistry*>(OwnRegistry(rkCategory));
  std::string member;
  try {
    member = categories->DescribeMember(p.Category);
    if (categories->ContainsElement(n, p.Category)) return;
    ReportWarning("Element does not belong to the indicated category\r\n   " + DescribeElement(n) + "\r\n   " + member);
    p.Category = 0;
    own.SetParameters(p);
  } catch (const std::exception&) {
    ReportError("Error verifying category\r\n   " + DescribeElement(n) + "\r\n   " + member);
  }
}

void TRDatabase::TransferTemplates() {
  ShowText("Transferring templates");
  TRegistry* templates = GetRegistry(rkTemplate);
  if (templates == nullptr) return;
  TComponentData data(*this);
  const std::int32_t count = templates->GetMemberCount();
  for (std::int32_t m = 1; m <= count; ++m) {
    if (templates->IsDeleted(m)) continue;
    std::int32_t slot = templates->GetFilespaceSlot(m);
    if (slot <= 0) {
      templates->SetSlotData(m, 0);
      continue;
    }
    try {
      data.DisposeComponents();
      data.LoadComponentData(0, "", slot);
      TElementParameters p = data.Parameters();
      if (p.Category != 0) {
        ReportProblem("Non-zero category number in a template\r\n   " +
                      GetRegistry(rkCategory)->DescribeMember(p.Category) + "\r\n   " + templates->DescribeMember(m));
        p.Category = 0;
      }
      if (p.Task != 0) {
        ReportProblem("Non-zero task reference in a template\r\n   " +
                      GetRegistry(rkTasklist)->DescribeMember(p.Tasklist) + "\r\n   " + "Task #" + Num(p.Task));
        p.Task = 0;
      }
      if (p.Tasklist != 0) {
        ReportProblem("Non-zero tasklist reference in a template\r\n   " +
                      GetRegistry(rkTasklist)->DescribeMember(p.Tasklist));
        p.Tasklist = 0;
      }
      data.SetParameters(p);
      data.SetElementNumber(0);
      RegisterUsers(data);
      std::uint16_t allotment = 0;
      std::int32_t position = -1;
      if (data.SaveToBuffer(0, CollectionFile(kNewComponentFile), allotment, position)) {
        templates->SetFilespaceSlot(m, position);
        templates->SetSlotData(m, allotment);
      }
    } catch (const std::exception& e) {
      ReportException("Cannot transfer template " + templates->DescribeMember(m), &e);
    }
  }
  data.DisposeComponents();
}

void TRDatabase::ReplaceComponentFile() {
  const std::string fresh = CollectionFile(kNewComponentFile);
  try {
    if (FileFound(fresh)) CopyOneFile(fresh, CollectionFile("info/compon.dat"));
    RemoveWrittenFile(fresh);
  } catch (const std::exception& e) {
    ReportException("Cannot replace compon.dat", &e);
  }
}

}  // namespace qv
