// The Jasmin listing: class, field and method directives and code bodies.
#include "vorpex.h"

#include <algorithm>
#include <cstdlib>

// The internal name of the Class entry at index, as stored.
static void showClassName(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Class))
    showConstantUtf8(cf, e->name_index, 0);
}

// " class/name descriptor" (blank = true) or " class/namedescriptor" of a
// field or method reference.
static void showMemberRef(ClassFile *cf, uint16_t index, bool blank) {
  putchar_unlocked(' ');
  const ConstantPoolEntry *e = nullptr;
  if (index < cf->constant_pool_count) {
    int tag = cf->constant_pool[index].tag;
    if (tag == CONSTANT_Fieldref || tag == CONSTANT_Methodref ||
        tag == CONSTANT_InterfaceMethodref)
      e = &cf->constant_pool[index];
  }
  if (e == nullptr)
    return;
  showClassName(cf, e->class_index);
  putchar_unlocked('/');
  const ConstantPoolEntry *nt =
      cp_entry(cf, e->name_and_type_index, CONSTANT_NameAndType);
  if (nt == nullptr)
    return;
  showConstantUtf8(cf, nt->name_index, 0);
  if (blank)
    putchar_unlocked(' ');
  showConstantUtf8(cf, nt->descriptor_index, 0);
}

static void showLabel(uint32_t offset) {
  printf("Label%u", getLabel(labels, num_labels, offset));
}

// The walk asks for the directives of each instruction offset in ascending
// order, so each table is read through a cursor that only moves forward:
// listing a body costs one pass over each table, not one per instruction.
// A cursor starts again when it is asked about another body, or about an
// offset that is not beyond the one it was asked about last.
struct RowCursor {
  const AttributeInfo *code = nullptr; // the body it serves
  long last = -1;                      // the offset asked about last
  uint32_t next = 0;                   // first row not yet passed
  uint32_t at = 0; // exception rows: where the last one went
};
// Line and local-variable rows are read in start_pc order.
struct SortedRowCursor : RowCursor {
  const AttributeInfo *table = nullptr;
  // Row numbers in start_pc order, table order among equal start_pcs.
  uint16_t order[65536];
};
static SortedRowCursor lines, locals;
static RowCursor catches;

// True when the cursor had to start again for this call.
static bool restart(RowCursor &c, const AttributeInfo *code, int offset) {
  bool again = c.code != code || offset <= c.last;
  if (again) {
    c.code = code;
    c.next = 0;
    c.at = 0;
  }
  c.last = offset;
  return again;
}

template <typename Row>
static void sortRows(SortedRowCursor &c, const Row *rows, uint16_t count) {
  for (uint32_t i = 0; i < count; i++)
    c.order[i] = static_cast<uint16_t>(i);
  std::stable_sort(c.order, c.order + count, [rows](uint16_t a, uint16_t b) {
    return rows[a].start_pc < rows[b].start_pc;
  });
}

void printLineNumberTableEntry(ClassFile *cf, AttributeInfo *code, int offset) {
  SortedRowCursor &c = lines;
  if (restart(c, code, offset)) {
    c.table = findAttribute(cf, code->attributes, code->attributes_count,
                            "LineNumberTable");
    if (c.table != nullptr)
      sortRows(c, c.table->line_number_table,
               c.table->line_number_table_length);
  }
  if (c.table == nullptr)
    return;
  const LineNumberEntry *rows = c.table->line_number_table;
  uint32_t count = c.table->line_number_table_length;
  // Rows at offsets where no instruction starts are passed over unwritten.
  while (c.next < count && rows[c.order[c.next]].start_pc < offset)
    c.next++;
  for (; c.next < count && rows[c.order[c.next]].start_pc == offset; c.next++)
    printf(".line %u\n", rows[c.order[c.next]].line_number);
}

void printLocalVariableTableEntry(ClassFile *cf, AttributeInfo *code,
                                  int offset) {
  SortedRowCursor &c = locals;
  if (restart(c, code, offset)) {
    c.table = findAttribute(cf, code->attributes, code->attributes_count,
                            "LocalVariableTable");
    if (c.table != nullptr)
      sortRows(c, c.table->local_variable_table,
               c.table->local_variable_table_length);
  }
  if (c.table == nullptr)
    return;
  const LocalVariableEntry *rows = c.table->local_variable_table;
  uint32_t count = c.table->local_variable_table_length;
  while (c.next < count && rows[c.order[c.next]].start_pc < offset)
    c.next++;
  for (; c.next < count && rows[c.order[c.next]].start_pc == offset; c.next++) {
    const LocalVariableEntry *e = &rows[c.order[c.next]];
    printf(".var %u is ", e->index);
    showConstantUtf8(cf, e->name_index, 0);
    putchar_unlocked(' ');
    showConstantUtf8(cf, e->descriptor_index, 0);
    fputs_unlocked(" from ", stdout);
    showLabel(e->start_pc);
    fputs_unlocked(" to ", stdout);
    showLabel(uint32_t{e->start_pc} + e->length);
    putchar_unlocked('\n');
  }
}

// The assembler keeps .catch lines in the order it reads them, and the first
// matching row wins at run time, so rows must come out in table order. Each
// row is written in front of the instruction at its start_pc, unless an
// earlier row was written further on: then it follows that row, at the same
// offset (a label may be referred to before it is defined). The offsets at
// which rows are written thus never decrease in table order.
void printExceptionTableEntry(ClassFile *cf, AttributeInfo *code, int offset) {
  RowCursor &c = catches;
  restart(c, code, offset);
  uint32_t target = static_cast<uint32_t>(offset);
  for (; c.next < code->exception_table_length; c.next++) {
    const ExceptionTableEntry *e = &code->exception_table[c.next];
    uint32_t at = e->start_pc > c.at ? e->start_pc : c.at;
    if (at > target)
      break;
    c.at = at;
    if (at < target) // no instruction starts there: never written
      continue;
    fputs_unlocked(".catch ", stdout);
    if (e->catch_type == 0)
      fputs_unlocked("all", stdout);
    else
      showClassName(cf, e->catch_type);
    fputs_unlocked(" from ", stdout);
    showLabel(e->start_pc);
    fputs_unlocked(" to Label", stdout);
    printf("%u using ", getLabel(labels, num_labels, e->end_pc));
    showLabel(e->handler_pc);
    putchar_unlocked('\n');
  }
}

int showCode_jasmin(ClassFile *cf, AttributeInfo *code) {
  // A new body may sit where a freed one was: no cursor may take it for its
  // own.
  lines.code = locals.code = catches.code = nullptr;
  num_labels = scanForLabels(cf, code);
  if (num_labels != 0) {
    labels = static_cast<uint32_t *>(
        calloc(static_cast<size_t>(num_labels), sizeof *labels));
    if (labels == nullptr) {
      num_labels = 0;
      return ERR_NO_MEMORY;
    }
    num_labels = insertLabels(cf, code, labels);
  }

  const uint8_t *bytes = code->code;
  uint32_t x = 0;
  // The body ends after the last whole instruction, as in the default
  // listing.
  while (x < code->code_length) {
    uint32_t length = instructionLength(bytes, code->code_length, x);
    if (length == 0)
      break;
    const uint8_t *p = bytes + x;
    uint8_t op = p[0];
    bool wide = op == 0xC4;
    if (wide)
      op = p[1];
    if (x != 0)
      putchar_unlocked('\n');
    if (options & OPT_LNT)
      printLineNumberTableEntry(cf, code, static_cast<int>(x));
    if (options & OPT_LVT)
      printLocalVariableTableEntry(cf, code, static_cast<int>(x));
    printExceptionTableEntry(cf, code, static_cast<int>(x));
    if (int n = getLabel(labels, num_labels, x); n != 0)
      printf("Label%u:\n", n);
    printf("    %s", opcode_name[op]);

    if (wide) {
      if (op == 0x84) {
        printf(" %u", u1tou2(p + 2));
        printf(" %d", u1tos2(p + 4));
      } else if (length == 4) {
        printf(" %u", u1tou2(p + 2));
      }
      x += length;
      continue;
    }
    // Opcode groups stay one row per group, as in the instruction set.
    // clang-format off
    switch (op) {
    case 0x10: // bipush
      printf(" %d", static_cast<int8_t>(p[1]));
      break;
    case 0x11: // sipush
      printf(" %d", u1tos2(p + 1));
      break;
    case 0x12: // ldc
      putchar_unlocked(' ');
      showConstant_jasmin(cf, p[1]);
      break;
    case 0x13: case 0x14: // ldc_w, ldc2_w
      putchar_unlocked(' ');
      showConstant_jasmin(cf, u1tou2(p + 1));
      break;
    case 0x15: case 0x16: case 0x17: case 0x18: case 0x19:
    case 0x36: case 0x37: case 0x38: case 0x39: case 0x3A:
    case 0xA9: // ret
      printf(" %u", p[1]);
      break;
    case 0x84: // iinc
      printf(" %u", p[1]);
      printf(" %d", static_cast<int8_t>(p[2]));
      break;
    case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E:
    case 0x9F: case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4:
    case 0xA5: case 0xA6: case 0xA7: case 0xA8: case 0xC6: case 0xC7:
      putchar_unlocked(' ');
      showLabel(x + static_cast<uint32_t>(u1tos2(p + 1)));
      break;
    case 0xC8: case 0xC9: // goto_w, jsr_w
      putchar_unlocked(' ');
      showLabel(x + static_cast<uint32_t>(u1tos4(p + 1)));
      break;
    case 0xAA: { // tableswitch
      const uint8_t *q = p + 1 + getPadding(static_cast<int>(x & 3));
      int32_t def = u1tos4(q), low = u1tos4(q + 4), high = u1tos4(q + 8);
      printf(" %d  ;high = %d", low, high);
      q += 12;
      for (int64_t key = low; key <= high; key++, q += 4) {
        fputs_unlocked("\n          ", stdout);
        showLabel(x + static_cast<uint32_t>(u1tos4(q)));
      }
      fputs_unlocked("\n        default : ", stdout);
      showLabel(x + static_cast<uint32_t>(def));
      break;
    }
    case 0xAB: { // lookupswitch
      const uint8_t *q = p + 1 + getPadding(static_cast<int>(x & 3));
      int32_t def = u1tos4(q), count = u1tos4(q + 4);
      q += 8;
      for (int32_t i = 0; i < count; i++, q += 8) {
        printf("\n        %5d : ", u1tos4(q));
        showLabel(x + static_cast<uint32_t>(u1tos4(q + 4)));
      }
      fputs_unlocked("\n        default : ", stdout);
      showLabel(x + static_cast<uint32_t>(def));
      break;
    }
    case 0xB2: case 0xB3: case 0xB4: case 0xB5: // field access
      showMemberRef(cf, u1tou2(p + 1), true);
      break;
    case 0xB6: case 0xB7: case 0xB8: // invokevirtual .. invokestatic
      showMemberRef(cf, u1tou2(p + 1), false);
      break;
    case 0xB9: // invokeinterface; the last operand byte is not shown
      showMemberRef(cf, u1tou2(p + 1), false);
      printf(" %u", p[3]);
      break;
    case 0xBB: case 0xBD: case 0xC0: case 0xC1: // new .. instanceof
      putchar_unlocked(' ');
      showClassName(cf, u1tou2(p + 1));
      break;
    case 0xBC: // newarray
      showNewarrayType(p[1]);
      break;
    case 0xC5: // multianewarray
      putchar_unlocked(' ');
      showClassName(cf, u1tou2(p + 1));
      printf(" %u", p[3]);
      break;
    default:
      break;
    }
    // clang-format on
    x += length;
  }

  if (int n = getLabel(labels, num_labels, code->code_length); n != 0)
    printf("\nLabel%u:", n);
  if (num_labels != 0)
    free(labels);
  labels = nullptr;
  num_labels = 0;
  return ERR_NONE;
}

int showAttributeCode_jasmin(ClassFile *cf, AttributeInfo *code) {
  printf("    .limit stack %u\n", code->max_stack);
  printf("    .limit locals %u\n", code->max_locals);
  status = showCode_jasmin(cf, code);
  return status;
}

void showInterfaces_jasmin(ClassFile *cf) {
  fputs_unlocked(".implements ", stdout);
  showClassName(cf, cf->interfaces[0]);
  for (uint16_t i = 1; i < cf->interfaces_count; i++) {
    fputs_unlocked("\n.implements ", stdout);
    showClassName(cf, cf->interfaces[i]);
  }
}

void showFields_jasmin(ClassFile *cf) {
  for (uint16_t i = 0; i < cf->fields_count; i++) {
    const FieldInfo *f = &cf->fields[i];
    fputs_unlocked(i == 0 ? ".field " : "\n.field ", stdout);
    showAccessFlags(f->access_flags);
    showConstantUtf8(cf, f->name_index, 0);
    putchar_unlocked(' ');
    showConstantUtf8(cf, f->descriptor_index, 0);
    AttributeInfo *value =
        findAttribute(cf, f->attributes, f->attributes_count, "ConstantValue");
    if (value != nullptr) {
      fputs_unlocked(" = ", stdout);
      showConstant_jasmin(cf, value->constantvalue_index);
    }
  }
}

int showMethods_jasmin(ClassFile *cf) {
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    const MethodInfo *m = &cf->methods[i];
    if (options & OPT_VERBOSE)
      fputc_unlocked('.', errfile);
    if (i != 0)
      fputs_unlocked("\n\n", stdout);
    printf("; >> METHOD %u <<\n", i + 1u);
    fputs_unlocked(".method ", stdout);
    showAccessFlags(m->access_flags);
    showConstantUtf8(cf, m->name_index, 0);
    showConstantUtf8(cf, m->descriptor_index, 0);
    AttributeInfo *exceptions =
        findAttribute(cf, m->attributes, m->attributes_count, "Exceptions");
    if (exceptions != nullptr) {
      for (uint16_t k = 0; k < exceptions->number_of_exceptions; k++) {
        fputs_unlocked("\n    .throws ", stdout);
        showClassName(cf, exceptions->exception_index_table[k]);
      }
      putchar_unlocked('\n');
    }
    putchar_unlocked('\n');
    AttributeInfo *code =
        findAttribute(cf, m->attributes, m->attributes_count, "Code");
    if (!(m->access_flags & 0x0400) && code != nullptr) {
      status = showAttributeCode_jasmin(cf, code);
      if (status != ERR_NONE)
        return status;
      putchar_unlocked('\n');
    }
    fputs_unlocked(".end method", stdout);
  }
  return ERR_NONE;
}

int showClassFile_jasmin(ClassFile *cf) {
  print_info_jasmin(stdout);
  printf("\n;Classfile version:\n;    Major: %d\n;    Minor: %d\n\n",
         cf->major_version, cf->minor_version);
  AttributeInfo *source =
      findAttribute(cf, cf->attributes, cf->attributes_count, "SourceFile");
  if (source != nullptr) {
    fputs_unlocked(".source ", stdout);
    showAttributeSourceFile(cf, source);
  }
  uint16_t flags = cf->access_flags;
  fputs_unlocked((flags & 0x0200) ? "\n.interface " : "\n.class  ", stdout);
  showClassModifiers(flags);
  showClassName(cf, cf->this_class);
  printf("\n%s.super  ", (flags & 0x0020) ? "; ACC_SUPER bit is set\n" : "");
  if (cf->super_class != 0)
    showClassName(cf, cf->super_class);
  else
    fputs_unlocked("java/lang/Object", stdout);
  putchar_unlocked('\n');
  if (cf->interfaces_count != 0)
    showInterfaces_jasmin(cf);
  if (cf->fields_count != 0) {
    putchar_unlocked('\n');
    showFields_jasmin(cf);
    putchar_unlocked('\n');
  }
  if (cf->methods_count != 0) {
    putchar_unlocked('\n');
    status = showMethods_jasmin(cf);
    if (status != ERR_NONE)
      return status;
    putchar_unlocked('\n');
  }
  return ERR_NONE;
}
