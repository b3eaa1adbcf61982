// The extended Jasmin listing (-x -o jasmin): the attribute directives the
// assembler understands, and a comment block, decoded as in the default
// listing, for every attribute it cannot carry.
#ifndef VORPEX_SHJASMIN_ATTR_H
#define VORPEX_SHJASMIN_ATTR_H

#include "vorpex.h"

// The class words the classic listing leaves out: "annotation " and
// "enum " (each followed by a blank).
void showClassWords_jasmin_x(Listing *lc, uint16_t access_flags);
// The class-level directives and comment blocks, as whole lines after the
// ".super" and ".implements" lines (closing an open ".implements" line).
void showClassAttributes_jasmin_x(Listing *lc, ClassFile *cf);
// The field word the classic listing leaves out: "enum ".
void showFieldWords_jasmin_x(Listing *lc, uint16_t access_flags);
// After a ".field" line, still open: ".synthetic" ends that line, the
// other directives and comment blocks follow; the last line is left open.
void showFieldAttributes_jasmin_x(Listing *lc, ClassFile *cf,
                                  const FieldInfo *f);
// The method statements and comment blocks in front of a method's body, as
// whole lines.
void showMethodAttributes_jasmin_x(Listing *lc, ClassFile *cf,
                                   const MethodInfo *m);
// The comment blocks of a Code attribute's own attributes that the body
// does not write (stack maps, local-variable type tables, ...), as whole
// lines after the ".limit" lines.
void showCodeAttributes_jasmin_x(Listing *lc, ClassFile *cf,
                                 const AttributeInfo *code);

#endif
