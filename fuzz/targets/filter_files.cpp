// Filter files: the input is read as a filter and applied to a text of its own bytes.
// Every table stays within its 130 entries, filtering ends, and neither the text nor the
// comments grow beyond what the filter's entries can make within the text's limit (a cut
// comment adds its source and " | " for each cut: at most four bytes for a byte cut).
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
  const std::size_t limit = qv::FilteredTextLimit(text.size());
  qv::ApplyFilterToString(filter, text, true, comments);
  QV_FUZZ_CHECK(text.size() <= limit, "the text grew beyond its limit");
  QV_FUZZ_CHECK(comments.size() <= 4 * (filter.replacements.size() + filter.delimiters.size()) * limit,
                "comments grew without bound");
  return 0;
}
