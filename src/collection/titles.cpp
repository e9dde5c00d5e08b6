// Titles, comments and templates of elements, element types and copies of component data.
#include "collection/titles.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "collection/collection_options.h"
#include "collection/damage_checks.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "foundation/strings.h"
#include "registries/category_registry.h"
#include "registries/component_copies.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_host.h"
#include "registries/template_registry.h"
#include "registries/templates.h"
#include "scheduling/topic_intervals.h"

namespace qv {

namespace {

std::string Num(long long value) { return std::to_string(value); }

std::string Ansi(const std::u16string& text) { return WideToCp1252(text); }

std::u16string WideNum(long long value) { return Cp1252ToWide(Num(value)); }

// The comparison is exact, including the case of letters.
bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Turns a registry that is not there into an exception, so callers can use the reference without a
// test. The methods below call it inside their try blocks, where the exception becomes a report.
TRegistry& RequireRegistry(TDatabase& db, TRegistryKind kind) {
  TRegistry* registry = db.GetRegistry(kind);
  if (!registry) throw std::runtime_error("No " + RegistryKindName(kind) + " registry");
  return *registry;
}

// A member number that names a live member of the registry (checked before the registry
// is asked, so that a stale number is not reported as an access beyond its members).
bool LiveMember(TRegistry& registry, std::int32_t n) {
  return n >= 1 && n <= registry.GetMemberCount() && !registry.IsDeleted(n);
}

// The merged data of an element that is not a task carries no task.
void CheckTaskStatus(TComponentData& merged, const TItemInfo& record) {
  try {
    if (record.Type == etTask) return;
    // The parameters are fetched, changed and set back as a whole, and only when one of the two
    // numbers is not 0.
    TElementParameters p = merged.Parameters();
    if (p.Task == 0 && p.Tasklist == 0) return;
    p.Task = 0;
    p.Tasklist = 0;
    merged.SetParameters(p);
  } catch (const std::exception& e) {
    ReportException("Cannot verify element's task status", &e);
  }
}

// The characters of the texts of the data's Text, Spell, Sound, RTF and HTML components.
std::int64_t ComponentTextsLength(TDatabase& db, const TComponentData& data) {
  try {
    TRegistry& texts = RequireRegistry(db, rkText);
    std::int64_t total = 0;
    // A text used by two components counts twice, since the sum runs over components and not over
    // members. Components without a live text member add nothing, and an error gives 0 for the
    // whole sum.
    for (int n = 1; n <= data.ComponentCount(); ++n) {
      switch (data.GetComponentType(n)) {
        case ctText:
        case ctSpell:
        case ctSound:
        case ctRTF:
        case ctHTML: {
          std::int32_t member = data.GetTextMember(n);
          if (LiveMember(texts, member)) total += static_cast<std::int64_t>(texts.GetMemberText(member).size());
          break;
        }
        default:
          break;
      }
    }
    return total;
  } catch (const std::exception& e) {
    ReportException("Error computing the size of component texts", &e);
    return 0;
  }
}

}  // namespace

// ---- Scopes -------------------------------------------------------------------------------------------

TRegistryFilesScope::TRegistryFilesScope(TRegistry* registry) : registry_(registry) {
  // A null registry is allowed and makes the scope do nothing. What OpenFiles records in opened_
  // is handed back to CloseFiles by the destructor.
  if (registry_) registry_->OpenFiles(opened_);
}

// Runs on each way out of the block, exceptions included, so the methods below can return early
// with the files open.
TRegistryFilesScope::~TRegistryFilesScope() {
  if (registry_) registry_->CloseFiles(opened_);
}

// Cuts every stretch from an opener to the next closer, both included, whatever their case, and
// tells whether anything was cut. With "(" and ")", "a (x) b" first becomes "a  b" and then "a b".
// An opener without a closer stays and ends the search.
bool RemoveTaggedWideText(std::u16string& text, std::u16string_view opener, std::u16string_view closer) {
  if (opener.empty() || closer.empty()) return false;
  const std::u16string upperOpener = WideUpperCase(opener);
  const std::u16string upperCloser = WideUpperCase(closer);
  bool cut = false;
  while (true) {
    // Positions found in the upper-case copy are used on the original text, which requires that
    // WideUpperCase keeps the length. The copy is made anew in each round because the cut moved
    // the characters.
    const std::u16string upper = WideUpperCase(text);
    const std::size_t start = upper.find(upperOpener);
    if (start == std::u16string::npos) break;
    const std::size_t close = upper.find(upperCloser, start + upperOpener.size());
    if (close == std::u16string::npos) break;
    text.erase(start, close + upperCloser.size() - start);
    cut = true;
    if (text.empty()) break;
    // A cut between two blanks leaves one of them.
    while (true) {
      const std::size_t blanks = text.find(u"  ");
      if (blanks == std::u16string::npos || blanks + 1 < start || blanks > start + 1) break;
      text.erase(blanks, 1);
    }
  }
  return cut;
}

// Takes the first line that has something on it, without its leading blanks, and passes it to
// ShortenString with a limit of 200. "\r\n  Cells\r\nMore" gives "Cells"; a text of blanks alone
// gives an empty title.
std::u16string TitleFromText(std::u16string_view plain) {
  const std::size_t begin = plain.find_first_not_of(u" \t\r\n\u00a0");
  if (begin == std::u16string_view::npos) return {};
  const std::size_t end = plain.find_first_of(u"\r\n", begin);
  return ShortenString(plain.substr(begin, end == std::u16string_view::npos ? end : end - begin), 200);
}

// ---- Titles as member numbers -----------------------------------------------------------------

std::int32_t TDatabase::GetTitle(std::int32_t n) {
  // Returns the text member that holds the title. A deleted element gives -1, while 0 stands for
  // no title as well as for an error, so 0 does not prove that the element is untitled.
  if (n == 0) {
    ReportError("ElementNo=0 at GetTitle");
    return 0;
  }
  try {
    TItemInfo record{};
    ReadElementData(n, record);
    return record.Status == esDeleted ? -1 : record.Title;
  } catch (const std::exception& e) {
    ReportException("Error reading title for " + DescribeElement(n), &e);
    return 0;
  }
}

// Gives the element a title by member number and moves its use from the old member to the new. A
// deleted element, an unreadable record or an unchanged number writes nothing.
void TDatabase::SetTitle(std::int32_t n, std::int32_t title) {
  TStoreOperation storeOperation;
  if (n == 0) {
    ReportError("ElementNo=0 at SetTitle");
    return;
  }
  try {
    TElementFileScope files(*this);
    TItemInfo record{};
    if (!ReadElementData(n, record)) return;
    if (record.Status == esDeleted || record.Title == title) return;
    TRegistry& texts = RequireRegistry(*this, rkText);
    TRegistryFilesScope registry(&texts);
    // The new title gains its user before the old one loses it, so that a member that
    // both name never drops to no use on the way.
    std::int32_t added = title;
    texts.AddMemberUser(added, n);
    std::int32_t old = record.Title;
    texts.RemoveMemberUser(old, n);
    // The number stored is the one left in added after AddMemberUser, which need not be the one
    // passed in.
    record.Title = added;
    WriteElementData(n, record);
  } catch (const std::exception& e) {
    ReportException("Error writing title for " + DescribeElement(n), &e);
  }
}

// ---- Titles as text -------------------------------------------------------------------------------

std::u16string TDatabase::GetTitleText(std::int32_t n) {
  if (n == 0) {
    ReportError("ElementNo=0 at GetTitle");
    return u"";
  }
  try {
    TItemInfo record{};
    // A record that cannot be read in a collection whose damage was said is no deleted
    // element: nothing is shown of it but the root's name, the collection's.
    if (!ReadElementData(n, record) && !DamageFound(*this).empty())
      return n == 1 ? Utf8ToWide(CollectionName()) : u"";
    if (record.Status == esDeleted || record.Title == -1) return kDeletedTitle;
    // The title is brought to one line here too, because a member can be attached by number
    // through SetTitle without passing SetTitleText.
    if (record.Title != 0) {
      TRegistry& texts = RequireRegistry(*this, rkText);
      std::int32_t member = record.Title;
      return OneLineWideText(Utf8ToWide(texts.GetMemberRawText(member)));
    }
    const std::u16string name = Utf8ToWide(CollectionName());
    // The root takes the collection's name as its title, unless nothing may be written.
    if (n == 1 && AccessMode() != amRead) SetTitleText(1, name);
    return DefaultTitleText(n, name);
  } catch (const std::exception& e) {
    ReportException("Error reading title for element #" + Num(n), &e);
    return u"";
  }
}

// Stores a title by its text and returns the member that holds it, or 0 on failure. An existing
// member with the same text is shared, so equal titles do not multiply in the registry.
std::int32_t TDatabase::SetTitleText(std::int32_t n, const std::u16string& text) {
  TStoreOperation storeOperation;
  try {
    TElementFileScope files(*this);
    TItemInfo record{};
    if (!ReadElementData(n, record)) return 0;
    const std::u16string line = OneLineWideText(text);
    const std::string utf8 = WideToUtf8(line);
    TRegistry& texts = RequireRegistry(*this, rkText);
    TRegistryFilesScope registry(&texts);
    std::int32_t member = 0;
    std::int32_t index = 0;
    if (!utf8.empty() && texts.SearchSubset(utf8, index)) {
      std::int32_t found = texts.GetSubsetMember(index);
      // The search result is accepted only if the member's full text equals the title; otherwise a
      // mere near match would give the element a different title.
      if (found > 0 && WideToUtf8(texts.GetMemberText(found)) == utf8) member = found;
    }
    if (member == 0) member = texts.AddText(line);
    // When the text resolves to the member already in use, neither the users nor the record are
    // touched.
    if (member != record.Title) {
      // The element joins the new title's member before it leaves the old one: when the
      // old number was merged into that member, leaving first could take its last use.
      if (member > 0) texts.AddMemberUser(member, n);
      if (record.Title > 0) {
        std::int32_t old = record.Title;
        texts.RemoveMemberUser(old, n);
      }
      record.Title = member;
      WriteElementData(n, record);
    }
    return record.Title;
  } catch (const std::exception& e) {
    ReportException("Cannot set element title " + Num(n), &e);
    return 0;
  }
}

// Fills titles in the order of the list, with list element 1 at index 0. The files are opened once
// around the loop, and GetTitleText reads each title within that scope.
void TDatabase::GetTitleTexts(const TQueue& list, std::vector<std::u16string>& titles) {
  TRegistryFilesScope registry(GetRegistry(rkText));
  TElementFileScope files(*this);
  titles.assign(static_cast<std::size_t>(std::max(list.Count(), 0)), std::u16string());
  for (int i = 1; i <= list.Count(); ++i) titles[static_cast<std::size_t>(i - 1)] = GetTitleText(list.GetElement(i));
}

// The root is named after the collection; element 25 in a collection named Biology becomes "#25
// (Biology)". IsPlaceholderTitle recognizes this form, so the two have to change together.
std::u16string TDatabase::DefaultTitleText(std::int32_t n, const std::u16string& name) {
  if (n == 1) return Utf8ToWide(CollectionName());
  return u"#" + WideNum(n) + u" (" + name + u")";
}

// Stores a generated title and returns its member as SetTitleText does. The root takes the
// collection's name; under a parent titled "Cells" the title is "Child: Cells".
std::int32_t TDatabase::AssignDefaultTitle(std::int32_t n, const std::u16string& name) {
  std::u16string title;
  if (n == 1) {
    title = DefaultTitleText(1, name);
  } else {
    const std::u16string parentTitle = GetTitleText(GetParent(n));
    title = IsPlaceholderTitle(n, parentTitle) ? DefaultTitleText(n, name) : u"Child: " + parentTitle;
  }
  return SetTitleText(n, title);
}

// Tells whether a title may count as generated. An empty title does, and so does any title that
// begins with one of the prefixes, even if a user typed it. The prefixes have to be written in
// exactly this case.
bool TDatabase::IsDefaultTitle(std::int32_t n, const std::u16string& title) {
  if (title.empty()) return true;
  for (std::u16string_view prefix : {u"Template:", u"Duplicate:", u"New:", u"Child:"}) {
    if (StartsWith(title, prefix)) return true;
  }
  return IsPlaceholderTitle(n, title);
}

// Recognizes two generated forms: a bracketed run of digits and dots at the start, and the number
// sign with the element's own number. An empty title is no placeholder, although IsDefaultTitle
// accepts it.
bool TDatabase::IsPlaceholderTitle(std::int32_t n, const std::u16string& title) {
  if (title.empty()) return false;
  if (title[0] == u'[') {
    const std::size_t close = title.find(u']', 1);
    if (close != std::u16string::npos) {
      const std::u16string range = title.substr(0, close + 1);
      if (range.size() >= 256) {
        ReportError("Cannot determine if the title should be replaced\r\n" + WideToUtf8(title));
        return false;
      }
      // "[]" is too short and "[...]" has no digits, so neither counts. "[1.2]" passes the test
      // below, and text after the closing bracket plays no part.
      if (range.size() < 3 || range == u"[...]") return false;
      return std::all_of(range.begin(), range.end(),
                         [](char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u'[' || c == u']'; });
    }
  }
  if (title[0] == u'#') {
    std::u16string rest = title.substr(1);
    // For element 12, "#12 (Biology)" is reduced to "12 " by the cut. The pop_back then removes
    // the blank that stood before the bracket, and the remaining "12" is compared with n.
    RemoveTaggedWideText(rest, u"(", u")");
    if (rest.empty()) return false;
    rest.pop_back();
    std::int32_t value = 0;
    return !rest.empty() && ReadInteger(Ansi(rest), value) == 0 && value == n;
  }
  return false;
}

// ---- Comments -----------------------------------------------------------------------------------------

std::u16string TDatabase::GetCommentText(std::int32_t n) {
  try {
    TItemInfo record{};
    if (!ReadElementData(n, record)) return {};
    TRegistry& comments = RequireRegistry(*this, rkComment);
    TRegistryFilesScope registry(&comments);
    std::int32_t member = record.Comment;
    // A number that names no live member reads as no comment, so the caller gets an empty text and
    // no error.
    if (!LiveMember(comments, member)) return {};
    return comments.GetMemberText(member);
  } catch (const std::exception& e) {
    ReportException("Error reading the comment of " + DescribeElement(n), &e);
  }
  return {};
}

void TDatabase::SetCommentText(std::int32_t n, const std::u16string& text) {
  TStoreOperation operation;
  try {
    TElementFileScope files(*this);
    TItemInfo record{};
    if (!ReadElementData(n, record)) return;
    TRegistry& comments = RequireRegistry(*this, rkComment);
    TRegistryFilesScope registry(&comments);
    // A stale number is treated as 0, so the registry is not asked to change the use of a member
    // that is not there.
    std::int32_t member = LiveMember(comments, record.Comment) ? record.Comment : 0;
    // An empty text removes the comment: the element leaves the member's users and the record goes
    // to 0, which also clears a stale number.
    if (text.empty()) {
      if (member > 0) comments.RemoveMemberUser(member, n);
      record.Comment = 0;
    } else {
      // As with AddComment, the element moves to the member that holds the new text.
      record.Comment = comments.ChangeUserText(member, text, n);
    }
    WriteElementData(n, record);
  } catch (const std::exception& e) {
    ReportException("Error saving the comment of " + DescribeElement(n), &e);
  }
}

// Appends a text to the element's comment on a line of its own and keeps what is there.
void TDatabase::AddComment(std::int32_t n, const std::u16string& text) {
  TStoreOperation operation;
  try {
    TElementFileScope files(*this);
    TItemInfo record{};
    if (!ReadElementData(n, record)) return;
    TRegistry& comments = RequireRegistry(*this, rkComment);
    TRegistryFilesScope registry(&comments);
    // A comment number beyond the registry (left by older collections) stands for none.
    std::int32_t member = LiveMember(comments, record.Comment) ? record.Comment : 0;
    std::u16string old;
    if (member > 0) {
      std::int32_t read = member;
      old = comments.GetMemberText(read);
    }
    // A text found anywhere in the old comment is not added again, so repeating a call changes
    // nothing. An empty text is found in any comment and therefore ends here too.
    if (old.find(text) != std::u16string::npos) return;
    // The length only triggers a warning; the comment is still saved in full. An old comment of
    // 200 characters with 56 new ones reaches the limit. An active progress box takes the message
    // in place of a separate warning.
    if (old.size() + text.size() >= 256) {
      const std::string msg =
          "Comment too long:\r\n   Old: " + WideToUtf8(old) + "\r\n   " + "New: " + WideToUtf8(text);
      if (TProgressReceiver* box = CurrentProgressBox()) {
        box->ReportMessage(msg, true);
      } else {
        ReportWarning(msg);
      }
    }
    const std::u16string comment = old.empty() ? text : old + u"\r\n" + text;
    // The element moves to the member holding the whole new comment: a member that other
    // elements share keeps their comment, and the element counts once among its users.
    record.Comment = comments.ChangeUserText(member, comment, n);
    WriteElementData(n, record);
  } catch (const std::exception& e) {
    ReportException("Error adding comment to " + DescribeElement(n) + "\r\n" + "Comment=" + WideToUtf8(text), &e);
  }
}

// ---- Templates --------------------------------------------------------------------------------------------

std::int32_t TDatabase::GetTemplate(std::int32_t n) {
  try {
    TItemInfo record{};
    ReadElementData(n, record);
    // A deleted element answers 0, the same as one without a template or one whose reading failed.
    return record.Status == esDeleted ? 0 : record.Template;
  } catch (const std::exception& e) {
    ReportException("Error reading template for " + DescribeElement(n), &e);
    return 0;
  }
}

void TDatabase::SetTemplate(std::int32_t n, std::int32_t templateMember) {
  TStoreOperation storeOperation;
  try {
    {
      TElementFileScope files(*this);
      TItemInfo record{};
      if (!ReadElementData(n, record)) return;
      // The same template again changes neither users, record nor counter, but the display is
      // still told below.
      if (record.Template != templateMember) {
        if (std::int32_t* counter = Hooks().ChangeCounter()) ++*counter;
        TRegistry& templates = RequireRegistry(*this, rkTemplate);
        TRegistryFilesScope registry(&templates);
        std::int32_t old = record.Template;
        if (old > 0) templates.RemoveMemberUser(old, n);
        std::int32_t added = templateMember;
        if (added != 0) templates.AddMemberUser(added, n);
        record.Template = added;
        WriteElementData(n, record);
        // The hook gets the number that was stored, in case AddMemberUser altered it.
        templateMember = added;
      }
    }
    Hooks().SetDisplayedTemplate(*this, n, templateMember);
  } catch (const std::exception& e) {
    ReportException("Cannot set element template " + Num(n), &e);
  }
}

// Imposing lays the element's data over the template, saves the result as the element's own and
// detaches the template. Merging combines them but keeps the element's template setting. Adding
// puts the template's components after the element's own. Detaching only clears the template
// number.
void TDatabase::ApplyTemplateOperation(std::int32_t n, std::int32_t templateMember, std::uint8_t operation) {
  TStoreOperation storeOperation;
  if (operation == eoDetachTemplate) {
    SetTemplate(n, 0);
    return;
  }
  // The comparison relies on the impose, merge and add codes standing together in the enumeration,
  // with impose first and add last.
  if (operation < eoImposeTemplate || operation > eoAddTemplate) return;
  try {
    if (templateMember == 0) {
      // Imposing without a given template uses the one the element already has; if there is none,
      // nothing is left to do. Merging and adding need an explicit template.
      if (operation == eoImposeTemplate) {
        templateMember = GetTemplate(n);
        if (templateMember == 0) return;
      } else {
        ReportError("Cannot merge with empty template");
        return;
      }
    }
    TRegistry& templates = RequireRegistry(*this, rkTemplate);
    TRegistryFilesScope registry(&templates);
    if (operation == eoMergeTemplate || operation == eoAddTemplate) {
      // An item template does not suit a topic, nor any other template an item.
      const bool itemTemplate = templates.GetMemberFormat(templateMember) == kTemplateFromItem;
      const TElementType type = GetElementType(n);
      // A task passes this test with either kind of template. Imposing is not tested at all.
      if ((itemTemplate && type == etTopic) || (!itemTemplate && type == etItem)) return;
    }
    // Three separate sets are needed: own stays as it was loaded, so that its users can be
    // released after the result is saved.
    TComponentData own(*this);
    TComponentData templateData(*this);
    TComponentData result(*this);
    TDisposeOnExit disposeOwn(own);
    TDisposeOnExit disposeTemplate(templateData);
    TDisposeOnExit disposeResult(result);
    {
      TQuietRegistries quiet;
      own.LoadElement(n);
      std::int32_t position = templates.GetFilespaceSlot(templateMember);
      templateData.LoadComponentData(0, "", position);
      switch (operation) {
        case eoImposeTemplate:
          Merge(result, templateData, false);
          ImportTemplate(result, own, 1);
          ClearExtractMarks(result, false);
          // SetTemplate writes the element's record, so it runs before the result is saved. From
          // then on the components belong to the element and no longer follow the template.
          SetTemplate(n, 0);
          break;
        case eoMergeTemplate:
          Merge(result, templateData, false);
          ImportTemplate(result, own, 0);
          break;
        default:  // eoAddTemplate
          Merge(result, own, true);
          AppendComponents(result, templateData);
          break;
      }
      result.SetElementNumber(n);
      result.SetModified();
      result.Save(n);
      // The new data joins its members before the old data leaves them, so a member used by both
      // does not lose its last user in between.
      RegisterUsers(result);
      UnregisterUsers(own);
    }
    if (std::int32_t* counter = Hooks().ChangeCounter()) ++*counter;
  } catch (const std::exception& e) {
    ReportException("Error adding component data for element " + DescribeElement(n), &e);
  }
}

// Applies one operation to all elements that use a template. Imposing and detaching both end with
// template number 0, so the template loses its users as the loop runs.
void TDatabase::ImposeOrDetachTemplate(std::int32_t templateMember, bool impose) {
  try {
    TRegistry& templates = RequireRegistry(*this, rkTemplate);
    const std::int32_t uses = templates.GetReferenceCount(templateMember);
    if (uses <= 0) return;
    std::int32_t member = templateMember;
    const std::string name = WideToUtf8(templates.GetMemberText(member));
    TQueue users;
    // From kMaxUsers on, the user list is not relied on and each element of the collection is
    // examined instead. Below that, only the listed users are visited.
    const bool scanAll = uses >= kMaxUsers;
    // The users are copied into a local queue before the loop, since each operation takes one of
    // them away from the template.
    if (!scanAll) templates.GetNoOfUser(templateMember, users, false);
    const std::int32_t count = GetElementCount();
    const std::int32_t total = scanAll ? count : users.Count();
    TProgressBox box;
    box.Start((impose ? "Imposing template: " : "Detaching template: ") + name, total);
    TElementFileScope files(*this);
    for (std::int32_t i = 1; i <= total; ++i) {
      if (i % 150 == 0) box.ShowDone(i);
      const std::int32_t n = scanAll ? i : users.GetElement(i);
      // This test selects the users when all elements are scanned, and passes over deleted or
      // outdated entries when the list is used.
      if (n < 1 || n > count || IsDeleted(n) || GetTemplate(n) != templateMember) continue;
      ApplyTemplateOperation(n, templateMember, impose ? eoImposeTemplate : eoDetachTemplate);
    }
    box.Finish();
  } catch (const std::exception& e) {
    ReportException(std::string(impose ? "Error imposing template #" : "Error detaching template #") +
                        Num(templateMember),
                    &e);
  }
}

// Builds three sets for showing an element: its own data, its template's data and the two
// combined. Each set is emptied before it is filled, so the objects can be used again for another
// element. The element's record is read but not written.
void TDatabase::MergeComponentData(std::int32_t n, TComponentData& own, TComponentData& templateData,
                                   TComponentData& merged) {
  try {
    TRegistry& templates = RequireRegistry(*this, rkTemplate);
    TRegistryFilesScope registry(&templates);
    TItemInfo record{};
    ReadElementData(n, record);

    // The element's own components.
    own.DisposeComponents();
    bool ownLoaded = false;
    if (record.ComponentPosition != -1) {
      std::int32_t position = record.ComponentPosition;
      own.LoadComponentData(n, "", position);
      // LoadComponentData takes the position as a variable, and -1 in it afterwards means that the
      // data could not be used.
      ownLoaded = position != -1;
      // A record that proved wrong was reported; the element keeps its pointer to it, so
      // that the repair still finds what is left there. Showing an element never writes
      // its loss over the collection.
      if (!ownLoaded) own.DisposeComponents();
    }
    // Without usable data the element still gets its number and default parameters, so the merge
    // below has a complete set to work with.
    if (!ownLoaded) {
      own.SetElementNumber(n);
      own.ResetParameters(true);
    }

    // The template's components.
    templateData.DisposeComponents();
    std::int32_t templateMember = record.Template;
    if (templateMember > 0) {
      // The template may have been redirected to another member. The number is resolved first and
      // only then tested for being live; one that is not live counts as no template.
      templates.ResolveRedirection(templateMember, n);
      if (!LiveMember(templates, templateMember)) templateMember = 0;
    }
    bool templateLoaded = false;
    if (templateMember > 0) {
      std::int32_t position = templates.GetFilespaceSlot(templateMember);
      templateData.LoadComponentData(0, "", position);
      templateLoaded = position != -1;
      if (!templateLoaded) {
        templateData.DisposeComponents();
        templateData.ResetParameters(true);
      }
    }
    if (!templateLoaded) {
      templateData.ResetParameters(true);
      templateData.SetElementNumber(n);
    }

    // The two merged.
    merged.DisposeComponents();
    if (templateLoaded) {
      // The template forms the base and the element's own data is laid over it. The background is
      // taken over separately afterwards.
      Merge(merged, templateData, true);
      ImportTemplate(merged, own, 1);
      TElementParameters parameters = merged.Parameters();
      TakeOwnBackground(parameters, own.Parameters());
      // The template flags shown are the element's own: they are what its menu checks
      // and toggles, and what is saved back with its own data.
      parameters.ChangeMark = own.Parameters().ChangeMark;
      merged.SetParameters(parameters);
    } else {
      // With no template loaded, the merged set comes from the element's own data alone.
      Merge(merged, own, true);
    }
    CheckTaskStatus(merged, record);
    merged.SetElementNumber(n);
    merged.ClearModified();  // built for showing only
  } catch (const std::exception& e) {
    ReportException("Error merging component data", &e);
  }
}

// Repairs a template number that names no live member and returns true when the number was
// changed. The standard template takes its place if it can be found by name, otherwise the number
// becomes 0. Each change adds a line to the report. A number of 0 is a valid choice and is left
// alone.
bool TDatabase::CheckTemplateName(std::int32_t& templateMember, std::int32_t standard, std::string& report,
                                  const std::string& name) {
  try {
    if (templateMember == 0) return false;
    TRegistry& registry = RequireRegistry(*this, rkTemplate);
    if (LiveMember(registry, templateMember)) return false;
    // The cast is not checked at run time: the registry of kind rkTemplate has to be a
    // TTemplateRegistry.
    auto& templates = static_cast<TTemplateRegistry&>(registry);
    templates.StandardTemplate(standard);
    std::int32_t found = 0;
    const std::string standardName = StandardTemplateName(standard);
    if (!standardName.empty() && templates.FindMember(standardName, found) && found > 0) {
      templateMember = found;
      std::int32_t member = found;
      report += "\r\n" + ("Missing " + name + " template replaced with \"") + templates.GetMemberShortText(member) + "\"";
      return true;
    }
    templateMember = 0;
    report += "\r\n" + ("Deleted " + name + " template");
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot check " + name + " template", &e);
    return false;
  }
}

// Gives an element the passed template, or the category's when none was passed and AutoApply is
// not 0. If both numbers are 0, the element keeps the template it has.
void TDatabase::ApplyCategoryTemplate(std::int32_t n, std::int32_t templateMember, const TCategoryRecord& category) {
  try {
    if (templateMember == 0 && category.AutoApply == 0) return;
    const std::int32_t categoryTemplate = GetCategoryTemplate(category, GetElementType(n));
    if (templateMember == 0 && categoryTemplate == 0) return;
    // The question is asked only when the passed template is the category's own and AutoApply is
    // 1. Any answer but yes leaves the element unchanged.
    if (category.AutoApply == 1 && templateMember == categoryTemplate) {
      std::int32_t member = templateMember;
      TRegistry& templates = RequireRegistry(*this, rkTemplate);
      if (AskYesNoCancel("Apply category template?\r\nTemplate=" + templates.GetMemberShortText(member)) != idYes) {
        return;
      }
    }
    if (templateMember == 0) templateMember = categoryTemplate;
    SetTemplate(n, templateMember);
  } catch (const std::exception& e) {
    ReportException("Cannot apply category template to " + DescribeElement(n), &e);
  }
}

// ---- Element types ------------------------------------------------------------------------------------

void TDatabase::SetElementType(std::int32_t n, TElementType type, bool ask, bool notify) {
  TStoreOperation storeOperation;
  try {
    TElementFileScope files(*this);
    TItemInfo record{};
    if (!ReadElementData(n, record)) return;
    if (record.Type == type) return;
    bool proceed = record.Status != esDeleted;
    // The element leaves the distributions under its old type and returns at the end under the
    // type it then has. The two calls have to stay paired, also when the change was refused, or
    // the element would drop out of the counts.
    UpdateDistributions(record, -1);

    if (proceed && record.Type == etTask) {
      if (ask && AskYesNo("Delete associated task?") != idYes) {
        proceed = false;
      } else {
        // An element that stops being a task loses its entry in the tasklist. As equal types
        // returned earlier, this step and the adding below do not both run.
        DeleteElementTask(n);
      }
    }
    if (proceed && type == etTask) {
      if (ask && AskYesNo("Do you want to add the element to the current tasklist?\r\n" + DescribeElement(n) + "\r\n" +
                          "Tasklist=" + WideToUtf8(TasklistTitle(CollectionOptions().currentTasklist))) != idYes) {
        proceed = false;
      } else {
        AddElementToTasklist(n, CollectionOptions().currentTasklist);
      }
    }

    if (proceed) {
      if (std::int32_t* counter = Hooks().ChangeCounter()) ++*counter;
      // The task operations rewrote the record's component position: read it again.
      ReadElementData(n, record);
      const TElementType oldType = record.Type;
      // The conversion runs while the record still holds the old type, so it sees both the old and
      // the new one.
      ConvertElementAFactor(record, type);
      record.Type = type;
      // The item count and the lists follow only a successful write, so they do not run ahead of
      // the stored record.
      if (WriteElementData(n, record)) {
        if (oldType == etItem) --Header().Items;
        if (type == etItem) ++Header().Items;
        // A memorized element that is due moves to the outstanding list of its new type.
        if (record.Status == esMemorized && Today() >= record.LastRepetition + record.Interval) {
          TQueue* oldList = oldType == etItem ? OutstandingItems() : OutstandingTopics();
          TQueue* newList = type == etItem ? OutstandingItems() : OutstandingTopics();
          if (oldList) oldList->RemoveElement(n);
          if (newList) newList->AddElement(n, false);
        }
      }
    }

    UpdateDistributions(record, +1);
    if (notify) Hooks().ElementChanged(*this, n);
  } catch (const std::exception& e) {
    ReportException("Cannot change element type for " + DescribeElement(n), &e);
  }
}

// These three neither ask nor notify: making an item of a task deletes the task at once, and the
// caller has to refresh the display.
void TDatabase::MakeItem(std::int32_t n) { SetElementType(n, etItem, false, false); }
void TDatabase::MakeTopic(std::int32_t n) { SetElementType(n, etTopic, false, false); }
void TDatabase::MakeTask(std::int32_t n) { SetElementType(n, etTask, false, false); }

// ---- Copies of component data ------------------------------------------------------------------------

void TDatabase::CopyComponentData(std::int32_t source, std::int32_t destination, bool copyTask) {
  TStoreOperation storeOperation;
  try {
    TItemInfo from{};
    if (!ReadElementData(source, from)) return;
    std::int32_t tasklist = 0;
    std::int32_t newTask = 0;
    if (copyTask && from.Type == etTask) {
      std::int32_t task = 0;
      GetTaskData(source, task, tasklist);
      if (tasklist > 0) newTask = AddTaskForElement(destination, tasklist);
    }

    // The destination's old data releases its members.
    {
      TComponentData old(*this);
      TDisposeOnExit dispose(old);
      if (old.LoadElement(destination)) UnregisterUsers(old);
    }

    TComponentData data(*this);
    TDisposeOnExit dispose(data);
    std::int32_t position = from.ComponentPosition;
    data.LoadComponentData(source, "", position);
    data.SetElementNumber(destination);
    TElementParameters p = data.Parameters();
    // A source without a reference becomes the reference of its copy. Copying element 40 gives the
    // copy 40, but if 40 itself refers to 12, the copy refers to 12 as well.
    if (p.Hyperlink == 0) p.Hyperlink = source;
    // The loaded numbers name the source's task. They are cleared so that two elements do not
    // claim the same one.
    p.Tasklist = 0;
    p.Task = 0;
    data.SetParameters(p);
    ClearReadPoint(data);
    RegisterUsers(data);
    // The copy's own task (none without the copy-task case): the element joins the
    // tasklist's users and its task's description as every element with a task does.
    qv::SetTask(data, newTask, tasklist, true);

    // The record is read only after Save, so writing it below does not put back an outdated
    // component position. A source without data leaves the destination at -1.
    TItemInfo to{};
    if (from.ComponentPosition != -1) {
      data.Save(destination);
      if (!ReadElementData(destination, to)) return;
    } else {
      if (!ReadElementData(destination, to)) return;
      to.ComponentPosition = -1;
    }
    to.Ordinal = from.Ordinal;
    to.ForgettingIndex = from.ForgettingIndex;
    // SetElementType converts the A-Factor between types, so the number is copied only where both
    // elements have the same type.
    if (to.Type == from.Type) to.AFactor = from.AFactor;
    if (to.Template != from.Template) {
      // The destination leaves its own template, if it had one, for the source's.
      TRegistry& templates = RequireRegistry(*this, rkTemplate);
      std::int32_t old = to.Template;
      if (old > 0) templates.RemoveMemberUser(old, destination);
      std::int32_t added = from.Template;
      if (added > 0) templates.AddMemberUser(added, destination);
      to.Template = added;
    }
    WriteElementData(destination, to);
  } catch (const std::exception& e) {
    ReportException("Cannot copy element component data\r\nSource=" + Num(source) + "\r\n" + "Destin=" + Num(destination),
                    &e);
  }
}

// ---- Questions about component data ------------------------------------------------------------------

std::int32_t TDatabase::GetReference(std::int32_t n) {
  // Loads into the database's shared component data and disposes of it on the way out, so it must
  // not be called while that object is in use. An element whose data does not load gives 0, like
  // one without a reference.
  TComponentData& data = ComponentData();
  try {
    TDisposeOnExit dispose(data);
    return data.LoadElement(n) ? data.Parameters().Hyperlink : 0;
  } catch (const std::exception& e) {
    ReportException("Error getting reference data\r\n" + DescribeElement(n), &e);
    return 0;
  }
}

bool TDatabase::IsArticle(std::int32_t n) {
  try {
    const TElementType type = GetElementType(n);
    // An article is a topic or task that refers to no other element. Copies made by
    // CopyComponentData carry a reference and do not count.
    return (type == etTopic || type == etTask) && GetReference(n) == 0;
  } catch (const std::exception& e) {
    ReportException("Cannot access article data for " + DescribeElement(n), &e);
    return false;
  }
}

// Puts the length of the element's own texts into item or other, according to the type the caller
// passes, and leaves the other output at 0.
void TDatabase::GetTextSizes(std::int32_t n, TElementType type, std::int64_t& other, std::int64_t& item) {
  other = 0;
  item = 0;
  try {
    if (!ElementExists(n)) return;
    TComponentData own(*this);
    TComponentData templateData(*this);
    TComponentData merged(*this);
    TDisposeOnExit disposeOwn(own);
    TDisposeOnExit disposeTemplate(templateData);
    TDisposeOnExit disposeMerged(merged);
    MergeComponentData(n, own, templateData, merged);
    // Only the element's own components are measured; texts that come from its template are not
    // counted.
    if (own.ComponentCount() == 0) return;
    (type == etItem ? item : other) += ComponentTextsLength(*this, own);
  } catch (const std::exception& e) {
    ReportException("Error computing element texts sizes", &e);
  }
}

bool TDatabase::HasComponents(std::int32_t n) {
  try {
    TItemInfo record{};
    // A record that cannot be read was reported as fatal by the reader.
    if (!ReadElementData(n, record)) return true;
    return record.ComponentLength > 46;
  } catch (const std::exception& e) {
    FatalError("Cannot check component count for " + DescribeElement(n), &e);
    return true;
  }
}

// ---- What titles and templates ask of the rest of the program: the defaults --------------------------

TComponentData* TDatabaseServices::DisplayedComponentData(TDatabase&, std::int32_t) { return nullptr; }
// SetTemplate calls this after each successful pass, even for an unchanged number. A program that
// shows no element can leave the default, as nothing is returned.
void TDatabaseServices::SetDisplayedTemplate(TDatabase&, std::int32_t, std::int32_t) {}

}  // namespace qv
