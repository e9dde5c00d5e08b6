// The knowledge tree: navigation in tree order, ancestry, adding, moving and deleting
// elements with their branches, the child and descendant counts along the ancestor
// chain, and damaged trees, which are reported and never walked for ever.
#include <gtest/gtest.h>

#include "foundation/damage_reports.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/access_mode.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "collection/knowledge_tree.h"
#include "collection/repetition_history.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/random_source.h"
#include "scheduling/priority_queue.h"
#include "support/fixed_sources.h"
#include "support/recording_boxes.h"
#include "support/temp_home.h"

namespace qv {
namespace {

using Elements = std::vector<std::int32_t>;

const std::string kRepair = "\r\nUse File : Repair collection";

// Draws what the test says: RandomReal gives the next value of the list (0 when empty).
class TScriptedRandom final : public TRandomSource {
 public:
  std::vector<double> reals;
  int Random(int) override { return 0; }
  double RandomReal() override {
    if (reals.empty()) return 0;
    const double r = reals.front();
    reals.erase(reals.begin());
    return r;
  }
};

// Attaches a priority queue to the routines of priorities for the span of a scope.
struct TAttachedPriorityQueue {
  TAttachedPriorityQueue(TQueue& queue, TDatabase& db) { AttachPriorityQueue({&queue, &db, nullptr}); }
  ~TAttachedPriorityQueue() { DetachPriorityQueue(); }
};

// Records what the tree asks of the rest of the program.
class TRecordingServices final : public TDatabaseServices {
 public:
  std::vector<std::string> calls;
  std::int32_t counter = 0;
  bool bulk = false;
  bool arranging = false;

  std::string DescribeElement(TDatabase&, std::int32_t n) override { return "Topic #" + std::to_string(n); }
  std::string ElementTitle(TDatabase&, std::int32_t n) override { return "Title " + std::to_string(n); }
  std::int32_t GetCategory(TDatabase&, std::int32_t n) override {
    Note("category of " + std::to_string(n));
    return 7;
  }
  void SetCategory(TDatabase&, std::int32_t n, std::int32_t category) override {
    Note("set category " + std::to_string(n) + " " + std::to_string(category));
  }
  bool GetCategoryDefaults(TDatabase&, std::int32_t, std::uint8_t& fi, double& ordinal) override {
    fi = 33;
    ordinal = 4.5;
    return true;
  }
  void ReleaseComponents(TDatabase&, std::int32_t n) override { Note("release " + std::to_string(n)); }
  std::int32_t* ChangeCounter() override { return &counter; }
  bool ArrangingBranches() override { return arranging; }
  bool BulkUpdate() override { return bulk; }
  void ElementChanged(TDatabase&, std::int32_t n) override { Note("changed " + std::to_string(n)); }
  void RefreshStatistics(TDatabase&) override { Note("statistics"); }

  bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

 private:
  void Note(const std::string& call) { calls.push_back(call); }
};

// A progress window that asks to cancel at the given poll and keeps its messages.
class TCancellingView final : public TProgressView {
 public:
  TCancellingView(int cancelAtPoll, std::vector<std::string>* messages)
      : cancelAtPoll_(cancelAtPoll), messages_(messages) {}
  void SetCaption(const std::string& caption) override { messages_->push_back("caption: " + caption); }
  void SetMessage(const std::string& text) override { messages_->push_back(text); }
  bool PollCancel() override { return ++polls_ == cancelAtPoll_; }

 private:
  int cancelAtPoll_;
  int polls_ = 0;
  std::vector<std::string>* messages_;
};

// What the tree must look like: every element's parent and ordered children.
struct TModel {
  std::map<std::int32_t, Elements> children{{1, {}}};
  std::map<std::int32_t, std::int32_t> parent{{1, 0}};

  bool Has(std::int32_t n) const { return parent.count(n) != 0; }
  Elements& Siblings(std::int32_t n) { return children[parent[n]]; }
  void Insert(std::int32_t n, std::int32_t p, std::size_t index) {
    Elements& list = children[p];
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), n);
    parent[n] = p;
    children[n];
  }
  void Unlink(std::int32_t n) {
    Elements& list = Siblings(n);
    list.erase(std::find(list.begin(), list.end(), n));
  }
  std::size_t IndexOf(std::int32_t n) {
    Elements& list = Siblings(n);
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), n) - list.begin());
  }
  bool Below(std::int32_t child, std::int32_t ancestor) const {
    for (std::int32_t p = parent.at(child); p != 0; p = parent.at(p))
      if (p == ancestor) return true;
    return false;
  }
  std::int32_t Descendants(std::int32_t n) const {
    std::int32_t count = 0;
    for (std::int32_t c : children.at(n)) count += 1 + Descendants(c);
    return count;
  }
  void PreOrder(std::int32_t n, Elements& out) const {
    out.push_back(n);
    for (std::int32_t c : children.at(n)) PreOrder(c, out);
  }
  Elements PreOrder() const {
    Elements out;
    PreOrder(1, out);
    return out;
  }
  void RemoveBranch(std::int32_t n) {
    for (std::int32_t c : Elements(children[n])) RemoveBranch(c);
    Unlink(n);
    children.erase(n);
    parent.erase(n);
  }
};

class KnowledgeTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousClock_ = InstallClock(&clock_);
    SetAccessMode(amFull);
    SetCollectionDamaged(false);
    EndOfCommand();
    CollectionOptions() = TCollectionOptions{};
    Randomize(20240315);
    db.SetCollectionPath(home.File("study"));
    test::WriteBytes(home.File("study.Kno"), "");
    ASSERT_TRUE(db.OpenKnoHandle(home.File("study.Kno")));
    db.InitDataRecord();
    db.CreateElementFile();
    db.CreateContentsFile();
    db.CreateComponentFile();
    db.CreateWorkloadFile();
  }
  void TearDown() override {
    InstallClock(previousClock_);
    InstallProgressViewFactory({});
    InstallRandomSource(nullptr);
  }

  std::string ContentsBytes() const { return test::ReadBytes(home.File("study/info/contents.dat")); }

  TContentsNode Node(std::int32_t n) {
    TContentsNode node{};
    EXPECT_TRUE(db.ReadNode(n, node)) << "node " << n;
    return node;
  }
  TItemInfo Record(std::int32_t n) {
    TItemInfo record{};
    db.ReadElementData(n, record);
    return record;
  }
  // Adds an element and mirrors it in the model.
  std::int32_t Add(std::int32_t anchor, std::uint8_t position, TElementType type = etTopic) {
    const std::int32_t n = db.AddElement(0, anchor, type, position);
    EXPECT_GT(n, 0);
    if (n <= 0) return n;
    switch (position) {
      case 0:
        model.Insert(n, anchor, model.children[anchor].size());
        break;
      case 1:
        model.Insert(n, model.parent[anchor], model.Siblings(anchor).size());
        break;
      default:
        model.Insert(n, model.parent[anchor], model.IndexOf(anchor));
        break;
    }
    return n;
  }
  // Builds a shape given as the parent of each new element (0-based indexes into the
  // elements made so far; index 0 is the root).
  Elements Build(const std::vector<int>& parents) {
    Elements made{1};
    for (int p : parents) made.push_back(Add(made[static_cast<std::size_t>(p)], 0));
    return made;
  }

  // Walks the whole node file and compares every node's links and counts with a
  // recomputation from the links themselves, and the tree with the model.
  void CheckTree(const std::string& where) {
    SCOPED_TRACE(where);
    const std::int32_t count = db.GetNodeCount();
    ASSERT_EQ(db.GetElementCount(), count);
    std::vector<TContentsNode> nodes(static_cast<std::size_t>(count) + 1);
    for (std::int32_t i = 1; i <= count; ++i) nodes[i] = Node(i);
    auto live = [&](std::int32_t n) { return n >= 1 && n <= count && nodes[n].Deleted == 0; };

    std::map<std::int32_t, int> listed;  // how often each node appears in a sibling chain
    std::function<std::int32_t(std::int32_t)> descendants = [&](std::int32_t x) {
      const TContentsNode& node = nodes[x];
      std::int32_t previous = 0;
      std::int32_t children = 0;
      std::int32_t below = 0;
      Elements chain;
      for (std::int32_t c = node.FirstChild; c != 0 && children <= count; c = nodes[c].NextSibling) {
        EXPECT_TRUE(live(c)) << "child " << c << " of " << x;
        if (!live(c)) return 0;
        EXPECT_EQ(nodes[c].Parent, x) << "parent of " << c;
        EXPECT_EQ(nodes[c].PreviousSibling, previous) << "previous sibling of " << c;
        ++listed[c];
        chain.push_back(c);
        previous = c;
        ++children;
        below += 1 + descendants(c);
      }
      EXPECT_EQ(node.LastChild, previous) << "last child of " << x;
      EXPECT_EQ(node.Children, children) << "children of " << x;
      EXPECT_EQ(node.Descendants, below) << "descendants of " << x;
      if (model.Has(x)) {
        EXPECT_EQ(chain, model.children[x]) << "children of " << x;
      }
      return below;
    };
    ASSERT_TRUE(live(1));
    EXPECT_EQ(nodes[1].Parent, 0);
    EXPECT_EQ(nodes[1].PreviousSibling, 0);
    EXPECT_EQ(nodes[1].NextSibling, 0);
    descendants(1);

    std::int32_t liveCount = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
      const bool deletedRecord = Record(i).Status == esDeleted;
      if (!live(i)) {
        EXPECT_TRUE(deletedRecord) << "record of deleted node " << i;
        EXPECT_FALSE(model.Has(i)) << "node " << i << " deleted";
        continue;
      }
      ++liveCount;
      EXPECT_FALSE(deletedRecord) << "record of node " << i;
      if (i != 1) {
        EXPECT_EQ(listed[i], 1) << "node " << i << " in its parent's chain";
      }
      EXPECT_TRUE(model.Has(i)) << "node " << i << " alive";
    }
    EXPECT_EQ(liveCount, static_cast<std::int32_t>(model.parent.size()));
    EXPECT_EQ(db.Header().Total, liveCount);

    // Tree order both ways, and the counts as the navigation gives them.
    const Elements order = model.PreOrder();
    Elements walked;
    for (std::int32_t x = 1; x != 0 && walked.size() <= order.size(); x = db.GetNextElement(x)) walked.push_back(x);
    EXPECT_EQ(walked, order);
    EXPECT_EQ(db.GetPreviousElement(1), 0);
    for (std::size_t i = 1; i < order.size(); ++i) EXPECT_EQ(db.GetPreviousElement(order[i]), order[i - 1]);
    for (std::int32_t x : order) {
      EXPECT_EQ(db.GetParent(x), model.parent[x]);
      EXPECT_EQ(db.GetChildrenCount(x), static_cast<std::int32_t>(model.children[x].size()));
      EXPECT_EQ(db.GetDescendantCount(x), model.Descendants(x));
    }
  }

  test::TTempHome home;
  test::TRecordingBoxes boxes;
  test::TTestClock clock_;
  TClock* previousClock_ = nullptr;
  TDatabase db;
  TModel model;
};

// The shapes every random sequence of operations starts from, as parent indexes.
struct TShape {
  const char* name;
  std::vector<int> parents;
};
void PrintTo(const TShape& shape, std::ostream* os) { *os << shape.name; }

const TShape kShapes[] = {
    {"RootAlone", {}},
    {"Flat", {0, 0, 0, 0, 0, 0}},
    {"Chain", {0, 1, 2, 3, 4, 5, 6}},
    {"Mixed", {0, 1, 1, 3, 0, 0, 6, 6, 8, 8, 2}},
};

class KnowledgeTreeShapes : public KnowledgeTreeTest, public ::testing::WithParamInterface<TShape> {};

// From each shape, a long run of random additions, moves and deletions, the tree checked
// whole after every one of them.
TEST_P(KnowledgeTreeShapes, AddMoveAndDeleteKeepEveryLinkAndCountRight) {
  {
    Build(GetParam().parents);
    CheckTree("built");

    std::mt19937 random(7);
    auto pick = [&]() {
      std::vector<std::int32_t> all;
      for (const auto& [n, p] : model.parent) all.push_back(n);
      return all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random)];
    };
    for (int step = 0; step < 150 && !HasFailure(); ++step) {
      const int kind = std::uniform_int_distribution<int>(0, 9)(random);
      const std::int32_t a = pick();
      const std::int32_t t = pick();
      std::string what;
      if (kind < 4) {
        // Adding; the root has no siblings, so beside it only as its child.
        const std::uint8_t position = a == 1 ? 0 : static_cast<std::uint8_t>(kind % 3);
        what = "add at " + std::to_string(a) + " position " + std::to_string(position);
        Add(a, position);
      } else if (kind < 8) {
        const std::uint8_t position = t == 1 ? 0 : static_cast<std::uint8_t>(kind % 2);
        what = "move " + std::to_string(a) + " to " + std::to_string(t) + " position " + std::to_string(position);
        bool expected = false;
        if (a != t && a != 1 && !model.Below(t, a)) {
          if (position == 0 && model.children[t].empty()) expected = true;
          if (position == 0 && !model.children[t].empty()) expected = model.children[t].back() != a;
          if (position == 1) {
            const Elements& list = model.Siblings(a);
            const std::size_t i = model.IndexOf(a);
            expected = !(i + 1 < list.size() && list[i + 1] == t);
          }
        }
        const std::size_t boxesBefore = boxes.shown.size();
        EXPECT_EQ(db.MoveElement(a, t, position), expected) << what;
        if (expected) {
          model.Unlink(a);
          if (position == 0) {
            model.Insert(a, t, model.children[t].size());
          } else {
            model.Insert(a, model.parent[t], model.IndexOf(t));
          }
        } else if (a != t && a != 1 && !model.Below(t, a)) {
          EXPECT_EQ(boxes.shown.size(), boxesBefore) << what;  // nothing to do is no failure
        }
      } else if (kind == 8 && a != 1) {
        what = "delete element " + std::to_string(a);
        const bool emptied = !model.children[a].empty();
        EXPECT_TRUE(db.DeleteElement(a));
        if (emptied) {
          EXPECT_EQ(Record(a).Status, esDismissed) << what;
        } else {
          model.RemoveBranch(a);
        }
      } else if (a != 1) {
        what = "delete branch " + std::to_string(a);
        db.DeleteBranch(a);
        model.RemoveBranch(a);
      }
      CheckTree(what);
    }
    EXPECT_EQ(boxes.Count("MsgDialogError"), 0) << boxes.LastText();
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, KnowledgeTreeShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<TShape>& shape) { return std::string(shape.param.name); });

TEST_F(KnowledgeTreeTest, NavigationInTreeOrder) {
  // 1 ( 2 ( 3, 4 ( 5 ( 6 ) ) ), 7 )
  const Elements e = Build({0, 1, 1, 3, 4, 0});
  EXPECT_EQ(db.GetNextElement(7), 0);  // the last in tree order
  EXPECT_EQ(db.GetNextElement(6), 7);  // up three levels
  EXPECT_EQ(db.GetPreviousElement(3), 2);  // a first child: its parent
  EXPECT_EQ(db.GetPreviousElement(7), 6);  // the deepest last descendant before it
  EXPECT_EQ(db.GetLastDescendant(2), 6);
  EXPECT_EQ(db.GetLastDescendant(3), 3);
  EXPECT_EQ(db.GetBranchEnd(2), 7);
  EXPECT_EQ(db.GetBranchEnd(7), 1);  // nothing after the last branch
  EXPECT_EQ(db.GetBranchEnd(3), 7);  // a leaf stands for its parent's branch
  EXPECT_TRUE(db.HasChildren(4));
  EXPECT_FALSE(db.HasChildren(3));
  EXPECT_EQ(db.GetNextSibling(3), 4);
  EXPECT_EQ(db.GetPreviousSibling(4), 3);
  EXPECT_EQ(db.GetFirstChild(1), 2);

  for (std::int32_t x : e) EXPECT_TRUE(db.IsDescendant(x, 1));
  for (std::int32_t x : {2, 5, 7}) {
    EXPECT_FALSE(db.IsDescendant(1, x));
    EXPECT_FALSE(db.IsDescendant(x, x));
  }
  EXPECT_TRUE(db.IsDescendant(6, 2));
  EXPECT_FALSE(db.IsDescendant(7, 2));

  EXPECT_EQ(db.GetCommonAncestor(3, 4), 2);  // siblings: their parent
  EXPECT_EQ(db.GetCommonAncestor(4, 6), 4);  // an element and its descendant
  EXPECT_EQ(db.GetCommonAncestor(6, 4), 4);
  EXPECT_EQ(db.GetCommonAncestor(6, 7), 1);

  TQueue path;
  db.GetAncestorPath(6, path);
  EXPECT_EQ(path.Count(), 5);
  EXPECT_EQ(path.GetElement(1), 6);
  EXPECT_EQ(path.GetElement(5), 1);

  TQueue queue;
  queue.AddElement(99, true);
  db.CollectChildren(2, queue);  // appended
  EXPECT_EQ(queue.Count(), 3);
  EXPECT_EQ(queue.GetElement(2), 3);
  EXPECT_EQ(queue.GetElement(3), 4);
  EXPECT_TRUE(db.CollectBranch(2, queue));  // cleared first
  EXPECT_EQ(queue.Count(), 5);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(queue.GetElement(i), i + 1);
  EXPECT_TRUE(db.CollectBranch(6, queue));
  EXPECT_EQ(queue.Count(), 1);
  EXPECT_TRUE(db.CollectBranch(1, queue));  // the whole tree
  EXPECT_EQ(queue.Count(), 7);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(queue.GetElement(i), i);

  std::int32_t parent = 0;
  bool onlyChild = false;
  EXPECT_EQ(GetDeleteSuccessor(db, 5, parent, onlyChild), 4);
  EXPECT_TRUE(onlyChild);
  EXPECT_EQ(GetDeleteSuccessor(db, 3, parent, onlyChild), 4);
  EXPECT_FALSE(onlyChild);
  EXPECT_EQ(parent, 2);
  EXPECT_EQ(GetDeleteSuccessor(db, 4, parent, onlyChild), 3);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();

  EXPECT_EQ(db.GetChildrenCount(9), 1);  // beyond the file: reported, the neutral value
  EXPECT_EQ(boxes.LastText(), "Cannot get children count for element #9");
}

TEST_F(KnowledgeTreeTest, RootWithoutChildrenHasNoNextElement) {
  EXPECT_EQ(db.GetNextElement(1), 0);
  EXPECT_EQ(db.GetLastDescendant(1), 1);
  EXPECT_EQ(db.GetBranchEnd(1), 1);
  TQueue queue;
  EXPECT_TRUE(db.CollectBranch(1, queue));
  EXPECT_EQ(queue.Count(), 1);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(KnowledgeTreeTest, AddingBesideAnAnchorGoesAfterItsLastSibling) {
  Build({0, 0, 0});  // 1 ( 2, 3, 4 )
  const std::int32_t n = Add(2, 1);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(db.GetNextSibling(4), 5);
  EXPECT_EQ(db.GetNextSibling(2), 3);
  const std::int32_t before = Add(3, 2);
  EXPECT_EQ(db.GetPreviousSibling(3), before);
  EXPECT_EQ(db.GetNextSibling(2), before);
  CheckTree("added");
}

TEST_F(KnowledgeTreeTest, NewElementRecordAndTheHooksOfAdding) {
  TRecordingServices services;
  db.InstallServices(&services);
  CollectionOptions().currentCategory = 3;
  db.Header().Memorized = 2;
  // A new element takes the priority 65 percent: position 14 of 20 others.
  TQueue priority;
  for (std::int32_t other = 1001; other <= 1020; ++other) priority.AddElement(other, false);
  TAttachedPriorityQueue attached(priority, db);

  const std::int32_t item = db.AddElement(3, 1, etItem, 0);
  ASSERT_EQ(item, 2);
  const TItemInfo record = Record(item);
  EXPECT_EQ(record.Type, etItem);
  EXPECT_EQ(record.Status, esPending);
  EXPECT_EQ(record.LastRepetition, db.Today());
  EXPECT_EQ(record.ForgettingIndex, 33);  // the current category's
  EXPECT_DOUBLE_EQ(Real48ToDouble(record.Ordinal), 4.5);
  EXPECT_EQ(db.Header().Total, 2);
  EXPECT_EQ(db.Header().Items, 1);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"set category 2 3"}));
  EXPECT_EQ(priority.GetPosition(item), 14);

  // Category -1: the anchor's; another category than the current one keeps the defaults.
  services.calls.clear();
  const std::int32_t topic = db.AddElement(-1, item, etTopic, 2);
  EXPECT_EQ(Record(topic).ForgettingIndex, db.Header().DefaultForgettingIndex);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"category of 2", "set category 3 7"}));
  EXPECT_GT(priority.GetPosition(topic), 0);
  EXPECT_EQ(db.Header().Items, 1);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.LastText();
  db.InstallServices(nullptr);
}

TEST_F(KnowledgeTreeTest, DeletedRecordsAreReusedByChanceOnly) {
  Build({0, 0, 0, 0});  // elements 2..5
  db.DeleteBranch(3);
  ASSERT_EQ(Record(3).Status, esDeleted);
  model.RemoveBranch(3);

  TScriptedRandom scripted;
  InstallRandomSource(&scripted);
  // Five unlucky draws (records 1, 2, 4, 5, 5): a new record at the end.
  scripted.reals = {0.0, 0.25, 0.75, 1.0, 0.9};
  EXPECT_EQ(Add(1, 0), 6);
  // round(0.5 x 5) + 1 = 3 (half to even): the deleted record is taken.
  scripted.reals = {0.5};
  EXPECT_EQ(Add(1, 0), 3);
  EXPECT_EQ(Record(3).Status, esPending);
  CheckTree("reused");
}

// A damaged root record that reads deleted is never handed out: an element added at its
// number would take the root's place and hang the tree under itself.
TEST_F(KnowledgeTreeTest, TheRootsNumberIsNeverReusedEvenWhenItsRecordReadsDeleted) {
  Build({0, 0});  // elements 2..3
  TItemInfo root = Record(1);
  root.Status = esDeleted;
  ASSERT_TRUE(db.WriteElementData(1, root));
  const TContentsNode rootNode = Node(1);

  TScriptedRandom scripted;
  InstallRandomSource(&scripted);
  // Every draw lands on record 1: the new element comes at the end.
  scripted.reals = {0.0, 0.0, 0.0, 0.0, 0.0};
  const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Record(1).Status, esDeleted) << "the root's record was taken over";
  const TContentsNode after = Node(1);
  EXPECT_EQ(after.Parent, 0);
  EXPECT_EQ(after.FirstChild, rootNode.FirstChild);
  EXPECT_EQ(after.LastChild, 4);
  EXPECT_EQ(Node(4).Parent, 1);
}

TEST_F(KnowledgeTreeTest, AddingAtAPlaceTheTreeCannotTakeWritesNothing) {
  Build({0, 1});
  db.DeleteBranch(3);
  model.RemoveBranch(3);
  const std::string contents = ContentsBytes();
  const std::string elements = test::ReadBytes(home.File("study/info/elinfo.dat"));
  struct TCase {
    std::int32_t anchor;
    std::uint8_t position;
    const char* reason;
  } const cases[] = {
      {9, 0, "No element #9 in the knowledge tree (3 nodes)"},
      {3, 0, "Element #3 has been deleted"},
      {1, 1, "The root element has no siblings"},
      {1, 2, "The root element has no siblings"},
      {2, 3, "Wrong position 3"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(db.AddElement(0, c.anchor, etTopic, c.position), 0);
    ASSERT_EQ(boxes.shown.back().kind, "MsgDialogFatalError");
    EXPECT_NE(boxes.LastText().find("Cannot add new item at " + std::to_string(c.anchor) + "\r\n" + c.reason),
              std::string::npos)
        << boxes.LastText();
  }
  EXPECT_EQ(ContentsBytes(), contents);
  EXPECT_EQ(test::ReadBytes(home.File("study/info/elinfo.dat")), elements);
  EXPECT_EQ(db.Header().Total, 2);
}

TEST_F(KnowledgeTreeTest, MovesThatChangeNothingOrAreRefused) {
  Build({0, 0, 1, 1});  // 1 ( 2 ( 4, 5 ), 3 )
  const std::string contents = ContentsBytes();

  // Already the last child of its parent; already before its next sibling.
  EXPECT_FALSE(db.MoveElement(5, 2, 0));
  EXPECT_FALSE(db.MoveElement(4, 5, 1));
  EXPECT_TRUE(boxes.shown.empty());

  EXPECT_FALSE(db.MoveElement(2, 4, 0));
  EXPECT_EQ(boxes.shown.back().kind, "MsgDialogInformation");  // a warning
  EXPECT_EQ(boxes.LastText(), "Cannot move an element to its own descendant:\r\nElement #2\r\nElement #4");
  EXPECT_FALSE(db.MoveElement(1, 3, 1));  // the root descends from nothing
  EXPECT_EQ(boxes.LastText(), "Cannot move an element to its own descendant:\r\nElement #1\r\nElement #3");
  EXPECT_FALSE(db.MoveElement(3, 3, 0));
  EXPECT_EQ(boxes.LastText(), "Cannot move element onto itself\r\nElement #3");
  EXPECT_FALSE(db.MoveElement(0, 3, 0));
  EXPECT_EQ(boxes.LastText(), "Cannot move Element #0");
  EXPECT_FALSE(db.MoveElement(3, 1, 1));  // nothing goes beside the root
  EXPECT_EQ(boxes.LastText(), "Cannot move hierarchy element\r\nThe root element has no siblings");
  EXPECT_FALSE(db.MoveElement(3, 8, 0));
  EXPECT_EQ(boxes.LastText(), "Cannot move hierarchy element\r\nNo element #8 in the knowledge tree (5 nodes)");
  EXPECT_EQ(ContentsBytes(), contents);

  // Before its own next sibling's successor: the order changes, the parent's counts stay.
  const TContentsNode parent = Node(2);
  EXPECT_TRUE(db.MoveElement(5, 4, 1));
  model.Unlink(5);
  model.Insert(5, 2, 0);
  EXPECT_EQ(Node(2).Children, parent.Children);
  EXPECT_EQ(Node(2).Descendants, parent.Descendants);
  CheckTree("swapped");
}

TEST_F(KnowledgeTreeTest, DeletingAnElementWithChildrenEmptiesIt) {
  TRecordingServices services;
  db.InstallServices(&services);
  Build({0, 1, 0});  // 1 ( 2 ( 3 ), 4 ), element 2 an item with components
  TItemInfo record = Record(2);
  record.Type = etItem;
  record.ComponentPosition = 40;
  record.ComponentLength = 12;
  ASSERT_TRUE(db.WriteElementData(2, record));
  db.Header().Items = 1;
  services.calls.clear();

  EXPECT_TRUE(db.DeleteElement(2));
  record = Record(2);
  EXPECT_EQ(record.Status, esDismissed);
  EXPECT_EQ(record.Type, etTopic);
  EXPECT_EQ(record.ComponentPosition, -1);
  EXPECT_EQ(record.ComponentLength, 0);
  EXPECT_EQ(db.Header().Items, 0);
  EXPECT_EQ(services.calls, std::vector<std::string>{"release 2"});
  CheckTree("emptied");

  // A leaf: node and record go, with everything that refers to them.
  record = Record(3);
  record.Status = esMemorized;
  record.Title = 17;
  record.Template = 4;
  {
    // One repetition in its history, which goes with the element.
    const bool opened = db.OpenHistoryFile();
    TRepetitionRecord repetition{};
    repetition.ElNo = 3;
    repetition.Rep = 1;
    ASSERT_TRUE(AppendHistoryRecord(db, repetition, record.HistoryHead));
    db.CloseHistoryFile(opened);
  }
  ASSERT_TRUE(db.WriteElementData(3, record));
  // A learning run over the whole tree holds both elements; each leaves it with its record.
  ASSERT_TRUE(db.StartBranchLearning(1));
  ASSERT_TRUE(db.InSubsetLearning(3));
  ASSERT_TRUE(db.InSubsetLearning(4));
  services.calls.clear();
  TQueue priority;  // without element 3
  priority.AddElement(1, false);
  {
    TAttachedPriorityQueue attached(priority, db);
    EXPECT_TRUE(db.DeleteElement(3));
  }
  model.RemoveBranch(3);
  record = Record(3);
  EXPECT_EQ(record.Status, esDeleted);
  EXPECT_EQ(record.Title, -1);
  EXPECT_EQ(Node(3).Deleted, 1);
  EXPECT_EQ(record.HistoryHead, 0);
  {
    const bool opened = db.OpenHistoryFile();
    TRepetitionRecord freed{};
    ASSERT_TRUE(db.HistoryFile().Read(0, &freed));
    EXPECT_EQ(freed.ElNo, 0);  // the chain's record is freed
    db.CloseHistoryFile(opened);
  }
  EXPECT_EQ(services.calls, (std::vector<std::string>{"changed 3", "statistics"}));
  EXPECT_FALSE(db.InSubsetLearning(3));
  EXPECT_EQ(services.counter, 1);
  EXPECT_EQ(boxes.LastText(), "Element missing from the priority queue\r\nTopic #3");
  CheckTree("leaf deleted");

  // During a bulk update nothing is saved or announced per element.
  services.calls.clear();
  services.bulk = true;
  EXPECT_TRUE(db.DeleteElement(4));
  model.RemoveBranch(4);
  EXPECT_FALSE(services.Called("changed 4"));
  EXPECT_FALSE(db.InSubsetLearning(4));
  db.FreeBranchLearning();
  CheckTree("bulk");

  // The root is never deleted; a deleted element is left alone.
  EXPECT_TRUE(db.DeleteElement(3));
  db.DeleteBranch(1);
  model.RemoveBranch(2);
  CheckTree("all but the root");
  EXPECT_EQ(Node(1).Deleted, 0);
  db.InstallServices(nullptr);
}

TEST_F(KnowledgeTreeTest, DeletingABranchCanBeCancelledMidway) {
  // 1 ( 2 ( 1000 elements in ten groups ) )
  const std::int32_t top = Add(1, 0);
  for (int group = 0; group < 10; ++group) {
    const std::int32_t g = Add(top, 0);
    for (int i = 0; i < 99; ++i) Add(g, 0);
  }
  ASSERT_EQ(db.GetDescendantCount(top), 1000);
  std::vector<std::string> messages;
  InstallProgressViewFactory([&] { return std::make_unique<TCancellingView>(301, &messages); });

  db.DeleteBranch(top);
  // 300 went, bottom-up from the last group.
  TQueue branch;
  EXPECT_TRUE(db.CollectBranch(top, branch));
  EXPECT_EQ(branch.Count(), 701);
  for (int i = 1; i <= branch.Count(); ++i) EXPECT_NE(Node(branch.GetElement(i)).Deleted, 1);
  std::int32_t gone = 0;
  for (std::int32_t n = 2; n <= db.GetNodeCount(); ++n) {
    if (!Node(n).Deleted) continue;
    ++gone;
    if (model.Has(n)) model.RemoveBranch(n);
  }
  EXPECT_EQ(gone, 300);
  EXPECT_EQ(messages.front(), "caption: Deleting node");
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.rfind(" Deleting: \"", 0) == 0; }));
  CheckTree("cancelled");

  // A branch of more than 100 is collected under a box, which can be cancelled too.
  messages.clear();
  InstallProgressViewFactory([&] { return std::make_unique<TCancellingView>(3, &messages); });
  EXPECT_FALSE(db.CollectBranch(top, branch));
  EXPECT_EQ(branch.Count(), 300);
  EXPECT_EQ(messages.front(), "caption: Collecting elements in: " + WideToCp1252(db.GetTitleText(top)));
}

TEST_F(KnowledgeTreeTest, InProcessElementsOfAnArrangementAreNotDeleted) {
  TRecordingServices services;
  services.arranging = true;
  db.InstallServices(&services);
  Build({0, 1});
  db.DeleteBranch(2);
  EXPECT_EQ(boxes.LastText(), "Trying to delete an in-process element!\r\nTopic #3");
  CheckTree("kept");
  db.InstallServices(nullptr);
}

// ---- Damage ---------------------------------------------------------------------------------

class DamagedTreeTest : public KnowledgeTreeTest {
 protected:
  void Link(std::int32_t n, void (*change)(TContentsNode&)) {
    TContentsNode node = Node(n);
    change(node);
    ASSERT_TRUE(db.WriteNode(n, node));
  }
};

TEST_F(DamagedTreeTest, CircularSiblingsAreReportedAndNotWalkedForEver) {
  Build({0, 1, 1, 1, 2});  // 1 ( 2 ( 3 ( 6 ), 4, 5 ) )
  Link(5, [](TContentsNode& node) { node.NextSibling = 3; });

  TQueue queue;
  db.CollectChildren(2, queue);
  EXPECT_EQ(queue.Count(), 3);
  EXPECT_EQ(boxes.LastText(), "Circular branch at Element #2" + kRepair);

  // 2, 3, 6, 3, 6, ... in tree order: step by step, and on threads, which leave the
  // branch to the step-by-step walk.
  Link(5, [](TContentsNode& node) { node.NextSibling = 0; });
  Link(6, [](TContentsNode& node) { node.NextSibling = 3; });
  const std::int64_t onThreads = BranchWalkOnThreads();
  for (const std::int64_t from : {onThreads, std::int64_t{1}}) {
    BranchWalkOnThreads() = from;
    boxes.shown.clear();
    EXPECT_TRUE(db.CollectBranch(2, queue));
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.LastText(), "Circular branch at Element #2" + kRepair);
    EXPECT_LE(queue.Count(), db.GetNodeCount());
  }
  BranchWalkOnThreads() = onThreads;
}

TEST_F(DamagedTreeTest, CircularParentsAreReportedAndNotWalkedForEver) {
  Build({0, 1, 2, 3});  // the chain 1 - 2 - 3 - 4 - 5
  Link(2, [](TContentsNode& node) { node.Parent = 4; });
  const std::string contents = ContentsBytes();

  TQueue path;
  db.GetAncestorPath(5, path);
  EXPECT_EQ(boxes.LastText(), "Circular branch in Contents\r\nParent node: #4" + kRepair);
  EXPECT_FALSE(db.IsDescendant(5, 9));
  EXPECT_EQ(boxes.LastText().substr(0, 27), "Circular branch in Contents");
  EXPECT_NE(boxes.LastText().find(kRepair), std::string::npos);
  boxes.shown.clear();
  db.AdjustNodeCounts(5, -1);  // a circle is found before anything is written
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.LastText().find(kRepair), std::string::npos);
  EXPECT_EQ(ContentsBytes(), contents);

  // Up from a leaf of the circle to a next sibling that is not there.
  boxes.shown.clear();
  EXPECT_EQ(db.GetNextElement(5), 0);
  EXPECT_NE(boxes.LastText().find(kRepair), std::string::npos);
}

// A branch is collected in the order of GetNextElement's steps from its top to its end,
// on a sound tree and on trees whose parent and sibling links disagree with the lists.
TEST_F(DamagedTreeTest, ABranchIsCollectedInTheOrderOfTheStepByStepWalk) {
  std::mt19937 random(67);
  std::vector<int> parents;
  for (int k = 0; k < 300; ++k)
    parents.push_back(static_cast<int>(random() % static_cast<unsigned>(std::max<std::size_t>(1, parents.size() / 2 + 1))));
  const Elements e = Build(parents);
  const auto stepByStep = [&](std::int32_t top) {
    Elements walked;
    const std::int32_t stop = db.GetBranchEnd(top);
    std::int32_t x = top;
    do {
      walked.push_back(x);
      x = db.GetNextElement(x);
    } while (x != stop && x != 0 && walked.size() < static_cast<std::size_t>(db.GetNodeCount()));
    return walked;
  };
  const auto collected = [&](std::int32_t top) {
    TQueue queue;
    db.CollectBranch(top, queue);
    Elements found;
    for (int i = 1; i <= queue.Count(); ++i) found.push_back(queue.GetElement(i));
    return found;
  };
  struct TCase {
    const char* damage;
    std::function<void()> apply;
  };
  const std::vector<TCase> cases = {
      {"none", [] {}},
      // A leaf's parent link names another element than the one whose list holds it.
      {"parent", [&] { Link(e[290], [](TContentsNode& node) { node.Parent = 2; }); }},
      {"parent of a topic", [&] { Link(e[5], [](TContentsNode& node) { node.Parent = 3; }); }},
      // A next sibling that lies in another branch.
      {"sibling", [&] { Link(e[40], [](TContentsNode& node) { node.NextSibling = 7; }); }},
  };
  // A branch holding most of the tree is walked on several threads when it is as large
  // as BranchWalkOnThreads() (here: every branch), and step by step when not.
  const std::int64_t onThreads = BranchWalkOnThreads();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.damage);
    c.apply();
    for (const std::int64_t from : {std::int64_t{1}, onThreads}) {
      BranchWalkOnThreads() = from;
      for (const std::int32_t top : {e[0], e[1], e[2], e[5], e[17], e[40], e[290]})
        EXPECT_EQ(collected(top), stepByStep(top)) << "branch " << top << ", threads from " << from;
    }
  }
  BranchWalkOnThreads() = onThreads;
}

TEST_F(DamagedTreeTest, CircularLastChildrenEndTheBranchWalksAndTheDeletion) {
  Build({0, 1, 2});  // the chain 1 - 2 - 3 - 4
  Link(4, [](TContentsNode& node) { node.LastChild = 3; });
  EXPECT_GT(db.GetLastDescendant(2), 0);
  EXPECT_NE(boxes.LastText().find("Circular branch at Element #"), std::string::npos);
  EXPECT_NE(boxes.LastText().find(kRepair), std::string::npos);

  boxes.shown.clear();
  db.DeleteBranch(2);  // ends; the node met again is not deleted twice
  EXPECT_FALSE(boxes.shown.empty());
  EXPECT_NE(boxes.LastText().find(kRepair), std::string::npos);
}

TEST_F(DamagedTreeTest, CountsAboveTheTotalStopTheWalk) {
  Build({0, 1});  // 1 - 2 - 3
  Link(1, [](TContentsNode& node) { node.Descendants = 50; });
  db.AdjustNodeCounts(3, +1);
  EXPECT_EQ(boxes.LastText(), "Element count at #1 greater than element total\r\nDescendants total: 49\r\n"
                              "Collection total: 3" + kRepair);
  EXPECT_EQ(Node(2).Descendants, 2);  // below the damage the walk did its work
  EXPECT_EQ(Node(1).Descendants, 50);

  EXPECT_FALSE(db.IsDescendant(9, 2));
  EXPECT_EQ(boxes.LastText(), "Child access beyond contents file\r\nChild #9\r\nFile size: 3");
  EXPECT_FALSE(db.IsDescendant(0, 2));
  EXPECT_EQ(boxes.LastText(), "Child cannot be #0 at IsDescendant");
}

// A count read from a damaged node never sizes a list: a branch claiming 1,734,701,615
// nodes in a tree of a handful is collected (step by step, and on threads) into a list no
// larger than the tree, and the moves, additions and deletions on it ask no more.
TEST_F(DamagedTreeTest, AHugeCountSizesNothing) {
  Build({0, 1, 1, 2});  // 1 ( 2 ( 3 ( 5 ), 4 ) )
  const std::int64_t onThreads = BranchWalkOnThreads();
  for (const std::int32_t n : {1, 2}) {
    Link(n, [](TContentsNode& node) { node.Descendants = 1734701615; });
    for (const std::int64_t from : {onThreads, std::int64_t{1}}) {
      SCOPED_TRACE(std::to_string(n) + (from == 1 ? ", on threads" : ""));
      BranchWalkOnThreads() = from;
      TQueue queue;
      db.CollectBranch(n, queue);
      EXPECT_LE(queue.Capacity(), 100000);  // a new list's own room, not the count
      EXPECT_LE(queue.Count(), db.GetNodeCount());
    }
    BranchWalkOnThreads() = onThreads;
    db.MoveElement(4, 3, 0);
    db.MoveElement(2, 1, 0);
    const std::int32_t added = db.AddElement(0, 2, etItem, 0);
    if (added > 0) db.DeleteElement(added);
    TQueue queue;
    db.CollectBranch(n, queue);
    EXPECT_LE(queue.Capacity(), 100000);  // a new list's own room, not the count
  }
}

TEST_F(DamagedTreeTest, CountsAtTheEndsOf32BitsAreReportedNotWrapped) {
  Build({0, 1, 1});  // 1 ( 2 ( 3, 4 ) )
  // A branch counted larger than the collection is not moved.
  Link(3, [](TContentsNode& node) { node.Descendants = INT32_MAX; });
  const std::string contents = ContentsBytes();
  EXPECT_FALSE(db.MoveElement(3, 4, 0));
  EXPECT_NE(boxes.LastText().find("Element count at #3 greater than element total"), std::string::npos);
  EXPECT_NE(boxes.LastText().find(kRepair), std::string::npos);
  EXPECT_EQ(ContentsBytes(), contents);

  // A count that a change would carry past 32 bits is damage; nothing is written.
  Link(3, [](TContentsNode& node) { node.Descendants = INT32_MAX; });
  boxes.shown.clear();
  db.AdjustNodeCounts(3, +1);
  EXPECT_EQ(boxes.LastText(), "Element count at #3 out of range: 2147483647" + kRepair);
  EXPECT_EQ(Node(3).Descendants, INT32_MAX);
  Link(3, [](TContentsNode& node) { node.Descendants = 0; });
  Link(2, [](TContentsNode& node) { node.Descendants = INT32_MIN; });
  boxes.shown.clear();
  db.AdjustNodeCounts(3, -1);
  EXPECT_NE(boxes.LastText().find("Element count at #2"), std::string::npos);
  EXPECT_EQ(Node(2).Descendants, INT32_MIN);
}

}  // namespace
}  // namespace qv
