// "&Scale" of an image component: the dialog "Image Scaling" shrinks the picture to a
// scale, a JPEG quality and four margins, with the result shown in the component while
// the bars move; OK puts the result in place of the member's file.
#pragma once

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class QSlider;

namespace qv {

class TElWind;

class TImgScaler final : public QDialog {
 public:
  TImgScaler(TElWind& w, int n, QWidget* parent = nullptr);

  // Makes the scaled file from the bars (what a bar's release runs).
  void ScaleBarChange();
  // "Original": switches the component between the original and the preview.
  void OriginalClick();
  const std::string& ScaledFile() const { return scaledFile_; }
  QSlider* Bar(const char* name) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QSlider* AddBar(const char* name, int min, int max, int value, QLabel* label);
  void ShowPreview(bool scaled);

  TElWind& w_;
  int n_;
  std::string file_;
  std::string scaledFile_;
  std::uint64_t originalSize_ = 0;
  QImage original_;
  QLabel* scale_ = nullptr;
  QLabel* quality_ = nullptr;
  QLabel* size_ = nullptr;
  QSlider* sizeBar_ = nullptr;
  QPushButton* originalButton_ = nullptr;
  bool showingOriginal_ = false;
};

// "&Scale" (full access): runs the dialog on image component n; a crop the component had
// is kept.
void ScaleImage(TElWind& w, int n);

}  // namespace qv
