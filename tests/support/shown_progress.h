// Keeps what the progress boxes show, captions and texts in the order given, while it
// lives; the progress window installed before comes back when it goes.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/progress_box.h"

namespace qv::test {

class TShownProgressTexts {
 public:
  TShownProgressTexts()
      : previous_(InstallProgressViewFactory([this] { return std::make_unique<TView>(texts); })) {}
  ~TShownProgressTexts() { InstallProgressViewFactory(previous_); }
  TShownProgressTexts(const TShownProgressTexts&) = delete;
  TShownProgressTexts& operator=(const TShownProgressTexts&) = delete;

  // True when a box showed exactly this caption or text.
  bool Showed(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }

  std::vector<std::string> texts;

 private:
  class TView final : public TProgressView {
   public:
    explicit TView(std::vector<std::string>& texts) : texts_(texts) {}
    void SetCaption(const std::string& caption) override { texts_.push_back(caption); }
    void SetMessage(const std::string& text) override { texts_.push_back(text); }

   private:
    std::vector<std::string>& texts_;
  };

  TProgressViewFactory previous_;
};

}  // namespace qv::test
