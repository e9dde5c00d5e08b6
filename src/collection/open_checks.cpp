// What an open does between reading the header and declaring the collection open: the
// missing files and folders, the registries, the checks of the header's counters, the
// reminder of a secondary storage disc, the variables of the open collection and the
// fonts offered for installation; and the check of a statistics series written with a
// later clock date. Each step reports its own failure and the open goes on.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/collection_parts.h"
#include "collection/damage_checks.h"
#include "collection/database.h"
#include "collection/format_upgrade.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/real48.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "platform/program_folder.h"
#include "registries/registry_file.h"
#include "registries/phonetic_dictionaries.h"
#include "scheduling/priority_queue.h"

namespace qv {

namespace {

// The answer Yes to deleting the statistics of future dates holds for the rest of the run.
bool gFutureStatisticsDeleted = false;

}  // namespace

// ---- Missing files and folders ---------------------------------------------------------------------

void TDatabase::CreateCollectionFiles() {
  RunReportedStep("Error creating collection files and folders", [&] {
    ClearFileFlags();
    MakeDirectory(collectionPath_, false, false);
    auto missing = [this](const char* name) { return !FileFound(CollectionFile(std::string("info/") + name)); };
    if (missing("elinfo.dat")) {
      if (!missing("iteminfo.dat"))
        ConvertItemInfoFile(collectionPath_);
      else
        CreateElementFile();
    }
    if (missing("contents.dat")) {
      if (!missing("hierarch.dat"))
        ConvertHierarchFile(collectionPath_);
      else
        CreateContentsFile();
    }
    // The schedule is built from the element records, so after an older collection's
    // element file was converted.
    CreateRepetitionsSchedule();
    if (missing("compon.dat")) CreateComponentFile();
    if (FileFound(CollectionFile("registry/title.reg"))) TransferTitleRegistry();
    if (missing("workload.dat")) CreateWorkloadFile();
    if (!FileFound(GetPriorityQueuePath())) GeneratePriorityQueue(*this);
  });
}

void TDatabase::MendRecordsWithoutNodes() {
  if (AccessMode() == amRead) return;
  const std::int32_t records = GetElementCount();
  const std::int32_t nodes = GetNodeCount();
  if (records <= nodes || nodes < 1) return;
  // A new element's record is written before its tree node: records past the last node
  // are additions a killed program left half done (before the journal was kept). They
  // become deleted records with deleted nodes, so that the next addition finds the two
  // files of the same length again.
  RunReportedStep("Cannot mend the element records without a tree node", [&] {
    TStoreOperation storeOperation;
    TElementFileScope elements(*this);
    TContentsFileScope contents(*this);
    for (std::int32_t n = nodes + 1; n <= records; ++n) {
      TItemInfo record{};
      if (!elementFile_.ReadRecord(std::int64_t{n} - 1, record)) throw std::runtime_error(elementFile_.LastError());
      TItemInfo fresh{};
      NewElementRecord(fresh, record.Type);
      fresh.Status = esDeleted;
      fresh.Title = -1;
      TContentsNode node{};
      ClearNode(node);
      node.Deleted = 1;
      if (!elementFile_.WriteRecord(std::int64_t{n} - 1, fresh) || !contentsFile_.WriteRecord(std::int64_t{n} - 1, node))
        throw std::runtime_error("Cannot write element #" + std::to_string(n));
    }
    ReportProblem("Element records without a place in the knowledge tree were deleted: #" + std::to_string(nodes + 1) +
                  (records > nodes + 1 ? " to #" + std::to_string(records) : std::string()));
  });
}

// ---- Registries ----------------------------------------------------------------------------------------

void TDatabase::CreateRegistries() {
  const TAccessMode saved = AccessMode();
  RunReportedStep("Error creating registries", [&] {
    TCollectionParts& p = *parts_;
    p.lexicon = std::make_unique<TLexiconRegistry>();
    p.text = std::make_unique<TTextRegistry>(rkText, p.lexicon.get(), "text");
    p.comment = std::make_unique<TTextRegistry>(rkComment, nullptr, "comment");
    p.font = std::make_unique<TFontRegistry>();
    p.ole = std::make_unique<TOLERegistry>();
    p.image = std::make_unique<TImageRegistry>();
    p.sound = std::make_unique<TSoundRegistry>();
    p.video = std::make_unique<TVideoRegistry>();
    p.style = std::make_unique<TStyleRegistry>();
    p.script = std::make_unique<TScriptRegistry>();
    p.binary = std::make_unique<TBinaryRegistry>();
    p.templates = std::make_unique<TTemplateRegistry>(*this);
    CreateTranslationRegistry();
    CreatePhoneticRegistries();
    p.tasklist = std::make_unique<TTasklistRegistry>();
    p.category = std::make_unique<TCategoryRegistry>();
    ConvertAppendNodes();
  });
  SetAccessMode(saved);
}

void TDatabase::CreateTranslationRegistry() {
  TCollectionParts& p = *parts_;
  p.translation.reset();
  std::string& name = CollectionOptions().systemTranslation;
  try {
    if (UpperCase(name) == "NONE") return;
    const std::string file = collectionPath_ + "/translat/" + name + ".reg";
    const bool found = FileFound(file);
    if (!found && AccessMode() != amFull) ReportWarning("Cannot find translation registry\r\n" + file);
    // In full access a missing registry is created with its files.
    if (found || AccessMode() == amFull)
      p.translation = std::make_unique<TTranslationRegistry>();
    else
      name = "NONE";
  } catch (const std::exception& e) {
    ReportException("Cannot create translation registry\r\n" + name, &e);
  }
}

void TDatabase::CreatePhoneticRegistries() {
  TCollectionParts& p = *parts_;
  p.phonetic.reset();
  const std::string name = CollectionOptions().phoneticTranscription;
  try {
    if (UpperCase(name) == "NONE") return;
    // The pair's files bear its name cut to 7 characters, in whatever letter case.
    if (!PhoneticDictionaryFound(name)) return;
    p.phonetic = std::make_unique<TTwinRegistries>(name);
    InstallCollectionFonts(ExistingFileCase(ProgramFolder() + "/phonetic") + "/");
  } catch (const std::exception& e) {
    ReportException("Cannot create phonetic registry\r\n" + name, &e);
  }
}

void TDatabase::FreeRegistries() {
  TCollectionParts& p = *parts_;
  p.text.reset();
  p.comment.reset();
  p.font.reset();
  p.lexicon.reset();
  p.ole.reset();
  p.image.reset();
  p.sound.reset();
  p.video.reset();
  p.style.reset();
  p.script.reset();
  p.binary.reset();
  p.templates.reset();
  p.category.reset();
  p.tasklist.reset();
  p.translation.reset();
  p.phonetic.reset();
}

// ---- Checks of the header ---------------------------------------------------------------------------

void TDatabase::VerifyDataRecord() {
  RunReportedStep("Error verifying KNO record", [&] {
    const std::string kno = collectionPath_ + "." + "Kno";
    const std::int32_t total = data_.Total;
    const std::int32_t memorized = data_.Memorized;
    const std::int32_t records = GetElementCount();
    if (total < 10 && records > 100)
      ReportWarning("Warning! Only " + IntToStr(total) + " element reported in" + "\r\n" + "a collection with " +
                    IntToStr(records) + " element records!");
    if (total == 0) FatalError("KNO file is damaged!\r\nTotal=0\r\n" + kno);
    const std::int32_t pending = PendingQueue() ? PendingQueue()->Count() : 0;
    if (total < pending)
      FatalError("Total is less than Pending\r\nTotal=" + IntToStr(total) + "\r\n" + "Pending=" + IntToStr(pending) +
                 "\r\n" + kno);
    if (total < memorized)
      FatalError("Total is less than Memorized\r\nTotal=" + IntToStr(total) + "\r\n" + "Memorized=" +
                 IntToStr(memorized) + "\r\n" + kno);
    const double burden = Real48ToDouble(data_.ItemBurden) + Real48ToDouble(data_.TopicBurden);
    if (memorized + 0.0001 < burden)
      FatalError("Burden greater than Memorized!\r\nMemorized=" + IntToStr(memorized) + "\r\n" + "Burden=" +
                 FormatFloat("0.#######", burden));
    if (burden < 0.0001 && memorized > 0)
      FatalError("Burden is zero in a collection with " + IntToStr(memorized) + " memorized elements!");
    // A counter below zero is damage like a zero total; when the user goes on, it starts
    // again from zero, so that the counts kept from here on stay within 32 bits.
    const std::pair<const char*, std::int32_t*> counters[] = {{"Total", &data_.Total},
                                                              {"Memorized", &data_.Memorized},
                                                              {"Items", &data_.Items},
                                                              {"MemorizedItems", &data_.MemorizedItems},
                                                              {"SlotCounter", &data_.SlotCounter}};
    for (const auto& [name, counter] : counters) {
      if (*counter >= 0) continue;
      FatalError("KNO file is damaged!\r\n" + std::string(name) + "=" + IntToStr(*counter) + "\r\n" + kno);
      *counter = 0;
    }
  });
}

// ---- Secondary storage ------------------------------------------------------------------------------

void TDatabase::VerifySecondaryStorage() {
  const std::string storage = CollectionOptions().secondaryStorage;
  try {
    if (storage.empty() || storage == collectionPath_) return;
    // A storage on a CD-ROM needs its disc in the drive: the user is reminded of it.
    if (!IsCDROMDrive(storage)) return;
    const std::string label = CollectionOptions().cdLabel;
    if (!label.empty()) {
      ReportWarning(Hooks().LocalizedCaption(49) + " " + label);
    } else {
      std::string name = FileNameWithoutExtension(RemoveTrailingBackslash(storage));
      if (name.empty()) name = collectionName_;
      ReportWarning("Cannot find " + name + " files in drive " + storage);
    }
  } catch (const std::exception& e) {
    ReportException("Error verifying secondary storage\r\n" + storage, &e);
  }
}

// ---- Fonts --------------------------------------------------------------------------------------------

void TDatabase::InstallCollectionFonts(const std::string& folder) {
  try {
    std::vector<std::string> fonts;
    CountFiles(folder + "*.ttf", &fonts);
    for (const std::string& path : fonts) {
      const std::string name = std::filesystem::path(path).filename().string();
      if (name.empty() || name[0] == '_') continue;
      if (AskYesNo("Install font " + name + "?" + "\r\n" + path) == idYes) InstallFont(path);
      // Renamed with a leading "_", the font is not offered again. The file goes only
      // once its copy is there.
      if (CopyOneFile(path, folder + "_" + name)) RemoveFile(path);
    }
  } catch (const std::exception& e) {
    ReportException("Error installing fonts", &e);
  }
}

// ---- Variables of the open collection -------------------------------------------------------------

void TDatabase::InitCollectionVariables() {
  RunReportedStep("Error initializing collection variables", [&] {
    silentCreate_ = false;
    drillShuffled_ = false;
    SelectCurrentCategory(CollectionOptions().currentCategory, true);
    // A damaged collection is read as it is: no other tasklist is chosen in it.
    if (DamageFound(*this).empty()) Hooks().CheckCurrentTasklist(*this);
    Hooks().ResetWindowsForCollection(*this);
    branchArrangement_ = false;
  });
}

void TDatabase::SelectCurrentCategory(std::int32_t& category, bool update) {
  auto* categories = static_cast<TCategoryRegistry*>(GetRegistry(rkCategory));
  if (categories) {
    categories->SetSubset(0);
    // Only a registry that has categories can offer another one.
    const std::int32_t first = categories->SubsetSize(0) > 0 ? categories->GetSubsetMember(1) : 0;
    const bool gone = category < 1 || category > categories->GetMemberCount() || categories->IsDeleted(category);
    if (gone && first > 0 && first != category && DamageFound(*this).empty()) {
      category = first;
      std::int32_t member = first;
      ReportError("Current category is marked as deleted\r\nChoosing new category: \r\n\"" +
                  categories->GetMemberShortText(member) + "\"");
    }
    // The category's record is kept beside its number.
    if (category >= 1 && category <= categories->GetMemberCount() && !categories->IsDeleted(category)) {
      std::int32_t member = category;
      categories->ReadCategory(member, CategoryCache().currentCategory);
    }
  }
  if (update) Hooks().ShowCurrentCategory(*this, category);
}

// ---- Statistics of later dates ---------------------------------------------------------------------

void TDatabase::CheckLastOpenDate(TQueue& series, const std::string& name, std::int32_t today) {
  (void)name;
  if (today < 0 || series.Count() < today + 2) return;
  if (!gFutureStatisticsDeleted) {
    const std::string format = "c (ddd)";
    if (AskYesNo("This collection has already been opened with a later date!\r\n"
                 "Do you want to delete use statistics from future dates?\r\nCollection: " +
                 collectionName_ + "\r\n" + "Today: " + FormatDateTime(format, DayToDate(today)) + "\r\n" +
                 "Opened on: " + FormatDateTime(format, DayToDate(series.Count()))) != idYes)
      return;
    gFutureStatisticsDeleted = true;
  }
  series.SetCount(today);
}

}  // namespace qv
