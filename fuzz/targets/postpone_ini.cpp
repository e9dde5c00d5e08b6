// The named postpone settings of postpone.ini in the collection folder: the branch list,
// the names of every branch listed, the settings of each name loaded, one saved and
// deleted again. The collection stays open from run to run.
#include <string>

#include "collection/database.h"
#include "foundation/string_lists.h"
#include "fuzz/fuzz_support.h"
#include "scheduling/postpone.h"

QV_FUZZ_TARGET(postpone_ini) {
  using namespace qv::fuzz;
  qv::TDatabase& db = TFuzzCollection::Instance().OpenShared();
  const std::string path = qv::PostponeIniPath(db);
  WriteFile(path, Bytes(data, size));
  qv::TStringList branches;
  qv::LoadPostponeBranchList(db, branches);
  QV_FUZZ_CHECK(static_cast<std::size_t>(branches.Count()) <= size, "more branches than bytes");
  std::vector<std::int32_t> numbers{0, 1};
  for (int i = 0; i < branches.Count() && i < 64; ++i) numbers.push_back(std::atoi(branches[i].c_str()));
  for (std::int32_t branch : numbers) {
    const std::vector<std::string> names = qv::PostponeSettingsNames(db, branch);
    for (std::size_t k = 0; k < names.size() && k < 64; ++k) {
      qv::TPostponeData settings;
      qv::LoadPostponeData(db, settings, branch, names[k]);
    }
  }
  qv::LoadBranchPostponeData(db, 1);
  qv::TPostponeData settings;
  qv::LoadPostponeData(db, settings, 1, "Default");
  qv::SavePostponeData(db, settings, "Fuzz");
  qv::DeletePostponeSettings(db, 1, "Fuzz");
  return 0;
}
