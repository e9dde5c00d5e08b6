// "Download images" (Ctrl+F8): the pictures of an HTML component's text are listed, fetched
// into the collection's temp folder (local files copied, web addresses downloaded by the
// window), and then either inserted as image components of the element or kept beside the
// HTML file, the text then pointing at them. Here is what does not need a window: the list,
// the downloaded files and the insertion (the names of localized pictures are those of
// the HTML members' "_files" folders, rich_members.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TElWind;

// A picture of the document as the view reports it.
struct TDocumentImage {
  std::string source;  // the address it is loaded from
  std::string alt;
  std::string name;
};

struct TDownloadEntry {
  std::string caption;  // becomes the image member's name
  std::string address;
  bool checked = false;
  bool enabled = true;  // false once its file proved to be no picture
  bool cutOff = false;  // its download was cancelled: the file holds the part that had come
  // The file's extension by its address (upper case), accepted when the list was made:
  // one answer to "Accept file?" serves the picture for as long as the list stands.
  std::string extension;
};

// The pictures worth listing, in document order: those with a caption (ImageCaption), a
// caption other than the element's title followed by " (" + title + ")", an address listed
// once (ignoring case). The user is asked about an address of an unknown file type once
// only, also when the document shows it more than once.
std::vector<TDownloadEntry> ListDocumentImages(const std::vector<TDocumentImage>& images,
                                               const std::string& documentAddress, const std::string& title);

// The file of entry i (1-based) without its extension: the temp folder, "ImageDownload-",
// the displayed element, "-", the component, "-", i; "" without a temp folder.
std::string DownloadFileBase(TElWind& w, int component, int i);
// The entry's downloaded file (the base with any extension); "" when there is none.
std::string DownloadedFile(const std::string& base);
// A "file:///" address of a picture file: the local file is copied to `target`; the file
// itself stays where it is, also among the collection's element files. False when the
// address is not local, names no picture file or its file is missing.
bool FetchLocalImage(const std::string& address, const std::string& target);
// Deletes every downloaded file of the displayed element (the element is being left).
void DeleteDownloadedImages(TElWind& w);
// Records that the file of the base (DownloadFileBase) is fetched for the address.
void NoteDownloadedFile(const std::string& base, const std::string& address);
// The downloaded files of the component brought in line with a new list of entries: the
// file fetched for an entry's address becomes that entry's file (files are named by the
// entry's place, which another list gives to another picture); every other file of the
// component is deleted, so that no entry shows or inserts a picture of another address.
void MatchDownloadedFiles(TElWind& w, int component, const std::vector<TDownloadEntry>& entries);

// What "&Insert" adds: a downloaded file and the member name it gets.
struct TPictureToInsert {
  std::string file;
  std::string name;
};
// The pictures become image components tiled over the element's pictures (or, without any,
// over the right half of the window after the other components were narrowed to half
// their width); image components without a picture go. Each file is imported into the
// image registry and deleted. False when nothing was inserted ("Too many components" when
// the element is full).
bool InsertDownloadedImages(TElWind& w, const std::vector<TPictureToInsert>& pictures);
// The branch operation "insert a picture": the element gets a new image component showing
// the image member, stretched with its proportions over the right half of the element.
// The displayed element is stored first and reloaded afterwards. False when nothing was
// inserted (a deleted element, no member, 100 components already).
bool InsertPicture(TElWind& w, std::int32_t element, std::int32_t member);

}  // namespace qv
