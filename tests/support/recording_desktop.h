// A desktop for tests: every document, address and program it is asked to open, and
// every mail it is handed, is recorded; each request succeeds (or fails with `code`
// when set), and every file type has a program (unless `hasHandler` is cleared).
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
  bool HasHandlerFor(const std::string&) override { return hasHandler; }
  int OpenDocument(const std::string& path) override {
    documents.push_back(path);
    return code;
  }
  int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string&) override {
    programs.push_back(program);
    programArguments = arguments;
    return code;
  }
  int SendMail(const std::string& address, const std::string& subject, const std::string& body,
               const std::vector<std::string>& attachments) override {
    mails.push_back({address, subject, body, attachments});
    return code;
  }
  struct TMail {
    std::string address, subject, body;
    std::vector<std::string> attachments;
  };
  std::vector<TMail> mails;
  std::vector<std::string> addresses, documents, programs;
  std::vector<std::string> programArguments;  // of the last program run
  int code = kShellSuccess;
  bool hasHandler = true;  // whether the desktop has a program for every file type

 private:
  TDesktop* previous_ = nullptr;
};

}  // namespace qv::test
