// The registry phase of the repair: every registry is copied member by member into a
// second, empty registry set ("R"-prefixed files beside the old ones), every element is
// registered anew into that set, the two sets are compared and the new files are copied
// over the old ones. Also the lexicon built anew from the texts.
#include <exception>
#include <filesystem>

#include "collection/collection_parts.h"
#include "collection/repair.h"
#include "collection/titles.h"
#include "foundation/file_ops.h"
#include "foundation/folders.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/font_registry.h"
#include "registries/lexicon.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "registries/rich_members.h"
#include "collection/filespace.h"
#include "registries/template_registry.h"

namespace qv {

// Owns the second set while the phase runs. Each member has the same pointer type as its
// counterpart in TCollectionParts, because SwapRegistrySets exchanges the two directly. The
// lexicon has no place here; RebuildLexicon handles it separately.
struct TRebuiltRegistries {
  std::unique_ptr<TTextRegistry> text;
  std::unique_ptr<TTranslationRegistry> translation;
  std::unique_ptr<TFontRegistry> font;
  std::unique_ptr<TOLERegistry> ole;
  std::unique_ptr<TImageRegistry> image;
  std::unique_ptr<TSoundRegistry> sound;
  std::unique_ptr<TVideoRegistry> video;
  std::unique_ptr<TScriptRegistry> script;
  std::unique_ptr<TStyleRegistry> style;
  std::unique_ptr<TBinaryRegistry> binary;
  std::unique_ptr<TTemplateRegistry> templates;
  std::unique_ptr<TTasklistRegistry> tasklist;
  std::unique_ptr<TCategoryRegistry> category;
};

namespace {

std::string Num(long long n) { return std::to_string(n); }

// The pairs (collection's registry, rebuilt registry) in the order of the copy-back; the
// translation pair only when asked for and the collection has one.
template <class F>
void ForEachPair(TCollectionParts& p, TRebuiltRegistries& r, bool translation, F&& f) {
  // The callback gets the owning pointers themselves, by reference, so it can swap or reset them
  // as well as use the registries.
  f(p.text, r.text);
  if (translation && p.translation) f(p.translation, r.translation);
  f(p.font, r.font);
  f(p.ole, r.ole);
  f(p.image, r.image);
  f(p.sound, r.sound);
  f(p.video, r.video);
  f(p.script, r.script);
  f(p.style, r.style);
  f(p.binary, r.binary);
  f(p.templates, r.templates);
  f(p.tasklist, r.tasklist);
  f(p.category, r.category);
}

// The answer stays the same when the sets are swapped, because the rebuilt translation registry is
// created under this same condition. Otherwise a swap back could leave the translation pair
// exchanged.
bool WithTranslation(TCollectionParts& p) { return RepairOptions().translation && p.translation != nullptr; }

const char* const kRegistryExtensions[] = {".ptr", ".reg", ".mem", ".inf", ".iti", ".lst", ".dat", ".rtf"};

// Keeps the folder of the old registry and puts R before its base name: a registry with the base
// name "text" gives "Rtext" in the same folder.
std::string RebuiltBase(TRegistry& old) {
  const std::string folder = std::filesystem::path(RegistryFolder(old)).parent_path().string();
  return folder + "/R" + old.BaseName();
}

// Wrong reference counts in these kinds are reported by CompareRegistry as plain messages, not as
// errors.
bool IsSilentKind(TRegistryKind kind) { return kind == rkFont || kind == rkComment || kind == rkCategory; }

}  // namespace

// ---- The second registry set ------------------------------------------------------------------

void TRDatabase::DeleteRebuiltRegistryFiles() {
  TCollectionParts& p = *parts_;
  auto remove = [](TRegistry& old) {
    const std::string base = RebuiltBase(old);
    for (const char* ext : kRegistryExtensions) RemoveWrittenFile(base + ext);
    // Besides the fixed extensions, the numbered files .su1 to .su5 are removed.
    for (int k = 1; k <= 5; ++k) RemoveWrittenFile(base + ".su" + Num(k));
  };
  ForEachPair(p, *rebuilt_, WithTranslation(p), [&](auto& old, auto&) {
    if (old) remove(*old);
  });
  // The lexicon is not among the pairs, so its R-prefixed files are removed separately.
  if (p.lexicon) remove(*p.lexicon);
}

void TRDatabase::CreateRebuiltRegistries() {
  TCollectionParts& p = *parts_;
  TRebuiltRegistries& r = *rebuilt_;
  // The switch is on just while the constructors run. It has to be off again on both ways out,
  // hence the catch block that resets it and passes the exception on.
  RegistrySwitches().Rebuilding = true;
  try {
    r.text = std::make_unique<TTextRegistry>(rkText, nullptr, "text");
    if (WithTranslation(p)) r.translation = std::make_unique<TTranslationRegistry>();
    r.font = std::make_unique<TFontRegistry>();
    r.ole = std::make_unique<TOLERegistry>();
    r.image = std::make_unique<TImageRegistry>();
    r.sound = std::make_unique<TSoundRegistry>();
    r.video = std::make_unique<TVideoRegistry>();
    r.script = std::make_unique<TScriptRegistry>();
    r.style = std::make_unique<TStyleRegistry>();
    r.binary = std::make_unique<TBinaryRegistry>();
    r.templates = std::make_unique<TTemplateRegistry>(*this);
    r.tasklist = std::make_unique<TTasklistRegistry>();
    r.category = std::make_unique<TCategoryRegistry>();
  } catch (...) {
    RegistrySwitches().Rebuilding = false;
    throw;
  }
  RegistrySwitches().Rebuilding = false;
}

void TRDatabase::FreeRebuiltRegistries() {
  if (!rebuilt_) return;
  // The collection's own set must be back in place first. With the sets still swapped, the loop
  // below would destroy the collection's registries and leave the rebuilt ones in use.
  SelectRegistrySet(false);
  TCollectionParts& p = *parts_;
  ForEachPair(p, *rebuilt_, true, [](auto&, auto& rebuilt) { rebuilt.reset(); });
  // The translation pair is skipped above when the collection has none.
  rebuilt_->translation.reset();
}

// Gives the collection's original registry even while the rebuilt set is selected. It swaps the
// sets, takes the pointer and swaps back; the pointer stays valid because a swap moves ownership
// between the unique_ptrs, not the objects.
TRegistry* TRDatabase::OwnRegistry(std::uint8_t kind) {
  if (!rebuiltActive_ || !rebuilt_) return GetRegistry(kind);
  SwapRegistrySets();
  TRegistry* own = GetRegistry(kind);
  SwapRegistrySets();
  return own;
}

// Exchanges the pointers pair by pair, so code that asks the collection for a registry gets the
// other set without knowing it. Two calls restore the first state; the flag records which set is
// in place.
void TRDatabase::SwapRegistrySets() {
  TCollectionParts& p = *parts_;
  ForEachPair(p, *rebuilt_, WithTranslation(p), [](auto& old, auto& rebuilt) { old.swap(rebuilt); });
  rebuiltActive_ = !rebuiltActive_;
}

// Asking for the set already in place does nothing, so callers need not know the current state.
void TRDatabase::SelectRegistrySet(bool rebuilt) {
  if (rebuilt_ && rebuiltActive_ != rebuilt) SwapRegistrySets();
}

// Expects the collection's own set to be selected: the copy goes from the rebuilt side of each
// pair to the collection's side.
void TRDatabase::CopyRebuiltRegistries() {
  TCollectionParts& p = *parts_;
  ForEachPair(p, *rebuilt_, WithTranslation(p), [&](auto& old, auto& rebuilt) {
    if (!old || !rebuilt) return;
    // The rebuilt index goes to its file before the files are copied.
    rebuilt->SaveAllSubsets();
    const std::string from = RegistryFolder(*rebuilt);
    const std::string to = RegistryFolder(*old);
    ShowText("Copying registry: " + to);
    for (const char* ext : {".reg", ".mem", ".lst"}) CopyOneFile(from + ext, to + ext);
    // An index entry takes 4 bytes, so a .ptr file of 4000 bytes holds 1000 members. A file whose
    // size cannot be read counts as 0.
    const auto entries = [](const std::string& file) -> std::int64_t {
      std::error_code ec;
      const auto size = std::filesystem::file_size(file, ec);
      return ec ? 0 : static_cast<std::int64_t>(size / 4);
    };
    // Both sizes are taken before the .ptr file is copied, since afterwards they would agree.
    const std::int64_t rebuiltCount = entries(from + ".ptr");
    const std::int64_t oldCount = entries(to + ".ptr");
    if (rebuiltCount != oldCount) ReportRegistrySize(to, rebuiltCount, true, oldCount);
    // If the rebuilt registry has no index file, the old one must go too; otherwise it would point
    // into member files that have just been replaced.
    if (FileFound(from + ".ptr"))
      CopyOneFile(from + ".ptr", to + ".ptr");
    else
      RemoveFile(to + ".ptr");
    if (FileFound(from + ".rtf")) CopyOneFile(from + ".rtf", to + ".rtf");
    // The collection's registry reads its files anew.
    old->ReloadSubset(0);
  });
}

// ---- The phase ---------------------------------------------------------------------------------

void TRDatabase::RecoverRegistries() {
  ShowText(std::string("Recovering registries") + (RepairOptions().filespace ? " and filespace references" : ""));
  // DeleteRebuiltRegistryFiles and CreateRebuiltRegistries both work through this object, so it
  // comes first. R-prefixed files from an interrupted run are deleted before the new registries
  // are created under those names.
  rebuilt_ = std::make_shared<TRebuiltRegistries>();
  DeleteRebuiltRegistryFiles();
  CreateRebuiltRegistries();
  RebuildRegistries();
  if (Going()) {
    // The two scopes last for this block, so they have ended before the registry files are copied
    // below.
    TElementFileScope elements(*this);
    TContentsFileScope contents(*this);
    ShowText("Registering components");
    // From here on the collection hands out the rebuilt registries, so the components register
    // their elements there. OwnRegistry still reaches the old ones.
    SelectRegistrySet(true);
    RegisterAllComponents();
    if (Going()) TransferTemplates();
    // Done whether or not the run was cancelled: CompareRegistries and CopyRebuiltRegistries take
    // the collection's side of each pair to be the old one.
    SelectRegistrySet(false);
    if (Going()) {
      CompareRegistries();
      ReplaceComponentFile();
    } else {
      // After a cancel the newly written component file is discarded and the existing one is not
      // replaced.
      RemoveWrittenFile(CollectionFile("info/newcomp.dat"));
    }
  }
  RegistrySwitches().SaveSubsets = true;
  // A cancelled run skips the copy-back, so the rebuilt files do not replace the collection's.
  if (Going()) CopyRebuiltRegistries();
  // The order matters: the registries are freed before their files are deleted, and rebuilt_ is
  // reset last because the deletion still dereferences it.
  FreeRebuiltRegistries();
  DeleteRebuiltRegistryFiles();
  rebuilt_.reset();
  if (emptyElements_ > 0) ReportWarning(Num(emptyElements_) + " empty elements found");
}

void TRDatabase::RebuildRegistries() {
  TCollectionParts& p = *parts_;
  TRebuiltRegistries& r = *rebuilt_;
  const bool feed = RegistrySwitches().FeedLexicon;
  // Adding members must not feed the lexicon here; RebuildLexicon does that in a pass of its own.
  // The previous setting is put back at the end.
  RegistrySwitches().FeedLexicon = false;
  // No check for a cancel is needed between the calls, since RebuildRegistry returns at once when
  // the run is cancelled.
  RebuildRegistry(*p.text, *r.text);
  if (WithTranslation(p)) RebuildRegistry(*p.translation, *r.translation);
  RebuildRegistry(*p.templates, *r.templates);
  RebuildRegistry(*p.font, *r.font);
  RebuildRegistry(*p.style, *r.style);
  RebuildRegistry(*p.script, *r.script);
  RebuildRegistry(*p.binary, *r.binary);
  RebuildRegistry(*p.ole, *r.ole);
  RebuildRegistry(*p.video, *r.video);
  RebuildRegistry(*p.image, *r.image);
  RebuildRegistry(*p.sound, *r.sound);
  RebuildRegistry(*p.tasklist, *r.tasklist);
  RebuildRegistry(*p.category, *r.category);
  RegistrySwitches().FeedLexicon = feed;
}

// Copies the members in number order and keeps their numbers: member i of the old registry becomes
// member i of the rebuilt one, because elements and other members refer to it by number. Deleted,
// redirected and empty members therefore still take a place.
void TRDatabase::RebuildRegistry(TRegistry& old, TRegistry& rebuilt) {
  if (cancelled_) return;
  TRegistryFilesScope openOld(&old);
  TRegistryFilesScope openNew(&rebuilt);
  old.SetSubset(0);
  rebuilt.SetSubset(0);
  const std::int32_t n = old.GetMemberCount();
  const std::string name = old.BaseName();
  // One entry per member, at index i - 1; 0 means the member is not redirected.
  rebuilt.RedirectionMap().assign(static_cast<std::size_t>(n), 0);
  ShowText("Rebuilding " + name + " registry " + "(" + Num(old.SubsetSize(0)) + " of " + Num(n) + " members)");
  const bool texts = old.Kind() == rkText;
  if (texts) textMarks_.assign(static_cast<std::size_t>(n), 0);
  for (std::int32_t i = 1; i <= n; ++i) {
    progressPosition_ += 26;
    // Holds for members 1, 301, 601 and so on, so progress shows at once even for a small
    // registry.
    if (i % 300 == 1) {
      ShowPosition();
      ShowText("Rebuilding " + name + " registry " + "at member #" + Num(i) + " of " + Num(n));
      if (PollCancel()) return;
    }
    TRegistryMember record{};
    bool deleted = !old.GetMemberRecord(i, record) || record.TextPos == 0;
    std::int32_t redirectedTo = 0;
    // A redirected member has no text of its own and is rebuilt as an empty one. Its chain is
    // followed to the end: if 5 leads to 8 and 8 to 12, member 5 is redirected straight to 12. An
    // invalid chain, or one that ends at the member itself, leaves a plain empty member.
    if (record.Redirected != 0) {
      std::int32_t final = i;
      bool invalid = false;
      if (old.ResolveRedirection(final, 0, invalid) && !invalid && final != i) redirectedTo = final;
      deleted = true;
    }
    if (redirectedTo != 0) rebuilt.RedirectionMap()[static_cast<std::size_t>(i - 1)] = redirectedTo;
    std::int32_t slot = 0;
    std::int32_t slotData = 0;
    std::uint8_t format = 0;
    std::string text;
    if (!deleted) {
      slot = record.Slot;
      slotData = record.SlotData;
      format = record.Format;
      if (RepairOptions().filespace && slot != 0) {
        // The member's file is checked where it lies; the slot it is to have comes back.
        const std::int32_t was = slot;
        CheckMemberSlot(*this, old, i, slot);
        if (slot != was) {
          // The old registry gets the corrected slot as well, because TransferTextFormat looks up
          // the member's file through it.
          old.SetFilespaceSlot(i, slot);
          // A document whose file is gone keeps its text as plain text.
          if (slot == 0 && old.Kind() == rkText && format == mfHtml) format = mfUtf8Text;
        }
      }
      std::int32_t m = i;
      text = old.GetMemberRawText(m);
      // A lone question mark stands for an absent translation; CompareRegistry treats it the same
      // way.
      if (old.Kind() == rkTranslation && text == "?") deleted = true;
    }
    if (deleted || text.empty()) {
      // The empty member holds the number, so that the members after it do not shift.
      rebuilt.AddEmptyMember();
    } else {
      std::int32_t index = 0;
      // Names must be unique except among translations, where different texts may well be
      // translated alike.
      if (old.Kind() != rkTranslation && rebuilt.SearchSubset(text, index)) {
        const std::int32_t found = rebuilt.GetSubsetMember(index);
        ReportProblem("Duplicate member name: \"" + OneLineText(text) + "\"\r\n   " + "Members #" + Num(i) + " and #" +
                      Num(found));
        // The later member is renamed, with marks added until the name is free: a second "Rome"
        // becomes "!Rome", or "!!Rome" if that is taken too. The last search also leaves in index
        // the position AddItem needs.
        do text = "!" + text;
        while (rebuilt.SearchSubset(text, index));
      } else if (old.Kind() == rkTranslation) {
        // The result is ignored; the search is made for the position in index.
        rebuilt.SearchSubset(text, index);
      }
      const std::int32_t added = rebuilt.AddItem(index, text, 0);
      // A different number would make references to this and the following members wrong. The
      // whole run is cancelled, which also keeps the copy-back from happening.
      if (added != i) {
        ReportProblem("Cannot rebuild member #" + Num(i) + " of the " + name + " registry");
        cancelled_ = true;
        return;
      }
    }
    // The redirection can be set only now that member i exists in the rebuilt registry.
    if (redirectedTo != 0) rebuilt.SetRedirection(i, redirectedTo, rdRepaired);
    if (!deleted) {
      if (slot != 0) rebuilt.SetFilespaceSlot(i, slot);
      if (slotData != 0) rebuilt.SetSlotData(i, slotData);
      rebuilt.SetMemberFormat(i, format);
      if (format != 0 && texts) TransferTextFormat(i, old, slotData, slot, rebuilt);
    }
  }
}

// Expects the format to be set in the rebuilt registry already. It marks texts whose formatting
// may be removed later, in VerifyRegistryFilespace, and brings RTF documents over from the old
// pool file.
void TRDatabase::TransferTextFormat(std::int32_t i, TRegistry& old, std::int32_t slotData, std::int32_t slot,
                                    TRegistry& rebuilt) {
  const std::uint8_t format = rebuilt.GetMemberFormat(i);
  if (format == mfHtml) {
    std::string path;
    // An HTML text is marked only if its primary file is found and has no "_files" folder beside
    // it; a document with such a folder keeps its formatting.
    if (MemberFile(*this, old, i, stPrimary, path) == mfsFound && !DirectoryFound(RemoveExtension(path) + "_files"))
      textMarks_[static_cast<std::size_t>(i - 1)] = 1;
  } else if (format == mfRtf) {
    textMarks_[static_cast<std::size_t>(i - 1)] = 1;
    const std::string temp = CollectionFile("temp/temp.rtf");
    MakeDirectory(CollectionFile("temp"), false, false);
    // If extraction fails, the slot and slot data copied by RebuildRegistry stay as they are.
    if (!ExtractRTFFile(RtfPoolFile(old), slot, temp, slotData)) return;
    // The copied numbers describe a place in the old pool file and mean nothing for the rebuilt
    // registry, so they are cleared before the document is stored anew.
    rebuilt.SetFilespaceSlot(i, 0);
    rebuilt.SetSlotData(i, 0);
    IntegrateRTFFile(*this, rebuilt, i, temp, false);
  }
}

// ---- Comparing the two sets -------------------------------------------------------------------

void TRDatabase::CompareRegistries() {
  // The rebuilt set holds the references actually found, the collection's set those recorded
  // before. The translation registry has no comparison of its own; missing translations are looked
  // for while the texts are compared.
  TCollectionParts& p = *parts_;
  TRebuiltRegistries& r = *rebuilt_;
  CompareRegistry(*r.text, *p.text);
  CompareRegistry(*r.ole, *p.ole);
  CompareRegistry(*r.image, *p.image);
  CompareRegistry(*r.sound, *p.sound);
  CompareRegistry(*r.video, *p.video);
  CompareRegistry(*r.style, *p.style);
  CompareRegistry(*r.script, *p.script);
  CompareRegistry(*r.binary, *p.binary);
  CompareRegistry(*r.templates, *p.templates);
  CompareRegistry(*r.tasklist, *p.tasklist);
  CompareRegistry(*r.category, *p.category);
  // Fonts are not compared.
  progressPosition_ += 2 * std::int64_t{r.font->GetMemberCount()};
}

void TRDatabase::CompareRegistry(TRegistry& rebuilt, TRegistry& old) {
  const std::string name = old.BaseName();
  try {
    TRegistryFilesScope openOld(&old);
    TRegistryFilesScope openNew(&rebuilt);
    ShowText("Verifying " + name + " registry");
    const std::string kindName = RegistryKindName(old.Kind());
    const bool silent = IsSilentKind(old.Kind());
    TRegistry* translation = RepairOptions().translation && old.Kind() == rkText ? parts_->translation.get() : nullptr;
    std::int32_t missing = 0;
    TQueue oldUsers;
    TQueue newUsers;
    const std::int32_t count = rebuilt.GetMemberCount();
    for (std::int32_t i = 1; i <= count; ++i) {
      progressPosition_ += 2;
      if (progressPosition_ % 350 == 0) ShowPosition();
      if (rebuilt.IsDeleted(i)) continue;
      const std::int32_t found = rebuilt.GetReferenceCount(i);
      // A member beyond the end of the old registry counts as having no recorded references.
      const std::int32_t reported = i <= old.GetMemberCount() ? old.GetReferenceCount(i) : 0;
      if (found != reported && box_ != nullptr)
        box_->ReportMessage("Wrong reference count for " + rebuilt.DescribeMember(i) + "\r\n   " +
                                "Count: reported=" + Num(reported) + " found=" + Num(found) + "\r\n   " +
                                "Registry: " + kindName,
                            !silent);
      const std::int32_t limit = TRegistry::MaxUsers();
      if (found > limit || reported > limit)
        ReportWarning("Warning! " + CapitalizeFirst(kindName) + " registry reference list cut to " + Num(limit) +
                      " members" + "\r\n   " + rebuilt.DescribeMember(i) + "\r\n   " + "Members listed: " +
                      Num(reported));
      if (reported == 0 && old.Kind() != rkTemplate && box_ != nullptr)
        box_->ReportMessage("Warning! Registry member not used\r\n   " + rebuilt.DescribeMember(i), false);
      if (translation != nullptr) {
        std::int32_t t = i;
        // Absent means beyond the end of the translation registry, deleted, empty or just a
        // question mark.
        const bool absent = translation->GetMemberCount() < i || translation->IsDeleted(i) ||
                            translation->GetMemberRawText(t).empty() || translation->GetMemberRawText(t) == "?";
        if (absent) {
          ++missing;
          // The first 50 are named one by one, the 51st brings a single notice, and later ones are
          // merely counted. With 80 missing there are 50 messages, the notice and the total at the
          // end.
          if (box_ != nullptr && missing <= 50)
            box_->ReportMessage("Warning! Missing translation for " + rebuilt.DescribeMember(i), false);
          else if (box_ != nullptr && missing == 51)
            box_->ReportMessage("Warning! Only first 50 missing translation have been reported", false);
        }
      }
      // Beyond the limit a user list is cut, so comparing it would report references as missing
      // that were merely left out.
      if (found <= limit && reported <= limit && i <= old.GetMemberCount()) {
        old.GetNoOfUser(i, oldUsers, false);
        rebuilt.GetNoOfUser(i, newUsers, false);
        CompareUserLists(rebuilt, i, oldUsers, newUsers);
      }
    }
    if (missing > 1 && box_ != nullptr)
      box_->ReportMessage("Warning! " + Num(missing) + " translations are missing", false);
  } catch (const std::exception& e) {
    ReportException("Cannot compare " + name + " registry", &e);
  }
}

void TRDatabase::CompareUserLists(TRegistry& rebuilt, std::int32_t i, const TQueue& oldUsers, const TQueue& newUsers) {
  // All findings go to the progress box, so without one there is nothing to do.
  if (box_ == nullptr) return;
  try {
    const TRegistryKind kind = rebuilt.Kind();
    const bool error = !(kind == rkFont || kind == rkLexicon || kind == rkCategory);
    const std::string kindName = RegistryKindName(kind);
    if (oldUsers.Count() != newUsers.Count())
      box_->ReportMessage("Wrong length of registry reference list for " + rebuilt.DescribeMember(i) + "\r\n   " +
                              "Count: reported=" + Num(oldUsers.Count()) + " found=" + Num(newUsers.Count()) +
                              "\r\n   " + "Registry: " + kindName,
                          error);
    // The search goes one way: users in the new list that the old one lacks. With old 3, 5 and new
    // 3, 7 the lengths agree and only 7 is reported.
    for (int k = 1; k <= newUsers.Count(); ++k) {
      const std::int32_t user = newUsers.GetElement(k);
      if (oldUsers.Contains(user)) continue;
      box_->ReportMessage("Missing reference to " + DescribeElement(user) + "\r\n   " + "on registry list for " +
                              rebuilt.DescribeMember(i) + "\r\n   " + "Registry: " + kindName,
                          error);
    }
  } catch (const std::exception&) {
    // The exception stops here, so CompareRegistry goes on with the next member.
    ReportError("Cannot compare item reference lists");
  }
}

// ---- The lexicon ----------------------------------------------------------------------------------

void TRDatabase::ReportRegistrySize(const std::string& name, std::int64_t reported, bool asProblem,
                                    std::int64_t found) {
  // Equal sizes give no message, so callers need not compare first.
  if (reported == found) return;
  const std::string text = "Changed registry size\r\n   Registry:      " + name + "\r\n   " +
                           "Size reported:    " + Num(reported) + "\r\n   " + "Size found:  " + Num(found);
  if (asProblem)
    ReportProblem(text);
  else
    ReportWarning("Warning!\r\n   " + text);
}

void TRDatabase::RebuildLexicon() {
  TCollectionParts& p = *parts_;
  const bool feed = RegistrySwitches().FeedLexicon;
  RegistrySwitches().FeedLexicon = true;
  try {
    // The old size and path are read now because the registry is about to be destroyed; the size
    // is needed for the report at the end.
    const std::int64_t kept = p.lexicon ? p.lexicon->SubsetSize(0) : 0;
    const std::string base = p.lexicon ? RegistryFolder(*p.lexicon) : CollectionFile("registry/lexicon");
    // The text registry must let go of the lexicon before it is destroyed, or it would keep a
    // dangling pointer. The files are deleted after that, so that the new lexicon starts empty.
    p.text->SetLexicon(nullptr);
    p.lexicon.reset();
    DeleteMatchingFiles(base + ".*");
    p.lexicon = std::make_unique<TLexiconRegistry>();
    p.text->SetLexicon(p.lexicon.get());
    TRegistry& texts = *p.text;
    TRegistry& lexicon = *p.lexicon;
    const std::int32_t count = texts.GetMemberCount();
    ShowText("Building new lexicon: " + std::to_string(count) + " texts");
    TRegistryFilesScope openTexts(&texts);
    TRegistryFilesScope openLexicon(&lexicon);
    lexicon.SetSubset(0);
    for (std::int32_t m = 1; m <= count; ++m) {
      progressPosition_ += 400;
      if (m % 50 == 0) {
        ShowPosition();
        ShowText("Building new lexicon: " + std::to_string(m) + " of " + std::to_string(count) + " texts");
      }
      // A cancel ends the loop but not the method: the size is still reported and the switch
      // restored.
      if (PollCancel()) break;
      if (texts.IsDeleted(m)) continue;
      // ReadMemberText can change the number it is given when it follows a redirection, so it gets
      // a copy and the loop counter stays intact.
      std::int32_t member = m;
      std::u16string text;
      texts.ReadMemberText(member, true, text);
      if (member != m) continue;  // a redirected member holds no text of its own
      AddLexiconWords(lexicon, text, m, count);
    }
    ReportRegistrySize("Lexicon", kept, false, lexicon.SubsetSize(0));
  } catch (const std::exception&) {
    ReportError("Cannot rebuild lexicon registry");
  }
  // Reached after an exception too, since the catch block does not leave the method.
  RegistrySwitches().FeedLexicon = feed;
}

}  // namespace qv
