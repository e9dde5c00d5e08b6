// What the registry window's viewer shows of a member as editable text, and how an edit
// made there is written back: names of sound and comment members, the files of scripts
// and stylesheets, the source text in the translation window, the partner of a phonetic
// member, the translation (or the lexicon word's transcription) in the translation
// field, and the plain texts of the text window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TDatabase;
class TRegistry;
class TFontRegistry;

// The 8-bit form a member text takes when it is stored: the Windows code page when that
// holds the text, else UTF-8.
std::string StoredMemberText(const std::u16string& text);

// The text the viewer's editor shows for a member of the registry's kind: sound and
// comment members their text; scripts and stylesheets their file (empty when missing);
// the translation window the source text of the same number; a phonetic source its
// transcription and a transcription its source word; other kinds their text.
std::u16string MemberEditText(TDatabase& db, TRegistry& registry, std::int32_t member);

// Writes the editor's text back for the member: sound and comment members are renamed
// (unique names; an RTF member's document follows; an HTML member only after the user
// agrees to lose the name's link with its document); scripts and stylesheets get the
// text as their file; in the translation window the source text member is renamed; a
// phonetic member is linked to the text as its partner. False when nothing was written
// ("Cannot modify registry member" on a failure). `rtf` is the editor's formatted content
// (an RTF member's new document); empty: the text as one plain paragraph.
bool SaveMemberEditText(TDatabase& db, TRegistry& registry, std::int32_t member, const std::u16string& text,
                        const std::string& rtf = {});

// Whether the window's kind has the translation field: texts and translations when the
// collection has a translation registry, the lexicon when there is a phonetic pair.
bool HasTranslationField(TDatabase& db, TRegistry& registry);
// The field's text: the translation of the text member of the same number, or the
// lexicon word's transcription.
std::u16string TranslationFieldText(TDatabase& db, TRegistry& registry, std::int32_t member);
// Stores the field's text as that translation (no unique name) or transcription. False
// when nothing was written ("Cannot modify translation" on a failure).
bool SaveTranslationField(TDatabase& db, TRegistry& registry, std::int32_t member, const std::u16string& text);

// A plain text member of the text registry edited in the text window's viewer: its name
// becomes the text (a text the Windows code page cannot hold makes an ANSI member a
// UTF-8 one). False when unchanged or refused.
bool SavePlainTextMember(TRegistry& texts, std::int32_t member, const std::u16string& text);

// The lines of a font member as the element text format writes them (FontMember=,
// FontName=, FontSize=, FontColor=, FontStyle=, FontCharset=).
std::vector<std::string> FontToText(TFontRegistry& fonts, std::int32_t member);
// The font window's sample: the member's lines, then one line of the characters 33 to
// 255 (Windows code page) that name a letter there, joined by CR LF.
std::u16string FontSampleText(TFontRegistry& fonts, std::int32_t member);

}  // namespace qv
