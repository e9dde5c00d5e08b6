/*
 * Supplies an empty distributor record, built on the first call, and formats a record as contact
 * text; the line helper drops empty values, while the e-mail line is appended regardless.
 */
#include "shell/distributor_data.h"

namespace qv {

const TDistributorData& DistributorData() {
  static const TDistributorData none;
  return none;
}

std::string DistributorContactText(const TDistributorData& d) {
  std::string text;
  auto line = [&text](const std::string& value) {
    if (!value.empty()) text += value + "\n";
  };
  line(d.name);
  for (const std::string& a : d.address) line(a);
  if (!d.tel.empty()) line("Tel: " + d.tel);
  if (!d.fax.empty()) line("Fax: " + d.fax);
  if (!d.web.empty()) line("Web: " + d.web);
  text += "E-mail: " + d.email + "\n";
  return text;
}

}  // namespace qv
