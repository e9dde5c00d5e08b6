// The pronunciation dialogs of the phonetic registries: "Char" picks one phonetic
// character (each key beside the symbol the phonetic font draws for it), and "Add
// pronunciation" adds a word with its transcription to the phonetic pair.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QListWidget;

namespace qv {

class TTwinRegistries;

// The keys of the phonetic symbols, in the order the chooser lists them.
inline constexpr char kPhoneticKeys[] = "&AiIe0OUuV3@NRSZTD";

class TFontForm final : public QDialog {
  Q_OBJECT

 public:
  TFontForm(const QString& phoneticFont, QWidget* parent = nullptr);
  // The chosen key; a blank when the dialog was left without choosing.
  char Chosen() const { return chosen_; }
  void Choose();

 private:
  QListWidget* keys_ = nullptr;
  QListWidget* symbols_ = nullptr;
  char chosen_ = ' ';
};

// Shows "Char" modally; the chosen key or a blank.
char PickPhoneticCharacter(QWidget* parent, const QString& phoneticFont);

class TAddTranscription final : public QDialog {
  Q_OBJECT

 public:
  TAddTranscription(const QString& phoneticFont, QWidget* parent = nullptr);
  QLineEdit* WordEdit() const { return word_; }
  QLineEdit* TranscriptionEdit() const { return transcription_; }
  // Puts the character into the transcription at the caret, over any selection.
  void InsertCharacter(char c);
  // The chooser the character button opens (replaceable by tests).
  std::function<char()> pickCharacter;

 private:
  QLineEdit* word_ = nullptr;
  QLineEdit* transcription_ = nullptr;
};

// The first blank-separated word of the selected text.
std::string FirstWordOf(const std::string& selectedText);
// Adds the pair when both texts are given ("Empty name ignored" otherwise); the source
// member added, 0 when nothing was added.
std::int32_t AddPronunciation(TTwinRegistries& pair, const std::string& word, const std::string& transcription);
// Shows "Add pronunciation" with the first word of the selection; on OK the pair is
// added. The word and transcription accepted (empty when cancelled).
bool AskNewPronunciation(TTwinRegistries& pair, const std::string& selectedText, const QString& phoneticFont,
                         QWidget* parent, std::string& word, std::string& transcription);

}  // namespace qv
