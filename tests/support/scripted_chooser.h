// A file choice for tests: every file choice is answered with the next scripted path
// ("" cancels; in multi-selection mode the path is also the list), every folder choice
// with the next scripted folder; the requests are recorded.
// Installed for its life.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "foundation/file_choosing.h"

namespace qv::test {

class TScriptedChooser final : public TFileChooser {
 public:
  TScriptedChooser() { previous_ = InstallFileChooser(this); }
  ~TScriptedChooser() override { InstallFileChooser(previous_); }
  std::string ChooseFile(const TFileRequest& request, std::vector<std::string>* list) override {
    requests.push_back(request);
    if (files.empty()) return "";
    std::string f = files.front();
    files.pop_front();
    if (list && !f.empty()) list->push_back(f);
    return f;
  }
  bool BrowseFolder(std::string& folder) override {
    if (folders.empty()) return false;
    folder = folders.front();
    folders.pop_front();
    return true;
  }
  std::deque<std::string> files, folders;
  std::vector<TFileRequest> requests;

 private:
  TFileChooser* previous_ = nullptr;
};

}  // namespace qv::test
