/*
 * Reads the element records and the tree nodes straight from their files and holds the open
 * database to them. The records come first: they give the set of live elements, and the tree, the
 * schedule, the queues, the component data and the history chains are then each compared with that
 * set. Most disagreements are recorded and the check goes on, so one run can show several. It
 * stops early when there are no records, when the two files differ in length, or when there is no
 * text registry, since later steps index or call through these.
 */
#include "support/collection_agreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "collection/database.h"
#include "collection/repetition_history.h"
#include "foundation/queue.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "support/temp_home.h"

namespace qv::test {

void CheckCollectionAgreement(TDatabase& db, const std::string& info) {
  const auto records = ReadRecords<TItemInfo>(info + "/elinfo.dat");
  const auto nodes = ReadRecords<TContentsNode>(info + "/contents.dat");
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(nodes.size(), records.size()) << "element records and tree nodes";
  const auto count = static_cast<std::int32_t>(records.size());
  // Element numbers start at 1 and the vectors at 0, so element 1 is records[0]. Neither accessor
  // checks its range: callers must pass 1 to count.
  auto record = [&](std::int32_t n) -> const TItemInfo& { return records[static_cast<std::size_t>(n - 1)]; };
  auto node = [&](std::int32_t n) -> const TContentsNode& { return nodes[static_cast<std::size_t>(n - 1)]; };

  // The header counts the live records.
  std::set<std::int32_t> live;
  int items = 0;
  for (std::int32_t n = 1; n <= count; ++n) {
    // Element 1 counts as live whatever its status, because the tree walk starts from it.
    if (n > 1 && record(n).Status == esDeleted) {
      EXPECT_NE(node(n).Deleted, 0) << "deleted element " << n << " keeps a tree node";
      continue;
    }
    live.insert(n);
    if (record(n).Type == etItem) ++items;
  }
  EXPECT_EQ(db.Header().Total, static_cast<std::int32_t>(live.size()));
  EXPECT_EQ(db.Header().Items, items);

  // The tree holds exactly the live elements, with its links and counts right.
  std::set<std::int32_t> inTree;
  // Gives the number of elements below n, without n itself: two children, one of them with a child
  // of its own, make (1 + 1) + (1 + 0) = 3. An element enters inTree before its children are
  // walked, so a link back to an ancestor is reported instead of recursing forever.
  std::function<int(std::int32_t)> walk = [&](std::int32_t n) -> int {
    if (n < 1 || n > count || !inTree.insert(n).second) {
      ADD_FAILURE() << "tree link to " << n;
      return 0;
    }
    EXPECT_EQ(node(n).Deleted, 0) << "element " << n;
    int descendants = 0, children = 0;
    std::int32_t previous = 0;
    for (std::int32_t c = node(n).FirstChild; c != 0; c = c >= 1 && c <= count ? node(c).NextSibling : 0) {
      // A child already in the tree ends the sibling list here; following its NextSibling could go
      // round a ring without end.
      if (c < 1 || c > count || inTree.count(c)) {
        ADD_FAILURE() << "child link to " << c;
        break;
      }
      EXPECT_EQ(node(c).Parent, n) << "element " << c;
      EXPECT_EQ(node(c).PreviousSibling, previous) << "element " << c;
      descendants += 1 + walk(c);
      ++children;
      previous = c;
    }
    // For an element without children previous is still 0, so LastChild must be 0 too.
    EXPECT_EQ(node(n).LastChild, previous) << "element " << n;
    EXPECT_EQ(node(n).Children, children) << "element " << n;
    EXPECT_EQ(node(n).Descendants, descendants) << "element " << n;
    return descendants;
  };
  walk(1);
  // Fails both for a live element that no link reaches and for a linked one whose record is
  // deleted.
  EXPECT_EQ(inTree, live);

  // The schedule, the workload and today's outstanding queues follow the memorized
  // records, and the header counts them.
  std::map<std::int32_t, std::pair<int, int>> workload;
  std::set<std::int32_t> dueItems, dueTopics;
  int memorized = 0, memorizedItems = 0;
  std::int32_t lastDay = 1;
  for (std::int32_t n : live) {
    const TItemInfo& r = record(n);
    if (r.Status != esMemorized) {
      EXPECT_EQ(db.Schedule()->GetElement(n), 0) << "element " << n;
      continue;
    }
    // A last repetition on day 100 with an interval of 30 falls due on day 130, and it stays
    // outstanding on every later day.
    const std::int32_t next = r.LastRepetition + r.Interval;
    EXPECT_EQ(db.Schedule()->GetElement(n), next) << "element " << n;
    ++memorized;
    if (r.Type == etItem) ++memorizedItems;
    (r.Type == etItem ? workload[next].first : workload[next].second)++;
    lastDay = std::max(lastDay, next);
    if (next <= db.Today()) (r.Type == etItem ? dueItems : dueTopics).insert(n);
  }
  for (std::int32_t n = 1; n <= db.Schedule()->Count(); ++n)
    if (!live.count(n)) {
      EXPECT_EQ(db.Schedule()->GetElement(n), 0) << "deleted element " << n;
    }
  // Runs one day past the last due day, where the workload must be back to zero. A day without
  // entries gets a pair of zeros from the map.
  for (std::int32_t day = 1; day <= lastDay + 1; ++day) {
    std::int32_t dayItems = 0, dayTopics = 0;
    db.GetWorkload(day, dayItems, dayTopics);
    EXPECT_EQ(dayItems, workload[day].first) << "day " << day;
    EXPECT_EQ(dayTopics, workload[day].second) << "day " << day;
  }
  EXPECT_EQ(db.Header().Memorized, memorized);
  EXPECT_EQ(db.Header().MemorizedItems, memorizedItems);
  // A null queue gives an empty set. Order and repeats are lost, so these comparisons are about
  // membership alone.
  auto asSet = [](const TQueue* queue) {
    std::set<std::int32_t> out;
    for (int i = 1; queue && i <= queue->Count(); ++i) out.insert(queue->GetElement(i));
    return out;
  };
  EXPECT_EQ(asSet(db.OutstandingItems()), dueItems);
  EXPECT_EQ(asSet(db.OutstandingTopics()), dueTopics);

  // The priority queue holds every live element once; the pending queue and the
  // final drill only live elements of their kind.
  std::map<std::int32_t, int> priority;
  for (int i = 1; i <= db.PriorityQueue()->Count(); ++i) ++priority[db.PriorityQueue()->GetElement(i)];
  for (std::int32_t n : live)
    if (n > 1) {
      // A missing element reads as 0 here and fails. The entry this adds to the map is a live
      // element, so it passes the next loop.
      EXPECT_EQ(priority[n], 1) << "element " << n << " in the priority queue";
    }
  for (const auto& [n, times] : priority)
    if (n > 1) {
      EXPECT_TRUE(live.count(n)) << "deleted element " << n << " in the priority queue";
    }
  // Membership in live is tested first, which keeps a number outside the records from being used
  // as an index.
  for (std::int32_t n : asSet(db.PendingQueue()))
    EXPECT_TRUE(live.count(n) && record(n).Status == esPending) << "element " << n << " in the pending queue";
  for (std::int32_t n : asSet(db.DrillQueue()))
    EXPECT_TRUE(live.count(n) && record(n).Status == esMemorized) << "element " << n << " in the drill";
  // The final drill holds an element once.
  std::map<std::int32_t, int> drilled;
  for (int i = 1; db.DrillQueue() && i <= db.DrillQueue()->Count(); ++i)
    if (++drilled[db.DrillQueue()->GetElement(i)] == 2)
      ADD_FAILURE() << "element " << db.DrillQueue()->GetElement(i) << " twice in the drill";

  // The component data of every live element lies whole in its file, and names text
  // members that the text registry holds, with their users' lists readable.
  const auto componentFileSize = static_cast<std::int64_t>(ReadBytes(info + "/compon.dat").size());
  TRegistry* texts = db.GetRegistry(rkText);
  ASSERT_NE(texts, nullptr);
  for (std::int32_t n : live) {
    if (record(n).ComponentPosition < 0 || record(n).ComponentLength == 0) continue;
    // The sum is made in 64 bits, so a large position cannot wrap round and seem to fit.
    EXPECT_LE(std::int64_t{record(n).ComponentPosition} + 4, componentFileSize)
        << "component data of element " << n << " past the end of its file";
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    EXPECT_TRUE(data.LoadElement(n)) << "component data of element " << n;
    for (int i = 1; i <= data.ComponentCount(); ++i) {
      std::int32_t member = data.GetTextMember(i);
      if (member <= 0) continue;
      EXPECT_LE(member, texts->GetMemberCount()) << "text member of element " << n;
      // The text itself is not compared; the call only has the registry read the member.
      texts->GetMemberText(member);
      EXPECT_GT(texts->GetReferenceCount(member), 0) << "text member " << member << " of element " << n << " unused";
      TQueue users;
      texts->GetNoOfUser(member, users, false);
      EXPECT_GT(users.Count(), 0) << "text member " << member << " of element " << n << " without users";
    }
  }

  // Every repetition record belongs to its element's chain, and every chain is whole.
  const auto history = ReadRecords<TRepetitionRecord>(info + "/" + kRepetitionHistoryFileName);
  // One set serves all elements, so a record shared by two chains is reported as well as a chain
  // that loops.
  std::set<std::int32_t> chained;
  for (std::int32_t n : live) {
    // A chain runs from the head through PrevRecord until 0; record numbers start at 1, like
    // element numbers.
    for (std::int32_t at = record(n).HistoryHead; at != 0;) {
      if (at < 1 || at > static_cast<std::int32_t>(history.size()) || !chained.insert(at).second) {
        ADD_FAILURE() << "history link to " << at << " of element " << n;
        break;
      }
      EXPECT_EQ(history[static_cast<std::size_t>(at - 1)].ElNo, n) << "history record " << at;
      at = history[static_cast<std::size_t>(at - 1)].PrevRecord;
    }
    // Topics may be memorized without any history; items may not.
    if (record(n).Type == etItem && record(n).Status == esMemorized) {
      EXPECT_NE(record(n).HistoryHead, 0) << "memorized item " << n << " without history";
    }
  }
  // Records with element number 0 belong to no element and need no chain.
  for (std::size_t i = 0; i < history.size(); ++i)
    if (history[i].ElNo != 0) {
      EXPECT_TRUE(chained.count(static_cast<std::int32_t>(i + 1)))
          << "history record " << i + 1 << " of element " << history[i].ElNo << " on no chain";
    }
}

}  // namespace qv::test
