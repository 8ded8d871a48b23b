#pragma once
// UTF-8 text by characters (code points). A byte that starts no well-formed
// sequence (a stray continuation byte, a bad or overlong lead, an encoded
// surrogate, a sequence cut short) counts as one character of its own, so
// nothing is dropped and nothing is ever cut inside a whole character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Appends the UTF-8 form of `codePoint`; a surrogate or a value past
// U+10FFFF appends U+FFFD instead.
void Append(std::string& out, uint32_t codePoint);

// Bytes of the character at `at`: 1 to 4 for a well-formed sequence, 1 for a
// malformed byte, 0 at or past the end.
size_t SequenceLength(std::string_view text, size_t at);

// The character at `at`: its code point for a well-formed sequence, U+FFFD
// for a malformed byte (which counts as a character of one byte).
uint32_t DecodeAt(std::string_view text, size_t at);

// Characters of the text.
size_t Count(std::string_view text);

// Byte offset of the character with index `index`; text.size() past the end.
size_t Offset(std::string_view text, size_t index);

// The first `count` characters.
std::string_view Prefix(std::string_view text, size_t count);

// UTF-16 units of the text: two for a character beyond the BMP, one for any
// other character or malformed byte.
size_t Utf16Length(std::string_view text);

// The longest prefix of whole characters within `units` UTF-16 units.
std::string_view Utf16Prefix(std::string_view text, size_t units);

}  // namespace engine::utf8
