// Replays the saved inputs of the fuzz targets of the HTML-to-text conversion and the RTF
// reader (fuzz/corpus/<target>/) through the targets themselves, on every test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#define LLVMFuzzerTestOneInput HtmlTextFuzzOne
#include "html_text_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput RtfReaderFuzzOne
#include "rtf_reader_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

namespace qv {
namespace {

namespace fs = std::filesystem;

int Replay(const std::string& target, int (*one)(const std::uint8_t*, std::size_t)) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(QV_FUZZ_DIR) / "corpus" / target)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string input = bytes.str();
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(one(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
    ++count;
  }
  return count;
}

TEST(FuzzCorpus, HtmlTextInputsReplay) { EXPECT_GT(Replay("html_text", HtmlTextFuzzOne), 0); }

TEST(FuzzCorpus, RtfReaderInputsReplay) { EXPECT_GT(Replay("rtf_reader", RtfReaderFuzzOne), 0); }

}  // namespace
}  // namespace qv
