// Helpers shared by the files of the registry class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/progress_box.h"
#include "foundation/store_journal.h"
#include "registries/registry.h"

namespace qv::registry_detail {

// Opens the registry's files for a scope and closes them again when this scope opened them.
class TFilesBracket {
 public:
  explicit TFilesBracket(TRegistry& registry) : registry_(registry) { registry_.OpenFiles(wasClosed_); }
  ~TFilesBracket() { registry_.CloseFiles(wasClosed_); }
  TFilesBracket(const TFilesBracket&) = delete;
  TFilesBracket& operator=(const TFilesBracket&) = delete;

 private:
  TRegistry& registry_;
  // What is written while the files are open (records written at once, the files' own
  // at their close) is one store operation, the command's own when one runs.
  TStoreOperation operation_;
  bool wasClosed_ = false;
};

// Makes a subset current for a scope and the previous one current again at its end.
class TSubsetBracket {
 public:
  TSubsetBracket(TRegistry& registry, int k) : registry_(registry), previous_(registry.CurrentSubsetNo()) {
    registry_.SetSubset(k);
  }
  ~TSubsetBracket() {
    if (previous_ <= 5) registry_.SetSubset(previous_);
  }
  TSubsetBracket(const TSubsetBracket&) = delete;
  TSubsetBracket& operator=(const TSubsetBracket&) = delete;

 private:
  TRegistry& registry_;
  int previous_;
};

// A progress box that is the program's current one while it exists.
class TScopedProgress {
 public:
  TScopedProgress(const std::string& caption, std::int64_t total)
      : previous_(CurrentProgressBox()), box_(std::make_unique<TProgressBox>()) {
    SetCurrentProgressBox(box_.get());
    box_->Start(caption, total);
  }
  ~TScopedProgress() {
    box_->Finish();
    box_.reset();
    SetCurrentProgressBox(previous_);
  }
  TScopedProgress(const TScopedProgress&) = delete;
  TScopedProgress& operator=(const TScopedProgress&) = delete;
  TProgressBox& Box() { return *box_; }

 private:
  TProgressReceiver* previous_;
  std::unique_ptr<TProgressBox> box_;
};

inline std::string Num(long long value) { return std::to_string(value); }

}  // namespace qv::registry_detail
