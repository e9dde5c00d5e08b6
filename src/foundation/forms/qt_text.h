// The one place where the core's 8-bit texts meet Qt's QString. Each kind of text has its
// own conversion:
// - stored texts of the program's code page (Windows-1252): ToQString, FromQString;
// - texts the program keeps as UTF-8 (names, titles, typed answers): Utf8ToQString,
//   Utf8FromQString;
// - paths and file names, UTF-8 bytes from the file system to the screen and back:
//   PathToQString, PathFromQString;
// - messages and captions, which may carry names and paths among code-page texts:
//   ScreenTextToQString reads a text as UTF-8 when it is well-formed UTF-8, else as
//   Windows-1252.
#pragma once

#include <QString>
#include <string>

namespace qv {

QString ToQString(const std::string& bytes);
std::string FromQString(const QString& text);

QString Utf8ToQString(const std::string& utf8);
std::string Utf8FromQString(const QString& text);

QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

QString ScreenTextToQString(const std::string& text);
// A text from Qt (an error text, a typed name) for a message: UTF-8.
std::string ScreenTextFromQString(const QString& text);

// A hint that holds a user's text (a title with "<b>" in it) for setToolTip: Qt reads a
// tool tip that looks like markup as rich text, so such a hint is wrapped as an escaped
// paragraph and shows its letters as they are.
QString PlainToolTip(const QString& text);
// The letters a tool tip shows, for the status bar's hint area: a rich one without its
// markup.
QString ToolTipLetters(const QString& tip);

}  // namespace qv
