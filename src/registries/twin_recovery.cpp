/*
 * Repairs the user lists that tie the two halves of a phonetic pair together, one direction per
 * pass. RecoverTwinRegistry opens the report and a progress box sized for both halves, then calls
 * CheckTwinAssociations twice with the halves swapped. A pass reads its first registry and adds
 * users only in the second, so the later pass also works on the links that the earlier one added.
 */
#include "registries/twin_recovery.h"

#include <exception>
#include <string>

#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "registries/registry_kinds.h"

namespace qv {

void CheckTwinAssociations(TProgressBox& box, TRegistry& a, TRegistry& b, std::int32_t offset) {
  TQueue associations;
  TQueue users;
  registry_detail::TFilesBracket openA(a);
  registry_detail::TFilesBracket openB(b);
  const std::int32_t count = a.GetMemberCount();
  for (std::int32_t i = 1; i <= count; ++i) {
    // Progress and cancelling are handled at each tenth member number; with offset 200, member 30
    // shows as 230.
    if (i % 10 == 0) {
      box.ShowDone(offset + i);
      if (box.Break()) break;
    }
    if (a.IsDeleted(i)) continue;
    a.GetNoOfUser(i, associations, false);
    const std::int32_t partner = a.GetFilespaceSlot(i);
    // A member without a partner is only warned about; the users gathered above are still checked.
    if (partner != 0)
      associations.AddElement(partner, true);
    else
      box.ReportMessage("Warning! No association for " + a.DescribeMember(i), false);
    for (int k = 1; k <= associations.Count(); ++k) {
      std::int32_t g = associations.GetElement(k);
      // Numbers outside the other half are skipped before they are used to reach a member there.
      if (g <= 0 || g > b.GetMemberCount()) continue;
      b.GetNoOfUser(g, users, false);
      if (users.Contains(i)) continue;
      // Described before the addition, so the message shows the member as it was found.
      const std::string described = b.DescribeMember(g);
      b.AddMemberUser(g, i);
      box.ReportMessage("Cannot find " + a.DescribeMember(i) + " among users of " + described, true);
    }
  }
}

void RecoverTwinRegistry(TTwinRegistries& twins, std::uint8_t direction) {
  TRegistry* source = twins.Source();
  TRegistry* transcription = twins.Transcription();
  if (source == nullptr || transcription == nullptr) return;
  // The checkup runs also when no report is written.
  OpenReportFile("rectwin", true);
  {
    TCurrentProgress progress("Recovering twin registry",
                              std::int64_t{source->GetMemberCount()} + transcription->GetMemberCount());
    TProgressBox& box = progress.Box();
    try {
      if (direction == 1) {
        CheckTwinAssociations(box, *source, *transcription, 0);
        CheckTwinAssociations(box, *transcription, *source, source->GetMemberCount());
      } else {
        CheckTwinAssociations(box, *transcription, *source, 0);
        CheckTwinAssociations(box, *source, *transcription, transcription->GetMemberCount());
      }
    } catch (const std::exception&) {
      ReportError("Error recovering twin registry");
    }
  }
  // Reached after a failure too, since the exception is caught above; the progress object has
  // already gone out of scope.
  CloseReportFile(true);
}

}  // namespace qv
