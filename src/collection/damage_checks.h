// The check of a collection's files at its open, before anything is written: a header of
// no known format, record files whose sizes disagree with the header or with each other,
// an element record whose learning data no element has, a schedule, a workload or header
// distributions that disagree with the element records, a repetition history or a
// registry cut short, an options file that is not text, and
// files or folders that lead out of the collection. What is found is said once in one
// question; the collection then opens for reading only, so that nothing of it changes
// before the user agrees to the repair (which copies the collection first).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv {

class TDatabase;
struct DataRecord;
struct TContentsNode;
struct TItemInfo;
struct TRegistryMember;
struct TRepetitionRecord;

// What the last open of the collection object found damaged, one line each; empty for a
// sound collection.
const std::vector<std::string>& DamageFound(const TDatabase& db);
// The user agreed, when the damage was shown, to have the collection repaired.
bool RepairAsked(const TDatabase& db);

// ---- The steps of an open ---------------------------------------------------------------

// Forgets what an earlier open of the object found.
void ClearDamage(const TDatabase& db);
// Why the header just read is no collection's header ("" when it may be one).
std::string HeaderDamage(const DataRecord& header, const std::string& knoPath, std::size_t bytesRead);
void AddDamage(const TDatabase& db, const std::string& found);
// The parts of the store check, each reading its own files.
enum TStoreChecks : unsigned {
  scRecordFiles = 1,   // the element and tree files, and the schedule, the workload and the
                       // header's distributions against the element records
  scHistory = 2,       // the repetition history's end, against the element records
  scRegistries = 4,    // the member files and the ends of their text pools
  scOptions = 8,       // collection.ini is text
  scLinksOut = 16,     // nothing leads out of the collection folder
  scAllStores = 31
};
// Adds what is wrong with the stores' files, reading only; the open runs every part.
void FindStoreDamage(TDatabase& db, bool headerDamaged, unsigned checks = scAllStores);
// The registry part of the check for one member file ("text.mem"): its size, and the end of
// the registry's text pool against it.
void FindRegistryDamage(TDatabase& db, const std::string& memberFile);
// With damage found: the collection turns read-only and the user is told what was found,
// once, and asked whether to repair it (`atOpen`: by the open, before anything was written).
void OfferRepairOfDamage(TDatabase& db, bool atOpen = true);
// Damage met after the open, where its checks do not look (a record overwritten in the
// middle of its file): said once, in the question that offers the repair, unless the
// collection's damage was said already or the repair runs. The store operation under way
// is given up (the next open undoes it), the collection is read-only from then on, and a
// Yes goes to the program (TDatabaseServices::RepairAgreed). True when it was said now.
bool ReportDamageMet(TDatabase& db, const std::string& found);
// An element record no element has: a type, a status or a first grade out of range, a
// forgetting index above 100%, a member, component position or history head below what
// marks none, no A-Factor (a record written by the program always has one, a deleted one
// too; one converted from an older form may not, so `withAFactor` false leaves that out),
// or a root that is deleted.
bool ElementRecordDamaged(const TItemInfo& record, std::int64_t n, bool withAFactor = true);
// A tree node no tree of `nodes` nodes has, whatever its place: a deleted flag other than
// 0 or 1, a link beyond the tree or below 0, a count below 0 or of as many nodes as the
// tree holds (or more).
bool NodeRecordDamaged(const TContentsNode& node, std::int64_t nodes);
// A member record no registry has: its text beyond the registry's text pool of `pool`
// bytes, a negative count or link.
bool MemberRecordDamaged(const TRegistryMember& member, std::int64_t pool);
// A repetition record no history has: an element or a previous record below 0, a grade
// between 7 and 127, a forgetting index above 100%. (A link beyond the file, and a record
// of another element, are the reader's and the validation's own.)
bool HistoryRecordDamaged(const TRepetitionRecord& record);
// Whether a folder of the collection's stores ("info", "registry", ...) under the collection
// folder `base` leads out of it: the open then reads nothing through it and says so in its
// one question, with the store files' own failures not said one by one.
bool StoreFolderLeadsOut(const std::string& base);
// The first part of the collection's stores under the collection folder `base` that this
// user may not write: the folder itself, a folder of its stores or a file directly in one,
// or its options file; "" when every one may be written (or the folder is not there yet).
std::string FirstUnwritableStore(const std::string& base);
// The header file when this user may not write it, else FirstUnwritableStore: what keeps
// the collection read-only (TDatabase::IsReadOnly), "" when nothing does.
std::string ReadOnlyStore(const TDatabase& db);
// True the first time an element record cannot be read in this open of the collection.
bool FirstUnreadableElement(const TDatabase& db);

}  // namespace qv
