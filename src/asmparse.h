// asmparse: the assembler's parser. Reads the text of assembly listings
// (-o asm), of the Jasmin listings and of hand-written Jasmin programs into
// class images for the writer (classwriter.h). The syntax:
// docs/assembly.md.
#ifndef VORPEX_ASMPARSE_H
#define VORPEX_ASMPARSE_H

#include "classwriter.h"

#include <string>
#include <string_view>
#include <vector>

struct AsmError {
  unsigned line = 0, column = 0; // 1-based
  std::string message;           // with the text at fault
};

// Every class of text into *classes, in order; false with *error set at
// the first error (then *classes holds nothing usable).
bool assembleText(std::string_view text, std::vector<ClassImage> *classes,
                  AsmError *error);
// The internal name of an image's class, or empty when its this_class
// names no Class entry with a Utf8 name.
std::string imageClassName(const ClassImage &image);

#endif
