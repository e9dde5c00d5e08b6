// A queue file (element numbers) loaded, searched, changed and saved.
#include <string>

#include "foundation/queue.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(queue) {
  using namespace qv;
  using namespace qv::fuzz;
  const auto folder = ScratchFolder();
  const std::string path = (folder / "fuzz.lst").string();
  WriteFile(path, Bytes(data, size));
  TQueue queue(path, false);
  // Integer division drops an incomplete last entry: 10 bytes must give 2 entries, 3 bytes an
  // empty queue.
  QV_FUZZ_CHECK(queue.Count() == static_cast<int>(size / 4), "count is not the file size div 4");
  const std::int32_t first = queue.PeekFirst();
  // An empty queue has no first entry to find and passes at once; otherwise any position from 1 up
  // counts as found.
  QV_FUZZ_CHECK(queue.Count() == 0 || queue.GetPosition(first) >= 1, "the first entry not found");
  queue.AddElement(7, false);
  QV_FUZZ_CHECK(queue.Contains(7), "an added element not found");
  queue.MoveTo(first, queue.Count());
  queue.PutFirst(7);
  queue.RemoveElement(first);
  queue.Reverse();
  queue.RemoveZeros();
  queue.Save();
  // Loaded from the path just saved, so the compared count has gone through the file.
  TQueue again(path, false);
  QV_FUZZ_CHECK(again.Count() == queue.Count(), "a saved queue read back with another count");
  return 0;
}
