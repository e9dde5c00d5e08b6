// Element-number lists: the ordered list bound to a subset file (TQueue): its auto-save
// rules, its reports, and its search index checked against a plain model.
#include "foundation/queue_test_fixture.h"

namespace qv {
namespace {

// ---- TQueue: files and auto-save -----------------------------------------------------

TEST_F(QueueTest, QueueOnMissingFileIsEmptyUntilSomethingIsAdded) {
  const std::string file = home.File("new.sub");
  {
    TQueue queue(file, true);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Capacity(), 10000);
    EXPECT_EQ(queue.PeekFirst(), 0);
  }
  EXPECT_FALSE(Exists(file));
  TQueue queue(file, true);
  queue.AddElement(42, false);
  EXPECT_EQ(test::ReadBytes(file), Bytes({42}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(QueueTest, QueueLoadsItsFileIgnoringATrailingRemainder) {
  const std::string file = home.File("ten.sub");
  test::WriteBytes(file, Bytes({3, -4}) + "zz");
  TQueue queue(file, false);
  EXPECT_EQ(Entries(queue), (TList{3, -4}));
  EXPECT_EQ(queue.Capacity(), 10002);
  EXPECT_FALSE(queue.Modified());
}

// Which operations write the bound file. The file is replaced behind the queue's back by a
// sentinel after loading, so a write shows as the sentinel's disappearance.
TEST_F(QueueTest, AutoSaveWritesAfterInsertionsAndRemovalsOnly) {
  const TList start = {1, 2, 3};
  const TList sentinel = {9, 9, 9, 9};
  struct TCase {
    const char* name;
    std::function<void(TQueue&)> op;
    TList afterOp;       // empty: the sentinel stands
    TList afterDestroy;  // empty: the sentinel stands
  };
  const std::vector<TCase> cases = {
      {"TakeFirst", [](TQueue& q) { EXPECT_EQ(q.TakeFirst(), 1); }, {2, 3}, {2, 3}},
      {"TakeLast", [](TQueue& q) { EXPECT_EQ(q.TakeLast(), 3); }, {}, {1, 2}},
      {"AddElement new", [](TQueue& q) { q.AddElement(4, false); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"AddElement present", [](TQueue& q) { q.AddElement(2, false); }, {}, {}},
      {"AddElement duplicate", [](TQueue& q) { q.AddElement(2, true); }, {1, 2, 3, 2}, {1, 2, 3, 2}},
      {"PutFirst", [](TQueue& q) { q.PutFirst(3); }, {3, 1, 2}, {3, 1, 2}},
      {"MoveTo beyond the end", [](TQueue& q) { q.MoveTo(1, 9); }, {2, 3, 1}, {2, 3, 1}},
      {"MoveTo inside", [](TQueue& q) { q.MoveTo(3, 1); }, {3, 1, 2}, {3, 1, 2}},
      {"RemoveElement present", [](TQueue& q) { EXPECT_TRUE(q.RemoveElement(2)); }, {1, 3}, {1, 3}},
      {"RemoveElement absent", [](TQueue& q) { EXPECT_FALSE(q.RemoveElement(7)); }, {}, {}},
      {"DeleteAt", [](TQueue& q) { q.DeleteAt(2); }, {1, 3}, {1, 3}},
      {"DeleteAt 0", [](TQueue& q) { q.DeleteAt(0); }, {}, {}},
      {"SetElement", [](TQueue& q) { q.SetElement(1, 5); }, {}, {5, 2, 3}},
      {"SetCount", [](TQueue& q) { q.SetCount(4); }, {}, {1, 2, 3, 0}},
      {"Reverse", [](TQueue& q) { q.Reverse(); }, {}, {3, 2, 1}},
      {"RemoveZeros without zeros", [](TQueue& q) { q.RemoveZeros(); }, {}, {}},
      {"Clear", [](TQueue& q) { q.Clear(false); }, {}, {0}},  // {0}: no file
      {"nothing", [](TQueue&) {}, {}, {}},
  };
  const auto check = [&](const std::string& file, const TList& expected, const std::string& what) {
    if (expected == TList{0}) {
      EXPECT_FALSE(Exists(file)) << what;
    } else {
      EXPECT_EQ(ReadSub(file), expected.empty() ? sentinel : expected) << what;
    }
  };
  for (TAccessMode mode : {amFull, amRead}) {
    for (const auto& c : cases) {
      const std::string file = home.File("auto.sub");
      WriteSub(file, start);
      SetAccessMode(mode);
      {
        TQueue queue(file, true);
        ASSERT_EQ(Entries(queue), start);
        WriteSub(file, sentinel);
        c.op(queue);
        check(file, mode == amRead ? TList{} : c.afterOp, std::string(c.name) + " after the operation");
      }
      check(file, mode == amRead ? TList{} : c.afterDestroy, std::string(c.name) + " after destruction");
      SetAccessMode(amFull);
    }
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(QueueTest, EmptyListDeletesItsFileExceptInReadMode) {
  const std::string file = home.File("one.sub");
  WriteSub(file, {7});
  {
    TQueue queue(file, true);
    EXPECT_EQ(queue.TakeFirst(), 7);
    EXPECT_FALSE(Exists(file));
  }
  EXPECT_FALSE(Exists(file));  // no empty file appears when the queue goes

  WriteSub(file, {7});
  SetAccessMode(amRead);
  {
    TQueue queue(file, true);
    EXPECT_TRUE(queue.RemoveElement(7));
    queue.Save();
  }
  EXPECT_EQ(ReadSub(file), (TList{7}));

  // Save writes without auto-save; an unchanged empty list with no file writes nothing.
  SetAccessMode(amFull);
  TQueue queue(file, false);
  queue.DeleteAt(1);
  EXPECT_EQ(ReadSub(file), (TList{7}));
  queue.Save();
  EXPECT_FALSE(Exists(file));
  queue.Save();
  EXPECT_FALSE(Exists(file));
}

TEST_F(QueueTest, SaveToFileWritesInAnyModeAndKeepsTheBoundFileUnsaved) {
  const std::string bound = home.File("bound.sub");
  const std::string copy = home.File("copy.sub");
  WriteSub(bound, {1});
  SetAccessMode(amRead);
  TQueue empty;
  empty.SaveToFile(copy);  // no file: an empty one is made
  EXPECT_TRUE(Exists(copy));
  EXPECT_EQ(test::ReadBytes(copy), "");
  WriteSub(copy, {5});
  empty.SaveToFile(copy);  // a file: it is deleted
  EXPECT_FALSE(Exists(copy));
  empty.SaveToFile("");
  EXPECT_EQ(boxes.LastText(), "Empty filename in TQueue.SaveToFile");
  SetAccessMode(amFull);

  // A copy written elsewhere leaves the bound file's changes to be saved.
  TQueue queue(bound, false);
  queue.AddElement(2, false);
  queue.SaveToFile(copy);
  EXPECT_EQ(ReadSub(copy), (TList{1, 2}));
  EXPECT_EQ(ReadSub(bound), (TList{1}));
  queue.Save();
  EXPECT_EQ(ReadSub(bound), (TList{1, 2}));
}

TEST_F(QueueTest, ReloadAndLoadFromFileTakeTheWholeFile) {
  const std::string file = home.File("big.sub");
  TList big(25000);
  for (int i = 0; i < 25000; ++i) big[i] = i + 1;
  WriteSub(file, big);
  TQueue queue;
  queue.AddElement(-77, false);
  queue.LoadFromFile(file);
  EXPECT_EQ(Entries(queue), big);
  EXPECT_EQ(queue.GetPosition(-77), 0);
  EXPECT_EQ(queue.GetPosition(20000), 20000);
  EXPECT_TRUE(boxes.shown.empty());

  TQueue bound(file, true);
  WriteSub(file, {4, 5});
  bound.Reload();
  EXPECT_EQ(Entries(bound), (TList{4, 5}));
  EXPECT_TRUE(bound.Contains(5));
  EXPECT_FALSE(bound.Contains(3));
}

// ---- TQueue: list operations ---------------------------------------------------------

TEST_F(QueueTest, ListOperationsOnSmallLists) {
  TQueue queue;
  EXPECT_EQ(queue.TakeFirst(), 0);
  EXPECT_EQ(queue.TakeLast(), 0);
  EXPECT_EQ(queue.Count(), 0);
  for (int e : {4, 5, 6}) queue.AddElement(e, false);
  queue.PutFirst(4);
  EXPECT_EQ(Entries(queue), (TList{4, 5, 6}));
  queue.PutFirst(9);
  EXPECT_EQ(Entries(queue), (TList{9, 4, 5, 6}));
  queue.MoveTo(9, 3);
  EXPECT_EQ(Entries(queue), (TList{4, 5, 9, 6}));
  queue.MoveTo(8, 0);
  EXPECT_EQ(Entries(queue), (TList{8, 4, 5, 9, 6}));
  queue.SetElement(7, 1);  // extends the count with zeros
  EXPECT_EQ(Entries(queue), (TList{8, 4, 5, 9, 6, 0, 1}));
  EXPECT_EQ(queue.GetPosition(0), 6);
  EXPECT_EQ(queue.GetElement(8), 0);
  EXPECT_EQ(queue.GetElement(0), 0);
  queue.DeleteAt(8);
  EXPECT_EQ(boxes.LastText(), "Removing from beyond the queue's end at position #8");
  EXPECT_EQ(queue.Count(), 7);
  queue.SetElement(0, 5);
  EXPECT_TRUE(Shown("MsgDialogFatalError", "Writing below HugeArray allocation\r\nIndex=0\r\nValue=5"));
  EXPECT_EQ(Entries(queue), (TList{8, 4, 5, 9, 6, 0, 1}));

  TQueue zeros;
  for (int e : {0, 5, 0, 6, 0}) zeros.AddElement(e, true);
  zeros.RemoveZeros();
  EXPECT_EQ(Entries(zeros), (TList{5, 6}));
  EXPECT_EQ(zeros.Array().GetItem(3), 0);

  // Clear without zeroing leaves the old values where a new count finds them.
  zeros.Clear(false);
  zeros.SetCount(2);
  EXPECT_EQ(Entries(zeros), (TList{5, 6}));
  zeros.Clear(true);
  zeros.SetCount(2);
  EXPECT_EQ(Entries(zeros), (TList{0, 0}));

  TQueue other;
  other.AddElement(6, false);
  other.AddElement(3, false);
  TQueue list;
  list.AddElement(3, false);
  list.AddQueue(other, false);
  EXPECT_EQ(Entries(list), (TList{3, 6}));
  list.AddQueue(list, true);
  EXPECT_EQ(Entries(list), (TList{3, 6, 3, 6}));
  list.Reverse();
  EXPECT_EQ(Entries(list), (TList{6, 3, 6, 3}));
  list.ZeroArray();
  EXPECT_EQ(Entries(list), (TList{0, 0, 0, 0}));
  EXPECT_EQ(list.GetPosition(0), 1);
}

TEST_F(QueueTest, SortQueueOrdersByDescendingKeyAndRefusesMismatchedSizes) {
  TQueue queue;
  TQueue keys;
  for (int e : {7, 8, 9}) queue.AddElement(e, false);
  for (int k : {2, 5, 1}) keys.AddElement(k, false);
  queue.SortQueue(keys);
  EXPECT_EQ(Entries(queue), (TList{8, 7, 9}));
  EXPECT_EQ(Entries(keys), (TList{5, 2, 1}));
  EXPECT_EQ(queue.GetPosition(9), 3);

  keys.TakeLast();
  queue.SortQueue(keys);
  EXPECT_EQ(boxes.LastText(), "Size mismatch at TQueue.SortQueue\r\nQueue size: 3\r\nOrdinal queue size: 2");
  EXPECT_EQ(Entries(queue), (TList{8, 7, 9}));
  EXPECT_EQ(Entries(keys), (TList{5, 2}));
}

// What a sort shows the user: the hourglass requests and the hints of the status bar.
class TSortSigns final : public TSystemServices, public TShellHooks {
 public:
  TSortSigns() : previousServices_(InstallSystemServices(this)), previousHooks_(InstallShellHooks(this)) {}
  ~TSortSigns() override {
    InstallSystemServices(previousServices_);
    InstallShellHooks(previousHooks_);
  }
  void SetHourglassCursor() override { ++hourglass; }
  bool MainWindowExists() override { return true; }
  void ShowHint(const std::string& text) override { hints.push_back(text); }
  int hourglass = 0;
  std::vector<std::string> hints;

 private:
  TSystemServices* previousServices_;
  TShellHooks* previousHooks_;
};

TEST_F(QueueTest, EveryLongSortShowsTheHourglassAndTheSortingHint) {
  // Distinct keys take the quick path, a repeated key the heap sort; the user sees both alike.
  for (const bool distinct : {true, false}) {
    SCOPED_TRACE(distinct ? "distinct keys" : "a repeated key");
    TSortSigns signs;
    TQueue queue;
    TQueue keys;
    const int n = 3000;
    for (int i = 1; i <= n; ++i) {
      queue.AddElement(i, true);
      keys.AddElement(distinct ? (i * 7919) % n : (i % 10), true);
    }
    queue.SortQueue(keys);
    for (int i = 2; i <= n; ++i) ASSERT_GE(keys.GetElement(i - 1), keys.GetElement(i));
    EXPECT_GE(signs.hourglass, 1);
    ASSERT_FALSE(signs.hints.empty());
    EXPECT_EQ(signs.hints.front(), "Please wait: Sorting...");
    EXPECT_EQ(signs.hints.back(), "");
  }
}

TEST_F(QueueTest, SortByPriorityPutsTheLowestPriorityFirst) {
  TQueue priority;
  for (int e : {5, 3, 9}) priority.AddElement(e, false);
  SetPriorityQueue(&priority);
  TQueue queue;
  for (int e : {9, 5, 4, 3}) queue.AddElement(e, false);
  queue.SortByPriority();
  EXPECT_EQ(Entries(queue), (TList{9, 3, 5, 4}));  // positions 3, 2, 1 and 0 (not in it)
  SetPriorityQueue(nullptr);
  queue.SortByPriority();  // without a collection every key is 0: the order is the heap's
  EXPECT_EQ(queue.Count(), 4);
}

TEST_F(QueueTest, ShuffleSwapsEachPositionWithADrawnOne) {
  TScriptedRandom random;
  random.draws = {2, 0, 1};  // 0-based draws: positions 3, 1, 2
  InstallRandomSource(&random);
  TQueue queue;
  for (int e : {1, 2, 3}) queue.AddElement(e, false);
  queue.Shuffle();
  // i=1 with 3: [3,2,1]; i=2 with 1: [2,3,1]; i=3 with 2: [2,1,3]
  EXPECT_EQ(Entries(queue), (TList{2, 1, 3}));
  EXPECT_EQ(queue.GetPosition(3), 3);
  TQueue single;
  single.AddElement(1, false);
  single.Shuffle();  // draws nothing
  EXPECT_TRUE(random.draws.empty());
}

// ---- TQueue: the search index against a plain model ----------------------------------

// The model keeps every slot, also those above the count, as the array does.
struct TModel {
  TList slots;
  int count = 0;
  std::int32_t& Slot(int i) {
    if (static_cast<int>(slots.size()) < i) slots.resize(i, 0);
    return slots[i - 1];
  }
  int Position(std::int32_t e) {
    for (int i = 1; i <= count; ++i)
      if (Slot(i) == e) return i;
    return 0;
  }
  void Insert(int p, std::int32_t e) {
    Slot(count + 1);
    for (int i = count; i >= p; --i) Slot(i + 1) = Slot(i);
    ++count;
    Slot(p) = e;
  }
  void Remove(int p) {
    for (int i = p; i < count; ++i) Slot(i) = Slot(i + 1);
    Slot(count) = 0;
    --count;
  }
  TList Entries() {
    Slot(count + 1);
    return TList(slots.begin(), slots.begin() + count);
  }
};

TList WithoutZeros(TList list) {
  list.erase(std::remove(list.begin(), list.end(), 0), list.end());
  return list;
}

}  // namespace

// Runs random operations against the model. With `bound`, the queue is bound to a file
// and saved now and then: the file must then hold exactly the list, whether the save
// patched the changed values in place or replaced the file. With `holes` the file holds
// the list with zeros where entries left it, and a queue reading it gets the list back
// (a 0 entry being a hole too).
void QueueTest::RunAgainstModel(bool bound, bool holes) {
  std::mt19937 rng(bound ? (holes ? 20261213 : 20261212) : 20240611);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string file = home.File("model.sub");
  const std::string boundFile = bound ? home.File("bound.sub") : std::string();
  TQueue queue(boundFile, false, holes);
  TModel model;
  // Small numbers make duplicates; scattered large and negative ones move the index from
  // an array to a hash table.
  int domain = 12;
  bool scattered = false;
  for (int step = 0; step < 6000; ++step) {
    if (step % 1500 == 0) domain = domain == 12 ? 3000 : 12;
    if (step % 1000 == 0) scattered = step % 2000 == 1000;
    const auto draw = [&] {
      const std::int32_t x = pick(domain);
      return scattered && x > 5 ? (x - domain / 2) * 700001 : x;
    };
    const std::int32_t e = draw();
    const int p = model.count ? 1 + pick(model.count) : 0;
    switch (pick(22)) {
      case 0:
      case 1:
      case 2:
        queue.AddElement(e, false);
        if (!model.Position(e)) model.Insert(model.count + 1, e);
        break;
      case 3:
        queue.AddElement(e, true);
        model.Insert(model.count + 1, e);
        break;
      case 4: {
        const int n = 100 + pick(2000);  // long lists reach past the incremental limit
        for (int i = 0; i < n; ++i) {
          const std::int32_t x = draw();
          queue.AddElement(x, true);
          model.Insert(model.count + 1, x);
        }
        break;
      }
      case 5:
        EXPECT_EQ(queue.TakeFirst(), model.count ? model.Slot(1) : 0);
        if (model.count) model.Remove(1);
        break;
      case 6:
        EXPECT_EQ(queue.TakeLast(), model.count ? model.Slot(model.count) : 0);
        if (model.count) model.Remove(model.count);
        break;
      case 7: {
        const int q = model.Position(e);
        EXPECT_EQ(queue.RemoveElement(e), q != 0);
        if (q) model.Remove(q);
        break;
      }
      case 8:
        if (p) {
          queue.DeleteAt(p);
          model.Remove(p);
        }
        break;
      case 9: {
        queue.PutFirst(e);
        if (const int q = model.Position(e)) model.Remove(q);
        model.Insert(1, e);
        break;
      }
      case 10: {
        const int to = pick(model.count + 3);
        queue.MoveTo(e, to);
        if (const int q = model.Position(e)) model.Remove(q);
        model.Insert(to > model.count ? model.count + 1 : std::max(to, 1), e);
        break;
      }
      case 11: {
        const int at = 1 + pick(model.count + 3);
        queue.SetElement(at, e);
        if (at > model.count) model.count = at;
        model.Slot(at) = e;
        break;
      }
      case 12:
        queue.Reverse();
        std::reverse(model.slots.begin(), model.slots.begin() + model.count);
        break;
      case 13: {
        queue.Shuffle();
        TList shuffled = Entries(queue), before = model.Entries();
        std::sort(shuffled.begin(), shuffled.end());
        std::sort(before.begin(), before.end());
        ASSERT_EQ(shuffled, before);
        for (int i = 1; i <= model.count; ++i) model.Slot(i) = queue.GetElement(i);
        break;
      }
      case 14: {
        if (model.count == 0) break;  // an empty sort only warns
        TQueue keys;
        for (int i = 0; i < model.count; ++i) keys.AddElement(pick(7) - 3, true);
        queue.SortQueue(keys);
        for (int i = 2; i <= model.count; ++i) ASSERT_GE(keys.GetElement(i - 1), keys.GetElement(i));
        TList sorted = Entries(queue), before = model.Entries();
        std::sort(sorted.begin(), sorted.end());
        std::sort(before.begin(), before.end());
        ASSERT_EQ(sorted, before);
        for (int i = 1; i <= model.count; ++i) model.Slot(i) = queue.GetElement(i);
        break;
      }
      case 15: {
        queue.RemoveZeros();
        const TList kept = [&] {
          TList k;
          for (std::int32_t x : model.Entries())
            if (x != 0) k.push_back(x);
          return k;
        }();
        for (int i = 1; i <= model.count; ++i) model.Slot(i) = i <= static_cast<int>(kept.size()) ? kept[i - 1] : 0;
        model.count = static_cast<int>(kept.size());
        break;
      }
      case 16: {
        const int n = pick(model.count + 5);
        queue.SetCount(n);
        model.count = n;
        break;
      }
      case 17: {
        const bool zero = pick(2) == 0;
        queue.Clear(zero);
        model.count = 0;
        if (zero) std::fill(model.slots.begin(), model.slots.end(), 0);
        break;
      }
      case 18:
        if (pick(4) == 0) {
          queue.ZeroArray();
          std::fill(model.slots.begin(), model.slots.end(), 0);
        }
        break;
      case 19: {
        TQueue other;
        for (int i = pick(6); i > 0; --i) other.AddElement(draw(), true);
        queue.AddQueue(other, false);
        for (int i = 1; i <= other.Count(); ++i)
          if (!model.Position(other.GetElement(i))) model.Insert(model.count + 1, other.GetElement(i));
        break;
      }
      case 21: {
        // A batch of present and absent elements, some given twice.
        std::vector<std::int32_t> batch;
        for (int i = pick(8); i > 0; --i) batch.push_back(i % 3 == 0 || model.count == 0 ? draw() : model.Slot(1 + pick(model.count)));
        if (!batch.empty() && pick(2) == 0) batch.push_back(batch.front());
        int removed = 0;
        for (int q = model.count; q >= 1; --q)
          if (std::find(batch.begin(), batch.end(), model.Slot(q)) != batch.end()) {
            model.Remove(q);
            ++removed;
          }
        ASSERT_EQ(queue.RemoveElements(batch), removed) << "step " << step;
        break;
      }
      case 20: {
        const TList saved = model.Entries();
        WriteSub(file, saved);
        queue.LoadFromFile(file);
        // A queue with holes drops the zeros it reads.
        const TList loaded = holes ? WithoutZeros(saved) : saved;
        for (int i = 1; i <= static_cast<int>(saved.size()); ++i)
          model.Slot(i) = i <= static_cast<int>(loaded.size()) ? loaded[i - 1] : 0;
        model.count = static_cast<int>(loaded.size());
        break;
      }
    }
    ASSERT_EQ(queue.Count(), model.count) << "step " << step;
    // Every slot, also above the count, as the model has it.
    for (int i = 1; i <= std::min(queue.Capacity(), model.count + 3); ++i)
      ASSERT_EQ(queue.Array().GetItem(i), model.Slot(i)) << "step " << step << " slot " << i;
    // Asking often makes the queue build its index; asking for present and absent ones.
    for (int k = 0; k < 12; ++k) {
      const std::int32_t x = k < 6 && model.count ? model.Slot(1 + pick(model.count)) : draw();
      const int expected = model.Position(x);
      ASSERT_EQ(queue.GetPosition(x), expected) << "step " << step << " element " << x;
      ASSERT_EQ(queue.Contains(x), expected != 0) << "step " << step << " element " << x;
    }
    if (bound && pick(3) == 0) {
      if (pick(8) == 0) {
        // A copy elsewhere; the bound file must still be written by the next save.
        const std::string copy = home.File("copy.sub");
        queue.SaveToFile(copy);
        ASSERT_EQ(model.count ? ReadSub(copy) : TList{}, model.Entries()) << "step " << step;
      }
      if (holes && pick(4) == 0) {
        queue.SaveWithoutHoles();
        ASSERT_EQ(Exists(boundFile) ? ReadSub(boundFile) : TList{}, model.Entries()) << "step " << step;
      } else {
        queue.Save();
      }
      const TList onDisk = Exists(boundFile) ? ReadSub(boundFile) : TList{};
      if (holes) {
        ASSERT_EQ(WithoutZeros(onDisk), WithoutZeros(model.Entries())) << "step " << step;
        const TQueue reread(boundFile, false, true);
        ASSERT_EQ(Entries(reread), WithoutZeros(model.Entries())) << "step " << step;
      } else {
        ASSERT_EQ(onDisk, model.Entries()) << "step " << step;
      }
      ASSERT_FALSE(queue.Modified()) << "step " << step;
    }
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

namespace {

// Removals far from both ends of a long list leave the slots where they are and the reads
// step over them: every read, search and save, and every change after them, must give
// what moving the slots at once gives, the slots above the count included, also when the
// caller's count is no longer the one the removals were made with.
TEST_F(QueueTest, HugeArrayRemovalsInTheMiddleReadAsIfTheSlotsHadMoved) {
  constexpr int kSlots = 30000;
  const std::string file = home.File("long.sub");
  std::mt19937 rng(20261215);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  THugeArray array(kSlots);
  TModel model;
  // An increasing list, and values above its count that stay where they are.
  int count = 0;
  for (int i = 1; i <= 20000; ++i) {
    array.SetItem(i, 3 * i);
    model.Slot(i) = 3 * i;
  }
  for (int i = 20001; i <= 20300; ++i) {
    array.SetItem(i, 7);
    model.Slot(i) = 7;
  }
  model.Slot(kSlots);
  count = model.count = 20000;
  int removedAt = 1;
  for (int step = 0; step < 3000; ++step) {
    // Mostly removals, so that long runs of them read through many gone slots; the
    // changes that squeeze the slots out are rare.
    const int r = pick(1000);
    std::int32_t removed = 0;
    if (r < 860 && count > 0) {
      // Now and then the caller's count is lower than the list the removals were made in.
      const int c = r < 20 ? std::max(1, count - 1 - pick(3)) : count;
      const int at = 1 + pick(c);
      count = model.count = c;
      removed = model.Slot(at);
      removedAt = at;
      array.DeleteItem(at, count);
      model.Remove(at);
    } else if (r < 920) {
      // The new slot keeps what the slot at its place held: inside the list its entry
      // comes twice and the list stays increasing, at its end it gets the last entry.
      // Anywhere, where an entry just went, at the head or at the end.
      const int at = r < 875 ? 1 + pick(count + 1) : r < 890 ? std::min(removedAt, count + 1) : r < 905 ? 1 : count + 1;
      const std::int32_t kept = model.Slot(at);
      array.InsertBlock(at, 1, count);
      model.Insert(at, kept);
      ASSERT_EQ(array.GetItem(at), kept) << "step " << step;
      if (at == count) {
        const std::int32_t last = at > 1 ? model.Slot(at - 1) : 1;
        array.SetItem(at, last);
        model.Slot(at) = last;
      }
    } else if (r < 960 && count > 1) {
      // An entry takes the value of the one before it: the list stays increasing.
      const int at = 2 + pick(count - 1);
      array.SetItem(at, model.Slot(at - 1));
      model.Slot(at) = model.Slot(at - 1);
    } else if (r < 962) {
      const int at = count + 1 + pick(400);
      array.SetItem(at, 5);
      model.Slot(at) = 5;
    } else if (r < 964) {
      const std::int32_t* slots = array.Slots();
      ASSERT_TRUE(std::equal(slots, slots + count + 400, model.slots.begin())) << "step " << step;
    } else if (r < 967) {
      array.SetModified(true);
      ASSERT_TRUE(array.SaveArray(file, count));
      ASSERT_EQ(ReadSub(file), model.Entries()) << "step " << step;
    } else if (r < 968) {
      // A shorter list read over the block: the slots beyond it keep their values.
      const int n = count / 2;
      WriteSub(file, TList(model.slots.begin(), model.slots.begin() + n));
      ASSERT_TRUE(array.LoadArray(file));
      count = model.count = n;
    }
    ASSERT_EQ(count, model.count) << "step " << step;
    for (int k = 0; k < 8; ++k) {
      const int at = 1 + pick(kSlots);
      ASSERT_EQ(array.GetItem(at), model.Slot(at)) << "step " << step << " slot " << at;
    }
    const int from = 1 + pick(count + 10);
    const int n = pick(300);
    TList copied(n);
    array.CopyItems(from, n, copied.data());
    ASSERT_TRUE(std::equal(copied.begin(), copied.end(), model.slots.begin() + (from - 1))) << "step " << step;
    // The value just removed (its slot may still hold it) and any other.
    for (const std::int32_t value : {removed, static_cast<std::int32_t>(pick(3 * 20000 + 10))}) {
      const auto first = model.slots.begin();
      ASSERT_EQ(array.LowerBound(value, count), static_cast<int>(std::lower_bound(first, first + count, value) - first) + 1)
          << "step " << step << " value " << value;
    }
    if (step % 500 == 0) {
      for (int at = 1; at <= kSlots; ++at) ASSERT_EQ(array.GetItem(at), model.Slot(at)) << "step " << step;
    }
  }
  array.Grow(10, false);
  for (int at = 1; at <= kSlots; ++at) ASSERT_EQ(array.GetItem(at), model.Slot(at)) << "slot " << at;
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// Today's items queue at every grade: an increasing list read from a file with holes
// loses an element from anywhere. Its searches, its entries and its file (patched in
// place, with the journal of the operation it is saved in) must follow the list through
// removals, takings from the head and insertions, and a list loaded inside the operation
// must find what was saved.
TEST_F(QueueTest, RemovalsFromAnywhereInALongListKeepItsSearchesAndFile) {
  const std::string base = home.File("study");
  std::filesystem::create_directories(base + "/info");
  const std::string path = base + "/info/OutstandingItems.sub";
  TList model;
  for (std::int32_t e = 2; e <= 2 * 40000; e += 2) model.push_back(e);
  WriteSub(path, TListFileSlots::SpreadHoles(model.data(), static_cast<int>(model.size())));
  ASSERT_TRUE(BindStoreJournal(base + "/info/undo.jnl", base, nullptr));
  std::mt19937 rng(20261215);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  {
    TQueue queue(path, false, true);
    const ino_t inode = InodeOf(path);
    const auto fileSize = std::filesystem::file_size(path);
    for (int step = 0; step < 1500; ++step) {
      TStoreOperation operation;
      const int r = pick(20);
      if (r == 0) {
        ASSERT_EQ(queue.TakeFirst(), model.front());
        model.erase(model.begin());
      } else if (r == 1) {
        // An element already there goes to the head (which reads the list whole).
        const std::int32_t e = model[static_cast<std::size_t>(pick(static_cast<int>(model.size())))];
        queue.MoveTo(e, 1);
        model.erase(std::find(model.begin(), model.end(), e));
        model.insert(model.begin(), e);
      } else {
        const std::int32_t e = 2 * (1 + pick(40000));
        const auto at = std::find(model.begin(), model.end(), e);
        ASSERT_EQ(queue.RemoveElement(e), at != model.end()) << "step " << step;
        if (at != model.end()) model.erase(at);
      }
      ASSERT_EQ(queue.Count(), static_cast<int>(model.size()));
      for (int k = 0; k < 6; ++k) {
        const std::int32_t e = 2 * (1 + pick(40000)) - (k == 0 ? 1 : 0);
        const auto at = std::find(model.begin(), model.end(), e);
        const int expected = at == model.end() ? 0 : static_cast<int>(at - model.begin()) + 1;
        ASSERT_EQ(queue.GetPosition(e), expected) << "step " << step << " element " << e;
        const int position = 1 + pick(queue.Count());
        ASSERT_EQ(queue.GetElement(position), model[static_cast<std::size_t>(position - 1)]) << "step " << step;
      }
      if (step % 10 == 0) {
        queue.Save();
        const TQueue loaded(path, false, true);
        ASSERT_EQ(Entries(loaded), model) << "step " << step;
      }
    }
    queue.Save();
    EXPECT_EQ(WithoutZeros(ReadSub(path)), model);
    // The moves to the head found holes near it: the file was only ever patched.
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(std::filesystem::file_size(path), fileSize);
  }
  UnbindStoreJournal();
  EXPECT_EQ(WithoutZeros(ReadSub(path)), model);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

TEST_F(QueueTest, SearchesMatchAPlainModelThroughEveryOperation) { RunAgainstModel(false); }

TEST_F(QueueTest, SavedFileMatchesAPlainModelThroughEveryOperation) { RunAgainstModel(true); }

TEST_F(QueueTest, FileWithHolesGivesTheListOfAPlainModelThroughEveryOperation) { RunAgainstModel(true, true); }

// A removal from a long list writes a hole in place of the entry and moves nothing; an
// insertion at the head goes into the hole before the first entry; an insertion with no
// hole near its place makes the file be written whole with spare holes spread through
// it, after which an insertion anywhere moves at most a few hundred entries to the
// nearest hole; closing writes the list without holes, and a file left with holes reads
// as the list.
TEST_F(QueueTest, RemovalsLeaveHolesAndInsertionsMoveEntriesOnlyUpToTheNearestHole) {
  const std::string path = home.File("Outstanding.sub");
  TList list;
  for (int i = 1; i <= 50000; ++i) list.push_back(i * 3);
  WriteSub(path, list);
  TQueue queue(path, false, true);
  ASSERT_EQ(queue.Count(), 50000);
  EXPECT_EQ(queue.GetPosition(3 * 20000), 20000);

  queue.RemoveElement(3 * 20000);  // the middle
  queue.TakeFirst();               // the head
  queue.Save();
  TList expected = list;
  expected[19999] = 0;
  expected[0] = 0;
  EXPECT_EQ(ReadSub(path), expected);
  EXPECT_EQ(queue.GetPosition(3 * 20001), 19999);

  queue.MoveTo(7, 1);  // into the hole before the first entry
  queue.Save();
  expected[0] = 7;
  EXPECT_EQ(ReadSub(path), expected);

  queue.MoveTo(3 * 40000, 1);  // no hole within reach: written whole, holes spread
  queue.AddElement(11, true);  // onto the end
  queue.Save();
  TList now = {3 * 40000, 7};
  for (int i = 2; i <= 50000; ++i)
    if (i != 20000 && i != 40000) now.push_back(i * 3);
  now.push_back(11);
  TList spread = ReadSub(path);
  EXPECT_EQ(WithoutZeros(spread), now);
  // The list is laid out anew before the moved entry takes one of the spread holes.
  EXPECT_GE(std::count(spread.begin(), spread.end(), 0), 50000 / TListFileSlots::kHoleSpacing - 2);
  EXPECT_EQ(queue.GetPosition(11), static_cast<int>(now.size()));

  // Moves far down and far up the list: each changes the file only near its two places.
  for (const auto& [element, to] : {std::pair{3 * 2, 30000}, std::pair{3 * 45000, 100}, std::pair{11, 25000}}) {
    queue.MoveTo(element, to);
    queue.Save();
    now.erase(std::find(now.begin(), now.end(), element));
    now.insert(now.begin() + (to - 1), element);
    const TList after = ReadSub(path);
    ASSERT_EQ(WithoutZeros(after), now) << element;
    ASSERT_EQ(after.size(), spread.size()) << element;
    int changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != spread[i];
    EXPECT_LE(changed, TListFileSlots::kHoleSpacing + 2) << element;
    EXPECT_EQ(queue.GetPosition(element), to) << element;
    spread = after;
  }
  {
    const TQueue reread(path, false, true);
    EXPECT_EQ(Entries(reread), now);
    EXPECT_EQ(reread.GetPosition(11), 25000);
  }
  queue.SaveWithoutHoles();
  EXPECT_EQ(ReadSub(path), now);

  // A file replaced behind the queue's back is written whole, not patched.
  WriteSub(path, {5, 6});
  queue.TakeFirst();
  queue.SaveWithoutHoles();
  now.erase(now.begin());
  EXPECT_EQ(ReadSub(path), now);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// Random moves and insertions in a list of distinct elements (the priority queue's case):
// the file, read without its holes, is the list after every save, and a queue made from
// it finds every element where the list has it.
TEST_F(QueueTest, MovesThroughAFileWithSpreadHolesKeepTheList) {
  const std::string path = home.File("priority.sub");
  TList model;
  for (int i = 1; i <= 3000; ++i) model.push_back(i);
  WriteSub(path, model);
  TQueue queue(path, true, true);
  std::mt19937 rng(20261213);
  std::int32_t next = 3001;
  for (int step = 0; step < 1500; ++step) {
    const int to = 1 + static_cast<int>(rng() % (model.size() + 1));
    if (step % 7 == 0) {
      queue.MoveTo(next, to);  // a new element
      model.insert(model.begin() + std::min<std::size_t>(to - 1, model.size()), next++);
    } else {
      const std::int32_t element = model[rng() % model.size()];
      queue.MoveTo(element, to);
      model.erase(std::find(model.begin(), model.end(), element));
      model.insert(model.begin() + std::min<std::size_t>(to - 1, model.size()), element);
    }
    ASSERT_EQ(WithoutZeros(ReadSub(path)), model) << "step " << step;
  }
  const TQueue reread(path, false, true);
  ASSERT_EQ(Entries(reread), model);
  for (int i = 0; i < 50; ++i) {
    const std::size_t at = rng() % model.size();
    EXPECT_EQ(reread.GetPosition(model[at]), static_cast<int>(at) + 1);
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// The priority queue's hardest case: every new element of a long command lands at the
// same place (a new element's priority), and some move on from there. The holes near the
// place run out again and again; the stretches around it are spread and the file is
// patched in place (it keeps its inode), never written whole, and the file and the
// searches give the list throughout.
struct TCrowdedQueue {
  static constexpr int kEntries = 60000;
  static constexpr int kInsertions = 800;

  // The list before: elements 1..kEntries in a scattered order.
  static TList Before() {
    TList list;
    for (int i = 1; i <= kEntries; ++i) list.push_back(static_cast<std::int32_t>((std::int64_t{i} * 7919) % 60013));
    list.erase(std::remove_if(list.begin(), list.end(), [](std::int32_t e) { return e < 1 || e > kEntries; }), list.end());
    for (std::int32_t e = 60013; static_cast<int>(list.size()) < kEntries; ++e) list.push_back(e);
    return list;
  }
  // The insertions and moves, done on the queue and on the model; `check` runs after each.
  static void Work(TQueue& queue, TList& model, const std::function<void(int)>& check) {
    std::mt19937 rng(20261213);
    std::int32_t next = 100000;
    for (int k = 0; k < kInsertions; ++k) {
      const int place = static_cast<int>(model.size() * 65 / 100) + 1;
      queue.MoveTo(next, place);
      model.insert(model.begin() + (place - 1), next++);
      if (k % 5 == 4) {
        // One of the new ones moves on, up or down.
        const std::int32_t element = model[static_cast<std::size_t>(place - 1 - static_cast<int>(rng() % 3))];
        const int to = 1 + static_cast<int>(rng() % model.size());
        queue.MoveTo(element, to);
        model.erase(std::find(model.begin(), model.end(), element));
        model.insert(model.begin() + (to - 1), element);
      }
      check(k);
    }
  }
};

TEST_F(QueueTest, InsertionsCrowdedAtOnePlacePatchTheFileInPlace) {
  const std::string path = home.File("priority.sub");
  TList model = TCrowdedQueue::Before();
  WriteSub(path, model);
  TQueue queue(path, true, true);
  ino_t inode = 0;
  TCrowdedQueue::Work(queue, model, [&](int k) {
    if (k == 0) {
      // The first insertion lays the list out with spare holes, written whole.
      inode = InodeOf(path);
      const TList laidOut = ReadSub(path);
      EXPECT_GE(std::count(laidOut.begin(), laidOut.end(), 0), 3000);
    }
    if (k % 40 != 0 && k + 1 != TCrowdedQueue::kInsertions) return;
    ASSERT_EQ(WithoutZeros(ReadSub(path)), model) << "insertion " << k;
    ASSERT_EQ(InodeOf(path), inode) << "insertion " << k;
    for (int i = 0; i < 20; ++i) {
      const std::size_t at = (static_cast<std::size_t>(k) * 7919 + static_cast<std::size_t>(i) * 3001) % model.size();
      ASSERT_EQ(queue.GetPosition(model[at]), static_cast<int>(at) + 1) << "insertion " << k;
    }
  });
  const TQueue reread(path, false, true);
  EXPECT_EQ(Entries(reread), model);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// The same work as one store operation of a collection, given up part way or killed at a
// store write: the next open puts the queue's file back as it was before, byte for byte,
// whatever the slots had laid out, spread or patched by then. An operation that ends
// leaves the list it made.
// A list saved inside an operation is patched at the operation's commit; another list
// loaded from the same file before then (a second window's copy, a command's own) must
// still find what was saved.
TEST_F(QueueTest, AListLoadedInsideAnOperationFindsTheSavesWaitingForItsCommit) {
  const std::string base = home.File("study");
  std::filesystem::create_directories(base + "/info");
  const std::string path = base + "/info/tasks.lst";
  TList entries(5000);
  for (int i = 0; i < 5000; ++i) entries[i] = i + 1;
  WriteSub(path, entries);
  ASSERT_TRUE(BindStoreJournal(base + "/info/undo.jnl", base, nullptr));
  {
    TStoreOperation operation;
    TQueue saved(path, true);
    saved.RemoveElement(2500);
    saved.Save();
    TQueue loaded(path, true);
    EXPECT_EQ(loaded.Count(), 4999);
    EXPECT_FALSE(loaded.Contains(2500));
  }
  UnbindStoreJournal();
  EXPECT_EQ(WithoutZeros(ReadSub(path)).size(), 4999u);
}

// A change of a long list whose ends lie far apart (a bulk command moves elements all over
// the schedule) is patched in place inside an operation: the journal keeps its new bytes.
// Without the journal such a change replaces the file, so that no crash leaves it half
// written.
TEST_F(QueueTest, ALongListChangedFarApartIsPatchedInPlaceUnderTheJournal) {
  const std::string base = home.File("study");
  std::filesystem::create_directories(base + "/info");
  const std::string path = base + "/info/repetitions.dat";
  TList list(600000);
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = static_cast<std::int32_t>(i + 1);
  WriteSub(path, list);
  const ino_t inode = InodeOf(path);
  const auto change = [&](std::int32_t first, std::int32_t last) {
    TQueue queue(path, true);
    queue.SetElement(1, first);
    queue.SetElement(static_cast<int>(list.size()), last);
    queue.Save();
    list.front() = first;
    list.back() = last;
  };
  ASSERT_TRUE(BindStoreJournal(base + "/info/undo.jnl", base, nullptr));
  {
    TStoreOperation operation;
    change(-1, -2);
  }
  EXPECT_EQ(InodeOf(path), inode) << "replaced, not patched";
  EXPECT_EQ(ReadSub(path), list);
  UnbindStoreJournal();
  change(-3, -4);
  EXPECT_NE(InodeOf(path), inode) << "patched without the journal";
  EXPECT_EQ(ReadSub(path), list);
}

TEST_F(QueueTest, CrowdedInsertionsUndoneWholeWhenTheOperationIsGivenUpOrKilled) {
  const std::string base = home.File("study");
  std::filesystem::create_directories(base + "/info");
  const std::string path = base + "/info/priority.sub";
  const std::string journal = base + "/info/undo.jnl";
  const TList before = TCrowdedQueue::Before();
  const auto recover = [&] {
    bool undone = false;
    std::string failure;
    EXPECT_TRUE(RecoverStoreJournal(journal, base, undone, failure)) << failure;
    return undone;
  };
  // Given up after half the insertions.
  {
    WriteSub(path, before);
    ASSERT_TRUE(BindStoreJournal(journal, base, nullptr));
    TList model = before;
    {
      TQueue queue(path, true, true);
      TStoreOperation operation;
      TCrowdedQueue::Work(queue, model, [](int k) {
        if (k == TCrowdedQueue::kInsertions / 2) AbandonStoreOperation();
      });
    }
    UnbindStoreJournal();
    EXPECT_NE(WithoutZeros(ReadSub(path)), before);
    EXPECT_TRUE(recover());
    EXPECT_EQ(ReadSub(path), before);
  }
  // Killed at store writes spread over the work (and once after its end).
  std::int64_t boundaries = 0;
  for (const std::int64_t killAt : {std::int64_t{1}, std::int64_t{2}, std::int64_t{40}, std::int64_t{400},
                                    std::int64_t{1200}, std::int64_t{1} << 40}) {
    WriteSub(path, before);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      BindStoreJournal(journal, base, nullptr);
      InstallStoreWriteProbe([killAt](std::int64_t at) {
        if (at >= killAt) ::kill(::getpid(), SIGKILL);
      });
      TList model = before;
      {
        TQueue queue(path, true, true);
        TStoreOperation operation;
        TCrowdedQueue::Work(queue, model, [](int) {});
      }
      InstallStoreWriteProbe(nullptr);
      UnbindStoreJournal();
      ::_exit(WithoutZeros(ReadSub(path)) == model ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
      ASSERT_EQ(WTERMSIG(status), SIGKILL);
      recover();
      EXPECT_EQ(ReadSub(path), before) << "killed at store write " << killAt;
      ++boundaries;
    } else {
      // Not killed: the operation ended and its list stays.
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_FALSE(recover());
      EXPECT_NE(WithoutZeros(ReadSub(path)), before);
    }
  }
  // All but the last were killed part way.
  EXPECT_EQ(boundaries, 5);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// A list read from a file with holes learns which slot holds which element only when a
// search needs it: removals by position, insertions of elements known to be new and the
// writes before that must leave the same file, and the searches that follow (by halves in
// an increasing list, through the index otherwise) the same positions, as a plain model.
TEST_F(QueueTest, ListReadWithHolesWorksBeforeItsIndexIsBuilt) {
  for (const bool ascending : {true, false}) {
    SCOPED_TRACE(ascending ? "increasing list" : "shuffled list");
    const std::string path = home.File(ascending ? "up.sub" : "shuffled.sub");
    TList list;
    for (std::int32_t e = 1; e <= 60000; e += 3) list.push_back(e);
    if (!ascending) std::shuffle(list.begin(), list.end(), std::mt19937(7));
    WriteSub(path, TListFileSlots::SpreadHoles(list.data(), static_cast<int>(list.size())));
    TModel model;
    for (const std::int32_t e : list) model.Insert(model.count + 1, e);
    TQueue queue(path, false, true);
    const auto check = [&](const char* step) {
      SCOPED_TRACE(step);
      queue.Save();
      ASSERT_EQ(WithoutZeros(ReadSub(path)), model.Entries());
      const TQueue reread(path, false, true);
      ASSERT_EQ(Entries(reread), model.Entries());
    };
    // Unindexed: removals at the head, in the middle, at the end, then a new element.
    queue.TakeFirst();
    model.Remove(1);
    queue.DeleteAt(5000);
    model.Remove(5000);
    queue.DeleteAt(queue.Count());
    model.Remove(model.count);
    queue.MoveTo(60001, 7);
    model.Insert(7, 60001);
    check("before any search");
    // The searches: at the head, present anywhere, absent.
    for (const std::int32_t x : {model.Slot(1), model.Slot(3), model.Slot(9000), model.Slot(model.count), 60001, 2, 0, -5}) {
      ASSERT_EQ(queue.GetPosition(x), model.Position(x)) << x;
      ASSERT_EQ(queue.Contains(x), model.Position(x) != 0) << x;
    }
    // A smaller element at the end: the list is no longer increasing.
    queue.AddElement(5, false);
    model.Insert(model.count + 1, 5);
    ASSERT_EQ(queue.GetPosition(5), model.count);
    ASSERT_EQ(queue.GetPosition(model.Slot(12000)), 12000);
    ASSERT_TRUE(queue.RemoveElement(model.Slot(12000)));
    model.Remove(12000);
    // An element twice leaves the slots unknown: the file is written whole.
    queue.AddElement(model.Slot(40), true);
    model.Insert(model.count + 1, model.Slot(40));
    ASSERT_EQ(queue.GetPosition(model.Slot(40)), 40);
    check("after the searches");
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// A file with holes that holds an element twice (written by hand or by an older version):
// it is read, taken from and patched before anything is searched, and the first search
// finds the element's first entry and gives up the slots, so the file is written whole.
TEST_F(QueueTest, AFileWithHolesHoldingAnElementTwiceKeepsBothEntries) {
  const std::string path = home.File("twice.sub");
  TList list;
  for (std::int32_t e = 1; e <= 400; ++e) list.push_back(e);
  std::shuffle(list.begin(), list.end(), std::mt19937(11));
  const std::int32_t twice = list[200];
  list[300] = twice;
  WriteSub(path, TListFileSlots::SpreadHoles(list.data(), static_cast<int>(list.size())));
  TModel model;
  for (const std::int32_t e : list) model.Insert(model.count + 1, e);
  TQueue queue(path, false, true);
  queue.TakeFirst();
  model.Remove(1);
  queue.DeleteAt(350);
  model.Remove(350);
  queue.Save();
  ASSERT_EQ(WithoutZeros(ReadSub(path)), model.Entries());
  ASSERT_EQ(queue.GetPosition(twice), model.Position(twice));
  queue.Save();
  ASSERT_EQ(ReadSub(path), model.Entries());
  ASSERT_TRUE(queue.RemoveElement(twice));
  model.Remove(model.Position(twice));
  EXPECT_EQ(queue.GetPosition(twice), model.Position(twice));
  EXPECT_NE(model.Position(twice), 0);
  queue.MoveTo(model.Slot(5), 100);
  const std::int32_t moved = model.Slot(5);
  model.Remove(5);
  model.Insert(100, moved);
  queue.Save();
  EXPECT_EQ(WithoutZeros(ReadSub(path)), model.Entries());
  EXPECT_EQ(Entries(TQueue(path, false, true)), model.Entries());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
}

// A queue bound without reading its file leaves the file alone, whatever is saved, until
// the list is read or replaced.
TEST_F(QueueTest, QueueBoundWithoutReadingLeavesItsFileUntilLoadedOrCleared) {
  const std::string path = home.File("later.sub");
  const TList list{4, 0, 9, 2};
  WriteSub(path, list);
  {
    TQueue queue(path, true, true, false);
    EXPECT_EQ(queue.Count(), 0);
    queue.Save();
    queue.SaveWithoutHoles();
    queue.SaveToFile(path);
  }
  EXPECT_EQ(ReadSub(path), list);
  TQueue queue(path, false, true, false);
  queue.Reload();
  EXPECT_EQ(Entries(queue), (TList{4, 9, 2}));
  queue.SaveWithoutHoles();
  EXPECT_EQ(ReadSub(path), (TList{4, 9, 2}));
  TQueue replaced(path, false, true, false);
  replaced.Clear(false);
  replaced.AddElement(7, false);
  replaced.Save();
  EXPECT_EQ(ReadSub(path), (TList{7}));
}

// Runs appended in one step are searched as they stand: by halves while the list stays
// increasing, through the index once a run breaks the order.
TEST_F(QueueTest, AppendedRunsAreSearchedAsTheyStand) {
  TQueue queue(home.File("appended.sub"), false, true);
  queue.Clear(false);
  TList run;
  for (std::int32_t e = 10; e <= 400; e += 10) run.push_back(e);
  queue.AppendElements(run.data(), static_cast<int>(run.size()));
  queue.Save();
  EXPECT_EQ(queue.GetPosition(350), 35);
  EXPECT_EQ(queue.GetPosition(355), 0);
  const TList more{15, 500};
  queue.AppendElements(more.data(), 2);
  queue.Save();
  EXPECT_EQ(WithoutZeros(ReadSub(home.File("appended.sub"))), Entries(queue));
  EXPECT_EQ(queue.GetPosition(15), 41);
  EXPECT_EQ(queue.GetPosition(500), 42);
  EXPECT_EQ(queue.GetPosition(390), 39);
  EXPECT_TRUE(queue.Contains(400));
  EXPECT_FALSE(queue.Contains(16));
}

// Long lists are sorted in a few passes when their keys differ; the order is the heap
// sort's in every case, also with equal keys (which the heap sort then orders itself).
TEST_F(QueueTest, SortQueueOfLongListsGivesTheHeapSortsOrder) {
  std::mt19937 rng(11);
  for (const std::int32_t spread : {0, 1000, 1 << 30}) {
    SCOPED_TRACE(spread);
    const int n = 5000;
    TList values(n), keys(n);
    for (int i = 0; i < n; ++i) {
      values[i] = static_cast<std::int32_t>(rng() % 100000) + 1;
      keys[i] = spread == 0 ? -3 * i + 7 : static_cast<std::int32_t>(rng() % static_cast<unsigned>(spread)) - spread / 2;
    }
    if (spread == 0) std::shuffle(keys.begin(), keys.end(), rng);
    TList heapValues = values, heapKeys = keys;
    HeapSortArrays(heapValues.data(), heapKeys.data(), n);
    TQueue queue, keyQueue;
    for (int i = 0; i < n; ++i) {
      queue.AddElement(values[i], true);
      keyQueue.AddElement(keys[i], true);
    }
    queue.SortQueue(keyQueue);
    EXPECT_EQ(Entries(queue), heapValues);
    EXPECT_EQ(Entries(keyQueue), heapKeys);
  }
}

}  // namespace
}  // namespace qv
