// What the registry window's viewer edits.
#include "registries/member_edits.h"

#include "collection/database.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/fonts.h"
#include "foundation/message_boxes.h"
#include "foundation/reporting.h"
#include "foundation/rtf.h"
#include "foundation/strings.h"
#include "registries/font_registry.h"
#include "registries/member_commands.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "registries/translation_text.h"
#include "registries/rich_members.h"
#include "foundation/store_journal.h"

namespace qv {

namespace {

// GetMemberText works on the copy m, so the caller's number stays what it was even if the call
// changes its argument.
std::u16string Text(TRegistry& registry, std::int32_t member) {
  std::int32_t m = member;
  return registry.GetMemberText(m);
}

// Lines of the editor, CR LF or LF separated.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // Text after the last LF is kept as a line, but a final LF adds no empty one: "a\r\n\r\nb" and
  // "a\r\n\r\nb\r\n" both give "a", "" and "b".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Sound and comment members: the name, with the member's document where it has one (an
// RTF member's document is the editor's formatted content, stored through temp.rtf).
bool SaveRichText(TDatabase& db, TRegistry& registry, std::int32_t member, const std::u16string& text,
                  const std::string& rtf) {
  try {
    switch (registry.GetMemberFormat(member)) {
      // A UTF-8 member stays UTF-8 even when the code page could hold the new text; the other
      // formats let StoredMemberText choose.
      case mfUtf8Text: return registry.RenameMember(member, WideToUtf8(text), true) > 0;
      case mfRtf:
        // The document is stored before the name, so an exception there leaves the name as it was.
        IntegrateRTFText(db, registry, member, rtf.empty() ? PlainTextToRtf(text) : rtf, false);
        return registry.RenameMember(member, StoredMemberText(text), true) > 0;
      case mfHtml:
        if (AskYesNo("Lose synchronization between name and HTML?") != idYes) return false;
        return registry.RenameMember(member, StoredMemberText(text), true) > 0;
      default: return registry.RenameMember(member, StoredMemberText(text), true) > 0;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot save changes to text", &e);
    return false;
  }
}

}  // namespace

std::string StoredMemberText(const std::u16string& text) {
  const std::string narrow = WideToCp1252(text);
  // The round trip decides: a character the code page lacks does not come back the same. "é"
  // returns unchanged and is stored as the one byte E9, while "ж" does not and is stored as the
  // UTF-8 bytes D0 B6.
  return Cp1252ToWide(narrow) == text ? narrow : WideToUtf8(text);
}

std::u16string MemberEditText(TDatabase& db, TRegistry& registry, std::int32_t member) {
  if (member <= 0 || member > registry.GetMemberCount() || registry.IsDeleted(member)) return {};
  switch (registry.Kind()) {
    case rkScript:
    case rkStyle: {
      // GetMemberFile may follow a redirection and change the number it is given. It also follows
      // a link file, so the text shown can be that of an outside file.
      std::int32_t m = member;
      std::string path;
      if (GetMemberFile(db, registry, m, fmSearch, path, false) != mfsFound) return {};
      return Utf8ToWide(ReadTextFile(path));
    }
    case rkTranslation: {
      // Translations and source texts share their numbers, so the number valid in this registry
      // must also be checked against the text registry.
      TRegistry* texts = db.GetRegistry(rkText);
      if (!texts || member > texts->GetMemberCount() || texts->IsDeleted(member)) return {};
      return Text(*texts, member);
    }
    case rkPhoneticSource:
    case rkPhoneticTranscription: {
      TTwinRegistries* pair = PhoneticPairOf(db);
      if (!pair) return {};
      return Cp1252ToWide(registry.Kind() == rkPhoneticSource ? pair->GetTranscriptionOf(member)
                                                                : pair->GetSourceOf(member));
    }
    default: return Text(registry, member);
  }
}

bool SaveMemberEditText(TDatabase& db, TRegistry& registry, std::int32_t member, const std::u16string& text,
                        const std::string& rtf) {
  // Opened ahead of the try so that it spans the whole edit, including the operations that
  // SaveScript, WriteMemberFile and SavePlainTextMember open themselves.
  TStoreOperation operation;
  if (member <= 0 || registry.IsDeleted(member)) return false;
  try {
    switch (registry.Kind()) {
      case rkSound:
      case rkComment: return SaveRichText(db, registry, member, text, rtf);
      case rkScript: {
        std::int32_t m = member;
        // SaveScript drops blank lines and leading spaces, so a script read back can differ from
        // what was typed.
        return SaveScript(db, registry, SplitLines(WideToUtf8(text)), m, false);
      }
      // A stylesheet reached through a link file is shown but not written: WriteMemberFile returns
      // false for it.
      case rkStyle: return WriteMemberFile(db, registry, WideToUtf8(text), member);
      case rkTranslation: {
        TRegistry* texts = db.GetRegistry(rkText);
        if (!texts || member > texts->GetMemberCount() || texts->IsDeleted(member)) return false;
        return SavePlainTextMember(*texts, member, text);
      }
      case rkPhoneticSource:
      case rkPhoneticTranscription: {
        TTwinRegistries* pair = PhoneticPairOf(db);
        if (!pair) return false;
        const std::string partner = Trim(WideToCp1252(text));
        // Clearing the editor does not unlink the pair; a blank partner is refused.
        if (partner.empty()) return false;
        std::int32_t m = member;
        const std::string own = registry.GetMemberShortText(m);
        // The pair takes the source word first and its transcription second. Edited from the
        // transcription side, the typed text is therefore the word and the member's own text its
        // transcription.
        if (registry.Kind() == rkPhoneticSource) pair->ChangeTranscription(member, partner);
        else pair->SetTranscription(partner, own);
        return true;
      }
      // Text members end here too; their edits go through SavePlainTextMember.
      default: return false;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot modify registry member", &e);
    return false;
  }
}

bool HasTranslationField(TDatabase& db, TRegistry& registry) {
  switch (registry.Kind()) {
    case rkText:
    case rkTranslation: return db.GetRegistry(rkTranslation) != nullptr;
    case rkLexicon: return PhoneticPairOf(db) != nullptr;
    default: return false;
  }
}

std::u16string TranslationFieldText(TDatabase& db, TRegistry& registry, std::int32_t member) {
  if (member <= 0) return {};
  if (registry.Kind() == rkLexicon) {
    TTwinRegistries* pair = PhoneticPairOf(db);
    std::int32_t m = member;
    // The lexicon has its own numbering, so the transcription is looked up by the word and not by
    // the member number.
    return pair ? Cp1252ToWide(pair->GetTranscription(registry.GetMemberRawText(m))) : std::u16string();
  }
  TRegistry* translations = db.GetRegistry(rkTranslation);
  if (!translations) return {};
  // The translation registry is filled out to the text registry's numbers on demand.
  if (translations->GetMemberCount() < member) translations->FillOut(member);
  // The count is tested again because FillOut may not have reached the number; the field is then
  // empty, as for a deleted translation.
  if (member > translations->GetMemberCount() || translations->IsDeleted(member)) return {};
  return Text(*translations, member);
}

bool SaveTranslationField(TDatabase& db, TRegistry& registry, std::int32_t member, const std::u16string& text) {
  TStoreOperation operation;
  if (member <= 0) return false;
  try {
    if (registry.Kind() == rkLexicon) {
      TTwinRegistries* pair = PhoneticPairOf(db);
      if (!pair) return false;
      std::int32_t m = member;
      // Unlike the phonetic edit in SaveMemberEditText, the text is neither trimmed nor refused
      // when empty.
      pair->SetTranscription(registry.GetMemberRawText(m), WideToCp1252(text));
      return true;
    }
    TRegistry* translations = db.GetRegistry(rkTranslation);
    if (!translations) return false;
    return StoreTranslationText(*translations, member, WideToUtf8(text));
  } catch (const std::exception& e) {
    ReportException("Cannot modify translation", &e);
    return false;
  }
}

bool SavePlainTextMember(TRegistry& texts, std::int32_t member, const std::u16string& text) {
  TStoreOperation operation;
  if (member <= 0 || texts.IsDeleted(member)) return false;
  const std::uint8_t format = texts.GetMemberFormat(member);
  // RTF and HTML members are refused, since their text belongs to a document that a rename alone
  // would not change.
  if (format != mfAnsiText && format != mfUtf8Text) return false;
  // False also means "nothing to do", so callers cannot take it as a failure.
  if (Text(texts, member) == text) return false;
  // Nothing is caught here: an exception reaches the caller, and SaveMemberEditText reports it for
  // the translation window.
  return texts.RenameMember(member, texts.StoredNameForMember(member, WideToUtf8(text)), false) > 0;
}

std::vector<std::string> FontToText(TFontRegistry& fonts, std::int32_t member) {
  std::vector<std::string> lines;
  if (member <= 0) return lines;
  TFontRecord r{};
  std::int32_t m = member;
  fonts.ReadFontRecord(m, r);
  // Line breaks in the name become spaces, so that each entry stays one "key=value" line.
  lines.push_back("FontMember=" + ReplaceLineBreaks(fonts.GetMemberRawText(member), " "));
  lines.push_back("FontName=" + r.Name.Str());
  lines.push_back("FontSize=" + std::to_string(r.Size));
  lines.push_back("FontColor=" + std::to_string(r.Color));
  lines.push_back("FontStyle=" + FontStyleToLetters(r.Style));
  lines.push_back("FontCharset=" + std::to_string(r.Charset));
  return lines;
}

std::u16string FontSampleText(TFontRegistry& fonts, std::int32_t member) {
  std::string sample;
  // A member of 0 or less gives no lines, and the sample is then the character row alone.
  for (const std::string& line : FontToText(fonts, member)) sample += line + "\r\n";
  std::u16string wide = Cp1252ToWide(sample);
  // The row of the code page's characters from 33 to 255: codes that name no letter there
  // (127 and the gaps among 128 to 159) would show as empty boxes and are left out.
  for (int c = 33; c <= 255; ++c) {
    const std::u16string letter = Cp1252ToWide(std::string(1, static_cast<char>(c)));
    // The test looks at the decoded character, not the byte: byte 128 becomes the euro sign U+20AC
    // and stays, while byte 129, which has no letter, is skipped whether it decodes to U+0081, to
    // U+FFFD or to nothing.
    if (letter.size() != 1 || (letter[0] >= 0x7F && letter[0] <= 0x9F) || letter[0] == 0xFFFD) continue;
    wide += letter;
  }
  return wide;
}

}  // namespace qv
