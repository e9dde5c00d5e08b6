// The questionnaire's file and mail text.
#include "shell/questionnaire.h"

#include "foundation/file_ops.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace qv {

namespace {

constexpr const char* kSection = "Q";
constexpr const char* kLineBreak = "\xA9";

std::string Joined(const std::string& text) { return ReplaceLineBreaks(text, kLineBreak); }

// Undoes Joined for a stored answer: each \xA9 byte becomes CR LF and other bytes pass unchanged,
// so "a\xA9b" comes back as the two lines "a" and "b".
std::string Split(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\xA9') out += "\r\n";
    else out += c;
  }
  return out;
}

}  // namespace

// Built at the first call and shared afterwards, so the returned reference stays valid. In each
// pair the caption comes first and the code second, as in "99" and "QV99".
const std::vector<std::pair<std::string, std::string>>& EarlierEditions() {
  static const std::vector<std::pair<std::string, std::string>> editions = {
      {"2004", "QV2004"}, {"2002", "QV2002"}, {"2000", "QV2000"}, {"99", "QV99"}, {"98", "QV98"}, {"Older", "QVOLD"}};
  return editions;
}

// The texts themselves are the stored values, so rewording one would leave answers already in a
// file without a match here.
const std::vector<std::string>& MethodGrades() {
  static const std::vector<std::string> grades = {"Excellent method", "Useful idea", "Nothing special",
                                                  "Artificial approach", "Waste of time"};
  return grades;
}

const std::vector<std::string>& SoftwareGrades() {
  static const std::vector<std::string> grades = {"Excellent software", "Reliable product", "Not friendly enough",
                                                  "Poor software", "Bag of bugs"};
  return grades;
}

std::string QuestionnaireFilePath() { return JoinPath(ProgramBinFolder(), "questionnaire.ini"); }

// A missing key reads as "", so a questionnaire never filled in gives empty fields. The keys must
// match those of WriteQuestionnaire.
TQuestionnaireAnswers ReadQuestionnaire(TIniFile& file) {
  auto read = [&](const char* key) { return Split(file.ReadString(kSection, key, "")); };
  TQuestionnaireAnswers a;
  a.country = read("Country");
  a.occupation = read("Occupation");
  a.education = read("Education");
  a.age = read("Age");
  a.source = read("Source");
  // Read without Split, as it is written without Joined: the codes are separated by blanks and
  // hold no line breaks.
  a.versions = file.ReadString(kSection, "Version", "");
  a.use = read("Use");
  a.time = read("Time");
  a.memorized = read("Memorized");
  a.method = read("Method");
  a.software = read("Software");
  a.like = read("Like");
  a.dislike = read("Dislike");
  a.improvements = read("Improvements");
  a.help = read("Help");
  a.incrementalReading = read("Incremental reading");
  return a;
}

// Puts all the keys between BeginUpdate and EndUpdate; the results of the single writes are not
// looked at, so the answer of EndUpdate alone decides.
bool WriteQuestionnaire(TIniFile& file, const TQuestionnaireAnswers& a) {
  file.BeginUpdate();
  auto write = [&](const char* key, const std::string& value) {
    // An emptied answer has its key deleted, else the earlier answer would be read back next time.
    if (!value.empty()) file.WriteString(kSection, key, Joined(value));
    else file.DeleteKey(kSection, key);
  };
  write("Country", a.country);
  write("Occupation", a.occupation);
  write("Education", a.education);
  write("Age", a.age);
  write("Source", a.source);
  file.WriteString(kSection, "Version", a.versions);
  write("Use", a.use);
  write("Time", a.time);
  write("Memorized", a.memorized);
  write("Method", a.method);
  write("Software", a.software);
  write("Like", a.like);
  write("Dislike", a.dislike);
  write("Improvements", a.improvements);
  write("Help", a.help);
  write("Incremental reading", a.incrementalReading);
  return file.EndUpdate();
}

// Each part is header, CR LF, value, CR LF: the country "Peru" gives
// "________COUNTRY:\r\nPeru\r\n". With every field empty the result is "".
std::string QuestionnaireMailText(const TQuestionnaireAnswers& a) {
  std::string text;
  auto section = [&](const char* header, const std::string& value) {
    if (value.empty()) return;
    text += std::string(header) + "\r\n" + value + "\r\n";
  };
  section("________COUNTRY:", a.country);
  section("________OCCUPATION:", a.occupation);
  section("________EDUCATION:", a.education);
  section("________AGE:", a.age);
  section("________LEARN-SOURCE:", a.source);
  // The questions about the use of the program count only for users of an earlier edition.
  if (!Trim(a.versions).empty()) {
    // Blanks alone count as no edition, and then even filled-in answers of this group stay out of
    // the mail.
    section("________VERSION:", a.versions);
    section("________USE:", a.use);
    section("________TIME:", a.time);
    section("________MEMORIZED:", a.memorized);
    section("________METHOD GRADE:", a.method);
    section("________PROGRAM GRADE:", a.software);
  }
  section("________LIKE:", a.like);
  section("________DISLIKE:", a.dislike);
  section("________IMPROVEMENTS:", a.improvements);
  section("________HELP:", a.help);
  section("________WEBSITE:", a.incrementalReading);
  return text;
}

}  // namespace qv
