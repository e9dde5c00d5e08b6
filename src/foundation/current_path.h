// The path of the open collection's header file ("" when none is open), and its folder
// (the header's path without the extension), where reports and data files lie.
#pragma once

#include <string>

namespace qv {

std::string OpenCollectionPath();
std::string OpenCollectionFolder();
void SetOpenCollectionPath(const std::string& path);

}  // namespace qv
