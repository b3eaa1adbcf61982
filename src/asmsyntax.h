// asmsyntax: the words of the assembly syntax that its printer (shasm) and
// its parser (asmparse) share: the access words of each place, the names a
// bare word may not take, the escapes of quoted text, the number forms of
// floating constants, and the mnemonics.
#ifndef VORPEX_ASMSYNTAX_H
#define VORPEX_ASMSYNTAX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Where access words stand; each place names the bits its own way.
enum FlagPlace : uint8_t {
  FLAGS_CLASS,
  FLAGS_FIELD,
  FLAGS_METHOD,
  FLAGS_INNER,
  FLAGS_PARAMETER,
  FLAG_PLACES
};
// The word of bit (a single bit) in place, or null.
const char *flagWord(FlagPlace place, uint16_t bit);
// The bit of word in place, or 0.
uint16_t flagBit(FlagPlace place, std::string_view word);

// True when name may be written as a bare word: printable ASCII without
// blanks, quotes, backslashes or colons, not a word of the syntax, not
// starting like a number, a comment, an index or an offset.
bool isBareName(std::string_view name);
// name as a bare word or, when it may not be one, as a quoted string.
void appendName(std::string *out, std::string_view name);
// Stored bytes as a quoted string: printable ASCII as is, the escapes
// \" \\ \n \t \r \b \f, \uXXXX for a character whose modified UTF-8
// encoding is exactly the stored bytes, \xHH for any other byte. Reading
// it back (decodeQuoted) gives the same bytes.
void appendQuoted(std::string *out, std::string_view bytes);
// The bytes of a quoted string's inside (between the quotes); false with
// *error set at a bad escape.
bool decodeQuoted(std::string_view text, std::string *bytes,
                  const char **error);

// The text of a float or double constant by its bits: a decimal that reads
// back to the same bits (always with '.' or an exponent), or one of the
// words +FloatNaN +FloatInfinity -FloatInfinity (+DoubleNaN ...), or
// float:HHHHHHHH / double:HHHHHHHHHHHHHHHH for any other NaN.
void appendFloat(std::string *out, uint32_t bits);
void appendDouble(std::string *out, uint64_t bits);
// The bits of such a text; false when it is none. An integer literal reads
// too (as its value).
bool parseFloatText(std::string_view text, uint32_t *bits);
bool parseDoubleText(std::string_view text, uint64_t *bits);
// True when text is a floating literal rather than an integer one.
bool isFloatText(std::string_view text);

// The opcode of a mnemonic (every defined opcode, invokedynamic for 0xBA),
// or -1.
int opcodeOf(std::string_view mnemonic);
// The word of a method handle's reference kind 1..9, or null.
const char *refKindWord(uint8_t kind);
uint8_t refKindOf(std::string_view word);
// newarray's element types 4..11.
const char *arrayTypeWord(uint8_t type);
uint8_t arrayTypeOf(std::string_view word);

#endif
