// Filter files: the input is read as a filter and applied to a text of its own bytes.
// Every table stays within its 130 entries and filtering ends.
#include <string>

#include "exchange/filter_files.h"
#include "fuzz/fuzz_support.h"

QV_FUZZ_TARGET(filter_files) {
  using namespace qv::fuzz;
  const std::string input(Bytes(data, size));
  qv::TReplaceFilter filter;
  qv::ReadFilterText(filter, input);
  QV_FUZZ_CHECK(filter.replacements.size() <= qv::TReplaceFilter::kMaxEntries, "too many replacements");
  QV_FUZZ_CHECK(filter.delimiters.size() <= qv::TReplaceFilter::kMaxEntries, "too many delimiters");
  std::string text = input.substr(0, 4096), comments;
  qv::ApplyFilterToString(filter, text, true, comments);
  QV_FUZZ_CHECK(comments.size() <= 2 * input.size() + 16, "comments grew without bound");
  return 0;
}
