// The assembly listing: the model written so that the assembler writes the
// same bytes again.
#include "shasm.h"

#include "asmsyntax.h"
#include "attributes.h"
#include "classwriter.h"
#include "decode.h"
#include "listing.h"
#include "output.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Writes a decoded class as assembly text that the assembler can turn back into the same bytes.
// renderClassAsm copies the constant pool into a Printer, fills its index and calls printClass,
// which writes the pool, the header, and then attributes, fields and methods into one shared
// string. Operands appear by value where the index names their entry, otherwise as a number after
// #. printCode must fill the marks before a label is written: an offset reads as L plus its number
// when something starts there (MARK_START), and gets a line of its own when something refers to it
// (MARK_LABEL).
enum : uint8_t { MARK_START = 1, MARK_LABEL = 2 };

// One Printer serves one class. It is an aggregate that renderClassAsm fills with braces in the
// order cf, o, pool, index_of, marks, so a member added or moved among these five changes what
// that initializer means.
struct Printer {
  ClassFile *cf;
  // The caller's own string: text goes straight into it, and it must outlive the Printer.
  std::string &o;
  // The pool under its original indices. A slot with tag 0 counts as empty and is not printed.
  std::vector<PoolEntry> pool;
  PoolIndex index_of; // an entry is written by value when it is named()
  // The body being listed: a mark per offset up to code_length.
  std::vector<uint8_t> marks;
  // This offset itself, one past the last byte, is a valid place for a label, since ranges may end
  // there.
  uint32_t code_length = 0;
  // True from the start of printCode until its attributes are written. While it is false, label()
  // falls back to the @ form, because marks then belong to no body or to one already finished.
  bool in_code = false;
  bool exact = true; // every byte carried
  // True while the attributes of a Record's components are written, so that a Record found inside
  // one goes out as bytes.
  bool in_component = false;

  // ---- pool operands
  uint8_t tagAt(uint32_t i) const { return i < pool.size() ? pool[i].tag : 0; }
  // The gate for writing an operand by value. Index 0, an index past the pool and an entry of
  // another tag all give false, and the caller then writes the number. After true, callers follow
  // the entry's a and b with no check of their own, so they rely on index_of.named to hold only
  // for entries whose parts can be followed.
  bool named(uint32_t i, uint8_t tag) const {
    return i != 0 && i < pool.size() && pool[i].tag == tag && index_of.named(i);
  }
  void index(uint32_t i) {
    o.push_back('#');
    o.append(std::to_string(i));
  }
  // Checks neither range nor tag; call it for an entry that named() accepted, or for a part of
  // one.
  const std::string &utf8(uint16_t i) const { return pool[i].bytes; }
  void utf8op(uint16_t i) {
    if (named(i, CONSTANT_Utf8))
      appendName(&o, utf8(i));
    else
      index(i);
  }
  void quotedop(uint16_t i) {
    if (named(i, CONSTANT_Utf8))
      appendQuoted(&o, utf8(i));
    else
      index(i);
  }
  void classop(uint16_t i) {
    if (named(i, CONSTANT_Class))
      appendName(&o, utf8(pool[i].a));
    else
      index(i);
  }
  // A Class operand that may be 0.
  void classOrNone(uint16_t i) {
    // 0 is a real value here, as in the superclass of java/lang/Object, so it gets a word of its
    // own in place of #0.
    if (i == 0)
      o.append("none");
    else
      classop(i);
  }
  // For entries whose one part is a Utf8; Module and Package operands come through here.
  void oneop(uint16_t i, uint8_t tag) {
    if (named(i, tag))
      appendName(&o, utf8(pool[i].a));
    else
      index(i);
  }
  void natValue(uint16_t i) {
    appendName(&o, utf8(pool[i].a));
    o.push_back(' ');
    appendName(&o, utf8(pool[i].b));
  }
  void natop(uint16_t i) {
    if (named(i, CONSTANT_NameAndType))
      natValue(i);
    else
      index(i);
  }
  // Null for a tag that is no member reference. The callers append the word untested, so they must
  // have established the kind first.
  static const char *kindWord(uint8_t tag) {
    switch (tag) {
    case CONSTANT_Fieldref: return "Fieldref";
    case CONSTANT_Methodref: return "Methodref";
    case CONSTANT_InterfaceMethodref: return "InterfaceMethodref";
    default: return nullptr;
    }
  }
  // Goes through tagAt, so an index past the pool answers false instead of reading outside it.
  bool isRef(uint32_t i) const {
    uint8_t t = tagAt(i);
    return t == CONSTANT_Fieldref || t == CONSTANT_Methodref ||
           t == CONSTANT_InterfaceMethodref;
  }
  // "Kind class name descriptor" of a nameable reference.
  void refValue(uint16_t i) {
    const PoolEntry &e = pool[i];
    o.append(kindWord(e.tag));
    o.push_back(' ');
    appendName(&o, utf8(pool[e.a].a));
    o.push_back(' ');
    natValue(e.b);
  }
  // Accepts any of the three reference kinds, which named() with its single tag cannot express;
  // the value starts with the kind word, so nothing is lost.
  void refop(uint16_t i) {
    if (isRef(i) && index_of.named(i))
      refValue(i);
    else
      index(i);
  }
  // A member operand of an instruction: the classic joined form
  // class/name(desc) (or class/name desc for a field) when the entry is of
  // the instruction's own kind and its parts allow it.
  void memberop(uint16_t i, uint8_t own) {
    // Covers index 0, entries that are no reference and entries the index does not name: the
    // number is the one form that fits them all.
    if (!(isRef(i) && index_of.named(i))) {
      index(i);
      return;
    }
    const PoolEntry &e = pool[i];
    const std::string &cls = utf8(pool[e.a].a);
    const std::string &name = utf8(pool[e.b].a);
    const std::string &desc = utf8(pool[e.b].b);
    // The joined form must split back into the same parts. Class a with name b/c would read as
    // class a/b with name c, and a '(' in the class or name would pass for the start of the
    // descriptor. The form also carries no kind, so an entry of another kind than the
    // instruction's takes the long form.
    bool joined = e.tag == own && !name.empty() &&
                  name.find_first_of("/(") == std::string::npos &&
                  cls.find('(') == std::string::npos;
    if (joined) {
      std::string head = cls + "/" + name;
      // A field keeps its descriptor as a second word, as in java/lang/System/out
      // Ljava/io/PrintStream; and both words must be bare. If either is not, control falls through
      // to the long form.
      if (own == CONSTANT_Fieldref) {
        if (isBareName(head) && isBareName(desc)) {
          o.append(head);
          o.push_back(' ');
          o.append(desc);
          return;
        }
      } else if (!desc.empty() && desc[0] == '(') {
        // A method's descriptor is glued on, as in java/io/PrintStream/println(I)V; the '(' it
        // starts with marks where the name ends, which is why a descriptor without one is not
        // joined.
        head += desc;
        if (isBareName(head)) {
          o.append(head);
          return;
        }
      }
    }
    // The long form names the kind and keeps class, name and descriptor apart, so it takes every
    // named reference that the joined form cannot.
    refValue(i);
  }
  // Appends the kind's word without a test, so the entry must be one that passed named();
  // printPool, which meets any entry, tests the word itself.
  void handleValue(uint16_t i) {
    const PoolEntry &e = pool[i];
    o.append(refKindWord(e.kind));
    o.push_back(' ');
    refValue(e.a);
  }
  // The first number is a row of the bootstrap table, not a pool index, so it is written without a
  // #.
  void dynamicValue(uint16_t i) {
    const PoolEntry &e = pool[i];
    o.append(std::to_string(e.a));
    o.push_back(' ');
    natValue(e.b);
  }
  // A loadable constant. wide: ldc2_w, whose numbers are Long and Double;
  // typed: Long and Double carry their word (constant values, bootstrap
  // arguments).
  enum ConstContext { CONST_LDC, CONST_LDC2, CONST_ANY };
  // Writes the value where its form tells the type in this context, and otherwise leaves the
  // switch for the number at the end. For instance, an Integer 5 behind ldc2_w is written as its
  // index, because a plain 5 there stands for a Long.
  void constop(uint16_t i, ConstContext context) {
    if (i == 0 || i >= pool.size() || !index_of.named(i)) {
      index(i);
      return;
    }
    const PoolEntry &e = pool[i];
    switch (e.tag) {
    case CONSTANT_Integer:
      if (context == CONST_LDC2)
        break;
      // The bits are stored unsigned; the cast brings the sign back, so 0xFFFFFFFF prints as -1.
      o.append(std::to_string(static_cast<int32_t>(e.bits)));
      return;
    case CONSTANT_Float:
      if (context == CONST_LDC2)
        break;
      appendFloat(&o, static_cast<uint32_t>(e.bits));
      return;
    case CONSTANT_Long:
      if (context == CONST_LDC)
        break;
      if (context == CONST_ANY)
        o.append("Long ");
      o.append(std::to_string(static_cast<int64_t>(e.bits)));
      return;
    case CONSTANT_Double:
      if (context == CONST_LDC)
        break;
      if (context == CONST_ANY)
        o.append("Double ");
      appendDouble(&o, e.bits);
      return;
    case CONSTANT_String:
      if (context == CONST_LDC2)
        break;
      appendQuoted(&o, utf8(e.a));
      return;
    case CONSTANT_Class:
      if (context == CONST_LDC2)
        break;
      // A name that is not bare has to be quoted, and a quoted operand here would pass for a
      // String constant; the word in front tells the two apart.
      if (!isBareName(utf8(e.a)))
        o.append("Class ");
      appendName(&o, utf8(e.a));
      return;
    case CONSTANT_MethodType:
      if (context == CONST_LDC2)
        break;
      o.append("MethodType ");
      appendName(&o, utf8(e.a));
      return;
    case CONSTANT_MethodHandle:
      if (context == CONST_LDC2)
        break;
      o.append("MethodHandle ");
      handleValue(i);
      return;
    case CONSTANT_Dynamic:
      // No context test: ldc and ldc2_w can both load a dynamic constant, and the word in front
      // identifies it.
      o.append("Dynamic ");
      dynamicValue(i);
      return;
    default: break;
    }
    // Reached by each break above, for a tag that the context or the syntax cannot write by value.
    index(i);
  }

  // ---- labels
  void label(int64_t offset) {
    // Three conditions make a name: a body is being listed, the offset lies in 0 to code_length,
    // and something starts there. With instructions at 6 and 9, a branch to 7 prints as @7, and a
    // branch from 0 by -5 prints as @-5; the signed 64-bit parameter keeps such targets intact.
    if (in_code && offset >= 0 && offset <= code_length &&
        (marks[static_cast<size_t>(offset)] & MARK_START)) {
      o.push_back('L');
      o.append(std::to_string(offset));
    } else {
      o.push_back('@');
      o.append(std::to_string(offset));
    }
  }
  // Records that something refers to this offset. Targets outside the body are dropped, since
  // label() writes them in the @ form and they need no definition.
  void mark(int64_t offset) {
    if (offset >= 0 && offset <= code_length)
      marks[static_cast<size_t>(offset)] |= MARK_LABEL;
  }

  // Writes words from the lowest bit up, each followed by a space, so a name can follow directly.
  // A caller that ends its line with flags has to trim that space.
  void flags(FlagPlace place, uint16_t value) {
    uint16_t unnamed = 0;
    for (int b = 0; b < 16; b++) {
      uint16_t bit = static_cast<uint16_t>(1u << b);
      if (!(value & bit))
        continue;
      const char *w = flagWord(place, bit);
      if (place == FLAGS_CLASS && bit == 0x0200)
        continue; // .interface says it
      if (w == nullptr) {
        // Bits without a word are gathered and written once as a hex number after the words, so
        // 0x0080 and 0x0100 would come out together as 0x0180 and no bit is dropped.
        unnamed |= bit;
        continue;
      }
      o.append(w);
      o.push_back(' ');
    }
    if (unnamed != 0) {
      char text[16];
      snprintf(text, sizeof text, "0x%04X ", unnamed);
      o.append(text);
    }
  }
  // Two digits per byte, high half first, with nothing between: the bytes 0x0A 0xFF give 0AFF.
  void hex(const uint8_t *p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n; i++) {
      o.push_back(digits[p[i] >> 4]);
      o.push_back(digits[p[i] & 15]);
    }
  }

  void printPool();
  void printClass();
  // code is the Code attribute that owns the list, or null for the lists of a class, field, method
  // or record component; it decides which directives are allowed.
  void printAttributes(AttributeInfo *const *list, uint16_t count,
                       const char *indent, AttributeInfo *code);
  void printAttribute(AttributeInfo *a, const char *indent, bool after_throws,
                      AttributeInfo *code);
  void printCode(AttributeInfo *a, const char *indent);
  void printInstruction(const Instruction &in, const uint8_t *code);
  void printFrames(const ExtendedAttribute *x, const char *indent);
  void vtype(const VerificationType &v);
  void elementConstant(const ElementValue &v);
  bool printJdkModuleAttribute(const AttributeInfo *a, const char *indent);
  uint32_t tree(const AnnotationsBody &ab, uint32_t at, bool annotation);
};

// The bytes the reader took for an attribute (the classic kinds are read by
// their fields, whatever their declared length says).
uint32_t consumedLength(const AttributeInfo *a) {
  // The result is compared with the declared length; when they differ, printAttribute writes the
  // declared one out. Exceptions with three classes, for example, took 2 + 3 * 2 = 8 bytes.
  switch (a->kind) {
  case ATTR_SOURCE_FILE:
  case ATTR_CONSTANT_VALUE: return 2;
  case ATTR_EXCEPTIONS: return 2 + 2u * a->number_of_exceptions;
  case ATTR_LINE_NUMBER_TABLE: return 2 + 4u * a->line_number_table_length;
  case ATTR_LOCAL_VARIABLE_TABLE:
    return 2 + 10u * a->local_variable_table_length;
  case ATTR_CODE: {
    // The 12 fixed bytes are stack and locals limits (2 + 2), code length (4) and the two counts
    // (2 + 2); a handler row takes 8. Five code bytes with one handler and no attributes give 12 +
    // 5 + 8 = 25. Each nested attribute adds its 6-byte header and, by recursion, what was
    // consumed of its body rather than what it declares.
    uint32_t n = 12 + a->code_length + 8u * a->exception_table_length;
    for (uint16_t i = 0; i < a->attributes_count; i++)
      n += 6 + consumedLength(a->attributes[i]);
    return n;
  }
  // Other kinds report their declared length, so they never show a difference; for
  // BootstrapMethods the comparison is made in printAttribute instead.
  default: return a->attribute_length;
  }
}

// The body of a simple classic kind, rebuilt from its fields.
void classicBody(const AttributeInfo *a, std::string *b) {
  // For a kind not handled below, the result stays empty, so the caller has to rule out Code and
  // BootstrapMethods itself.
  b->clear();
  switch (a->kind) {
  case ATTR_SOURCE_FILE: put2(b, a->sourcefile_index); break;
  case ATTR_CONSTANT_VALUE: put2(b, a->constantvalue_index); break;
  case ATTR_EXCEPTIONS:
    put2(b, a->number_of_exceptions);
    for (uint16_t i = 0; i < a->number_of_exceptions; i++)
      put2(b, a->exception_index_table[i]);
    break;
  case ATTR_LINE_NUMBER_TABLE:
    put2(b, a->line_number_table_length);
    for (uint16_t i = 0; i < a->line_number_table_length; i++) {
      put2(b, a->line_number_table[i].start_pc);
      put2(b, a->line_number_table[i].line_number);
    }
    break;
  case ATTR_LOCAL_VARIABLE_TABLE:
    put2(b, a->local_variable_table_length);
    for (uint16_t i = 0; i < a->local_variable_table_length; i++) {
      const LocalVariableEntry &e = a->local_variable_table[i];
      put2(b, e.start_pc);
      put2(b, e.length);
      put2(b, e.name_index);
      put2(b, e.descriptor_index);
      put2(b, e.index);
    }
    break;
  default: break;
  }
}

void Printer::printPool() {
  // The pool count that the printed entries alone would imply: one past the last of them, or 1
  // when there are none.
  uint32_t natural = 1;
  for (uint32_t i = 1; i < pool.size(); i++) {
    const PoolEntry &e = pool[i];
    // An empty slot, such as the second one of a Long or Double, needs no line: the explicit index
    // of the next entry shows the gap.
    if (e.tag == 0)
      continue;
    o.append(".const #");
    o.append(std::to_string(i));
    o.push_back(' ');
    // Long and Double occupy two indices, so a Long at 9 as the last entry makes the natural count
    // 11.
    natural =
        i + ((e.tag == CONSTANT_Long || e.tag == CONSTANT_Double) ? 2 : 1);
    switch (e.tag) {
    case CONSTANT_Utf8:
      o.append("Utf8 ");
      appendQuoted(&o, e.bytes);
      break;
    case CONSTANT_Integer:
      o.append("Integer ");
      o.append(std::to_string(static_cast<int32_t>(e.bits)));
      break;
    case CONSTANT_Float:
      o.append("Float ");
      appendFloat(&o, static_cast<uint32_t>(e.bits));
      break;
    case CONSTANT_Long:
      o.append("Long ");
      o.append(std::to_string(static_cast<int64_t>(e.bits)));
      break;
    case CONSTANT_Double:
      o.append("Double ");
      appendDouble(&o, e.bits);
      break;
    case CONSTANT_Class:
      o.append("Class ");
      // Parts go through the same gate as operands. When an entry refers to a Utf8 that the index
      // does not name, the line shows that part's number, and the reference survives exactly.
      utf8op(e.a);
      break;
    case CONSTANT_String:
      o.append("String ");
      quotedop(e.a);
      break;
    case CONSTANT_MethodType:
      o.append("MethodType ");
      utf8op(e.a);
      break;
    case CONSTANT_Module:
      o.append("Module ");
      utf8op(e.a);
      break;
    case CONSTANT_Package:
      o.append("Package ");
      utf8op(e.a);
      break;
    case CONSTANT_NameAndType:
      o.append("NameAndType ");
      utf8op(e.a);
      o.push_back(' ');
      utf8op(e.b);
      break;
    case CONSTANT_Fieldref:
    case CONSTANT_Methodref:
    case CONSTANT_InterfaceMethodref:
      o.append(kindWord(e.tag));
      o.push_back(' ');
      classop(e.a);
      o.push_back(' ');
      natop(e.b);
      break;
    case CONSTANT_MethodHandle:
      o.append("MethodHandle ");
      // A handle can carry a kind the format does not define; it is written as a number so that it
      // survives.
      if (refKindWord(e.kind) != nullptr)
        o.append(refKindWord(e.kind));
      else
        o.append(std::to_string(e.kind));
      o.push_back(' ');
      refop(e.a);
      break;
    case CONSTANT_Dynamic:
    case CONSTANT_InvokeDynamic:
      o.append(e.tag == CONSTANT_Dynamic ? "Dynamic " : "InvokeDynamic ");
      o.append(std::to_string(e.a));
      o.push_back(' ');
      natop(e.b);
      break;
    default: break;
    }
    o.push_back('\n');
  }
  // A difference means that empty slots follow the last entry, for instance a count of 12 with a
  // Long at 9 last; nothing else in the listing would show them.
  if (natural != pool.size()) {
    o.append(".poolcount ");
    o.append(std::to_string(pool.size()));
    o.push_back('\n');
  }
}

void Printer::vtype(const VerificationType &v) {
  // Indexed by the tag itself, so the order is that of the class file's tags 0 to 6, where Double
  // (3) comes before Long (4).
  static const char *const words[] = {
      "Top", "Integer", "Float", "Double", "Long", "Null", "UninitializedThis"};
  if (v.tag <= ITEM_UNINITIALIZED_THIS) {
    o.append(words[v.tag]);
  } else if (v.tag == ITEM_OBJECT) {
    o.append("Object ");
    classop(v.value);
  } else {
    // The value is the offset of the new instruction that made the object, not a pool index;
    // printCode marks it beforehand so that its label exists.
    o.append("Uninitialized ");
    label(v.value);
  }
}

void Printer::printFrames(const ExtendedAttribute *x, const char *indent) {
  for (uint16_t i = 0; i < x->count; i++) {
    const StackMapFrame &f = x->frames[i];
    o.append(indent);
    o.append("    .frame ");
    uint8_t t = f.frame_type;
    // The type byte holds the kind and sometimes a small operand too. The kind is found by testing
    // upper bounds in rising order, so the tests cannot be rearranged.
    const char *word = t < 64     ? "same"
                       : t < 128  ? "same_locals_1_stack_item"
                       : t == 247 ? "same_locals_1_stack_item_extended"
                       : t < 251  ? "chop"
                       : t == 251 ? "same_extended"
                       : t < 255  ? "append"
                                  : "full";
    o.append(word);
    o.push_back(' ');
    // The frame's place is written as a label rather than as the delta the class file stores.
    label(f.offset);
    if (t >= 248 && t < 251) {
      o.push_back(' ');
      // The number of locals removed is folded into the type: 248 removes 3, 250 removes 1.
      o.append(std::to_string(251 - t));
    } else if ((t >= 64 && t < 128) || t == 247) {
      o.push_back(' ');
      vtype(f.stack[0]);
    } else if (t >= 252 && t < 255) {
      for (uint16_t k = 0; k < f.locals_count; k++) {
        o.push_back(' ');
        vtype(f.locals[k]);
      }
    } else if (t == 255) {
      // Both words are written even when a list is empty, because they are what separates the
      // locals from the stack.
      o.append(" locals");
      for (uint16_t k = 0; k < f.locals_count; k++) {
        o.push_back(' ');
        vtype(f.locals[k]);
      }
      o.append(" stack");
      for (uint16_t k = 0; k < f.stack_count; k++) {
        o.push_back(' ');
        vtype(f.stack[k]);
      }
    }
    o.push_back('\n');
  }
}

// Expects an instruction that decodeInstruction accepted, so its operand bytes lie inside the
// code. It first looks for anything the words could not carry and then writes the whole
// instruction as bytes, which keeps its length and thereby every later offset.
void Printer::printInstruction(const Instruction &in, const uint8_t *code) {
  const uint8_t *p = code + in.offset;
  // What the syntax has no word for stays as bytes.
  bool raw = in.opcode > 0xC9 || (in.opcode == 0xBA && !cf->later_kinds) ||
             (in.wide && in.kind == KIND_NONE);
  // The last operand byte of invokeinterface is defined as zero and has no place in the syntax;
  // another value would vanish if the instruction were written in words.
  if (!raw && in.kind == KIND_INVOKEINTERFACE && p[4] != 0)
    raw = true;
  // The same holds for the two zero bytes that follow the index of invokedynamic.
  if (!raw && in.kind == KIND_INVOKEDYNAMIC && (p[3] != 0 || p[4] != 0))
    raw = true;
  if (!raw && in.kind == KIND_NEWARRAY && arrayTypeWord(in.atype) == nullptr)
    raw = true;
  // The alignment bytes between the opcode and the operands are normally zero and not written. A
  // switch at offset 5 has two of them, at 6 and 7, so that its operands start at 8; if one is
  // nonzero, the instruction goes out as bytes.
  if (!raw && (in.kind == KIND_TABLESWITCH || in.kind == KIND_LOOKUPSWITCH)) {
    for (uint32_t k = in.offset + 1; k < in.offset + 1 + getPadding(in.offset);
         k++)
      if (code[k] != 0)
        raw = true;
  }
  o.append("    ");
  if (raw) {
    o.append(".bytes ");
    hex(p, in.length);
    o.push_back('\n');
    return;
  }
  // Written whenever the prefix is there, even if the operand would fit without it: wide iload 1
  // takes four bytes and iload 1 takes two.
  if (in.wide)
    o.append("wide ");
  o.append(opcodeName(in.opcode, cf->later_kinds));
  switch (in.kind) {
  case KIND_NONE: break;
  case KIND_S1:
  case KIND_S2:
    o.push_back(' ');
    o.append(std::to_string(in.value));
    break;
  case KIND_CP1:
  case KIND_CP2:
    o.push_back(' ');
    // 0x14 is ldc2_w, whose plain numbers mean Long or Double; for the other loads they mean
    // Integer or Float.
    constop(in.index, in.opcode == 0x14 ? CONST_LDC2 : CONST_LDC);
    break;
  case KIND_CLASS:
    o.push_back(' ');
    classop(in.index);
    break;
  case KIND_FIELD:
    o.push_back(' ');
    // The instruction's own kind is passed along, so that an entry of another kind, such as an
    // invokestatic of an interface's method, shows its kind word.
    memberop(in.index, CONSTANT_Fieldref);
    break;
  case KIND_METHOD:
    o.push_back(' ');
    memberop(in.index, CONSTANT_Methodref);
    break;
  case KIND_INVOKEINTERFACE:
    o.push_back(' ');
    memberop(in.index, CONSTANT_InterfaceMethodref);
    o.push_back(' ');
    // The count follows from the descriptor in a well-formed class, but it is a stored byte of its
    // own and may disagree, so it is written out.
    o.append(std::to_string(in.count));
    break;
  case KIND_INVOKEDYNAMIC:
    o.push_back(' ');
    if (named(in.index, CONSTANT_InvokeDynamic))
      dynamicValue(in.index);
    else
      index(in.index);
    break;
  case KIND_MULTIANEWARRAY:
    o.push_back(' ');
    classop(in.index);
    o.push_back(' ');
    o.append(std::to_string(in.count));
    break;
  case KIND_NEWARRAY:
    o.push_back(' ');
    o.append(arrayTypeWord(in.atype));
    break;
  case KIND_LOCAL:
  case KIND_RET:
    o.push_back(' ');
    o.append(std::to_string(in.local));
    break;
  case KIND_IINC:
    o.push_back(' ');
    o.append(std::to_string(in.local));
    o.push_back(' ');
    o.append(std::to_string(in.value));
    break;
  case KIND_BRANCH2:
    o.push_back(' ');
    // Branch operands are signed and relative to the start of the instruction: a goto at 10
    // holding -4 goes to L6. Widening to 64 bits first keeps the sum from wrapping.
    label(int64_t{in.offset} + u1tos2(p + 1));
    break;
  case KIND_BRANCH4:
    o.push_back(' ');
    label(int64_t{in.offset} + u1tos4(p + 1));
    break;
  case KIND_TABLESWITCH:
  case KIND_LOOKUPSWITCH: {
    if (in.kind == KIND_TABLESWITCH) {
      // The rows of a tableswitch carry no keys; low and high are what their keys are derived
      // from.
      o.push_back(' ');
      o.append(std::to_string(in.low));
      o.push_back(' ');
      o.append(std::to_string(in.high));
    }
    o.push_back('\n');
    for (uint32_t r = 0; r < in.rows; r++) {
      o.append("        ");
      // A tableswitch row is a 4-byte offset alone, a lookupswitch row a 4-byte key and then the
      // offset. The offset of row 2 is thus at byte 8 of the table in one and at byte 2 * 8 + 4 =
      // 20 in the other.
      const uint8_t *row = in.kind == KIND_TABLESWITCH
                               ? in.table + 4 * size_t{r}
                               : in.table + 8 * size_t{r} + 4;
      if (in.kind == KIND_LOOKUPSWITCH) {
        o.append(std::to_string(switchKey(&in, r)));
        o.append(" : ");
      }
      label(int64_t{in.offset} + u1tos4(row));
      o.push_back('\n');
    }
    // The default comes first in the instruction, right after the alignment bytes, but last in the
    // listing. Its line is ended by the newline shared with all other kinds.
    o.append("        default : ");
    label(int64_t{in.offset} + u1tos4(p + 1 + getPadding(in.offset)));
    break;
  }
  default: break;
  }
  o.push_back('\n');
}

// Works in passes: decode everything and mark the starts, mark every offset that will be referred
// to, then print. A forward branch needs this, since the label line of its target must be written
// when printing gets there.
void Printer::printCode(AttributeInfo *a, const char *indent) {
  code_length = a->code_length;
  // One mark more than there are bytes, for the end offset. The assignment also clears what the
  // previous method's body left.
  marks.assign(size_t{code_length} + 1, 0);
  in_code = true;
  std::vector<Instruction> ins;
  uint32_t off = 0;
  while (off < code_length) {
    Instruction in;
    uint32_t n = decodeInstruction(cf, a->code, code_length, off, &in);
    // Decoding cannot resume after bytes that form no instruction, so the rest of the code becomes
    // the tail and is written as bytes.
    if (n == 0)
      break;
    marks[off] |= MARK_START;
    ins.push_back(in);
    off += n;
  }
  uint32_t tail = off; // bytes from here on are no whole instruction
  // When all the code decoded, tail equals code_length and this marks the end itself; otherwise
  // the start of the leftover bytes can carry a label, and the end is marked separately.
  marks[tail] |= MARK_START;
  if (tail < code_length)
    marks[code_length] |= MARK_START;
  // Every offset a label is defined at.
  for (const Instruction &in : ins) {
    const uint8_t *p = a->code + in.offset;
    if (in.kind == KIND_BRANCH2)
      mark(int64_t{in.offset} + u1tos2(p + 1));
    else if (in.kind == KIND_BRANCH4)
      mark(int64_t{in.offset} + u1tos4(p + 1));
    else if (in.kind == KIND_TABLESWITCH || in.kind == KIND_LOOKUPSWITCH) {
      // A switch's targets are marked even if the instruction is later written as bytes; the extra
      // label lines take no room in the code.
      mark(int64_t{in.offset} + u1tos4(p + 1 + getPadding(in.offset)));
      for (uint32_t r = 0; r < in.rows; r++) {
        const uint8_t *row = in.kind == KIND_TABLESWITCH
                                 ? in.table + 4 * size_t{r}
                                 : in.table + 8 * size_t{r} + 4;
        mark(int64_t{in.offset} + u1tos4(row));
      }
    }
  }
  for (uint16_t i = 0; i < a->exception_table_length; i++) {
    const ExceptionTableEntry &e = a->exception_table[i];
    // The end of a range is exclusive and may equal code_length, which is one reason the end
    // offset can have a label.
    mark(e.start_pc);
    mark(e.end_pc);
    mark(e.handler_pc);
  }
  for (uint16_t i = 0; i < a->attributes_count; i++) {
    const AttributeInfo *s = a->attributes[i];
    if (s->kind == ATTR_LINE_NUMBER_TABLE)
      for (uint16_t k = 0; k < s->line_number_table_length; k++)
        mark(s->line_number_table[k].start_pc);
    else if (s->kind == ATTR_LOCAL_VARIABLE_TABLE)
      for (uint16_t k = 0; k < s->local_variable_table_length; k++) {
        const LocalVariableEntry &e = s->local_variable_table[k];
        mark(e.start_pc);
        // Added in 64 bits, so 65535 + 65535 does not wrap to a small offset and mark the wrong
        // place; mark() drops the sum when it lies past the code.
        mark(int64_t{e.start_pc} + e.length);
      }
    else if (s->x != nullptr && s->x->malformed == nullptr) {
      // This branch is reached for decoded attributes alone. Malformed ones are written as bytes
      // and refer to no labels.
      if (s->kind == ATTR_LOCAL_VARIABLE_TYPE_TABLE)
        for (uint16_t k = 0; k < s->x->count; k++) {
          const LocalVariableEntry &e = s->x->local_variable_types[k];
          mark(e.start_pc);
          mark(int64_t{e.start_pc} + e.length);
        }
      else if (s->kind == ATTR_RUNTIME_VISIBLE_TYPE_ANNOTATIONS ||
               s->kind == ATTR_RUNTIME_INVISIBLE_TYPE_ANNOTATIONS)
        for (uint16_t k = 0; k < s->x->annotations.count; k++) {
          const TypeAnnotation &ta = s->x->annotations.type_annotations[k];
          // In these target types, a is a code offset. 0x42, a catch parameter, is left out
          // because its a is an index into the exception table.
          if (ta.target_type >= 0x43 && ta.target_type <= 0x4B)
            mark(ta.a);
          if (ta.target_type == 0x40 || ta.target_type == 0x41)
            for (uint16_t v = 0; v < ta.localvar_count; v++) {
              mark(ta.localvars[v].start_pc);
              mark(int64_t{ta.localvars[v].start_pc} + ta.localvars[v].length);
            }
        }
      else if (s->kind == ATTR_STACK_MAP_TABLE)
        for (uint16_t k = 0; k < s->x->count; k++) {
          const StackMapFrame &f = s->x->frames[k];
          mark(f.offset);
          // An uninitialized type in a frame names the offset of its new instruction, so that
          // place needs a label as well as the frame's own.
          for (uint16_t v = 0; v < f.locals_count; v++)
            if (f.locals[v].tag == ITEM_UNINITIALIZED)
              mark(f.locals[v].value);
          for (uint16_t v = 0; v < f.stack_count; v++)
            if (f.stack[v].tag == ITEM_UNINITIALIZED)
              mark(f.stack[v].value);
        }
    }
  }
  o.append(indent);
  o.append(".limit stack ");
  o.append(std::to_string(a->max_stack));
  o.push_back('\n');
  o.append(indent);
  o.append(".limit locals ");
  o.append(std::to_string(a->max_locals));
  o.push_back('\n');
  // A label line precedes its instruction when the offset was referred to; the starts that nothing
  // refers to get none, which keeps the listing short.
  for (const Instruction &in : ins) {
    if ((marks[in.offset] & (MARK_LABEL | MARK_START)) ==
        (MARK_LABEL | MARK_START)) {
      o.push_back('L');
      o.append(std::to_string(in.offset));
      o.append(":\n");
    }
    printInstruction(in, a->code);
  }
  // The leftover bytes follow the last whole instruction, so the code keeps its length. Labels
  // inside them are not defined, as only their first byte is marked as a start.
  if (tail < code_length) {
    if (marks[tail] & MARK_LABEL) {
      o.push_back('L');
      o.append(std::to_string(tail));
      o.append(":\n");
    }
    o.append("    .bytes ");
    hex(a->code + tail, code_length - tail);
    o.push_back('\n');
  }
  // Ranges that run to the end of the code need this label after the last instruction: with 12
  // bytes of code it is L12.
  if (marks[code_length] & MARK_LABEL) {
    o.push_back('L');
    o.append(std::to_string(code_length));
    o.append(":\n");
  }
  // Rows are written in table order, which matters: the first handler that matches is the one
  // taken. A catch type of 0 catches everything.
  for (uint16_t i = 0; i < a->exception_table_length; i++) {
    const ExceptionTableEntry &e = a->exception_table[i];
    o.append(indent);
    o.append(".catch ");
    if (e.catch_type == 0)
      o.append("all");
    else
      classop(e.catch_type);
    o.append(" from ");
    label(e.start_pc);
    o.append(" to ");
    label(e.end_pc);
    o.append(" using ");
    label(e.handler_pc);
    o.push_back('\n');
  }
  // Written before in_code is cleared, so that line numbers, variables and frames can still use
  // the labels defined above.
  printAttributes(a->attributes, a->attributes_count, indent, a);
  in_code = false;
  o.append(indent);
  o.append(".end code\n");
}

void Printer::printAttributes(AttributeInfo *const *list, uint16_t count,
                              const char *indent, AttributeInfo *code) {
  bool after_throws = false;
  for (uint16_t i = 0; i < count; i++) {
    printAttribute(list[i], indent, after_throws, code);
    // Just the attribute directly before counts: two Exceptions attributes in a row would run
    // together, as each is written as plain .throws lines.
    after_throws = list[i]->kind == ATTR_EXCEPTIONS;
  }
}

// Where each attribute kind has a directive of the assembly listing, a row
// per kind in AttributeKind order (checked below, so that a kind without
// its row does not compile); an attribute that has none there, or that
// does not decode, is written as its bytes.
enum AsmDirective : uint8_t {
  DIRECTIVE_NONE,             // always as bytes
  DIRECTIVE_CLASSIC,          // the classic reader's kinds (Code outside Code)
  DIRECTIVE_IN_CODE,          // only in a Code attribute's list
  DIRECTIVE_BOOTSTRAP,        // when its rows fill the attribute
  DIRECTIVE_DECODED_IN_CODE,  // decoded whole, in a Code attribute's list
  DIRECTIVE_DECODED,          // decoded whole
  DIRECTIVE_RECORD,           // decoded whole, at class level
  DIRECTIVE_TYPE_ANNOTATIONS, // decoded whole, offsets only in code
  DIRECTIVE_FROM_BYTES,       // the JDK's module attributes, from their bytes
};
struct AsmKindRow {
  AttributeKind kind;
  AsmDirective directive;
};
constexpr AsmKindRow asm_kinds[ATTR_KIND_COUNT] = {
    {ATTR_UNKNOWN, DIRECTIVE_NONE},
    {ATTR_CONSTANT_VALUE, DIRECTIVE_CLASSIC},
    {ATTR_CODE, DIRECTIVE_CLASSIC},
    {ATTR_STACK_MAP_TABLE, DIRECTIVE_DECODED_IN_CODE},
    {ATTR_BOOTSTRAP_METHODS, DIRECTIVE_BOOTSTRAP},
    {ATTR_NEST_HOST, DIRECTIVE_DECODED},
    {ATTR_NEST_MEMBERS, DIRECTIVE_DECODED},
    {ATTR_PERMITTED_SUBCLASSES, DIRECTIVE_DECODED},
    {ATTR_EXCEPTIONS, DIRECTIVE_CLASSIC},
    {ATTR_INNER_CLASSES, DIRECTIVE_DECODED},
    {ATTR_ENCLOSING_METHOD, DIRECTIVE_DECODED},
    {ATTR_SYNTHETIC, DIRECTIVE_DECODED},
    {ATTR_SIGNATURE, DIRECTIVE_DECODED},
    {ATTR_RECORD, DIRECTIVE_RECORD},
    {ATTR_SOURCE_FILE, DIRECTIVE_CLASSIC},
    {ATTR_LINE_NUMBER_TABLE, DIRECTIVE_IN_CODE},
    {ATTR_LOCAL_VARIABLE_TABLE, DIRECTIVE_IN_CODE},
    {ATTR_LOCAL_VARIABLE_TYPE_TABLE, DIRECTIVE_DECODED_IN_CODE},
    {ATTR_SOURCE_DEBUG_EXTENSION, DIRECTIVE_DECODED},
    {ATTR_DEPRECATED, DIRECTIVE_DECODED},
    {ATTR_RUNTIME_VISIBLE_ANNOTATIONS, DIRECTIVE_DECODED},
    {ATTR_RUNTIME_INVISIBLE_ANNOTATIONS, DIRECTIVE_DECODED},
    {ATTR_RUNTIME_VISIBLE_PARAMETER_ANNOTATIONS, DIRECTIVE_DECODED},
    {ATTR_RUNTIME_INVISIBLE_PARAMETER_ANNOTATIONS, DIRECTIVE_DECODED},
    {ATTR_RUNTIME_VISIBLE_TYPE_ANNOTATIONS, DIRECTIVE_TYPE_ANNOTATIONS},
    {ATTR_RUNTIME_INVISIBLE_TYPE_ANNOTATIONS, DIRECTIVE_TYPE_ANNOTATIONS},
    {ATTR_ANNOTATION_DEFAULT, DIRECTIVE_DECODED},
    {ATTR_METHOD_PARAMETERS, DIRECTIVE_DECODED},
    {ATTR_MODULE, DIRECTIVE_DECODED},
    {ATTR_MODULE_PACKAGES, DIRECTIVE_DECODED},
    {ATTR_MODULE_MAIN_CLASS, DIRECTIVE_DECODED},
    {ATTR_MODULE_HASHES, DIRECTIVE_FROM_BYTES},
    {ATTR_MODULE_TARGET, DIRECTIVE_FROM_BYTES},
    {ATTR_MODULE_RESOLUTION, DIRECTIVE_FROM_BYTES},
};

constexpr bool asmKindsInOrder() {
  // A missing row shifts the later ones up and leaves a zeroed row at the end, so some row no
  // longer matches its index and the build stops. The lookup by kind in printAttribute depends on
  // this order.
  for (int i = 0; i < ATTR_KIND_COUNT; i++)
    if (asm_kinds[i].kind != i)
      return false;
  return true;
}
static_assert(asmKindsInOrder(), "a directive row per kind, in kind order");

// Decides first whether the attribute can be a directive here. If not, it is written as name,
// length and bytes; if so, the name and length follow only where the directive would not imply
// them, and then the body.
void Printer::printAttribute(AttributeInfo *a, const char *indent,
                             bool after_throws, AttributeInfo *code) {
  const ExtendedAttribute *x = a->x;
  // The kinds read by their own fields. For most of them the bytes consumed can differ from the
  // declared length, and when no bytes were kept the body can be rebuilt from the fields.
  bool classic =
      a->kind == ATTR_SOURCE_FILE || a->kind == ATTR_CONSTANT_VALUE ||
      a->kind == ATTR_CODE || a->kind == ATTR_EXCEPTIONS ||
      a->kind == ATTR_LINE_NUMBER_TABLE ||
      a->kind == ATTR_LOCAL_VARIABLE_TABLE || a->kind == ATTR_BOOTSTRAP_METHODS;
  // Which kinds have a directive, and where.
  bool directive = false;
  bool decoded = x != nullptr && x->malformed == nullptr;
  switch (asm_kinds[a->kind].directive) {
  case DIRECTIVE_NONE: break;
  case DIRECTIVE_CLASSIC:
    // A Code inside a Code must not reach printCode, which would overwrite the marks and code
    // length of the body still being written.
    directive = code == nullptr || a->kind != ATTR_CODE;
    break;
  case DIRECTIVE_IN_CODE: directive = code != nullptr; break;
  case DIRECTIVE_BOOTSTRAP:
    directive = !a->bootstrap_methods_cut;
    if (directive) {
      // Counts what the rows take: 2 for the count, then 4 plus 2 per argument for each. Two rows
      // with 3 and 0 arguments give 2 + 10 + 4 = 16, which must be the declared length, or bytes
      // would be lost.
      uint32_t n = 2;
      for (uint16_t i = 0; i < a->bootstrap_methods_read; i++)
        n += 4 + 2u * a->bootstrap_methods[i].num_bootstrap_arguments;
      directive = n == a->attribute_length;
    }
    break;
  case DIRECTIVE_DECODED_IN_CODE: directive = code != nullptr && decoded; break;
  case DIRECTIVE_DECODED: directive = decoded; break;
  case DIRECTIVE_RECORD:
    // A Record inside a component stays bytes; as a directive it would also clear in_component
    // before the outer one is done.
    directive = decoded && code == nullptr && !in_component;
    break;
  case DIRECTIVE_TYPE_ANNOTATIONS:
    directive = decoded;
    // Offsets (local variables, catch and instruction targets) need code.
    if (directive && code == nullptr)
      for (uint16_t i = 0; i < x->annotations.count; i++)
        if (x->annotations.type_annotations[i].target_type >= 0x40)
          directive = false;
    break;
  case DIRECTIVE_FROM_BYTES: break; // below, from the attribute's bytes
  }
  if (a->kind == ATTR_CODE && code != nullptr)
    directive = false;
  std::string body;
  // The name has to be one the index names, because these directives have no .attrname line. On
  // false nothing has been written, so the byte form below can still follow.
  if (!directive &&
      (asm_kinds[a->kind].directive == DIRECTIVE_FROM_BYTES ||
       a->kind == ATTR_UNKNOWN) &&
      x != nullptr && named(a->attribute_name_index, CONSTANT_Utf8) &&
      printJdkModuleAttribute(a, indent))
    return;
  if (!directive) {
    const uint8_t *bytes = nullptr;
    size_t n = 0;
    // The original bytes are preferred. Failing that, the simple kinds are rebuilt from their
    // fields, as happens for a LineNumberTable outside a Code attribute that kept no bytes.
    if (x != nullptr) {
      bytes = x->bytes;
      n = a->attribute_length;
    } else if (classic && a->kind != ATTR_CODE &&
               a->kind != ATTR_BOOTSTRAP_METHODS) {
      classicBody(a, &body);
      bytes = reinterpret_cast<const uint8_t *>(body.data());
      n = body.size();
    }
    if (bytes == nullptr && a->attribute_length != 0) {
      // A Code attribute nested in a Code attribute, or a bootstrap table
      // its rows do not fill, read without its bytes: it cannot come back.
      exact = false;
      o.append(indent);
      o.append("; the bytes of this attribute are not kept\n");
    }
    o.append(indent);
    o.append(".attribute ");
    utf8op(a->attribute_name_index);
    o.push_back(' ');
    // The declared length is written apart from the bytes, so both survive when a rebuilt body is
    // shorter or longer than it.
    o.append(std::to_string(a->attribute_length));
    if (n != 0) {
      o.push_back(' ');
      hex(bytes, n);
    }
    o.push_back('\n');
    return;
  }
  // The name and the declared length, when the directive does not imply
  // them. The kind was found from the name as text, which ends at a NUL:
  // the directive implies the name only when the entry holds exactly it.
  const ConstantPoolEntry *name =
      cp_entry(cf, a->attribute_name_index, CONSTANT_Utf8);
  const AttributeKindRow &row = attribute_kinds[a->kind];
  bool exact_name = name != nullptr && name->length == row.name_length &&
                    memcmp(name->bytes, row.name, row.name_length) == 0;
  // Besides a name that is not exact, two cases need the line: a name taken from a Utf8 entry
  // other than the one the index names, and a second Exceptions right after the first, where the
  // line keeps the two apart.
  if (!exact_name || !named(a->attribute_name_index, CONSTANT_Utf8) ||
      (after_throws && a->kind == ATTR_EXCEPTIONS)) {
    o.append(indent);
    o.append(".attrname ");
    index(a->attribute_name_index);
    o.push_back('\n');
  }
  // A LineNumberTable with 2 rows took 2 + 2 * 4 = 10 bytes; if it declares 12, the line
  // .attrlength 12 precedes it. Without that line the declared length would be recomputed from the
  // rows.
  if (classic && consumedLength(a) != a->attribute_length) {
    o.append(indent);
    o.append(".attrlength ");
    o.append(std::to_string(a->attribute_length));
    o.push_back('\n');
  }
  switch (a->kind) {
  case ATTR_SOURCE_FILE:
    o.append(indent);
    o.append(".source ");
    utf8op(a->sourcefile_index);
    o.push_back('\n');
    break;
  case ATTR_CONSTANT_VALUE:
    o.append(indent);
    o.append(".constantvalue ");
    constop(a->constantvalue_index, CONST_ANY);
    o.push_back('\n');
    break;
  case ATTR_EXCEPTIONS:
    // An Exceptions attribute may be empty; a bare .throws keeps it from disappearing.
    if (a->number_of_exceptions == 0) {
      o.append(indent);
      o.append(".throws\n");
    }
    for (uint16_t i = 0; i < a->number_of_exceptions; i++) {
      o.append(indent);
      o.append(".throws ");
      classop(a->exception_index_table[i]);
      o.push_back('\n');
    }
    break;
  case ATTR_CODE: printCode(a, indent); break;
  case ATTR_LINE_NUMBER_TABLE:
    o.append(indent);
    o.append(".linenumbertable\n");
    for (uint16_t i = 0; i < a->line_number_table_length; i++) {
      o.append(indent);
      o.append("    .line ");
      o.append(std::to_string(a->line_number_table[i].line_number));
      o.push_back(' ');
      label(a->line_number_table[i].start_pc);
      o.push_back('\n');
    }
    o.append(indent);
    o.append(".end linenumbertable\n");
    break;
  case ATTR_LOCAL_VARIABLE_TABLE:
  case ATTR_LOCAL_VARIABLE_TYPE_TABLE: {
    // Both tables have the same row layout and differ in where the rows are kept and in the
    // directive's word; the descriptor slot holds a signature in the type table.
    bool types = a->kind == ATTR_LOCAL_VARIABLE_TYPE_TABLE;
    const char *word = types ? "localvariabletypetable" : "localvariabletable";
    uint16_t n = types ? x->count : a->local_variable_table_length;
    const LocalVariableEntry *rows =
        types ? x->local_variable_types : a->local_variable_table;
    o.append(indent);
    o.push_back('.');
    o.append(word);
    o.push_back('\n');
    for (uint16_t i = 0; i < n; i++) {
      const LocalVariableEntry &e = rows[i];
      o.append(indent);
      o.append("    .var ");
      o.append(std::to_string(e.index));
      o.append(" is ");
      utf8op(e.name_index);
      o.push_back(' ');
      utf8op(e.descriptor_index);
      o.append(" from ");
      label(e.start_pc);
      o.append(" to ");
      // The end is written as a label in place of the length, which is the distance between the
      // two labels.
      label(int64_t{e.start_pc} + e.length);
      o.push_back('\n');
    }
    o.append(indent);
    o.append(".end ");
    o.append(word);
    o.push_back('\n');
    break;
  }
  case ATTR_STACK_MAP_TABLE:
    o.append(indent);
    o.append(".stackmaptable\n");
    printFrames(x, indent);
    o.append(indent);
    o.append(".end stackmaptable\n");
    break;
  case ATTR_BOOTSTRAP_METHODS:
    o.append(indent);
    o.append(".bootstrapmethods\n");
    for (uint16_t i = 0; i < a->bootstrap_methods_read; i++) {
      const BootstrapMethod &m = a->bootstrap_methods[i];
      o.append(indent);
      o.append("    .bootstrap ");
      if (named(m.bootstrap_method_ref, CONSTANT_MethodHandle))
        handleValue(m.bootstrap_method_ref);
      else
        index(m.bootstrap_method_ref);
      for (uint16_t k = 0; k < m.num_bootstrap_arguments; k++) {
        o.push_back(' ');
        constop(m.bootstrap_arguments[k], CONST_ANY);
      }
      o.push_back('\n');
    }
    o.append(indent);
    o.append(".end bootstrapmethods\n");
    break;
  case ATTR_SIGNATURE:
    o.append(indent);
    o.append(".signature ");
    quotedop(x->index);
    o.push_back('\n');
    break;
  case ATTR_SOURCE_DEBUG_EXTENSION:
    o.append(indent);
    o.append(".debug ");
    // Passes the length explicitly, since the text is raw bytes that need not end at a NUL.
    appendQuoted(&o, std::string_view(reinterpret_cast<const char *>(x->bytes),
                                      a->attribute_length));
    o.push_back('\n');
    break;
  case ATTR_DEPRECATED:
  case ATTR_SYNTHETIC:
    o.append(indent);
    o.append(a->kind == ATTR_DEPRECATED ? ".deprecated\n" : ".synthetic\n");
    break;
  case ATTR_NEST_HOST:
  case ATTR_MODULE_MAIN_CLASS:
    o.append(indent);
    o.append(a->kind == ATTR_NEST_HOST ? ".nesthost " : ".modulemainclass ");
    classop(x->index);
    o.push_back('\n');
    break;
  case ATTR_NEST_MEMBERS:
  case ATTR_PERMITTED_SUBCLASSES:
  case ATTR_MODULE_PACKAGES:
    o.append(indent);
    o.append(a->kind == ATTR_NEST_MEMBERS           ? ".nestmembers"
             : a->kind == ATTR_PERMITTED_SUBCLASSES ? ".permittedsubclasses"
                                                    : ".modulepackages");
    for (uint16_t i = 0; i < x->count; i++) {
      o.push_back(' ');
      if (a->kind == ATTR_MODULE_PACKAGES)
        oneop(x->indices[i], CONSTANT_Package);
      else
        classop(x->indices[i]);
    }
    o.push_back('\n');
    break;
  case ATTR_INNER_CLASSES:
    o.append(indent);
    o.append(".innerclasses\n");
    for (uint16_t i = 0; i < x->count; i++) {
      const InnerClassEntry &e = x->inner_classes[i];
      o.append(indent);
      o.append("    .inner ");
      classOrNone(e.inner_class_info_index);
      o.push_back(' ');
      classOrNone(e.outer_class_info_index);
      o.push_back(' ');
      // An anonymous class has no name here, so 0 is written as none rather than as an index.
      if (e.inner_name_index == 0)
        o.append("none");
      else
        utf8op(e.inner_name_index);
      o.push_back(' ');
      flags(FLAGS_INNER, e.inner_class_access_flags);
      // Removes the space left by flags(), or the one before it when no flag is set. The loop
      // cannot reach an earlier line, because the row's own words stop it.
      while (!o.empty() && o.back() == ' ')
        o.pop_back();
      o.push_back('\n');
    }
    o.append(indent);
    o.append(".end innerclasses\n");
    break;
  case ATTR_ENCLOSING_METHOD:
    o.append(indent);
    o.append(".enclosing ");
    classop(x->class_index);
    o.push_back(' ');
    // 0 means that the class is not directly enclosed by a method, as for one created in a field
    // initializer.
    if (x->method_index == 0)
      o.append("none");
    else
      natop(x->method_index);
    o.push_back('\n');
    break;
  case ATTR_METHOD_PARAMETERS:
    o.append(indent);
    o.append(".methodparameters\n");
    for (uint16_t i = 0; i < x->count; i++) {
      o.append(indent);
      o.append("    .parameter ");
      if (x->parameters[i].name_index == 0)
        o.append("none");
      else
        utf8op(x->parameters[i].name_index);
      o.push_back(' ');
      flags(FLAGS_PARAMETER, x->parameters[i].access_flags);
      while (!o.empty() && o.back() == ' ')
        o.pop_back();
      o.push_back('\n');
    }
    o.append(indent);
    o.append(".end methodparameters\n");
    break;
  case ATTR_RUNTIME_VISIBLE_ANNOTATIONS:
  case ATTR_RUNTIME_INVISIBLE_ANNOTATIONS: {
    bool visible = a->kind == ATTR_RUNTIME_VISIBLE_ANNOTATIONS;
    o.append(indent);
    o.append(visible ? ".annotations visible\n" : ".annotations invisible\n");
    // All annotations of the attribute share one flat node list. tree() returns the index after
    // the annotation it wrote, and that is where the next one starts.
    uint32_t node = 0;
    for (uint16_t i = 0; i < x->annotations.count; i++) {
      o.append(indent);
      o.append("    .annotation ");
      node = tree(x->annotations, node, true);
      o.push_back('\n');
    }
    o.append(indent);
    o.append(".end annotations\n");
    break;
  }
  case ATTR_RUNTIME_VISIBLE_PARAMETER_ANNOTATIONS:
  case ATTR_RUNTIME_INVISIBLE_PARAMETER_ANNOTATIONS: {
    bool visible = a->kind == ATTR_RUNTIME_VISIBLE_PARAMETER_ANNOTATIONS;
    o.append(indent);
    o.append(visible ? ".parameterannotations visible\n"
                     : ".parameterannotations invisible\n");
    // The node index runs on across parameters and is not reset for each.
    uint32_t node = 0;
    for (uint16_t p = 0; p < x->annotations.count; p++) {
      o.append(indent);
      // Written even for a parameter without annotations, since parameters are told apart by
      // position alone.
      o.append("    .param\n");
      for (uint16_t i = 0; i < x->annotations.parameter_counts[p]; i++) {
        o.append(indent);
        o.append("    .annotation ");
        node = tree(x->annotations, node, true);
        o.push_back('\n');
      }
    }
    o.append(indent);
    o.append(".end parameterannotations\n");
    break;
  }
  case ATTR_RECORD: {
    o.append(indent);
    o.append(".record\n");
    std::string inner = std::string(indent) + "        ";
    in_component = true;
    for (uint16_t i = 0; i < x->count; i++) {
      const RecordComponent &c = x->components[i];
      o.append(indent);
      o.append("    .component ");
      utf8op(c.name_index);
      o.push_back(' ');
      utf8op(c.descriptor_index);
      o.push_back('\n');
      printAttributes(c.attributes, c.attributes_count, inner.c_str(), nullptr);
      o.append(indent);
      o.append("    .end component\n");
    }
    in_component = false;
    o.append(indent);
    o.append(".end record\n");
    break;
  }
  case ATTR_MODULE: {
    const ModuleBody &m = x->module;
    // Hides the member hex() inside this case: it writes one 16-bit value with its 0x prefix, not
    // a run of bytes.
    auto hex = [&](uint16_t v) {
      char text[8];
      snprintf(text, sizeof text, "0x%04X", v);
      o.append(text);
    };
    auto version = [&](uint16_t v) {
      if (v == 0)
        o.append("none");
      else
        quotedop(v);
    };
    o.append(indent);
    o.append(".module ");
    oneop(m.module_name_index, CONSTANT_Module);
    o.push_back(' ');
    hex(m.module_flags);
    o.push_back(' ');
    version(m.module_version_index);
    o.push_back('\n');
    for (uint16_t i = 0; i < m.requires_count; i++) {
      o.append(indent);
      o.append("    .requires ");
      oneop(m.requires[i].requires_index, CONSTANT_Module);
      o.push_back(' ');
      hex(m.requires[i].requires_flags);
      o.push_back(' ');
      version(m.requires[i].requires_version_index);
      o.push_back('\n');
    }
    // Exports and opens have the same row layout, so one loop serves both, exports first as in the
    // class file.
    for (int opens = 0; opens < 2; opens++) {
      uint16_t n = opens ? m.opens_count : m.exports_count;
      const ModulePackageRow *rows = opens ? m.opens : m.exports;
      for (uint16_t i = 0; i < n; i++) {
        o.append(indent);
        o.append(opens ? "    .opens " : "    .exports ");
        oneop(rows[i].index, CONSTANT_Package);
        o.push_back(' ');
        hex(rows[i].flags);
        // No targets means exported or opened to everyone; the word appears just when a list
        // follows it.
        if (rows[i].to_count != 0)
          o.append(" to");
        for (uint16_t k = 0; k < rows[i].to_count; k++) {
          o.push_back(' ');
          oneop(rows[i].to[k], CONSTANT_Module);
        }
        o.push_back('\n');
      }
    }
    for (uint16_t i = 0; i < m.uses_count; i++) {
      o.append(indent);
      o.append("    .uses ");
      classop(m.uses[i]);
      o.push_back('\n');
    }
    for (uint16_t i = 0; i < m.provides_count; i++) {
      o.append(indent);
      o.append("    .provides ");
      classop(m.provides[i].provides_index);
      o.append(" with");
      for (uint16_t k = 0; k < m.provides[i].with_count; k++) {
        o.push_back(' ');
        classop(m.provides[i].with[k]);
      }
      o.push_back('\n');
    }
    o.append(indent);
    o.append(".end module\n");
    break;
  }
  case ATTR_ANNOTATION_DEFAULT:
    o.append(indent);
    o.append(".annotationdefault ");
    tree(x->annotations, 0, false);
    o.push_back('\n');
    break;
  case ATTR_RUNTIME_VISIBLE_TYPE_ANNOTATIONS:
  case ATTR_RUNTIME_INVISIBLE_TYPE_ANNOTATIONS: {
    bool visible = a->kind == ATTR_RUNTIME_VISIBLE_TYPE_ANNOTATIONS;
    o.append(indent);
    o.append(visible ? ".typeannotations visible\n"
                     : ".typeannotations invisible\n");
    for (uint16_t i = 0; i < x->annotations.count; i++) {
      const TypeAnnotation &ta = x->annotations.type_annotations[i];
      o.append(indent);
      o.append("    .typeannotation ");
      char hex[8];
      snprintf(hex, sizeof hex, "0x%02X", ta.target_type);
      o.append(hex);
      uint8_t tt = ta.target_type;
      // The target type fixes which operands follow: here one index, in the next branch a type
      // parameter and its bound. Types with no operand, such as 0x13 for a field, match no branch
      // and go straight to the path.
      if (tt == 0x00 || tt == 0x01 || tt == 0x16 || tt == 0x10 || tt == 0x17 ||
          tt == 0x42) {
        o.push_back(' ');
        o.append(std::to_string(ta.a));
      } else if (tt == 0x11 || tt == 0x12) {
        o.push_back(' ');
        o.append(std::to_string(ta.a));
        o.push_back(' ');
        o.append(std::to_string(ta.b));
      } else if (tt >= 0x43 && tt <= 0x46) {
        o.push_back(' ');
        label(ta.a);
      } else if (tt >= 0x47 && tt <= 0x4B) {
        o.push_back(' ');
        label(ta.a);
        o.push_back(' ');
        o.append(std::to_string(ta.b));
      } else if (tt == 0x40 || tt == 0x41) {
        o.push_back(' ');
        // The count comes first because each variable brings three more words, the two ends of its
        // range and its slot, and nothing else tells where the list stops.
        o.append(std::to_string(ta.localvar_count));
        for (uint16_t k = 0; k < ta.localvar_count; k++) {
          const LocalVarTargetEntry &e = ta.localvars[k];
          o.push_back(' ');
          label(e.start_pc);
          o.push_back(' ');
          label(int64_t{e.start_pc} + e.length);
          o.push_back(' ');
          o.append(std::to_string(e.index));
        }
      }
      o.append(" path ");
      o.append(std::to_string(ta.path_length));
      for (uint8_t k = 0; k < ta.path_length; k++) {
        o.push_back(' ');
        o.append(std::to_string(ta.path[k].type_path_kind));
        o.push_back(' ');
        o.append(std::to_string(ta.path[k].type_argument_index));
      }
      o.push_back(' ');
      // Each type annotation holds the index of its own root node, so the result of tree() is not
      // needed to find the next one.
      tree(x->annotations, ta.annotation, true);
      o.push_back('\n');
    }
    o.append(indent);
    o.append(".end typeannotations\n");
    break;
  }
  default: break;
  }
}

// The JDK's own module attributes, ModuleTarget, ModuleResolution and
// ModuleHashes, written from their bytes as directives; false (they are
// written as bytes) when the bytes do not decode.
bool Printer::printJdkModuleAttribute(const AttributeInfo *a,
                                      const char *indent) {
  const std::string &name = utf8(a->attribute_name_index);
  const uint8_t *p = a->x->bytes;
  uint32_t n = a->attribute_length;
  // Big-endian, as everywhere in a class file: 0x01 0x2C gives 300. It does not check the range;
  // the length tests before each use do.
  auto u2 = [&](uint32_t at) { return uint16_t((p[at] << 8) | p[at + 1]); };
  if (name == "ModuleTarget" && n == 2 && named(u2(0), CONSTANT_Utf8)) {
    o.append(indent);
    o.append(".moduletarget ");
    quotedop(u2(0));
    o.push_back('\n');
    return true;
  }
  if (name == "ModuleResolution" && n == 2) {
    char text[32];
    snprintf(text, sizeof text, ".moduleresolution 0x%04X\n", u2(0));
    o.append(indent);
    o.append(text);
    return true;
  }
  if (name != "ModuleHashes" || n < 4)
    return false;
  // algorithm, count, then per row: module, hash length (u1), hash.
  uint32_t at = 4, rows = u2(2);
  for (uint32_t r = 0; r < rows; r++) {
    // The order of the two tests matters: the first ensures that the length byte at at + 2 exists
    // before the second reads it. A row with a 32-byte hash takes 35 bytes, so one such row ends
    // at 4 + 35 = 39.
    if (at + 3 > n || at + 3 + p[at + 2] > n)
      return false;
    at += 3 + p[at + 2];
  }
  // Rows that stop short of the end would leave bytes with no place in the directive. This whole
  // pass runs before any output, so that false leaves the text untouched.
  if (at != n)
    return false;
  o.append(indent);
  o.append(".modulehashes ");
  quotedop(u2(0));
  o.push_back('\n');
  at = 4;
  for (uint32_t r = 0; r < rows; r++) {
    o.append(indent);
    o.append("    .hash ");
    oneop(u2(at), CONSTANT_Module);
    if (p[at + 2] != 0)
      o.push_back(' ');
    hex(p + at + 3, p[at + 2]);
    o.push_back('\n');
    at += 3 + p[at + 2];
  }
  o.append(indent);
  o.append(".end modulehashes\n");
  return true;
}

// The constant of an element value: by value when the entry is the one its
// value names.
void Printer::elementConstant(const ElementValue &v) {
  // The five integer-like tags share Integer entries, so a char 'A' is written as 65 and a boolean
  // as 0 or 1; the tag letter written before the value keeps the type. Strings refer to a Utf8
  // entry directly, not to a String.
  switch (v.tag) {
  case 'B':
  case 'C':
  case 'I':
  case 'S':
  case 'Z':
    if (named(v.index, CONSTANT_Integer))
      o.append(std::to_string(static_cast<int32_t>(pool[v.index].bits)));
    else
      index(v.index);
    break;
  case 'J':
    if (named(v.index, CONSTANT_Long))
      o.append(std::to_string(static_cast<int64_t>(pool[v.index].bits)));
    else
      index(v.index);
    break;
  case 'F':
    if (named(v.index, CONSTANT_Float))
      appendFloat(&o, static_cast<uint32_t>(pool[v.index].bits));
    else
      index(v.index);
    break;
  case 'D':
    if (named(v.index, CONSTANT_Double))
      appendDouble(&o, pool[v.index].bits);
    else
      index(v.index);
    break;
  case 's': quotedop(v.index); break;
  case 'c': utf8op(v.index); break;
  case 'e':
    utf8op(v.index);
    o.push_back(' ');
    utf8op(v.const_name_index);
    break;
  default: break;
  }
}

// The tree at node `at`: an annotation (TYPE { NAME = VALUE ... }) or an
// element value (TAG ...), walked with a stack of its own, however deep;
// the node after it.
uint32_t Printer::tree(const AnnotationsBody &ab, uint32_t at,
                       bool annotation) {
  // An annotation or array whose children are still being written: how many are left, and whether
  // they are name and value pairs (an annotation) or bare values (an array).
  struct Open {
    uint16_t left;
    bool pairs;
  };
  std::vector<Open> open;
  uint32_t i = at;
  // Writes the start of a value. A nested annotation or array is only opened here, and the main
  // loop writes its children and its closing bracket.
  auto value = [&](const ElementValue &v) {
    o.push_back(static_cast<char>(v.tag));
    if (v.tag == '@') {
      o.push_back(' ');
      utf8op(v.index);
      o.append(" {");
      open.push_back({v.count, true});
    } else if (v.tag == '[') {
      open.push_back({v.count, false});
    } else {
      o.push_back(' ');
      elementConstant(v);
    }
  };
  if (i >= ab.node_count)
    return i;
  if (annotation) {
    utf8op(ab.nodes[i].index);
    o.append(" {");
    open.push_back({ab.nodes[i].count, true});
  } else {
    value(ab.nodes[i]);
  }
  i++;
  // The nodes lie in the order they are written, parents before children. An annotation A whose x
  // holds the array 1, 2 is four nodes and gives A { x = [ I 1 I 2 ] }: the array closes when its
  // count reaches 0, then the annotation.
  while (!open.empty()) {
    // A reference into the vector, which value() may grow; it must not be used after that call,
    // which is why the count is lowered and pairs is read first.
    Open &top = open.back();
    if (top.left == 0) {
      o.append(top.pairs ? " }" : " ]");
      open.pop_back();
      continue;
    }
    top.left--;
    if (i >= ab.node_count)
      break;
    const ElementValue &v = ab.nodes[i++];
    o.push_back(' ');
    if (top.pairs) {
      utf8op(v.name_index);
      o.append(" =");
      o.push_back(' ');
    }
    value(v);
  }
  return i;
}

void Printer::printClass() {
  o.append(".bytecode ");
  o.append(std::to_string(cf->major_version));
  o.push_back('.');
  o.append(std::to_string(cf->minor_version));
  o.push_back('\n');
  printPool();
  // The interface bit picks the directive, and flags() leaves it out of the words, so it is stated
  // once.
  o.append((cf->access_flags & 0x0200) ? ".interface " : ".class ");
  flags(FLAGS_CLASS, cf->access_flags);
  classop(cf->this_class);
  o.append("\n.super ");
  classOrNone(cf->super_class);
  o.push_back('\n');
  for (uint16_t i = 0; i < cf->interfaces_count; i++) {
    o.append(".implements ");
    classop(cf->interfaces[i]);
    o.push_back('\n');
  }
  // The class's attributes come last in the class file but are written before the fields here,
  // where they stand directly under the header.
  printAttributes(cf->attributes, cf->attributes_count, "", nullptr);
  for (uint16_t i = 0; i < cf->fields_count; i++) {
    const FieldInfo &f = cf->fields[i];
    o.append("\n.field ");
    flags(FLAGS_FIELD, f.access_flags);
    utf8op(f.name_index);
    o.push_back(' ');
    utf8op(f.descriptor_index);
    o.push_back('\n');
    // A field without attributes is a single line with no end directive; a method always gets its
    // .end method.
    if (f.attributes_count != 0) {
      printAttributes(f.attributes, f.attributes_count, "    ", nullptr);
      o.append(".end field\n");
    }
  }
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    const MethodInfo &m = cf->methods[i];
    o.append("\n.method ");
    flags(FLAGS_METHOD, m.access_flags);
    // name and descriptor joined, as the classic listing writes them.
    if (named(m.name_index, CONSTANT_Utf8) &&
        named(m.descriptor_index, CONSTANT_Utf8) &&
        isBareName(utf8(m.name_index)) &&
        utf8(m.name_index).find('(') == std::string::npos &&
        !utf8(m.descriptor_index).empty() &&
        utf8(m.descriptor_index)[0] == '(' &&
        isBareName(utf8(m.name_index) + utf8(m.descriptor_index))) {
      // Joined, as in main([Ljava/lang/String;)V. The tests above let through a name without '('
      // and a descriptor that starts with one, so the first '(' is where to split.
      o.append(utf8(m.name_index));
      o.append(utf8(m.descriptor_index));
    } else {
      // A bare name with '(' would read as name and descriptor joined.
      if (named(m.name_index, CONSTANT_Utf8) &&
          utf8(m.name_index).find('(') != std::string::npos)
        appendQuoted(&o, utf8(m.name_index));
      else
        utf8op(m.name_index);
      o.push_back(' ');
      utf8op(m.descriptor_index);
    }
    o.push_back('\n');
    printAttributes(m.attributes, m.attributes_count, "    ", nullptr);
    o.append(".end method\n");
  }
  o.append(".end class\n");
}

} // namespace

// Replaces whatever text held. exact may be null; otherwise it receives false when some
// attribute's bytes could not be carried into the listing.
void renderClassAsm(ClassFile *cf, std::string *text, bool *exact) {
  text->clear();
  Printer p{cf, *text, {}, {}, {}};
  p.pool.resize(cf->constant_pool_count);
  for (uint32_t i = 1; i < cf->constant_pool_count; i++) {
    const ConstantPoolEntry &c = cf->constant_pool[i];
    PoolEntry &e = p.pool[i];
    e.tag = c.tag;
    switch (c.tag) {
    case CONSTANT_Utf8:
      e.bytes.assign(reinterpret_cast<const char *>(c.bytes), c.length);
      break;
    case CONSTANT_Integer:
    // Goes through the unsigned 32-bit type so that a negative value does not spread its sign into
    // the upper half of the 64-bit field.
    case CONSTANT_Float: e.bits = static_cast<uint32_t>(c.int_value); break;
    case CONSTANT_Long:
    case CONSTANT_Double: e.bits = static_cast<uint64_t>(c.long_value); break;
    case CONSTANT_Class:
    case CONSTANT_Module:
    case CONSTANT_Package: e.a = c.name_index; break;
    case CONSTANT_String: e.a = c.string_index; break;
    case CONSTANT_MethodType: e.a = c.descriptor_index; break;
    case CONSTANT_NameAndType:
      e.a = c.name_index;
      e.b = c.descriptor_index;
      break;
    case CONSTANT_Fieldref:
    case CONSTANT_Methodref:
    case CONSTANT_InterfaceMethodref:
      e.a = c.class_index;
      e.b = c.name_and_type_index;
      break;
    case CONSTANT_MethodHandle:
      e.kind = c.reference_kind;
      e.a = c.reference_index;
      break;
    case CONSTANT_Dynamic:
    case CONSTANT_InvokeDynamic:
      e.a = c.bootstrap_method_attr_index;
      e.b = c.name_and_type_index;
      break;
    default: break;
    }
  }
  // With a pool count of 0, slot 0 is still made, so the size agrees with the natural count of 1
  // in printPool.
  if (p.pool.empty())
    p.pool.resize(1);
  // Adds by tier first and by index within a tier. A single pass would follow the file's order,
  // where an entry may stand before the ones it refers to.
  for (int tier = 0; tier <= 3; tier++)
    for (uint32_t i = 1; i < p.pool.size(); i++)
      if (p.pool[i].tag != 0 && poolTier(p.pool[i].tag) == tier)
        p.index_of.add(p.pool, i);
  // A guess at the size to save regrowth, not a limit: 100 pool entries reserve 8096 bytes.
  text->reserve(size_t{cf->constant_pool_count} * 40 + 4096);
  p.printClass();
  if (exact != nullptr)
    *exact = p.exact;
}

int showClassFile_asm(Listing *lc, ClassFile *cf) {
  std::string text;
  renderClassAsm(cf, &text);
  // The text is handed over in one piece after rendering is complete, with its size, so NUL bytes
  // in it would not cut it short.
  out_bytes(&lc->out, text.data(), text.size());
  return ERR_NONE;
}
