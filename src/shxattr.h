// shxattr: the extended default listing (-x): the constant pool table and
// every attribute decoded where it stands, one renderer per attribute kind
// (the table xattr_renderers in shxattr.cpp, a row per kind). Every
// renderer writes whole lines, each started with the caller's prefix ("" at
// the top level) and ended with '\n'.
#ifndef VORPEX_SHXATTR_H
#define VORPEX_SHXATTR_H

#include "attributes.h"

// The constant pool table: a heading, then one row per slot.
void showConstantPool(Listing *lc, ClassFile *cf, const char *prefix);
// One attribute: its kind's renderer, or for a malformed one its name,
// length and reason; an unknown one as name, length and a bounded hex dump.
void showExtendedAttribute(Listing *lc, ClassFile *cf, const AttributeInfo *a,
                           const char *prefix);
// The attributes of a list that the classic listing does not show at that
// place (place: one AttributePlace bit), each by showExtendedAttribute.
void showExtendedAttributes(Listing *lc, ClassFile *cf,
                            AttributeInfo *const *list, uint16_t count,
                            AttributePlace place, const char *prefix);
// True when showExtendedAttributes would write anything for the list.
bool hasExtendedAttributes(ClassFile *cf, AttributeInfo *const *list,
                           uint16_t count, AttributePlace place);
// The heading of a module declaration ("module org.demo@1.2", or without
// "@..." when it has no version): false, writing nothing, when the class
// is none (no ACC_MODULE, or no Module attribute that decodes).
bool showModuleHeading(Listing *lc, ClassFile *cf);
// The lines below the class line: its flags, this and super class with
// their indices (a super class of 0 as none), and the counts of its
// interfaces, fields, methods and attributes.
void showClassLines(Listing *lc, ClassFile *cf);
// The lines below a member's own line: its descriptor as stored, its
// flags, and for a method args_size: its parameters, and the receiver of
// an instance method.
void showMemberLines(Listing *lc, ClassFile *cf, const FieldInfo *member,
                     bool method, const char *prefix);

// The words of the access flags of InnerClasses, MethodParameters and
// Module rows, each after a blank. which: the flag table's kind.
enum FlagWords : uint8_t {
  FLAGS_INNER_CLASS,
  FLAGS_PARAMETER,
  FLAGS_MODULE,
  FLAGS_REQUIRES,
  FLAGS_EXPORTS // also opens
};
void showFlagWords(Listing *lc, uint16_t flags, FlagWords which);

#endif
