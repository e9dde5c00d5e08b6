// The registry window's work on its current subset, without the window: titles and
// captions, finding the next member that holds a text, replacing in every member,
// finding all members that hold a text, extracting checked members, sorting by use,
// priority or file size, a random pick, deleting unused members, the UTF-8 codes of a
// name and the size statistics report. Each reports its own failure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/strings.h"
#include "registries/registry_records.h"

namespace qv {

class TDatabase;
class TRegistry;

// The first live member of the registry from 1 up that is not `given`; 0 when there is
// none (another category or tasklist to make current).
std::int32_t FirstOtherLiveMember(TRegistry& registry, std::int32_t given);

// "Text Registry", "Image registry", ... (the lexicon's title given by the caller).
std::string RegistryTitle(TRegistryKind kind);
// The title, " Subset n" when the current subset is not 0, then " (" + size + " members)".
std::string RegistryCaption(TRegistry& registry, const std::string& lexiconTitle = "Lexicon");

// The index of the first member after `start` (down) or before it (up) whose stored text
// holds the UTF-8 text; 0 when none ("Text not found" and the text are then reported,
// unless `quiet`). An empty text gives 0 silently.
std::int32_t FindNextMember(TRegistry& registry, const std::string& utf8Text, TFindOptions options,
                            std::int32_t start, bool quiet = false);

// Replaces the text by the replacement in every member from `start` on in the direction
// of the options: each match of a member's text once, left to right, and never again in
// what a replacement wrote (a replacement may hold the text). An empty text gives 0.
// Reports the number of substitutions or "Text not found". The number of substitutions.
int ReplaceInAllMembers(TRegistry& registry, const std::u16string& find, const std::u16string& replacement,
                        TFindOptions options, std::int32_t start);
// Replaces the text in the one member (the count).
int ReplaceInOneMember(TRegistry& registry, std::int32_t member, const std::u16string& find,
                       const std::u16string& replacement, TFindOptions options);

// Writes to subset k the members of the current subset whose stored text holds the UTF-8
// text, in name order; the number found ("Text not found" when 0; the subset file is
// then left out).
std::int32_t SelectContaining(TRegistry& registry, const std::string& utf8Text, TFindOptions options, int k);
// Whether find all searches the registry's text pool instead of scanning member by member:
// when the current subset holds at least total / d members, d = n^2.5 + 1 (at most 400)
// for a text of n characters. Short texts in large subsets go to the pool, long texts and
// small subsets to the member scan.
bool FindAllScansPool(std::int32_t total, std::int32_t current, std::size_t textLength);
// Writes to subset k the members of the current subset, in its order, whose entry in
// `checked` (indexed by member number) is not 0. The number written.
std::int32_t ExtractCheckedMembers(TRegistry& registry, const std::vector<std::uint8_t>& checked, int k);

// Sorting keys: 0 use frequency, 1 priority, 2 file size.
enum TRegistrySortMode : int { smFrequency = 0, smPriority = 1, smFileSize = 2 };
// The .SRT file of the last sort result.
std::string SortResultFile(TRegistry& registry);
// Writes every undeleted member into the .SRT file, largest key first; false when it
// failed or was cancelled.
bool SortRegistry(TDatabase& db, TRegistry& registry, int mode);
// The key of one member in a mode.
std::int32_t MemberSortKey(TDatabase& db, TRegistry& registry, std::int32_t member, int mode);

// The index of a random member of the current subset other than `currentIndex`, drawn
// by `draw` (uniform in [0, 1)); 0 when the subset holds fewer than 2 members or 80 draws
// found no live member.
std::int32_t RandomPick(TRegistry& registry, std::int32_t currentIndex, const std::function<double()>& draw);

// Asks about every member that nobody uses (Yes, No, Cancel, All) and deletes the agreed
// ones, writing each to the report "DeleteUnusedMembers-<base>". The number deleted.
int DeleteUnusedMembers(TRegistry& registry, const std::string& reportFile);

// "Name: ..." with the stored bytes and their codes.
std::string Utf8CodesText(TRegistry& registry, std::int32_t member);

// The size statistics report of the registry.
std::string SizeStatisticsReport(TDatabase& db, TRegistry& registry);

}  // namespace qv

namespace qv {

// The category editor's typed values: a forgetting index (0, the collection's default,
// for an empty or non-numeric text; otherwise kept within 3..20), and an ordinal (nothing
// when the text is not a number; otherwise kept within 0..1,000,000).
std::uint8_t CategoryForgettingIndex(const std::string& text);
std::optional<double> CategoryOrdinal(const std::string& text);
// The tasklist editor's typed defaults (nothing when the text is not a number): a task's
// time kept within 0.1..1000, its value within 0..10,000.
std::optional<double> TasklistDefaultTime(const std::string& text);
std::optional<double> TasklistDefaultValue(const std::string& text);

}  // namespace qv

namespace qv {

class TTwinRegistries;
// The collection's phonetic pair (through its source registry); nullptr when none.
TTwinRegistries* PhoneticPairOf(TDatabase& db);

}  // namespace qv
