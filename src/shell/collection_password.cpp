/*
 * Asks for, checks and stores the collection password. AskPassword answers 1 without asking when
 * the password is empty or the one-time skip is set; otherwise it hands over to the installed
 * dialog or, without one, to AskUntilAccepted over the input box. CollectionPassword and
 * SetCollectionPassword pass the header's text through the same scramble, which undoes itself. The
 * skip flag and the installed dialog are shared by the whole program.
 */
#include "shell/collection_password.h"

#include "collection/database.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"

namespace qv {

namespace {

// The scramble key; collections keep their password scrambled with it.
constexpr unsigned char kScrambleKey = 0xA7;

// The wrong-password warning is kept scrambled in the program, made so when the program
// is built, and unscrambled just before it is shown.
template <std::size_t N>
struct TScrambledText {
  // N counts the literal's closing zero, which is left out: the 35 characters of the warning give
  // N = 36 and 35 bytes.
  char bytes[N - 1];
  constexpr explicit TScrambledText(const char (&text)[N]) : bytes{} {
    for (std::size_t i = 0; i + 1 < N; ++i)
      bytes[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ kScrambleKey);
  }
};
constexpr TScrambledText kWrongPasswordText("Wrong password. Try again or cancel");

bool gSkipPassword = false;

TPasswordDialog& InstalledDialog() {
  static TPasswordDialog dialog;
  return dialog;
}

}  // namespace

int AskUntilAccepted(const std::function<bool(std::string& entry)>& ask, const std::string& expected) {
  for (;;) {
    std::string entry;
    if (!ask(entry)) return 2;
    if (PasswordAccepted(entry, expected)) return 1;
    ReportWrongPassword();
  }
}


void ReportWrongPassword() {
  // The length is passed because the bytes have no closing zero to end them.
  std::string text(kWrongPasswordText.bytes, sizeof kWrongPasswordText.bytes);
  ScrambleString(text);
  ReportWarning(text);
}

void ScrambleBuffer(char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ kScrambleKey);
}

bool ScrambleString(std::string& text) {
  if (text.size() >= 65536) return false;
  ScrambleBuffer(text.data(), text.size());
  return true;
}

void SkipPasswordOnce(bool on) { gSkipPassword = on; }
bool PasswordSkipSet() { return gSkipPassword; }

bool PasswordAccepted(const std::string& entry, const std::string& expected) {
  if (entry == expected) return true;
  // With "abcdefghij" stored, the entry "abcdefghijk" is accepted; with "abc" stored, "abcd" is
  // refused, since a password shorter than 10 characters was not cut.
  return expected.size() == kPasswordLength && entry.size() > kPasswordLength &&
         entry.compare(0, kPasswordLength, expected) == 0;
}

void InstallPasswordDialog(TPasswordDialog dialog) { InstalledDialog() = std::move(dialog); }

int AskPassword(const std::string& message, const std::string& expected) {
  if (expected.empty()) return 1;
  if (gSkipPassword) {
    gSkipPassword = false;
    return 1;
  }
  const std::string prompt = message.empty() ? "Enter password:" : message;
  if (InstalledDialog()) return InstalledDialog()(prompt, expected);
  // The header keeps the password in the Windows code page.
  return AskUntilAccepted(
      [&](std::string& entry) { return MessageBoxes().InputQuery("Password", prompt, entry, TTextForm::CodePage); },
      expected);
}

std::string CollectionPassword(const TDatabase& db) {
  std::string password = db.Header().Password.Str();
  ScrambleString(password);
  return password;
}

void SetCollectionPassword(TDatabase& db, const std::string& password) {
  // Cut before scrambling; an empty password stays empty, which the header reads as none.
  std::string stored = password.substr(0, kPasswordLength);
  ScrambleString(stored);
  db.Header().Password.Assign(stored);
}

}  // namespace qv
