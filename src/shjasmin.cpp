// The Jasmin listing: class, field and method directives and code bodies.
#include "attributes.h"
#include "shjasmin_attr.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// The internal name of the Class entry at index, as stored.
static void showClassName(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Class))
    showConstantUtf8(cf, e->name_index, 0);
}

// " class/name descriptor" (blank = true) or " class/namedescriptor" of a
// field or method reference.
static void showMemberRef(ClassFile *cf, uint16_t index, bool blank) {
  out_char(' ');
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
  out_char('/');
  const ConstantPoolEntry *nt =
      cp_entry(cf, e->name_and_type_index, CONSTANT_NameAndType);
  if (nt == nullptr)
    return;
  showConstantUtf8(cf, nt->name_index, 0);
  if (blank)
    out_char(' ');
  showConstantUtf8(cf, nt->descriptor_index, 0);
}

unsigned jasmin_unassemblable;

// True for an instruction the assembler cannot express: invokedynamic, and
// ldc, ldc_w or ldc2_w of a later kind (or of an entry a later kind
// names, which is no loadable constant either).
static bool isUnassemblable(const ClassFile *cf, const Instruction *in) {
  if (in->kind == KIND_INVOKEDYNAMIC)
    return true;
  if (in->kind != KIND_CP1 && in->kind != KIND_CP2)
    return false;
  return in->index < cf->constant_pool_count &&
         cf->constant_pool[in->index].tag >= CONSTANT_MethodHandle;
}

static void showBootstrapComment(ClassFile *cf, uint16_t index,
                                 const BootstrapMethod *row);

// The comment block in front of such an instruction: the operand as the
// default listing shows it and, for a Dynamic or InvokeDynamic constant,
// the bootstrap method with its static arguments.
static void showUnassemblableComment(ClassFile *cf, const Instruction *in) {
  out_str("    ; ");
  out_str(in->name);
  out_str(" #");
  out_u(in->index);
  out_char(' ');
  showOpConstant(cf, in->index);
  out_char('\n');
  const ConstantPoolEntry *e = in->index < cf->constant_pool_count
                                   ? &cf->constant_pool[in->index]
                                   : nullptr;
  const BootstrapMethod *row = nullptr;
  if (e != nullptr &&
      (e->tag == CONSTANT_Dynamic || e->tag == CONSTANT_InvokeDynamic))
    row = bootstrapMethod(cf, e->bootstrap_method_attr_index);
  if (row != nullptr)
    showBootstrapComment(cf, e->bootstrap_method_attr_index, row);
  out_str("    ; cannot be assembled: the bare mnemonic below is rejected\n");
}

static void showBootstrapComment(ClassFile *cf, uint16_t index,
                                 const BootstrapMethod *row) {
  out_str("    ;   bootstrap method ");
  out_u(index);
  out_str(": #");
  out_u(row->bootstrap_method_ref);
  out_char(' ');
  showOpConstant(cf, row->bootstrap_method_ref);
  out_char('\n');
  for (uint16_t k = 0; k < row->num_bootstrap_arguments; k++) {
    out_str("    ;     argument #");
    out_u(row->bootstrap_arguments[k]);
    out_char(' ');
    showOpConstant(cf, row->bootstrap_arguments[k]);
    out_char('\n');
  }
}

static void showLabel(uint32_t offset) {
  out_str("Label");
  out_u(getLabel(labels, num_labels, offset));
}

// A member reference of the code listing: rendered once per model, index
// and form.
static void showMemberRefOnce(ClassFile *cf, uint16_t index, bool blank) {
  showRendered(cf, blank ? RENDER_MEMBER_BLANK : RENDER_MEMBER, index,
               [&] { showMemberRef(cf, index, blank); });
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
  uint32_t next_pc = 0;                // no row is written before this offset
};
// Line and local-variable rows are read in start_pc order.
struct SortedRowCursor : RowCursor {
  const AttributeInfo *table = nullptr;
  // Row numbers in start_pc order, table order among equal start_pcs.
  uint16_t order[65536];
};
// Exception rows are read in table order, each at the offset where it is
// written.
struct CatchCursor : RowCursor {
  uint32_t place[65536]; // per row: its offset, or NOT_WRITTEN
};
static constexpr uint32_t NOT_WRITTEN = UINT32_MAX;
static SortedRowCursor lines, locals;
static CatchCursor catches;

// False when a call for offset x would write nothing and only pass over
// rows before x: the cursor serves this body and its next row comes later.
static inline bool due(const RowCursor &c, const AttributeInfo *code,
                       uint32_t x) {
  return c.code != code || c.next_pc <= x;
}

// True when the cursor had to start again for this call.
static bool restart(RowCursor &c, const AttributeInfo *code, int offset) {
  bool again = c.code != code || offset <= c.last;
  if (again) {
    c.code = code;
    c.next = 0;
  }
  c.last = offset;
  return again;
}

template <typename Row>
static void sortRows(SortedRowCursor &c, const Row *rows, uint16_t count) {
  for (uint32_t i = 0; i < count; i++)
    c.order[i] = static_cast<uint16_t>(i);
  // Most tables come in start_pc order already.
  bool sorted = true;
  for (uint32_t i = 1; i < count && sorted; i++)
    sorted = rows[i - 1].start_pc <= rows[i].start_pc;
  if (sorted)
    return;
  std::stable_sort(c.order, c.order + count, [rows](uint16_t a, uint16_t b) {
    return rows[a].start_pc < rows[b].start_pc;
  });
}

void printLineNumberTableEntry(ClassFile *, AttributeInfo *code, int offset) {
  SortedRowCursor &c = lines;
  if (restart(c, code, offset)) {
    c.table = findAttributeKind(code->attributes, code->attributes_count,
                                ATTR_LINE_NUMBER_TABLE);
    if (c.table != nullptr)
      sortRows(c, c.table->line_number_table,
               c.table->line_number_table_length);
  }
  if (c.table == nullptr) {
    c.next_pc = UINT32_MAX;
    return;
  }
  const LineNumberEntry *rows = c.table->line_number_table;
  uint32_t count = c.table->line_number_table_length;
  // Rows at offsets where no instruction starts are passed over unwritten.
  while (c.next < count && rows[c.order[c.next]].start_pc < offset)
    c.next++;
  for (; c.next < count && rows[c.order[c.next]].start_pc == offset; c.next++) {
    out_str(".line ");
    out_u(rows[c.order[c.next]].line_number);
    out_char('\n');
  }
  c.next_pc = c.next < count ? rows[c.order[c.next]].start_pc : UINT32_MAX;
}

void printLocalVariableTableEntry(ClassFile *cf, AttributeInfo *code,
                                  int offset) {
  SortedRowCursor &c = locals;
  if (restart(c, code, offset)) {
    c.table = findAttributeKind(code->attributes, code->attributes_count,
                                ATTR_LOCAL_VARIABLE_TABLE);
    if (c.table != nullptr)
      sortRows(c, c.table->local_variable_table,
               c.table->local_variable_table_length);
  }
  if (c.table == nullptr) {
    c.next_pc = UINT32_MAX;
    return;
  }
  const LocalVariableEntry *rows = c.table->local_variable_table;
  uint32_t count = c.table->local_variable_table_length;
  while (c.next < count && rows[c.order[c.next]].start_pc < offset)
    c.next++;
  for (; c.next < count && rows[c.order[c.next]].start_pc == offset; c.next++) {
    const LocalVariableEntry *e = &rows[c.order[c.next]];
    out_str(".var ");
    out_u(e->index);
    out_str(" is ");
    showConstantUtf8(cf, e->name_index, 0);
    out_char(' ');
    showConstantUtf8(cf, e->descriptor_index, 0);
    out_str(" from ");
    showLabel(e->start_pc);
    out_str(" to ");
    showLabel(uint32_t{e->start_pc} + e->length);
    out_char('\n');
  }
  c.next_pc = c.next < count ? rows[c.order[c.next]].start_pc : UINT32_MAX;
}

// The assembler keeps .catch lines in the order it reads them, and the first
// matching row wins at run time, so rows must come out in table order. Each
// row is written in front of the instruction at its start_pc, unless an
// earlier row was written further on: then it follows that row, at the same
// offset (a label may be referred to before it is defined). A row whose
// place is no instruction start is never written and moves no later row.
// The offsets of the rows written thus never decrease in table order.
static void placeCatches(CatchCursor &c, ClassFile *cf,
                         const AttributeInfo *code) {
  std::vector<bool> starts(code->code_length);
  Instruction in;
  for (uint32_t x = 0; x < code->code_length;) {
    uint32_t n = decodeInstruction(cf, code->code, code->code_length, x, &in);
    if (n == 0)
      break;
    starts[x] = true;
    x += n;
  }
  uint32_t last = 0; // where the last row written stands
  for (uint32_t i = 0; i < code->exception_table_length; i++) {
    uint32_t start = code->exception_table[i].start_pc;
    uint32_t at = start > last ? start : last;
    if (at < code->code_length && starts[at]) {
      c.place[i] = at;
      last = at;
    } else {
      c.place[i] = NOT_WRITTEN;
    }
  }
}

void printExceptionTableEntry(ClassFile *cf, AttributeInfo *code, int offset) {
  CatchCursor &c = catches;
  if (restart(c, code, offset) && code->exception_table_length != 0)
    placeCatches(c, cf, code);
  uint32_t target = static_cast<uint32_t>(offset);
  for (; c.next < code->exception_table_length; c.next++) {
    const ExceptionTableEntry *e = &code->exception_table[c.next];
    uint32_t at = c.place[c.next];
    if (at == NOT_WRITTEN || at < target)
      continue;
    if (at > target)
      break;
    out_str(".catch ");
    if (e->catch_type == 0)
      out_str("all");
    else
      showClassName(cf, e->catch_type);
    out_str(" from ");
    showLabel(e->start_pc);
    out_str(" to Label");
    out_u(getLabel(labels, num_labels, e->end_pc));
    out_str(" using ");
    showLabel(e->handler_pc);
    out_char('\n');
  }
  c.next_pc =
      c.next < code->exception_table_length ? c.place[c.next] : UINT32_MAX;
}

int showCode_jasmin(ClassFile *cf, AttributeInfo *code) {
  // A new body may sit where a freed one was: no cursor may take it for its
  // own.
  lines.code = locals.code = catches.code = nullptr;
  if (int rc = buildLabels(cf, code); rc != ERR_NONE)
    return rc;

  Instruction in;
  uint32_t x = 0;
  int next_label = 0;
  // The body ends after the last whole instruction, as in the default
  // listing. A wide form is listed under the name of the opcode it modifies,
  // with the directives and label of the prefix's offset.
  while (x < code->code_length) {
    uint32_t length =
        decodeInstruction(cf, code->code, code->code_length, x, &in);
    if (length == 0)
      break;
    if (x != 0)
      out_char('\n');
    // A table is consulted only where its next row may be due.
    if ((options & OPT_LNT) && due(lines, code, x))
      printLineNumberTableEntry(cf, code, static_cast<int>(x));
    if ((options & OPT_LVT) && due(locals, code, x))
      printLocalVariableTableEntry(cf, code, static_cast<int>(x));
    if (due(catches, code, x))
      printExceptionTableEntry(cf, code, static_cast<int>(x));
    // The labels are sorted and x only grows: a cursor finds x's label.
    while (next_label < num_labels && labels[next_label] < x)
      next_label++;
    if (next_label < num_labels && labels[next_label] == x) {
      out_str("Label");
      out_u(static_cast<uint32_t>(next_label + 1));
      out_str(":\n");
    }
    // The bare mnemonic is refused by the assembler, which then writes no
    // class file: it cannot turn into some other instruction.
    bool bare = isUnassemblable(cf, &in);
    if (bare) {
      showUnassemblableComment(cf, &in);
      jasmin_unassemblable++;
    }
    out_str("    ");
    out_str(in.name);
    switch (bare ? KIND_NONE : in.kind) {
    case KIND_NONE:
    case KIND_WIDE: // never decoded: a wide form has the kind it modifies
    case KIND_COUNT: break;
    case KIND_S1:
    case KIND_S2:
      out_char(' ');
      out_d(in.value);
      break;
    case KIND_CP1:
    case KIND_CP2:
      out_char(' ');
      showConstant_jasmin(cf, in.index);
      break;
    case KIND_CLASS:
      out_char(' ');
      showClassName(cf, in.index);
      break;
    case KIND_FIELD: showMemberRefOnce(cf, in.index, true); break;
    case KIND_METHOD: showMemberRefOnce(cf, in.index, false); break;
    case KIND_INVOKEINTERFACE: // the last operand byte is not shown
      showMemberRefOnce(cf, in.index, false);
      out_char(' ');
      out_u(in.count);
      break;
    case KIND_INVOKEDYNAMIC: break; // always bare
    case KIND_MULTIANEWARRAY:
      out_char(' ');
      showClassName(cf, in.index);
      out_char(' ');
      out_u(in.count);
      break;
    case KIND_NEWARRAY: showNewarrayType(in.atype); break;
    case KIND_LOCAL:
    case KIND_RET:
      out_char(' ');
      out_u(in.local);
      break;
    case KIND_IINC:
      out_char(' ');
      out_u(in.local);
      out_char(' ');
      out_d(in.value);
      break;
    case KIND_BRANCH2:
    case KIND_BRANCH4:
      out_char(' ');
      showLabel(in.target);
      break;
    case KIND_TABLESWITCH:
      out_char(' ');
      out_d(in.low);
      out_str("  ;high = ");
      out_d(in.high);
      for (uint32_t r = 0; r < in.rows; r++) {
        out_str("\n          ");
        showLabel(switchTarget(&in, r));
      }
      out_str("\n        default : ");
      showLabel(in.target);
      break;
    case KIND_LOOKUPSWITCH:
      for (uint32_t r = 0; r < in.rows; r++) {
        out_str("\n        ");
        out_d5(switchKey(&in, r));
        out_str(" : ");
        showLabel(switchTarget(&in, r));
      }
      out_str("\n        default : ");
      showLabel(in.target);
      break;
    }
    x += length;
  }

  if (int n = getLabel(labels, num_labels, code->code_length); n != 0) {
    out_str("\nLabel");
    out_u(n);
    out_char(':');
  }
  labels = nullptr;
  num_labels = 0;
  return ERR_NONE;
}

int showAttributeCode_jasmin(ClassFile *cf, AttributeInfo *code) {
  out_str("    .limit stack ");
  out_u(code->max_stack);
  out_char('\n');
  out_str("    .limit locals ");
  out_u(code->max_locals);
  out_char('\n');
  if (options & OPT_EXTENDED)
    showCodeAttributes_jasmin_x(cf, code);
  status = showCode_jasmin(cf, code);
  return status;
}

void showInterfaces_jasmin(ClassFile *cf) {
  out_str(".implements ");
  showClassName(cf, cf->interfaces[0]);
  for (uint16_t i = 1; i < cf->interfaces_count; i++) {
    out_str("\n.implements ");
    showClassName(cf, cf->interfaces[i]);
  }
}

void showFields_jasmin(ClassFile *cf) {
  for (uint16_t i = 0; i < cf->fields_count; i++) {
    const FieldInfo *f = &cf->fields[i];
    out_str(i == 0 ? ".field " : "\n.field ");
    showAccessFlags(f->access_flags);
    if (options & OPT_EXTENDED)
      showFieldWords_jasmin_x(f->access_flags);
    showConstantUtf8(cf, f->name_index, 0);
    out_char(' ');
    showConstantUtf8(cf, f->descriptor_index, 0);
    AttributeInfo *value = findAttributeKind(f->attributes, f->attributes_count,
                                             ATTR_CONSTANT_VALUE);
    if (value != nullptr) {
      out_str(" = ");
      showConstant_jasmin(cf, value->constantvalue_index);
    }
    if (options & OPT_EXTENDED)
      showFieldAttributes_jasmin_x(cf, f);
  }
}

int showMethods_jasmin(ClassFile *cf) {
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    const MethodInfo *m = &cf->methods[i];
    if (options & OPT_VERBOSE)
      diag_char('.');
    if (i != 0)
      out_str("\n\n");
    out_str("; >> METHOD ");
    out_u(i + 1u);
    out_str(" <<\n");
    out_str(".method ");
    showAccessFlags(m->access_flags);
    showConstantUtf8(cf, m->name_index, 0);
    showConstantUtf8(cf, m->descriptor_index, 0);
    AttributeInfo *exceptions =
        findAttributeKind(m->attributes, m->attributes_count, ATTR_EXCEPTIONS);
    if (exceptions != nullptr) {
      for (uint16_t k = 0; k < exceptions->number_of_exceptions; k++) {
        out_str("\n    .throws ");
        showClassName(cf, exceptions->exception_index_table[k]);
      }
      out_char('\n');
    }
    out_char('\n');
    if (options & OPT_EXTENDED)
      showMethodAttributes_jasmin_x(cf, m);
    AttributeInfo *code =
        findAttributeKind(m->attributes, m->attributes_count, ATTR_CODE);
    if (!(m->access_flags & 0x0400) && code != nullptr) {
      status = showAttributeCode_jasmin(cf, code);
      if (status != ERR_NONE)
        return status;
      out_char('\n');
    }
    out_str(".end method");
  }
  return ERR_NONE;
}

int showClassFile_jasmin(ClassFile *cf) {
  jasmin_unassemblable = 0;
  print_info_jasmin(stdout);
  out_str("\n;Classfile version:\n;    Major: ");
  out_d(cf->major_version);
  out_str("\n;    Minor: ");
  out_d(cf->minor_version);
  out_str("\n\n");
  // Only a module declaration has a Module attribute, whose pool holds the
  // later kinds; the flag 0x8000 alone makes no module.
  if (cf->later_kinds &&
      findAttribute(cf, cf->attributes, cf->attributes_count, "Module"))
    out_str("; A module declaration: the Jasmin syntax has no module "
            "directive,\n; so the module itself (its Module attribute) is "
            "not listed.\n");
  AttributeInfo *source =
      findAttributeKind(cf->attributes, cf->attributes_count, ATTR_SOURCE_FILE);
  if (source != nullptr) {
    out_str(".source ");
    showAttributeSourceFile(cf, source);
  }
  uint16_t flags = cf->access_flags;
  out_str((flags & 0x0200) ? "\n.interface " : "\n.class  ");
  showClassModifiers(flags);
  if (options & OPT_EXTENDED)
    showClassWords_jasmin_x(flags);
  showClassName(cf, cf->this_class);
  out_str((flags & 0x0020) ? "\n; ACC_SUPER bit is set\n.super  "
                           : "\n.super  ");
  if (cf->super_class != 0)
    showClassName(cf, cf->super_class);
  else
    out_str("java/lang/Object");
  out_char('\n');
  if (cf->interfaces_count != 0)
    showInterfaces_jasmin(cf);
  if (options & OPT_EXTENDED)
    showClassAttributes_jasmin_x(cf);
  if (cf->fields_count != 0) {
    out_char('\n');
    showFields_jasmin(cf);
    out_char('\n');
  }
  if (cf->methods_count != 0) {
    out_char('\n');
    status = showMethods_jasmin(cf);
    if (status != ERR_NONE)
      return status;
    out_char('\n');
  }
  // The assembler does not end on a last line without its newline (a class
  // with interfaces and neither fields nor methods).
  if (!out_at_line_start())
    out_char('\n');
  return ERR_NONE;
}
