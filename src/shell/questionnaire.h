// The questionnaire: the user's answers kept in "questionnaire.ini" of the program's bin
// folder (section [Q]; a multi-line answer on one line with "\xA9" for each line break)
// and the mail text made of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv {

class TIniFile;

struct TQuestionnaireAnswers {
  std::string country, occupation, education, age, source;
  std::string versions;  // the codes of the checked editions, each after a blank
  std::string use, time, memorized;
  std::string method, software;  // "" for "No opinion"
  std::string like, dislike, improvements, help, incrementalReading;
};

// The earlier editions a user may have used: caption and code.
const std::vector<std::pair<std::string, std::string>>& EarlierEditions();
// The stored values of the two opinion groups, in the order of their buttons.
const std::vector<std::string>& MethodGrades();
const std::vector<std::string>& SoftwareGrades();

std::string QuestionnaireFilePath();
TQuestionnaireAnswers ReadQuestionnaire(TIniFile& file);
// Empty fields are not written ("Version" always is); false when the file refused.
bool WriteQuestionnaire(TIniFile& file, const TQuestionnaireAnswers& answers);
// The mail's text: a header line and the lines of each non-empty field.
std::string QuestionnaireMailText(const TQuestionnaireAnswers& answers);

}  // namespace qv
