// shasm: the assembly listing (-o asm), which carries every byte of the
// class: the version, the constant pool in order, every attribute in
// order, the exact encoding of every instruction. vorpex-as turns it back
// into the same class file. The syntax: docs/assembly.md.
#ifndef VORPEX_SHASM_H
#define VORPEX_SHASM_H

#include "vorpex.h"

#include <string>

// The listing of cf (read with every attribute decoded, OPT_EXTENDED) on
// lc's output; ERR_NONE.
int showClassFile_asm(Listing *lc, ClassFile *cf);
// The same text into *text (replacing what it held). *exact (when given)
// is false when the listing cannot carry every byte: a Code attribute
// nested in another, or a BootstrapMethods table its rows do not fill,
// read without its bytes (the listing says so in a comment).
void renderClassAsm(ClassFile *cf, std::string *text, bool *exact = nullptr);

#endif
