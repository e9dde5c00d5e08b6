// The level arithmetic of arranging a branch in folders; the arrangement itself is a member
// of TDatabase (ArrangeInFolders).
#pragma once

#include <cstdint>

namespace qv {

// The smallest number of levels L (from 1) for which perFolder^L, in single precision and
// rounded, holds the n elements.
std::int32_t ComputeFolderLevelCount(std::int32_t n, std::int32_t perFolder);
// Folders in each folder above the leaves so that k^(L-1) leaves of perFolder places hold
// the n elements; 0 for one level.
std::int32_t ComputeFoldersPerFolder(std::int32_t n, std::int32_t levels, std::int32_t perFolder);

// True while an arrangement runs: the deletion of a branch then refuses elements that are
// not dismissed (only folders may go).
bool ArrangingInFolders();

}  // namespace qv
