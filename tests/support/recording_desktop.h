// A desktop for tests: every document, address and program it is asked to open is
// recorded, and each request succeeds (or fails with `code` when set).
#pragma once

#include <string>
#include <vector>

#include "foundation/desktop.h"

namespace qv::test {

class TRecordingDesktop final : public TDesktop {
 public:
  TRecordingDesktop() : previous_(InstallDesktop(this)) {}
  ~TRecordingDesktop() override { InstallDesktop(previous_); }
  int OpenAddress(const std::string& url) override {
    addresses.push_back(url);
    return code;
  }
  int OpenDocument(const std::string& path) override {
    documents.push_back(path);
    return code;
  }
  int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string&) override {
    programs.push_back(program);
    programArguments = arguments;
    return code;
  }
  std::vector<std::string> addresses, documents, programs;
  std::vector<std::string> programArguments;  // of the last program run
  int code = kShellSuccess;

 private:
  TDesktop* previous_ = nullptr;
};

}  // namespace qv::test
