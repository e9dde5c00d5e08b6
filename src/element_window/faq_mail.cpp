// The answer to a mailed question (faq_mail.h).
#include "element_window/faq_mail.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "collection/collection_days.h"
#include "collection/collection_options.h"
#include "collection/database.h"
#include "foundation/dates.h"
#include "foundation/html_text.h"
#include "foundation/message_boxes.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"

namespace qv {

namespace {

// One row of the lookup table. The code is lower case and has no dot, because DomainCountry
// compares it with a lower-cased ending cut after the dot. Both views point at string literals,
// which live as long as the program.
struct TDomain {
  std::string_view code;
  std::string_view name;
};

// The top-level domains an asker's address is told by.
constexpr std::array<TDomain, 115> kDomains = {{
    {"pl", "Poland"},          {"edu", "USA Educational"},
    {"au", "Australia"},       {"ca", "Canada"},
    {"uk", "United Kingdom"},  {"de", "Germany"},
    {"cz", "Czech Republic"},  {"be", "Belgium"},
    {"nl", "Netherlands"},     {"jp", "Japan"},
    {"fr", "France"},          {"br", "Brazil"},
    {"it", "Italy"},           {"at", "Austria"},
    {"nz", "New Zealand"},     {"sg", "Singapore"},
    {"ch", "Switzerland"},     {"my", "Malaysia"},
    {"no", "Norway"},          {"ru", "Russia"},
    {"za", "South Africa"},    {"fi", "Finland"},
    {"org", "Non-Profit Organisation"},
    {"dk", "Denmark"},         {"se", "Sweden"},
    {"il", "Israel"},          {"us", "United States"},
    {"es", "Spain"},           {"arpa", "Old style Arpanet"},
    {"mil", "USA Military"},   {"hu", "Hungary"},
    {"mx", "Mexico"},          {"hr", "Croatia"},
    {"ar", "Argentina"},       {"gr", "Greece"},
    {"ro", "Romania"},         {"ua", "Ukraine"},
    {"th", "Thailand"},        {"tw", "Taiwan"},
    {"gov", "USA Government"}, {"hk", "Hong Kong"},
    {"pt", "Portugal"},        {"sk", "Slovakia"},
    {"is", "Iceland"},         {"ie", "Ireland"},
    {"sa", "Saudi Arabia"},    {"in", "India"},
    {"tr", "Turkey"},          {"mu", "Mauritius"},
    {"ee", "Estonia"},         {"id", "Indonesia"},
    {"uy", "Uruguay"},         {"lu", "Luxembourg"},
    {"cn", "China"},           {"ph", "Philippines"},
    {"tt", "Trinidad and Tobago"},
    {"gi", "Gibraltar"},       {"int", "International"},
    {"cy", "Cyprus"},          {"lt", "Lithuania"},
    {"bm", "Bermuda"},         {"pk", "Pakistan"},
    {"si", "Slovenia"},        {"cl", "Chile"},
    {"ve", "Venezuela"},       {"ec", "Ecuador"},
    {"yu", "Yugoslavia"},      {"cr", "Costa Rica"},
    {"bg", "Bulgaria"},        {"kg", "Kyrgyzstan"},
    {"ir", "Iran"},            {"co", "Colombia"},
    {"ba", "Bosnia and Herzegovina"},
    {"by", "Belarus"},         {"bn", "Brunei"},
    {"ae", "United Arab Emirates"},
    {"jm", "Jamaica"},         {"lb", "Lebanon"},
    {"pe", "Peru"},            {"mo", "Macau"},
    {"na", "Namibia"},         {"eg", "Egypt"},
    {"do", "Dominican Republic"},
    {"lv", "Latvia"},          {"pa", "Panama"},
    {"to", "Tonga"},           {"np", "Nepal"},
    {"sr", "Suriname"},        {"kr", "South Korea"},
    {"su", "Soviet Union"},    {"zw", "Zimbabwe"},
    {"bz", "Belize"},          {"kz", "Kazakhstan"},
    {"kh", "Cambodia"},        {"ge", "Georgia"},
    {"mk", "Macedonia"},       {"ke", "Kenya"},
    {"zm", "Zambia"},          {"py", "Paraguay"},
    {"lc", "Saint Lucia"},     {"cc", "Cocos Keeling Islands"},
    {"ye", "Yemen"},           {"jo", "Jordan"},
    {"gy", "Guyana"},          {"mt", "Malta"},
    {"ni", "Nicaragua"},       {"gt", "Guatemala"},
    {"bo", "Bolivia"},         {"md", "Moldavia"},
    {"om", "Oman"},            {"kw", "Kuwait"},
    {"ad", "Andorra"},         {"nu", "Niue"},
    {"aw", "Aruba"},           {"tv", "TV"},
}};

// Ends lines in the mail body as well as in the FAQ files.
constexpr const char* kCrLf = "\r\n";

// Appends the line to the file; false when it cannot be written.
bool AppendLine(const std::string& path, const std::string& line) {
  // Append mode keeps the earlier entries. Binary mode writes the line end as it stands; in text
  // mode Windows would turn its line feed into another CR LF pair and leave a doubled carriage
  // return.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << line << kCrLf;
  // The flush brings a failed write, such as on a full disk, to light while it can still be
  // returned; the destructor would close the file without telling anyone.
  return static_cast<bool>(out.flush());
}

// Empty when the collection has no reports folder, which leaves WriteFaqFile without a fallback.
std::string DefaultFaqFile(TDatabase& db) {
  std::string reports;
  if (!GetReportsFolder(db, reports)) return {};
  return reports + "/faq.htm";
}

// Writes the entry into the FAQ file; a missing file is announced, a path that cannot be
// written gives way to the collection's own FAQ file.
void WriteFaqFile(TDatabase& db, std::string path, const std::string& entry) {
  // Worked out first because it serves three times: for an empty path, for a path whose folder is
  // missing, and for a write that fails.
  const std::string fallback = DefaultFaqFile(db);
  if (path.empty()) path = fallback;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    const auto folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder and is kept as it is.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) path = fallback;
    // Existence is tested again because the line above may have switched to the fallback. If that
    // file already exists nothing is created, and no notice appears.
    if (!std::filesystem::exists(path, error)) MessageBoxes().MsgDialogInformation("Creating a new FAQ file:\r\n" + path);
  }
  // The second attempt is made only when the fallback is a different file, so the same path is not
  // tried twice. The error appears when no attempt succeeded.
  if (!AppendLine(path, entry) && (path == fallback || !AppendLine(fallback, entry)))
    ReportError("Error writing FAQ reponse\r\nFile: " + path);
}

}  // namespace

// Looks at the part after the last dot alone: an address ending in ".edu.AU" is cut to "au" and
// gives ".au (Australia)". An address without a dot, or with an ending missing from the table such
// as "com", gives an empty string, which FaqMailBody tests for.
std::string DomainCountry(const std::string& address) {
  const std::size_t dot = address.rfind('.');
  if (dot == std::string::npos) return {};
  const std::string code = LowerCase(Trim(address.substr(dot + 1)));
  for (const TDomain& d : kDomains)
    if (d.code == code) return "." + std::string(d.code) + " (" + std::string(d.name) + ")";
  return {};
}

std::vector<std::string> FaqSupportAddresses() {
  return {BugReportAddress(), "help@quelvaron.org", "faq@quelvaron.org"};
}

// Without an author the part before the @ stands in, so "kim@host" gives "kim". An address that
// starts with @ or has none gives "Unknown", so the name is not empty.
std::string FaqAskerName(const TFaqAnswer& a) {
  if (!a.author.empty()) return a.author;
  const std::size_t at = a.address.find('@');
  if (at != std::string::npos && at > 0) return a.address.substr(0, at);
  return "Unknown";
}

// Builds plain text, so unlike in FaqEntry nothing is escaped. The first line reads "----------
// Kim, .pl (Poland), asked:" with a known country and "---------- Kim asked:" without one.
std::string FaqMailBody(const TFaqAnswer& a, const std::string& references) {
  const std::string country = DomainCountry(a.address);
  const std::string name = FaqAskerName(a);
  return "---------- " + name + (country.empty() ? " asked:" : ", " + country + ", asked:") + kCrLf + kCrLf +
         a.question + kCrLf + kCrLf + "---------- " + a.responder + " responded:" + kCrLf + kCrLf + a.answer + kCrLf +
         kCrLf + references;
}

// Builds the entry in a fixed order: escape the texts, wrap them in tags, fold the line breaks,
// then encode the letters. Escaping any later would destroy the entry's own tags and the <br>
// marks.
std::string FaqEntry(const TFaqAnswer& a, const std::string& date, const std::string& anchor) {
  // Copies, because HtmlEscape changes its argument in place, while the mail body is later built
  // from the unescaped fields of the same answer.
  std::string question = a.question, answer = a.answer, subject = a.subject, name = FaqAskerName(a);
  HtmlEscape(question);
  HtmlEscape(answer);
  HtmlEscape(subject);
  HtmlEscape(name);
  const std::string country = DomainCountry(a.address);
  const std::string element = std::to_string(a.element);
  // The anchor appears twice, as the link's target and as the name of the question, and both must
  // match for the link to work. With element 512 and anchor "512-37" the link shows #512 and jumps
  // to the name 512-37.
  std::string entry = "<hr><p><b>" + subject + "</b> <font size=\"1\">(<a href=\"#" + anchor + "\">#" + element +
                      "</a>)</font><br><font size=\"2\"><i>(" + name + ", " + country + ", " + date +
                      ")</i></font><br><b><a name=\"" + anchor + "\">Question</a>:</b><br>" + question +
                      "<br><b>Answer:<br></b>" + answer;
  // One line in the file.
  ReplaceAll(entry, "\r\n", "<br>");
  // Single line feeds and carriage returns come after the CR LF pairs; taken first, they would
  // turn each pair into two breaks. AppendLine adds the one line end that closes the entry.
  ReplaceAll(entry, "\n", "<br>");
  ReplaceAll(entry, "\r", "<br>");
  // Every letter beyond ASCII as a character reference: the line reads the same in a file
  // of any character set, also in one written before in the 8-bit set.
  return WideToHtmlEntities(Utf8ToWide(entry));
}

std::string FaqMailSubject(const TFaqAnswer& a) { return "FAQ #" + std::to_string(a.element) + ": " + a.subject; }

// Writes the FAQ file, then a copy in the temporary folder, then hands over the mail. A failed
// write is reported but does not hold the mail back. The result is that of the mail alone, so
// after false the entry may already stand in the files.
bool SendFaqAnswer(TDatabase& db, TFaqAnswer& a, const TReference& reference) {
  try {
    const std::string date = a.date.empty() ? FormatDateTime("mmm dd, yyyy, hh:nn:ss", Now()) : a.date;
    // The file keeps growing, and one element may be answered more than once. The random part
    // makes it unlikely that two such entries share an anchor, in which case a link would lead to
    // the wrong question.
    const std::string anchor = std::to_string(a.element) + "-" + std::to_string(RandomSource().Random(10000));
    const std::string entry = FaqEntry(a, date, anchor);
    WriteFaqFile(db, a.faqPath, entry);
    std::string temp;
    // Without a temporary folder the copy is skipped silently; only a failed write is reported.
    if (GetTempFolder(db, temp) && !AppendLine(temp + "/faq.htm", entry))
      ReportError("Error writing FAQ reponse\r\nFile: " + temp + "/faq.htm");
    // The references are formatted for the mail only; the entry in the FAQ file is complete before
    // this and does not carry them.
    const std::string body = FaqMailBody(a, FormatReferences(reference, 1, &db));
    return HandMailToDesktop(a.address, FaqMailSubject(a), body, {});
  } catch (const std::exception& e) {
    // Turns an exception from any step above into a report and a false result, so callers need no
    // handler of their own for it.
    ReportException("Error writing FAQ reponse\r\nFile: " + a.faqPath, &e);
  }
  return false;
}

}  // namespace qv
