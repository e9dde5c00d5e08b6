/*
 * Holds one process-wide path and cuts its extension for the folder; a dot before the last slash
 * belongs to a directory and is kept.
 */
#include "foundation/current_path.h"

namespace qv {

namespace {
std::string gPath;
}

std::string OpenCollectionPath() { return gPath; }

std::string OpenCollectionFolder() {
  const auto slash = gPath.find_last_of('/');
  const auto dot = gPath.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return gPath;
  return gPath.substr(0, dot);
}

void SetOpenCollectionPath(const std::string& path) { gPath = path; }

}  // namespace qv
