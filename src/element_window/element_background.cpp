#include "element_window/element_background.h"

#include <exception>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry.h"

namespace qv {

std::vector<TPicturePlace> BackgroundPlaces(std::uint8_t& style, int w, int h, int pw, int ph) {
  if ((w <= 0 || h <= 0) && (style == kBackgroundTile || style == kBackgroundCenter)) style = kBackgroundStretch;
  switch (style) {
    case kBackgroundCenter: return {{(pw - w) / 2, (ph - h) / 2, w, h}};
    case kBackgroundTopLeft: return {{0, 0, w, h}};
    case kBackgroundTile: {
      std::vector<TPicturePlace> tiles;
      for (int i = 1; i <= pw / w + 1; ++i)
        for (int j = 1; j <= ph / h + 1; ++j) tiles.push_back({(i - 1) * w, (j - 1) * h, w, h});
      return tiles;
    }
    default: return {{0, 0, pw, ph}};
  }
}

TPicturePlace FramePlace(int w, int h, int tw, int th) {
  return {w < tw ? (tw - w) / 2 : 0, h < th ? (th - h) / 2 : 0, w, h};
}

std::string BackgroundFile(TElWind& w) {
  try {
    if (w.DisplayedElement() == 0) return {};
    std::int32_t member = w.ComponentData().Parameters().BackgroundImage;
    if (member == 0) member = CollectionOptions().background;
    TRegistry* images = w.Database().GetRegistry(rkImage);
    if (member <= 0 || images == nullptr) return {};
    std::string path;
    if (GetMemberFile(w.Database(), *images, member, fmSearch, path, false) != mfsFound) return {};
    return path;
  } catch (const std::exception& e) {
    ReportException("Cannot load background image", &e);
    return {};
  }
}

void SetBackgroundImage(TElWind& w, std::int32_t old, std::int32_t member) {
  TRegistry* images = w.Database().GetRegistry(rkImage);
  const std::int32_t element = w.DisplayedElement();
  if (images == nullptr || element == 0 || old == member) return;
  // The element joins the new picture before it leaves the old one (one store operation):
  // when the old number was merged into the new picture, leaving first could take that
  // picture's last use.
  TStoreOperation operation;
  if (member != 0) images->AddMemberUser(member, element);  // a redirected member is followed
  if (std::int32_t from = old; from != 0) images->RemoveMemberUser(from, element);
  TElementParameters parameters = w.ComponentData().Parameters();
  parameters.BackgroundImage = member;
  w.ComponentData().SetParameters(parameters);
  w.SetModified(kModifiedParameters);
  w.RepaintScrollBox();
}

void DeleteBackgroundImage(TElWind& w) {
  const std::int32_t member = w.ComponentData().Parameters().BackgroundImage;
  if (member != 0) SetBackgroundImage(w, member, 0);
}

void SetBackgroundStyle(TElWind& w, std::uint8_t style) {
  if (w.DisplayedElement() == 0) return;
  TElementParameters parameters = w.ComponentData().Parameters();
  parameters.BackgroundStyle = style;
  w.ComponentData().SetParameters(parameters);
  w.SetModified(kModifiedParameters);
  w.RepaintScrollBox();
}

}  // namespace qv
