// The pronunciation dialogs: the first word of a selection starts the word box, the
// character chooser keeps its two lists on one row and answers the key, a cancelled
// chooser puts a blank at the caret, and OK adds the pair only when both texts are given.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "registries/forms/pronunciation_dialogs.h"
#include "registries/registry_kinds.h"
#include "registries/registry_test_support.h"

namespace qv {
namespace {

class PronunciationDialogs : public test::RegistryTest {};

TEST_F(PronunciationDialogs, TheWordBoxStartsWithTheFirstWordOfTheSelection) {
  const std::pair<const char*, const char*> cases[] = {
      {"tomato soup", "tomato"}, {"   leading blanks here", "leading"}, {"one", "one"}, {"", ""}};
  for (const auto& [selection, word] : cases) EXPECT_EQ(FirstWordOf(selection), word) << selection;
}

TEST_F(PronunciationDialogs, TheCharacterChooserFollowsOneRowAndAnswersItsKey) {
  TFontForm form("Arial");
  auto* keys = form.findChild<QListWidget*>("ListBox1");
  auto* symbols = form.findChild<QListWidget*>("ListBox2");
  ASSERT_EQ(keys->count(), 18);
  EXPECT_EQ(keys->currentRow(), 0);
  symbols->setCurrentRow(2);
  EXPECT_EQ(keys->currentRow(), 2);
  form.Choose();
  EXPECT_EQ(form.Chosen(), 'i');
}

TEST_F(PronunciationDialogs, TheCharacterButtonReplacesTheSelectionAndACancelInsertsABlank) {
  TAddTranscription dialog("Arial");
  QLineEdit* transcription = dialog.TranscriptionEdit();
  transcription->setText("t@xx");
  transcription->setSelection(2, 2);
  dialog.pickCharacter = [] { return 'N'; };
  dialog.findChild<QPushButton*>("CharButton")->click();
  EXPECT_EQ(transcription->text(), QString("t@N"));
  dialog.pickCharacter = [] { return ' '; };
  dialog.findChild<QPushButton*>("CharButton")->click();
  EXPECT_EQ(transcription->text(), QString("t@N "));
}

TEST_F(PronunciationDialogs, OkAddsThePairOnlyWithBothTexts) {
  TTwinRegistries pair("pronunciation");
  EXPECT_EQ(AddPronunciation(pair, "tomato", ""), 0);
  EXPECT_EQ(boxes.LastText(), "Empty name ignored");
  EXPECT_EQ(AddPronunciation(pair, "", "t@mA:t@U"), 0);
  EXPECT_NE(AddPronunciation(pair, "tomato", "t@mA:t@U"), 0);
  EXPECT_EQ(pair.GetTranscription("tomato"), "t@mA:t@U");
}

}  // namespace
}  // namespace qv
