// Arithmetic on subset files (raw 32-bit element numbers): sorting one by a parallel key
// file, subtracting, intersecting, adding and interspersing two of them. The file
// arguments are full paths. Each routine reports its own failure and then leaves the
// result file as it was; an empty result deletes an existing result file.
#pragma once

#include <string>

namespace qv {

// Sorts the subset by the keys at the same positions of the key file, largest key first;
// rewrites the subset file (the key file is not written).
void SortSubsetFile(const std::string& subsetFile, const std::string& keyFile);
// The first subset without the elements of the second (one occurrence removed per
// occurrence in the second).
void SubtractSubsetFiles(const std::string& first, const std::string& second, const std::string& result);
// The elements of the second subset that are also in the first, in the second's order,
// without duplicates.
void IntersectSubsetFiles(const std::string& first, const std::string& second, const std::string& result);
// The first subset followed by the elements of the second that it lacks.
void AddSubsetFiles(const std::string& first, const std::string& second, const std::string& result);
// The two subsets merged in a random order that keeps each one's own order; at every
// step the first list gives the next element with probability ratio / (ratio + 1).
void IntersperseSubsetFiles(const std::string& first, const std::string& second, const std::string& result,
                            double ratio);

}  // namespace qv
