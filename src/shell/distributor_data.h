// The distributor of this copy of the program: name, postal address, contact numbers,
// web and mail addresses, an FAQ address and the caption of a translated help. A copy
// handed out without a distributor carries an empty record, and every place that shows
// it then falls back to the maker's own data.
#pragma once

#include <array>
#include <string>

namespace qv {

struct TDistributorData {
  std::string name;
  std::array<std::string, 4> address;
  std::string tel, fax, web, email;
  std::string faqAddress;
  std::string helpCaption;
  std::string hint;
};

// The record of this copy (empty: the program is distributed by its maker).
const TDistributorData& DistributorData();

// The contact dialog's text: the name and the address lines that are not empty, "Tel: ",
// "Fax: " and "Web: " lines for the values that exist, and always an "E-mail: " line; each
// line ends with a line break.
std::string DistributorContactText(const TDistributorData& d);

}  // namespace qv
