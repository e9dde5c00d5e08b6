// Member users: the use count of each member and its list of users in <base>.lst. A
// list runs from the newest user to the oldest; at most 499 users are recorded per
// member while the use count keeps counting; every walk stops after 1500 nodes, so a
// damaged list that runs in a circle cannot hold the program.
#include <climits>
#include <stdexcept>

#include "collection/collection_options.h"
#include "foundation/cp1252.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/system_info.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "registries/registry_kinds.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;
using registry_detail::TScopedProgress;

namespace {

std::string DeletedMemberLines(TRegistryKind kind, std::int32_t member, std::int32_t user) {
  return "\r\n   Registry: " + RegistryKindName(kind) + "\r\n   Posit: " + Num(member) + "\r\n   Used by: " +
         RegistryHost().DescribeElement(user);
}

}  // namespace

// Counts one more use and puts the user at the head of the member's list. `n` follows
// redirections, so the caller gets back the number that was credited, or 0 if that member is
// deleted. A user of 0 or less raises the count without being listed.
void TRegistry::AddMemberUser(std::int32_t& n, std::int32_t user) {
  if (n == 0) return;
  if (CheckPosition(n)) return;
  TFilesBracket files(*this);
  try {
    ResolveRedirection(n, user);
    TRegistryMember record = ReadMember(n);
    if (record.TextPos == 0) {
      ReportWarning("Warning! Use increment requested for a deleted member" + DeletedMemberLines(kind_, n, user));
      n = 0;
      return;
    }
    // Tested before the increment, since overflowing a signed integer is undefined; the throw
    // leaves the stored record as it was.
    if (record.UseCount == INT32_MAX) throw std::overflow_error("Use count overflow");
    ++record.UseCount;
    // The raised count is tested: with a limit of 500, the 499th use is still listed and the 500th
    // is only counted.
    if (user > 0 && record.UseCount < kMaxUsers) {
      const TUserNode node{user, record.FirstUser};
      // Nodes are numbered from 1, which leaves 0 to end a list: with 12 nodes in the file the new
      // one is number 13.
      const auto number = static_cast<std::int32_t>(lst_.RecordCount<TUserNode>()) + 1;
      WriteNode(number, node);
      record.FirstUser = number;
    }
    // Written after the node, so the member never points at a node that is not there yet; if
    // writing the node throws, the old count stands.
    WriteMember(n, record);
  } catch (const std::exception& e) {
    ReportException("Cannot add member user " + Num(user) + " at position " + Num(n), &e);
  }
}

// Takes back one use. The count falls even if the user is not in the list, as happens for uses
// beyond the recording limit. Only the first matching node is unlinked, so a user listed twice
// stays listed once. `n` comes back redirected, or as 0 for a deleted member.
void TRegistry::RemoveMemberUser(std::int32_t& n, std::int32_t user) {
  if (n == 0) return;
  // The comment registry is filled out to the text registry's numbers only on demand.
  if (kind_ == rkComment && n > memberCount_) return;
  if (CheckPosition(n)) return;
  TFilesBracket files(*this);
  try {
    ResolveRedirection(n, user);
    TRegistryMember record = ReadMember(n);
    if (record.TextPos == 0) {
      ReportWarning("Warning! Removing a reference to a deleted registry member" + DeletedMemberLines(kind_, n, user));
      n = 0;
      return;
    }
    if (record.UseCount <= 0) return;
    --record.UseCount;
    if (record.UseCount == 0) {
      // With the last use gone the whole list is let go without a walk. The zero count is stored
      // first, so it holds even where the member may not be deleted.
      record.FirstUser = 0;
      WriteMember(n, record);
      if (MayRemoveUnused(n)) DeleteMember(n, false);
      return;
    }
    if (user > 0 && record.FirstUser > 0) {
      TUserNode head = ReadNode(record.FirstUser);
      if (head.User == user) {
        record.FirstUser = head.Next;
      } else {
        // The list links one way only, so `previous` trails the walk to give the node to relink.
        // `walked` starts at 1 because the head has been read already.
        std::int32_t previous = record.FirstUser;
        std::int32_t node = head.Next;
        int walked = 1;
        while (node > 0) {
          if (++walked > kMaxUserNodes) {
            ReportRegistryError(*this, "Circular user list at " + DescribeMember(n));
            break;
          }
          const TUserNode current = ReadNode(node);
          if (current.User == user) {
            // Read again so that only its link changes. In a list 9, 8, 7, removing 8 makes 9
            // point to 7; the node of 8 stays in the file, unlinked.
            TUserNode before = ReadNode(previous);
            before.Next = current.Next;
            WriteNode(previous, before);
            break;
          }
          previous = node;
          node = current.Next;
        }
      }
    }
    WriteMember(n, record);
  } catch (const std::exception& e) {
    ReportException("Cannot remove member user " + Num(user) + " from position " + Num(n), &e);
  }
}

// `index` is a place in the main index, not a member number; another current subset is reported,
// but the call goes on. With a user given, the result is the member after redirection, or 0 if it
// is deleted.
std::int32_t TRegistry::AddIndexUser(std::int32_t index, std::int32_t user) {
  if (currentSubset_ != 0) ReportError("SubsetNo<>0 at AddIndexUser");
  std::int32_t member = GetSubsetMember(index);
  if (user != 0) AddMemberUser(member, user);
  return member;
}

// Redirections are not followed: the count is that of record `n` itself, and 0 for a deleted
// member or a failed read.
std::int32_t TRegistry::GetReferenceCount(std::int32_t n) {
  if (CheckPosition(n)) return 0;
  TFilesBracket files(*this);
  try {
    const TRegistryMember record = ReadMember(n);
    return record.TextPos == 0 ? 0 : record.UseCount;
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot detect reference count for item " + Num(n));
    return 0;
  }
}

// Fills `users` from the oldest recorded user to the newest. An error or a cancel leaves those
// read so far, so a short result is no proof of few uses.
void TRegistry::GetNoOfUser(std::int32_t n, TQueue& users, bool progress) {
  users.Clear(false);
  if (n == 0 || CheckPosition(n)) return;
  TProgressBox* box = nullptr;
  if (progress) {
    // The caller must have opened the box; without one the walk goes on unshown and cannot be
    // cancelled.
    box = dynamic_cast<TProgressBox*>(CurrentProgressBox());
    if (!box) ReportBug("ProgressBox=nil at TRegistry.GetNoOfUser");
  }
  TFilesBracket files(*this);
  try {
    // The translation registry keeps no lists: member n's users are those of text member n.
    TRegistry* owner = this;
    if (kind_ == rkTranslation) {
      owner = RegistryHost().GetRegistry(rkText);
      if (!owner) throw std::runtime_error("No text registry");
    }
    TFilesBracket ownerFiles(*owner);
    std::int32_t node = owner->ReadMember(n).FirstUser;
    int walked = 0;
    while (users.Count() < kMaxUsers && node >= 1) {
      if (++walked > kMaxUserNodes) {
        ReportRegistryError(*this, "Circular user list at " + DescribeMember(n));
        break;
      }
      if (box && walked % 80 == 0) {
        box->ShowDone(walked);
        if (box->Break()) break;
      }
      const TUserNode record = owner->ReadNode(node);
      // The list is read newest first, so putting each user in front restores the order of adding:
      // 9, 8, 7 becomes 7, 8, 9.
      users.PutFirst(record.User);
      node = record.Next;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot get topic list for " + DescribeMember(n), &e);
  }
}

// Hangs the first list behind the tail of the second and returns the new head, or 0 on failure.
// The lists must share no node, or the join would close a circle. Use counts are left to the
// caller.
std::int32_t TRegistry::MergeUserLists(std::int32_t firstHead, std::int32_t secondHead) {
  if (firstHead == 0) return secondHead;
  if (secondHead == 0) return firstHead;
  SetHourglassCursor();
  TFilesBracket files(*this);
  try {
    std::int32_t node = secondHead;
    TUserNode record = ReadNode(node);
    // Bounds the search for the tail: if the chain has not ended by node 501, the first list is
    // joined there and replaces the rest.
    for (int visited = 1; record.Next != 0 && visited < kMaxUsers + 1; ++visited) {
      node = record.Next;
      record = ReadNode(node);
    }
    record.Next = firstHead;
    WriteNode(node, record);
    return secondHead;
  } catch (const std::exception& e) {
    ReportException("Error merging user lists", &e);
    return 0;
  }
}

void TRegistry::ListUsers(std::int32_t n, std::vector<TUserLine>& lines, bool progress) {
  try {
    std::unique_ptr<TScopedProgress> box;
    const std::int32_t capped = std::min<std::int32_t>(GetReferenceCount(n), kMaxUsers);
    if (progress && capped >= 30) box = std::make_unique<TScopedProgress>("Collecting elements", 5LL * capped);
    TQueue users;
    GetNoOfUser(n, users, progress && box);
    lines.clear();
    TRegistry* texts = kind_ == rkLexicon ? RegistryHost().GetRegistry(rkText) : nullptr;
    for (int i = 1; i <= users.Count(); ++i) {
      if (box && i % 20 == 0) {
        box->Box().ShowDone(4LL * i + capped);
        if (box->Box().Break()) break;
      }
      const std::int32_t user = users.GetElement(i);
      TUserLine line;
      line.user = user;
      if (kind_ == rkLexicon) {
        std::string text;
        if (texts) {
          // A copy, because the text lookup may redirect its argument while the line must keep the
          // recorded number.
          std::int32_t member = user;
          text = texts->GetMemberShortText(member);
          if (text.empty() && texts->IsDeleted(user)) text = "#deleted#";
        }
        line.text = Cp1252ToWide("#" + Num(user) + ": " + text);
      } else {
        line.text = RegistryHost().ElementTitle(user);
      }
      lines.push_back(std::move(line));
    }
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot enumerate over registry topics at " + DescribeMember(n));
  }
}

// Gives the newest user that is not deleted; if all those walked are deleted, the last one
// reached. `singleUse` rests on the count alone, so it may be true even when no user is recorded
// and 0 is returned.
std::int32_t TRegistry::GetFirstUser(std::int32_t n, bool& singleUse) {
  singleUse = false;
  if (n == 0) return 0;
  TFilesBracket files(*this);
  try {
    const TRegistryMember record = ReadMember(n);
    singleUse = record.UseCount < 2;
    std::int32_t node = record.FirstUser;
    if (node < 1) throw std::runtime_error("No recorded user");
    TUserNode current = ReadNode(node);
    for (int walked = 1; UserCountsAsDeleted(current.User) && current.Next != 0 && walked < kMaxUserNodes; ++walked) {
      current = ReadNode(current.Next);
    }
    return current.User;
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot get first element");
    return 0;
  }
}

// What a user number means depends on the kind: a text member for the lexicon, a member of the
// partner registry for the phonetic pair, otherwise an element.
bool TRegistry::UserCountsAsDeleted(std::int32_t user) {
  switch (kind_) {
    case rkLexicon: {
      TRegistry* texts = RegistryHost().GetRegistry(rkText);
      return texts && texts->IsDeleted(user);
    }
    case rkPhoneticSource:
    case rkPhoneticTranscription:
      return false;
    default:
      return RegistryHost().IsElementDeleted(user);
  }
}

// Decides whether a member whose count fell to 0 is deleted: some kinds go unasked, some are kept,
// and the rest depend on the quiet switch or the answer.
bool TRegistry::MayRemoveUnused(std::int32_t n) {
  switch (kind_) {
    case rkText:
    case rkLexicon:
    case rkTranslation:
    case rkPhoneticSource:
    case rkPhoneticTranscription:
    case rkComment:
      return true;
    case rkTemplate:
    case rkCategory:
    case rkTasklist:
      return false;
    default:
      break;
  }
  // The collection's default background is in use though no element names it.
  if (kind_ == rkImage && n == CollectionOptions().background) return false;
  if (RegistrySwitches().Quiet) return true;
  try {
    std::int32_t member = n;
    // Only a plain No keeps the member; any other answer removes it, as does a failure while
    // asking.
    return AskYesNo("Remove unused member from " + baseName_ + " registry?\r\nMember=" +
                    GetMemberShortText(member)) != idNo;
  } catch (const std::exception&) {
    ReportError("Cannot assert deletability " + DescribeMember(n));
    return true;
  }
}

// ---- The phonetic pair's partner users --------------------------------------------------------

void TTwinRegistries::ListPartnerUsers(int side, std::int32_t member, std::vector<TUserLine>& lines) {
  lines.clear();
  try {
    // Each registry of the pair records members of the other as its users, so the list comes from
    // one side and the texts from the other.
    TRegistry* users = side == 1 ? source_.get() : transcription_.get();
    TRegistry* texts = side == 1 ? transcription_.get() : source_.get();
    if (!users || !texts) throw std::runtime_error("No phonetic registries");
    TQueue partners;
    users->GetNoOfUser(member, partners, false);
    for (int i = 1; i <= partners.Count(); ++i) {
      std::int32_t partner = partners.GetElement(i);
      TUserLine line;
      // Set before the text is fetched, since that call may redirect `partner`.
      line.user = partner;
      line.text = Cp1252ToWide(texts->GetMemberShortText(partner));
      lines.push_back(std::move(line));
    }
  } catch (const std::exception&) {
    ReportError("Cannot enumerate over registry users at member " + Num(member));
  }
}

}  // namespace qv
