// Showing a photograph in an image component: a 12-megapixel JPEG (4000 x 3000) read and
// drawn scaled to a 400 x 300 component, and a 48-megapixel one (8000 x 6000) so that
// growth shows; the natural size mode (the whole picture decoded) for comparison. Runs
// on Qt's offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <random>

#include "element_window/forms/picture_view.h"
#include "registries/component_data.h"

namespace {

// A photograph-like picture: smooth gradients with noise, which compresses as photos do.
std::string MakeJpeg(const QTemporaryDir& dir, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  std::mt19937 random(7);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int noise = static_cast<int>(random() % 24);
      line[x] = qRgb((x * 255 / w + noise) & 255, (y * 255 / h + noise) & 255, ((x + y) / 16 + noise) & 255);
    }
  }
  const QString path = dir.filePath(QString("photo-%1x%2.jpg").arg(w).arg(h));
  image.save(path, "JPEG", 90);
  return path.toStdString();
}

void ShowPicture(benchmark::State& state, std::uint8_t mode) {
  static QTemporaryDir dir;
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  const std::string file = MakeJpeg(dir, w, h);
  qv::TPictureView view;
  view.resize(400, 300);
  view.SetMode(mode);
  QImage screen(400, 300, QImage::Format_RGB32);
  for (auto _ : state) {
    if (!view.Load(file, {})) state.SkipWithError("the picture did not load");
    QPainter painter(&screen);
    view.render(&painter);
  }
  state.counters["megapixels"] = w * h / 1e6;
}

void BM_ShowPhotoStretched(benchmark::State& state) { ShowPicture(state, qv::kStretchProportional); }
void BM_ShowPhotoNaturalSize(benchmark::State& state) { ShowPicture(state, qv::kStretchNone); }

BENCHMARK(BM_ShowPhotoStretched)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowPhotoNaturalSize)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
