// The web addresses of the Help menu and its searches.
#pragma once

#include <string>

namespace qv {

// The maker's web site; the Help menu's pages stand under it.
std::string MakerSite();
std::string MakerAddress(const std::string& path);

enum class TWebSearch { Web, Groups, Help, Wiki, Forum };
// The address of a search for the typed text: blanks become "%20"; the site searches
// also encode "/" and ":" in the text and name their site unencoded.
std::string WebSearchAddress(TWebSearch kind, const std::string& text);

}  // namespace qv
