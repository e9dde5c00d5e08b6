// The preview box of a collection: a normal collection shown after one in another state
// (the open one, an old format, one in use, missing, or without its folders) is in the
// window's own colours again.
#include <QApplication>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "registries/collection_preview.h"
#include "registries/forms/collection_preview_box.h"

namespace qv {
namespace {

TEST(CollectionPreviewBox, ANormalCollectionAfterAnotherStateHasTheWindowColours) {
  QTextEdit box;
  box.show();
  const QPalette normal = QApplication::palette(&box);
  const struct {
    TPreviewState state;
    bool missingFolders;
  } cases[] = {{TPreviewState::CurrentlyOpened, false},
               {TPreviewState::OldFormat, false},
               {TPreviewState::InUse, false},
               {TPreviewState::NotFound, false},
               {TPreviewState::Normal, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    TCollectionPreview before;
    before.text = "before";
    before.state = c.state;
    before.missingFolders = c.missingFolders;
    ShowCollectionPreview(&box, before);
    ASSERT_NE(box.palette().color(QPalette::Base), normal.color(QPalette::Base));
    TCollectionPreview after;
    after.text = "Second";
    ShowCollectionPreview(&box, after);
    EXPECT_EQ(box.toPlainText(), "Second");
    EXPECT_EQ(box.palette().color(QPalette::Base), normal.color(QPalette::Base));
    EXPECT_EQ(box.palette().color(QPalette::Text), normal.color(QPalette::Text));
  }
}

}  // namespace
}  // namespace qv
