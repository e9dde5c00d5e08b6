// The pictures of an HTML text fetched and inserted (see image_download.h).
#include "element_window/image_download.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "collection/collection_days.h"
#include "collection/database.h"
#include "element_window/command_store.h"
#include "element_window/component_commands.h"
#include "element_window/component_windows.h"
#include "element_window/element_window.h"
#include "foundation/dates.h"
#include "foundation/desktop.h"
#include "foundation/file_ops.h"
#include "foundation/image_files.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/component_data.h"
#include "registries/component_geometry.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_host.h"

namespace qv {


std::vector<TDownloadEntry> ListDocumentImages(const std::vector<TDocumentImage>& images,
                                               const std::string& documentAddress, const std::string& title) {
  std::vector<TDownloadEntry> entries;
  // Every address looked at (listed or refused): a repeated one is skipped before its
  // caption would ask again.
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const TDocumentImage& image = images[i];
    const bool repeated =
        std::any_of(seen.begin(), seen.end(), [&](const std::string& a) { return SameText(a, image.source); });
    if (repeated) continue;
    seen.push_back(image.source);
    std::string extension;
    std::string caption =
        ImageCaption(image.alt, image.name, documentAddress, image.source, static_cast<int>(i), extension);
    if (caption.empty()) continue;
    if (caption != title) caption += " (" + title + ")";
    TDownloadEntry entry;
    entry.caption = caption;
    entry.address = image.source;
    entry.extension = extension;
    entries.push_back(entry);
  }
  return entries;
}

std::string DownloadFileBase(TElWind& w, int component, int i) {
  std::string folder;
  if (w.DisplayedElement() == 0 || !GetTempFolder(w.Database(), folder)) return {};
  return JoinPath(folder, "ImageDownload-" + std::to_string(w.DisplayedElement()) + "-" + std::to_string(component) +
                              "-" + std::to_string(i));
}

std::string DownloadedFile(const std::string& base) {
  if (base.empty()) return {};
  return FirstFileMatching(base + ".*");
}

bool FetchLocalImage(const std::string& address, const std::string& target) {
  if (UpperCase(address).rfind("FILE:///", 0) != 0) return false;
  // The path of a local address, with its escaped characters decoded.
  const std::string path = "/" + PercentDecode(address.substr(8));
  // A text names local files of any kind; only pictures are taken from the disk.
  if (!IsImageExtension(ExtractExtension(path)) || !FileFound(path)) return false;
  // Only copied: a picture among the collection's element files is often a member's own
  // file (an image registry picture the text shows), and one a browser left there is the
  // user's; either stays where it is, or the text (and the registry) would lose it.
  return CopyOneFile(path, target);
}

namespace {

// The address each downloaded file was fetched for, by the file's base.
std::map<std::string, std::string>& FetchedAddresses() {
  static std::map<std::string, std::string> addresses;
  return addresses;
}

void ForgetFetchedAddresses(const std::string& prefix) {
  auto& addresses = FetchedAddresses();
  for (auto it = addresses.lower_bound(prefix); it != addresses.end() && it->first.rfind(prefix, 0) == 0;)
    it = addresses.erase(it);
}

}  // namespace

void DeleteDownloadedImages(TElWind& w) {
  std::string folder;
  if (w.DisplayedElement() == 0 || !GetTempFolder(w.Database(), folder)) return;
  const std::string prefix = JoinPath(folder, "ImageDownload-" + std::to_string(w.DisplayedElement()) + "-");
  DeleteMatchingFiles(prefix + "*");
  ForgetFetchedAddresses(prefix);
}

void NoteDownloadedFile(const std::string& base, const std::string& address) {
  if (!base.empty()) FetchedAddresses()[base] = address;
}

namespace {

// The file's extension with its dot ("" for a name without one).
std::string DottedExtension(const std::string& file) { return file.substr(RemoveExtension(file).size()); }

}  // namespace

void MatchDownloadedFiles(TElWind& w, int component, const std::vector<TDownloadEntry>& entries) {
  std::string prefix = DownloadFileBase(w, component, 0);
  if (prefix.empty()) return;
  prefix.pop_back();  // "...-<element>-<component>-"
  const auto& addresses = FetchedAddresses();
  std::vector<std::string> files;
  CountFiles(prefix + "*", &files);
  // A file kept for an entry is moved aside first: the name it takes may be another's.
  std::vector<std::pair<std::string, std::size_t>> kept;
  std::vector<bool> taken(entries.size(), false);
  for (const std::string& file : files) {
    const auto known = addresses.find(RemoveExtension(file));
    std::size_t i = 0;
    while (known != addresses.end() && i < entries.size() && (taken[i] || entries[i].address != known->second)) ++i;
    if (known != addresses.end() && i < entries.size()) {
      const std::string aside = prefix + "aside-" + std::to_string(i + 1) + DottedExtension(file);
      try {
        MoveOneFile(file, aside);
        kept.emplace_back(aside, i);
        taken[i] = true;
        continue;
      } catch (const std::exception&) {
      }
    }
    // Fetched for no entry of this list, or for nothing known (a file left by an earlier
    // run of the program).
    RemoveFile(file);
  }
  ForgetFetchedAddresses(prefix);
  for (const auto& [aside, i] : kept) {
    const std::string base = DownloadFileBase(w, component, static_cast<int>(i) + 1);
    try {
      MoveOneFile(aside, base + DottedExtension(aside));
      NoteDownloadedFile(base, entries[i].address);
    } catch (const std::exception&) {
      RemoveFile(aside);
    }
  }
}

namespace {

// A new image component at the rectangle holding the file (imported under the name, then
// deleted), stretched with its proportions and left in the dragging state.
void AddImageComponent(TElWind& w, const std::string& file, const std::string& name, int left, int top, int width,
                       int height) {
  TComponentWindows& components = w.Components();
  if (!components.NewComponentAt(left, top, width, height, ctImage)) return;
  const int n = w.ComponentData().ComponentCount();
  w.RefreshElement();
  if (TRegistry* images = w.Database().GetRegistry(rkImage)) {
    // The entry's name is taken as it is (made unique), without a question.
    TQuietRegistries quiet;
    const std::int32_t member = ImportRegistryFile(w.Database(), *images, file, name, false, true, 0);
    if (member != 0) components.LinkRegistryMember(n, member, rkImage);
  }
  RemoveFile(file);
  w.ComponentData().SetStretch(n, 2);
  w.SetModified(kModifiedTemplate);
  components.SetComponentState(n, 1);
}

}  // namespace

bool InsertDownloadedImages(TElWind& w, const std::vector<TPictureToInsert>& pictures) {
  // Every picture, its member and its place on the element: one store operation.
  TCommandStore store(w);
  try {
    if (pictures.empty() || w.DisplayedElement() == 0) return false;
    TComponentData& data = w.ComponentData();
    if (data.ComponentCount() >= 100) {
      ReportError("Too many components");
      return false;
    }
    w.SetElementMode(2);
    ImposeTemplate(w, false, false);
    int columns = 1, rows = 1;
    TileGrid(static_cast<std::uint16_t>(std::min<std::size_t>(pictures.size(), 100)), columns, rows);
    TComponentRect area = ComputeTypedArea(data, ctImage);
    const bool hadImages = area.Width > 0;
    if (!hadImages) {
      HalveWidths(data);
      w.RefreshElement();
      const int width = w.ClientWidth();
      area = {width / 2 + 10, 5, width / 2 - 20, w.ClientHeight() - 15};
    }
    // Image components without a picture give way to the new ones.
    for (int k = data.ComponentCount(); k >= 1; --k)
      if (data.GetComponentType(k) == ctImage && data.GetComponentMember(k, rkImage) == 0)
        w.Components().RemoveComponent(k);
    int cell = 0;
    for (const TPictureToInsert& picture : pictures) {
      if (data.ComponentCount() >= 100) break;
      if (!FileFound(picture.file)) continue;
      int left = 0, top = 0, width = 0, height = 0;
      TileCell(++cell, columns, rows, area.Left, area.Top, area.Width, area.Height, left, top, width, height);
      AddImageComponent(w, picture.file, picture.name, left, top, width, height);
    }
    if (hadImages) {
      w.SetElementMode(2);
      TileTypedComponents(data, ctImage);
      w.RefreshElement();
    }
    return cell > 0;
  } catch (const std::exception& e) {
    ReportException("Error inserting images", &e);
    return false;
  }
}

bool InsertPicture(TElWind& w, std::int32_t element, std::int32_t member) {
  try {
    TDatabase& db = w.Database();
    if (element < 1 || element > db.GetElementCount() || db.IsDeleted(element) || member <= 0) return false;
    const bool shown = w.DisplayedElement() == element;
    // The window's own edits reach the file before the element's components are read.
    if (shown) w.StoreElement();
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.LoadElement(element);
    if (data.ComponentCount() >= kMaxComponents) {
      ReportError("Too many components");
      return false;
    }
    const int n = data.ComponentCount() + 1;
    if (!data.NewComponent(n, ctImage)) return false;
    PlaceComponentPercent(data, n, 50, 2, 48, 96);
    data.SetImageMember(n, member);
    data.SetStretch(n, 2);
    data.Save(element);
    if (shown) w.RequestReload(false);
    return true;
  } catch (const std::exception& e) {
    ReportException("Error inserting picture", &e);
    return false;
  }
}

}  // namespace qv
