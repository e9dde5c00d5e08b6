// What the registry targets share: the registries' files read in use on the kept-open
// collection, and the registry objects brought in line with their files again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "collection/categories.h"
#include "collection/database.h"
#include "foundation/access_mode.h"
#include "foundation/queue.h"
#include "collection/damage_checks.h"
#include "fuzz/fuzz_support.h"
#include "registries/category_registry.h"
#include "registries/registry.h"
#include "registries/rich_members.h"

namespace qv::fuzz {

// The registry's files held open for the life of the object, as the program holds them
// around a loop over many members: they are opened (and read when they changed) once.
class THeldRegistry {
 public:
  explicit THeldRegistry(TRegistry* registry) : registry_(registry) {
    if (registry_) registry_->OpenFiles(opened_);
  }
  ~THeldRegistry() {
    if (registry_) registry_->CloseFiles(opened_);
  }
  THeldRegistry(const THeldRegistry&) = delete;
  THeldRegistry& operator=(const THeldRegistry&) = delete;

 private:
  TRegistry* registry_;
  bool opened_ = false;
};

// The first members of the registry as the registry window shows them: the name, the use
// count and the users, a category's or tasklist's record, a text's RTF document; and a
// name search in its main index.
inline void ReadRegistryMembers(TRegistry& registry) {
  const std::int32_t members = std::min<std::int32_t>(registry.GetMemberCount(), 16);
  TQueue users;
  for (std::int32_t m = 1; m <= members; ++m) {
    std::int32_t member = m;
    registry.GetMemberText(member);
    registry.GetReferenceCount(m);
    // The users of the first two members: a damaged user list is walked up to its bound
    // (1500 nodes, each user's element read), the same walk for every member.
    if (m <= 2) {
      registry.GetNoOfUser(m, users, false);
      bool singleUse = false;
      registry.GetFirstUser(m, singleUse);
    }
    member = m;
    if (registry.Kind() == rkCategory) {
      TCategoryRecord record{};
      static_cast<TCategoryRegistry&>(registry).ReadCategory(member, record);
    } else if (registry.Kind() == rkTasklist) {
      TTasklistRecord record{};
      static_cast<TTasklistRegistry&>(registry).ReadTasklist(member, record);
    } else if (registry.Kind() == rkText) {
      ReadMemberRTF(registry, m);
    }
  }
  std::int32_t found = 0;
  registry.FindMember("Answer", found);
}

// A registry file chosen by the input's first byte among `candidates`, the rest of the
// input its bytes, read on the kept-open collection: the open's check of the registry's
// member file and text pool, the first members of the registry, and for the text registry every
// element's title and component texts. A registry object keeps what its construction
// read (the member count, the main index .ptr): it is brought in line with the input's
// file first, as the open would construct it, and with the made file again afterwards,
// so that no run sees what an earlier input left in memory.
inline void RunRegistryReaders(const std::vector<std::string>& candidates, std::string_view input) {
  if (candidates.empty() || input.empty()) return;
  TFuzzCollection& collection = TFuzzCollection::Instance();
  // The made files of the registries, read while the kept-open collection is as made
  // (opened restored, when an earlier run left it closed).
  static const std::map<std::string, std::string> made = [&] {
    collection.OpenShared();
    std::map<std::string, std::string> files;
    for (const std::string& name :
         collection.FilesWhere([](const std::string& name) { return name.starts_with("fuzz/registry/"); }))
      files[name] = ReadFile(FuzzHome() / name);
    return files;
  }();
  const std::string& file = candidates[static_cast<std::uint8_t>(input[0]) % candidates.size()];
  // The registry of the file: "fuzz/registry/<base>.<extension>".
  const std::string name = file.substr(file.rfind('/') + 1);
  const std::string base = name.substr(0, name.rfind('.'));
  // The registry's record file (categories, tasklists) goes with it, as made: the records
  // that opening the registry appends for members that have none are put back with the
  // input's file.
  std::vector<std::pair<std::string, std::string_view>> files{{file, input.substr(1)}};
  const std::string records = "fuzz/registry/" + base + ".dat";
  if (records != file && made.count(records)) files.emplace_back(records, made.at(records));
  collection.RunReadersOver(files, input, [&](TDatabase& db) {
    TRegistry* registry = nullptr;
    for (std::uint8_t kind = rkText; kind <= rkTasklist && !registry; ++kind)
      if (TRegistry* candidate = db.GetRegistry(kind); candidate && candidate->BaseName() == base) registry = candidate;
    // Read access, as the open leaves a collection whose check found damage: the reading
    // writes nothing (no records appended, nothing through the journal), so that the
    // collection stays open for the next run. The whole cycle reads in full access.
    const TAccessMode mode = AccessMode();
    SetAccessMode(amRead);
    const TCategoryCache cache = CategoryCache();
    // The open's check of the registry's member file and text pool (the other registries'
    // files are as made).
    FindRegistryDamage(db, base + ".mem");
    ClearDamage(db);
    if (registry) {
      // Opening the registry's files reads those that changed: the registry is in line
      // with the input's file. They and the element file stay open meanwhile, as around
      // any loop over the members or the elements.
      const THeldRegistry held(registry);
      if (name.ends_with(".ptr")) registry->ReloadSubset(0);
      const TElementFileScope elements(db);
      ReadRegistryMembers(*registry);
      if (registry->Kind() == rkText) TFuzzCollection::ReadElements(db);
    }
    CategoryCache() = cache;
    for (const auto& [written, bytes] : files) WriteFile(FuzzHome() / written, made.at(written));
    // The registry object read again from the files as made, as the open constructs it.
    if (registry) {
      bool opened = false;
      registry->OpenFiles(opened);
      registry->CloseFiles(opened);
      if (name.ends_with(".ptr")) registry->ReloadSubset(0);
    }
    SetAccessMode(mode);
  });
}

}  // namespace qv::fuzz
