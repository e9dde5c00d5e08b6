// The answer to a mailed question ("E-mail Response"): the mail that goes back to the
// asker, and the entry the question and answer leave in the collection's FAQ file.
// Texts are 8-bit (Windows-1252), as the element window's texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "element_window/references.h"

namespace qv {

class TDatabase;

// The country or kind of the address's top-level domain as ".pl (Poland)"; "" when the
// domain is not a known one.
std::string DomainCountry(const std::string& address);

// What the dialog holds when the answer goes out.
struct TFaqAnswer {
  std::string author;     // the asker's name
  std::string address;    // the asker's address
  std::string subject;
  std::string question;
  std::string answer;
  std::string responder;
  std::string date;       // empty: now
  std::string faqPath;    // empty: the collection's FAQ file
  std::int32_t element = 0;
};

// The maker's support addresses offered in the address list.
std::vector<std::string> FaqSupportAddresses();
// The asker's name: the author, else the address before "@", else "Unknown".
std::string FaqAskerName(const TFaqAnswer& a);
// The mail text: who asked, the question, who responded, the answer and the reference.
std::string FaqMailBody(const TFaqAnswer& a, const std::string& references);
// The answer's mail subject: "FAQ #" + element + ": " + subject.
std::string FaqMailSubject(const TFaqAnswer& a);
// The FAQ file's line for the answer (question and answer escaped); `anchor` names it.
std::string FaqEntry(const TFaqAnswer& a, const std::string& date, const std::string& anchor);

// The dialog's OK: the entry goes to the FAQ file (a missing one is made after telling
// the user; a path that cannot be written falls back to the collection's) and to faq.htm
// in the collection's temp folder, then the mail goes to the asker through the desktop's
// mail program. True when the mail program took the mail.
bool SendFaqAnswer(TDatabase& db, TFaqAnswer& a, const TReference& reference);

}  // namespace qv
