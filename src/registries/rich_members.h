// Rich texts of the text registry: RTF documents in the registry's RTF pool
// (<registry>/text.rtf, documents one after another, a member pointing at its bytes),
// HTML documents in filespace slots with their "_files" folders (references relinked
// when a document moves to another slot), the upgrade of RTF members to HTML, HTML
// members turned back into text, and the stylesheet file of a style member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TDatabase;
class TRegistry;

// The file of a registry member in the storage place (stPrimary, stSearch, stSecondary),
// as FindMemberFile finds it: found (0), deleted (1, the .del marker path) or missing (2,
// also for a member without a filespace slot or a file).
int MemberFile(TDatabase& db, TRegistry& registry, std::int32_t member, std::uint8_t place, std::string& path);
// The file a member's document is read from, searched in both storages: its own file, or
// the file its link names (GetMemberFile); statuses as MemberFile's.
int HtmlMemberFile(TDatabase& db, TRegistry& registry, std::int32_t member, std::string& path);

// ---- RTF members ---------------------------------------------------------------------------

// <registry folder>/<base name>.rtf.
std::string RtfPoolFile(const TRegistry& registry);
// The member's RTF document as stored in the pool; "" when it has none.
std::string ReadMemberRTF(TRegistry& registry, std::int32_t member);
// Copies `length` bytes at the 1-based `position` of the pool into the target file (an
// empty file when nothing can be read). False on failure (reported).
bool ExtractRTFFile(const std::string& pool, std::int32_t position, const std::string& target, std::int32_t length);
// Stores the file as the member's RTF document: over the old one when it fits, else
// appended to the pool. With `ask`, an HTML member is turned into a text member only
// after the user agrees. False when nothing was stored.
bool IntegrateRTFFile(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& file, bool ask);
// The same from bytes in memory (through the collection's temp.rtf).
bool IntegrateRTFText(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& rtf, bool ask);
// A rich edit's document stored as the member's (through temp.rtf) under the hourglass,
// asking first whether an HTML member is to become RTF. False when nothing was stored
// (the answer No included).
bool SaveRTFFromRichEdit(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& rtf);
// The member holding the plain text of an RTF file, with the file as its document; 0
// when the file has no text. A member of that text is reused only when it holds the same
// document; otherwise the document becomes a new member under a unique name, and the
// member of the text keeps its own.
std::int32_t ImportRTFFile(TDatabase& db, TRegistry& registry, const std::string& file);
// The member of an RTF document taken from another collection's pool (`length` bytes at
// the 1-based `position`): named by `text` (byte 2 standing for a line break), or by the
// document's own plain text when `text` has 200 characters or more. The member is a new
// one: when a member has the name already, the name is made unique and that member keeps
// its own text and document. 0 for an empty name or on failure (reported; the member made
// for the document goes again).
std::int32_t ImportRTFPiece(TDatabase& db, TRegistry& registry, const std::string& text, const std::string& pool,
                            std::int32_t length, std::int32_t position);

// ---- HTML members ----------------------------------------------------------------------------

// The HTML source of a text member whose file is an HTML file; "" otherwise.
std::string GetTextMemberHTML(TDatabase& db, std::int32_t member);
// Makes the member an HTML member with the text as its file; the files the text uses from
// other members' "_files" folders are copied beside it first (TakeInBorrowedHtmlFiles).
// False on failure (reported; the member as it was).
bool WriteHTMLToMember(TDatabase& db, TRegistry& registry, const std::string& html, std::int32_t member);
// Whether the text member holds this very document: for an HTML text (one with markup) an
// HTML member whose file holds the bytes `html` as they would be written into its slot (its
// "_files" references relinked from `loadedSlot`, the slot the document was read from, 0
// none); for a text without markup a plain text member.
bool MemberHoldsDocument(TDatabase& db, TRegistry& texts, std::int32_t member, const std::string& html,
                         std::int32_t loadedSlot = 0);
// The member named `name` that holds this very document (MemberHoldsDocument); 0 when no
// member of the name does. A member of the name with another document belongs to the
// elements that use it and is not the document's.
std::int32_t FindDocumentMember(TDatabase& db, TRegistry& texts, const std::u16string& name, const std::string& html,
                                std::int32_t loadedSlot = 0);
// Only `element` uses the member (or nobody does), by a component or by its title: a new
// name of the member concerns no other element.
bool OnlyUserOfMember(TRegistry& texts, std::int32_t member, std::int32_t element);
// No component of another element shows the member (other elements may go by its name as
// their title): a change of its document that keeps its name concerns no other element.
bool OnlyDocumentUserOfMember(TDatabase& db, TRegistry& texts, std::int32_t member, std::int32_t element);
// The member that stores an HTML text named `name` (its plain text): the member of the
// name that holds this very document, else a new member of the name whose file is the
// document. 0 on failure (reported).
std::int32_t SaveHTMLAsMember(TDatabase& db, TRegistry& texts, const std::u16string& name, const std::string& html);
// The slot number of the document's first "_files" reference, and its prefix (the path
// before "_files/" read back to a double quote, "\" as "/"); 0 and "" when none.
std::int32_t FindFilesFolderReference(const std::string& html, std::string& prefix);
// Rewrites the document's "_files" references to point from the new slot's folder at the
// referenced slot; true when anything changed.
bool RelinkFilesFolder(std::string& html, std::int32_t newSlot);
// RelinkFilesFolder on a file that moved between slots; written only when changed.
void CorrectHTMLReferences(const std::string& file, std::int32_t fromSlot, std::int32_t toSlot);
// A file that an HTML document uses from the "_files" folder of another slot: where its
// reference starts in the document (after the quote) and how many characters it takes
// (up to the end of the file's name), the slot, the name as the reference spells it
// ("/" between folders), and, when the slot's folder holds it, the file and its name
// there.
struct TBorrowedHtmlFile {
  std::size_t at = 0;
  std::size_t length = 0;
  std::int32_t slot = 0;
  std::string name;
  std::string source;  // "" when the slot's folder has no such file
  std::string stored;  // the name of `source` inside the folder
};
// The document's references into the "_files" folders of slots other than `ownSlot` (of
// every slot for 0), each with the file it finds there. Throws when a file found cannot
// be read, so that a member is never made from a document whose parts cannot come along.
std::vector<TBorrowedHtmlFile> FindBorrowedHtmlFiles(TDatabase& db, const std::string& html, std::int32_t ownSlot);
// The document as the file `documentPath` of slot `ownSlot` keeps it: every file it
// borrows from another slot is copied into the "_files" folder beside `documentPath` (a
// different file of the same name there stays, the copy takes a free name) and its
// reference points at the copy; a reference whose file is gone from the other slot but
// lies in the own folder points there. A text member thus never depends on another
// member's folder. On a failed copy the copies made are removed and the failure thrown.
std::string TakeInBorrowedHtmlFiles(const std::string& html, const std::vector<TBorrowedHtmlFile>& borrowed,
                                    std::int32_t ownSlot, const std::string& documentPath);
// Copies the source file's "_files" folder beside the member's file and points the
// document at the copy.
void IntegrateHTMLFilesFolder(TDatabase& db, TRegistry& registry, std::int32_t member, const std::string& source);
// The HTML filter with the letters "SI" over the member's file.
void FilterMemberHTMLFile(TDatabase& db, TRegistry& registry, std::int32_t member);
// The HTML member named by the file's plain text (copied into a new slot with its
// "_files" folder when `copy`): an HTML member of the name is taken as it is, a text
// member of the name becomes the HTML member; an RTF member of the name keeps its
// document and the page comes in as a new member under a unique name. 0 on failure.
std::int32_t ImportHTMLFile(TDatabase& db, TRegistry& registry, const std::string& file, bool copy);
// An RTF member becomes an HTML member holding its document converted to HTML; false
// (the member stays RTF) on failure.
bool UpgradeRTFToHTML(TDatabase& db, TRegistry& registry, std::int32_t member);
// An HTML member becomes a UTF-8 text member; its file goes and its slot is freed.
void ConvertHTMLToText(TDatabase& db, TRegistry& registry, std::int32_t member);

// The file name a localized picture gets in the "_files" folder: the address's last part
// without its query, made a valid file name ("image<index>.<extension>" when nothing of it
// is left).
std::string LocalImageName(const std::string& address, int index, const std::string& extension);
// The name under which the picture file `source` is copied into the "_files" folder: `name`,
// unless a file of other content has that name there (a picture of the same name from
// another address, or one localized before): then "name-2.ext", "name-3.ext", ...
std::string FreeLocalImageName(const std::string& folder, const std::string& name, const std::string& source);

// The text registry's replacement inside the member's document: an RTF member's document
// in the pool and an HTML member's file (outside the tags) get the same replacement as
// its text (`options`: the find dialog's match case and whole word).
void ReplaceInRichMember(TDatabase& db, TRegistry& registry, std::int32_t member, const std::u16string& find,
                         const std::u16string& replacement, std::uint16_t options);
// The collection whose registries' replacements reach their documents (the open one; set
// while it is open, nullptr otherwise).
void SetDocumentCollection(TDatabase* db);
// ReplaceInRichMember on the collection set; nothing without one.
void ReplaceInMemberDocument(TRegistry& registry, std::int32_t member, const std::u16string& find,
                             const std::u16string& replacement, std::uint16_t options);

// ---- Stylesheets -------------------------------------------------------------------------------

// The stylesheet file of a style member (the default stylesheet for 0, for member 1 of
// an empty registry, and for a member without a file); a missing file is made from the
// default stylesheet.
std::string GetStylesheetFile(TDatabase& db, std::int32_t member);

}  // namespace qv
