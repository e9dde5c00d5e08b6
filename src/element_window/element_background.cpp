#include "element_window/element_background.h"

#include <exception>

#include "collection/collection_options.h"
#include "collection/database.h"
#include "element_window/element_window.h"
#include "foundation/access_mode.h"
#include "foundation/reporting.h"
#include "foundation/store_journal.h"
#include "registries/component_data.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/templates.h"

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

namespace {

// The element's own data and its template's, as stored.
struct TStoredData {
  explicit TStoredData(TDatabase& db) : own(db), templateData(db), merged(db) {}
  TComponentData own, templateData, merged;
  TDisposeOnExit disposeOwn{own}, disposeTemplate{templateData}, disposeMerged{merged};
};

// Writes the element's own background member and arrangement into its stored data and
// shows what the element then shows (with a template, the template's picture when the
// element has none of its own). False when the data could not be written (reported).
bool StoreOwnBackground(TElWind& w, TStoredData& stored, std::int32_t member, std::uint8_t style) {
  const std::int32_t n = w.DisplayedElement();
  TElementParameters own = stored.own.Parameters();
  own.BackgroundImage = member;
  own.BackgroundStyle = style;
  stored.own.SetParameters(own);
  stored.own.SetElementNumber(n);
  stored.own.SetModified();
  stored.own.Save(n);
  if (stored.own.IsModified()) return false;
  TElementParameters shown = w.ComponentData().Parameters();
  if (w.TemplateUsed() != 0 && !w.InSourceView()) {
    shown.BackgroundImage = stored.templateData.Parameters().BackgroundImage;
    shown.BackgroundStyle = stored.templateData.Parameters().BackgroundStyle;
    TakeOwnBackground(shown, own);
  } else {
    shown.BackgroundImage = member;
    shown.BackgroundStyle = style;
  }
  w.ComponentData().SetParameters(shown);
  w.SetModified(kModifiedParameters);
  w.RepaintScrollBox();
  return true;
}

bool MayChangeBackground(TElWind& w) {
  return AccessMode() == amFull && w.DisplayedElement() != 0 && w.Database().GetRegistry(rkImage) != nullptr;
}

}  // namespace

std::int32_t OwnBackground(TElWind& w) {
  const std::int32_t n = w.DisplayedElement();
  if (n == 0) return 0;
  try {
    TStoredData stored(w.Database());
    w.Database().MergeComponentData(n, stored.own, stored.templateData, stored.merged);
    return stored.own.Parameters().BackgroundImage;
  } catch (const std::exception& e) {
    ReportException("Cannot determine element parameters", &e);
    return 0;
  }
}

void SetBackgroundImage(TElWind& w, std::int32_t old, std::int32_t member) {
  if (!MayChangeBackground(w) || old == member) return;
  TRegistry& images = *w.Database().GetRegistry(rkImage);
  const std::int32_t element = w.DisplayedElement();
  try {
    // The registry's uses and the element's parameters are stored together.
    TStoreOperation operation;
    TStoredData stored(w.Database());
    w.Database().MergeComponentData(element, stored.own, stored.templateData, stored.merged);
    // The element joins the new picture before it leaves the old one: when the old number
    // was merged into the new picture, leaving first could take that picture's last use.
    if (member != 0) images.AddMemberUser(member, element);  // a redirected member is followed
    if (std::int32_t from = old; from != 0) images.RemoveMemberUser(from, element);
    StoreOwnBackground(w, stored, member, stored.own.Parameters().BackgroundStyle);
  } catch (const std::exception& e) {
    ReportException("Cannot set background image", &e);
  }
}

void DeleteBackgroundImage(TElWind& w) {
  const std::int32_t member = OwnBackground(w);
  if (member != 0) SetBackgroundImage(w, member, 0);
}

void SetBackgroundStyle(TElWind& w, std::uint8_t style) {
  if (!MayChangeBackground(w)) return;
  const std::int32_t element = w.DisplayedElement();
  try {
    TStoreOperation operation;
    TStoredData stored(w.Database());
    w.Database().MergeComponentData(element, stored.own, stored.templateData, stored.merged);
    std::int32_t member = stored.own.Parameters().BackgroundImage;
    // The template's picture arranged for this element becomes the element's own, so that
    // the arrangement lasts: the element then uses that picture.
    if (member == 0 && w.TemplateUsed() != 0 && !w.InSourceView() &&
        stored.templateData.Parameters().BackgroundImage != 0) {
      member = stored.templateData.Parameters().BackgroundImage;
      w.Database().GetRegistry(rkImage)->AddMemberUser(member, element);
    }
    StoreOwnBackground(w, stored, member, style);
  } catch (const std::exception& e) {
    ReportException("Cannot set background arrangement", &e);
  }
}

}  // namespace qv
