// The collection password: kept in the collection header (at most 10 characters, stored
// scrambled; empty means none) and asked when a collection is opened.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qv {

class TDatabase;

constexpr std::size_t kPasswordLength = 10;

// Combines each byte with the program's fixed key; applying it twice restores the bytes.
void ScrambleBuffer(char* bytes, std::size_t count);
// Scrambles (or unscrambles) the text in place; false, and the text unchanged, for a
// text of 65536 characters or more.
bool ScrambleString(std::string& text);

// The one-time skip: set by the program before it reopens a collection it has just
// closed itself, so that the password is not asked again; the next prompt clears it.
void SkipPasswordOnce(bool on);
bool PasswordSkipSet();

// Whether the typed entry opens a collection whose password is `expected`: the same
// text, or, for a password of the full 10 characters, a longer entry that begins with it
// (the header keeps only the first 10 characters of a longer password).
bool PasswordAccepted(const std::string& entry, const std::string& expected);

// The warning after a wrong entry; the dialog stays open for another.
void ReportWrongPassword();

// The password dialog: 1 once the right password was typed, 2 when cancelled. Installed
// by the windows; by default the program's one-line input box asks until the entry is
// accepted or the box is cancelled, with a warning after each wrong entry.
using TPasswordDialog = std::function<int(const std::string& message, const std::string& expected)>;
void InstallPasswordDialog(TPasswordDialog dialog);
// The dialogs' loop: asks for an entry (false: cancelled, 2) until it is accepted (1),
// with a warning after each wrong one.
int AskUntilAccepted(const std::function<bool(std::string& entry)>& ask, const std::string& expected);

// 1 at once when `expected` is empty or the one-time skip is set (the skip is then
// cleared); otherwise the dialog's result. The message defaults to "Enter password:".
int AskPassword(const std::string& message, const std::string& expected);

// The open collection's password in clear ("" when none).
std::string CollectionPassword(const TDatabase& db);
// Stores the password (cut to 10 characters) scrambled in the collection's header in
// memory; the header reaches its file with the next header write.
void SetCollectionPassword(TDatabase& db, const std::string& password);

}  // namespace qv
