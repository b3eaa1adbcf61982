// The Jasmin listing: class, field and method directives and code bodies.
#include "attributes.h"
#include "decode.h"
#include "listing.h"
#include "output.h"
#include "rendered.h"
#include "shjasmin_attr.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

// The internal name of the Class entry at index, as stored.
static void showClassName(Listing *lc, ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Class))
    showConstantUtf8(lc, cf, e->name_index, 0);
}

// " class/name descriptor" (blank = true) or " class/namedescriptor" of a
// field or method reference.
static void showMemberRef(Listing *lc, ClassFile *cf, uint16_t index,
                          bool blank) {
  out_char(&lc->out, ' ');
  const ConstantPoolEntry *e = nullptr;
  if (index < cf->constant_pool_count) {
    int tag = cf->constant_pool[index].tag;
    if (tag == CONSTANT_Fieldref || tag == CONSTANT_Methodref ||
        tag == CONSTANT_InterfaceMethodref)
      e = &cf->constant_pool[index];
  }
  if (e == nullptr)
    return;
  showClassName(lc, cf, e->class_index);
  out_char(&lc->out, '/');
  const ConstantPoolEntry *nt =
      cp_entry(cf, e->name_and_type_index, CONSTANT_NameAndType);
  if (nt == nullptr)
    return;
  showConstantUtf8(lc, cf, nt->name_index, 0);
  if (blank)
    out_char(&lc->out, ' ');
  showConstantUtf8(lc, cf, nt->descriptor_index, 0);
}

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

static void showBootstrapComment(Listing *lc, ClassFile *cf, uint16_t index,
                                 const BootstrapMethod *row);

// The comment block in front of such an instruction: the operand as the
// default listing shows it and, for a Dynamic or InvokeDynamic constant,
// the bootstrap method with its static arguments.
static void showUnassemblableComment(Listing *lc, ClassFile *cf,
                                     const Instruction *in) {
  out_str(&lc->out, "    ; ");
  out_str(&lc->out, in->name);
  out_str(&lc->out, " #");
  out_u(&lc->out, in->index);
  out_char(&lc->out, ' ');
  showOpConstant(lc, cf, in->index);
  out_char(&lc->out, '\n');
  const ConstantPoolEntry *e = in->index < cf->constant_pool_count
                                   ? &cf->constant_pool[in->index]
                                   : nullptr;
  const BootstrapMethod *row = nullptr;
  if (e != nullptr &&
      (e->tag == CONSTANT_Dynamic || e->tag == CONSTANT_InvokeDynamic))
    row = bootstrapMethod(cf, e->bootstrap_method_attr_index);
  if (row != nullptr)
    showBootstrapComment(lc, cf, e->bootstrap_method_attr_index, row);
  out_str(&lc->out,
          "    ; cannot be assembled: the bare mnemonic below is rejected\n");
}

static void showBootstrapComment(Listing *lc, ClassFile *cf, uint16_t index,
                                 const BootstrapMethod *row) {
  out_str(&lc->out, "    ;   bootstrap method ");
  out_u(&lc->out, index);
  out_str(&lc->out, ": #");
  out_u(&lc->out, row->bootstrap_method_ref);
  out_char(&lc->out, ' ');
  showOpConstant(lc, cf, row->bootstrap_method_ref);
  out_char(&lc->out, '\n');
  for (uint16_t k = 0; k < row->num_bootstrap_arguments; k++) {
    out_str(&lc->out, "    ;     argument #");
    out_u(&lc->out, row->bootstrap_arguments[k]);
    out_char(&lc->out, ' ');
    showOpConstant(lc, cf, row->bootstrap_arguments[k]);
    out_char(&lc->out, '\n');
  }
}

static void showLabel(Listing *lc, uint32_t offset) {
  out_str(&lc->out, "Label");
  out_u(&lc->out, getLabel(lc->labels, lc->num_labels, offset));
}

// A member reference of the code listing: rendered once per model, index
// and form.
static void showMemberRefOnce(Listing *lc, ClassFile *cf, uint16_t index,
                              bool blank) {
  showRendered(lc, cf, blank ? RENDER_MEMBER_BLANK : RENDER_MEMBER, index,
               [&] { showMemberRef(lc, cf, index, blank); });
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
// The cursors of one context (Listing::cursors), made on its first body.
struct JasminCursors {
  SortedRowCursor lines, locals;
  CatchCursor catches;
};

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

void printLineNumberTableEntry(Listing *lc, ClassFile *, AttributeInfo *code,
                               int offset) {
  SortedRowCursor &c = lc->cursors->lines;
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
    out_str(&lc->out, ".line ");
    out_u(&lc->out, rows[c.order[c.next]].line_number);
    out_char(&lc->out, '\n');
  }
  c.next_pc = c.next < count ? rows[c.order[c.next]].start_pc : UINT32_MAX;
}

void printLocalVariableTableEntry(Listing *lc, ClassFile *cf,
                                  AttributeInfo *code, int offset) {
  SortedRowCursor &c = lc->cursors->locals;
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
    out_str(&lc->out, ".var ");
    out_u(&lc->out, e->index);
    out_str(&lc->out, " is ");
    showConstantUtf8(lc, cf, e->name_index, 0);
    out_char(&lc->out, ' ');
    showConstantUtf8(lc, cf, e->descriptor_index, 0);
    out_str(&lc->out, " from ");
    showLabel(lc, e->start_pc);
    out_str(&lc->out, " to ");
    showLabel(lc, uint32_t{e->start_pc} + e->length);
    out_char(&lc->out, '\n');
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

void printExceptionTableEntry(Listing *lc, ClassFile *cf, AttributeInfo *code,
                              int offset) {
  CatchCursor &c = lc->cursors->catches;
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
    out_str(&lc->out, ".catch ");
    if (e->catch_type == 0)
      out_str(&lc->out, "all");
    else
      showClassName(lc, cf, e->catch_type);
    out_str(&lc->out, " from ");
    showLabel(lc, e->start_pc);
    out_str(&lc->out, " to Label");
    out_u(&lc->out, getLabel(lc->labels, lc->num_labels, e->end_pc));
    out_str(&lc->out, " using ");
    showLabel(lc, e->handler_pc);
    out_char(&lc->out, '\n');
  }
  c.next_pc =
      c.next < code->exception_table_length ? c.place[c.next] : UINT32_MAX;
}

// The fast path of the instruction lines: the indent and mnemonic of each
// opcode as one piece, copied whole while the buffer has the room.
constexpr unsigned JASMIN_HEAD = 24;
static const struct JasminHeads {
  char piece[256][JASMIN_HEAD];
  uint8_t length[256]; // 0: the mnemonic does not fit; the plain way
  JasminHeads() : piece(), length() {
    for (int op = 0; op < 256; op++) {
      size_t n = strlen(opcode_name[op]);
      if (n + 4 > JASMIN_HEAD)
        continue;
      memcpy(piece[op], "    ", 4);
      memcpy(&piece[op][4], opcode_name[op], n);
      length[op] = static_cast<uint8_t>(n + 4);
    }
  }
} jasmin_heads;

static inline void writeInstructionHead(Output *o, uint8_t op) {
  if (jasmin_heads.length[op] == 0) {
    out_str(o, "    ");
    out_str(o, opcode_name[op]);
  } else if (o->room_end - o->next >= static_cast<ptrdiff_t>(JASMIN_HEAD)) {
    memcpy(o->next, jasmin_heads.piece[op], JASMIN_HEAD);
    o->next += jasmin_heads.length[op];
  } else {
    out_bytes(o, jasmin_heads.piece[op], jasmin_heads.length[op]);
  }
}

// After the directives and label at x: the next offset at which any is
// due (every cursor serves the body now, the label cursor is at x's).
static uint32_t nextDue(const Listing *lc, const JasminCursors *cursors,
                        uint32_t x, int next_label) {
  uint32_t next = cursors->catches.next_pc;
  if ((lc->options & OPT_LNT) && cursors->lines.next_pc < next)
    next = cursors->lines.next_pc;
  if ((lc->options & OPT_LVT) && cursors->locals.next_pc < next)
    next = cursors->locals.next_pc;
  while (next_label < lc->num_labels && lc->labels[next_label] <= x)
    next_label++;
  if (next_label < lc->num_labels && lc->labels[next_label] < next)
    next = lc->labels[next_label];
  return next;
}

// The instruction lines of a body, with its directives and labels; Fast
// takes the fast paths above.
template <bool Fast>
static void showInstructions_jasmin(Listing *lc, ClassFile *cf,
                                    AttributeInfo *code,
                                    JasminCursors *cursors) {
  Instruction in;
  uint32_t x = 0;
  int next_label = 0;
  // With Fast, no directive or label is due before this offset: the
  // instructions before it skip the checks.
  uint32_t next_due = 0;
  // The body ends after the last whole instruction, as in the default
  // listing. A wide form is listed under the name of the opcode it modifies,
  // with the directives and label of the prefix's offset.
  while (x < code->code_length) {
    // An instruction without operands is one byte, never cut off: with
    // Fast it is written from its opcode alone, without decoding it.
    const uint8_t op = code->code[x];
    const bool bare_opcode = Fast && operand_kind[op] == KIND_NONE;
    uint32_t length =
        bare_opcode
            ? 1
            : decodeInstruction(cf, code->code, code->code_length, x, &in);
    if (length == 0)
      break;
    if (x != 0)
      out_char(&lc->out, '\n');
    if (!Fast || x >= next_due) {
      // A table is consulted only where its next row may be due.
      if ((lc->options & OPT_LNT) && due(cursors->lines, code, x))
        printLineNumberTableEntry(lc, cf, code, static_cast<int>(x));
      if ((lc->options & OPT_LVT) && due(cursors->locals, code, x))
        printLocalVariableTableEntry(lc, cf, code, static_cast<int>(x));
      if (due(cursors->catches, code, x))
        printExceptionTableEntry(lc, cf, code, static_cast<int>(x));
      // The labels are sorted and x only grows: a cursor finds x's label.
      while (next_label < lc->num_labels && lc->labels[next_label] < x)
        next_label++;
      if (next_label < lc->num_labels && lc->labels[next_label] == x) {
        out_str(&lc->out, "Label");
        out_u(&lc->out, static_cast<uint32_t>(next_label + 1));
        out_str(&lc->out, ":\n");
      }
      if (Fast)
        next_due = nextDue(lc, cursors, x, next_label);
    }
    if (bare_opcode) {
      writeInstructionHead(&lc->out, op);
      x++;
      continue;
    }
    // The bare mnemonic is refused by the assembler, which then writes no
    // class file: it cannot turn into some other instruction.
    bool bare = isUnassemblable(cf, &in);
    if (bare) {
      showUnassemblableComment(lc, cf, &in);
      lc->jasmin_unassemblable++;
    }
    // (A mnemonic that depends on the file is not the table's.)
    if (Fast && in.name == opcode_name[in.opcode]) {
      writeInstructionHead(&lc->out, in.opcode);
    } else {
      out_str(&lc->out, "    ");
      out_bytes(&lc->out, in.name, in.name_length);
    }
    switch (bare ? KIND_NONE : in.kind) {
    case KIND_NONE:
    case KIND_WIDE: // never decoded: a wide form has the kind it modifies
    case KIND_COUNT: break;
    case KIND_S1:
    case KIND_S2:
      out_char(&lc->out, ' ');
      out_d(&lc->out, in.value);
      break;
    case KIND_CP1:
    case KIND_CP2:
      out_char(&lc->out, ' ');
      showConstant_jasmin(lc, cf, in.index);
      break;
    case KIND_CLASS:
      out_char(&lc->out, ' ');
      showClassName(lc, cf, in.index);
      break;
    case KIND_FIELD: showMemberRefOnce(lc, cf, in.index, true); break;
    case KIND_METHOD: showMemberRefOnce(lc, cf, in.index, false); break;
    case KIND_INVOKEINTERFACE: // the last operand byte is not shown
      showMemberRefOnce(lc, cf, in.index, false);
      out_char(&lc->out, ' ');
      out_u(&lc->out, in.count);
      break;
    case KIND_INVOKEDYNAMIC: break; // always bare
    case KIND_MULTIANEWARRAY:
      out_char(&lc->out, ' ');
      showClassName(lc, cf, in.index);
      out_char(&lc->out, ' ');
      out_u(&lc->out, in.count);
      break;
    case KIND_NEWARRAY: showNewarrayType(lc, in.atype); break;
    case KIND_LOCAL:
    case KIND_RET:
      out_char(&lc->out, ' ');
      out_u(&lc->out, in.local);
      break;
    case KIND_IINC:
      out_char(&lc->out, ' ');
      out_u(&lc->out, in.local);
      out_char(&lc->out, ' ');
      out_d(&lc->out, in.value);
      break;
    case KIND_BRANCH2:
    case KIND_BRANCH4:
      out_char(&lc->out, ' ');
      showLabel(lc, in.target);
      break;
    case KIND_TABLESWITCH:
      out_char(&lc->out, ' ');
      out_d(&lc->out, in.low);
      out_str(&lc->out, "  ;high = ");
      out_d(&lc->out, in.high);
      for (uint32_t r = 0; r < in.rows; r++) {
        out_str(&lc->out, "\n          ");
        showLabel(lc, switchTarget(&in, r));
      }
      out_str(&lc->out, "\n        default : ");
      showLabel(lc, in.target);
      break;
    case KIND_LOOKUPSWITCH:
      for (uint32_t r = 0; r < in.rows; r++) {
        out_str(&lc->out, "\n        ");
        out_d5(&lc->out, switchKey(&in, r));
        out_str(&lc->out, " : ");
        showLabel(lc, switchTarget(&in, r));
      }
      out_str(&lc->out, "\n        default : ");
      showLabel(lc, in.target);
      break;
    }
    x += length;
  }
}

int showCode_jasmin(Listing *lc, ClassFile *cf, AttributeInfo *code) {
  // A new body may sit where a freed one was: no cursor may take it for its
  // own.
  if (!lc->cursors) {
    // Half a megabyte of row tables, zero-filled by the system page by page
    // as the rows are first used (calloc), not by a constructor up front.
    void *block = calloc(1, sizeof(JasminCursors));
    if (block == nullptr)
      return ERR_NO_MEMORY;
    static_assert(std::is_trivially_destructible<JasminCursors>::value,
                  "released with free()");
    lc->cursors.reset(new (block) JasminCursors);
  }
  JasminCursors *cursors = lc->cursors.get();
  cursors->lines.code = cursors->locals.code = cursors->catches.code = nullptr;
  if (int rc = buildLabels(lc, cf, code); rc != ERR_NONE)
    return rc;

  if (lc->plain_text)
    showInstructions_jasmin<false>(lc, cf, code, cursors);
  else
    showInstructions_jasmin<true>(lc, cf, code, cursors);

  if (int n = getLabel(lc->labels, lc->num_labels, code->code_length); n != 0) {
    out_str(&lc->out, "\nLabel");
    out_u(&lc->out, n);
    out_char(&lc->out, ':');
  }
  lc->labels = nullptr;
  lc->num_labels = 0;
  return ERR_NONE;
}

int showAttributeCode_jasmin(Listing *lc, ClassFile *cf, AttributeInfo *code) {
  out_str(&lc->out, "    .limit stack ");
  out_u(&lc->out, code->max_stack);
  out_char(&lc->out, '\n');
  out_str(&lc->out, "    .limit locals ");
  out_u(&lc->out, code->max_locals);
  out_char(&lc->out, '\n');
  if (lc->options & OPT_EXTENDED)
    showCodeAttributes_jasmin_x(lc, cf, code);
  lc->status = showCode_jasmin(lc, cf, code);
  return lc->status;
}

void showInterfaces_jasmin(Listing *lc, ClassFile *cf) {
  out_str(&lc->out, ".implements ");
  showClassName(lc, cf, cf->interfaces[0]);
  for (uint16_t i = 1; i < cf->interfaces_count; i++) {
    out_str(&lc->out, "\n.implements ");
    showClassName(lc, cf, cf->interfaces[i]);
  }
}

void showFields_jasmin(Listing *lc, ClassFile *cf) {
  for (uint16_t i = 0; i < cf->fields_count; i++) {
    const FieldInfo *f = &cf->fields[i];
    out_str(&lc->out, i == 0 ? ".field " : "\n.field ");
    showAccessFlags(lc, f->access_flags);
    if (lc->options & OPT_EXTENDED)
      showFieldWords_jasmin_x(lc, f->access_flags);
    showConstantUtf8(lc, cf, f->name_index, 0);
    out_char(&lc->out, ' ');
    showConstantUtf8(lc, cf, f->descriptor_index, 0);
    AttributeInfo *value = findAttributeKind(f->attributes, f->attributes_count,
                                             ATTR_CONSTANT_VALUE);
    if (value != nullptr) {
      out_str(&lc->out, " = ");
      showConstant_jasmin(lc, cf, value->constantvalue_index);
    }
    if (lc->options & OPT_EXTENDED)
      showFieldAttributes_jasmin_x(lc, cf, f);
  }
}

int showMethods_jasmin(Listing *lc, ClassFile *cf) {
  for (uint16_t i = 0; i < cf->methods_count; i++) {
    const MethodInfo *m = &cf->methods[i];
    if (lc->options & OPT_VERBOSE)
      diag_char(&lc->out, '.');
    if (i != 0)
      out_str(&lc->out, "\n\n");
    out_str(&lc->out, "; >> METHOD ");
    out_u(&lc->out, i + 1u);
    out_str(&lc->out, " <<\n");
    out_str(&lc->out, ".method ");
    showAccessFlags(lc, m->access_flags);
    showConstantUtf8(lc, cf, m->name_index, 0);
    showConstantUtf8(lc, cf, m->descriptor_index, 0);
    AttributeInfo *exceptions =
        findAttributeKind(m->attributes, m->attributes_count, ATTR_EXCEPTIONS);
    if (exceptions != nullptr) {
      for (uint16_t k = 0; k < exceptions->number_of_exceptions; k++) {
        out_str(&lc->out, "\n    .throws ");
        showClassName(lc, cf, exceptions->exception_index_table[k]);
      }
      out_char(&lc->out, '\n');
    }
    out_char(&lc->out, '\n');
    if (lc->options & OPT_EXTENDED)
      showMethodAttributes_jasmin_x(lc, cf, m);
    AttributeInfo *code =
        findAttributeKind(m->attributes, m->attributes_count, ATTR_CODE);
    if (!(m->access_flags & 0x0400) && code != nullptr) {
      lc->status = showAttributeCode_jasmin(lc, cf, code);
      if (lc->status != ERR_NONE)
        return lc->status;
      out_char(&lc->out, '\n');
    }
    out_str(&lc->out, ".end method");
  }
  return ERR_NONE;
}

int showClassFile_jasmin(Listing *lc, ClassFile *cf) {
  lc->jasmin_unassemblable = 0;
  lc->jasmin_stray_bytes = false;
  print_info_jasmin(lc, stdout);
  out_str(&lc->out, "\n;Classfile version:\n;    Major: ");
  out_d(&lc->out, cf->major_version);
  out_str(&lc->out, "\n;    Minor: ");
  out_d(&lc->out, cf->minor_version);
  out_str(&lc->out, "\n\n");
  // Only a module declaration has a Module attribute, whose pool holds the
  // later kinds; the flag 0x8000 alone makes no module.
  if (cf->later_kinds &&
      findAttribute(cf, cf->attributes, cf->attributes_count, "Module"))
    out_str(&lc->out,
            "; A module declaration: the Jasmin syntax has no module "
            "directive,\n; so the module itself (its Module attribute) is "
            "not listed.\n");
  AttributeInfo *source =
      findAttributeKind(cf->attributes, cf->attributes_count, ATTR_SOURCE_FILE);
  if (source != nullptr) {
    out_str(&lc->out, ".source ");
    showAttributeSourceFile(lc, cf, source);
  }
  uint16_t flags = cf->access_flags;
  out_str(&lc->out, (flags & 0x0200) ? "\n.interface " : "\n.class  ");
  showClassModifiers(lc, flags);
  if (lc->options & OPT_EXTENDED)
    showClassWords_jasmin_x(lc, flags);
  showClassName(lc, cf, cf->this_class);
  out_str(&lc->out, (flags & 0x0020) ? "\n; ACC_SUPER bit is set\n.super  "
                                     : "\n.super  ");
  if (cf->super_class != 0)
    showClassName(lc, cf, cf->super_class);
  else
    out_str(&lc->out, "java/lang/Object");
  out_char(&lc->out, '\n');
  if (cf->interfaces_count != 0)
    showInterfaces_jasmin(lc, cf);
  if (lc->options & OPT_EXTENDED)
    showClassAttributes_jasmin_x(lc, cf);
  if (cf->fields_count != 0) {
    out_char(&lc->out, '\n');
    showFields_jasmin(lc, cf);
    out_char(&lc->out, '\n');
  }
  if (cf->methods_count != 0) {
    out_char(&lc->out, '\n');
    lc->status = showMethods_jasmin(lc, cf);
    if (lc->status != ERR_NONE)
      return lc->status;
    out_char(&lc->out, '\n');
  }
  // The assembler does not end on a last line without its newline (a class
  // with interfaces and neither fields nor methods).
  if (!out_at_line_start(&lc->out))
    out_char(&lc->out, '\n');
  if (lc->jasmin_stray_bytes)
    out_str(&lc->out,
            "; Text above holds bytes that are part of no modified-UTF-8 "
            "form,\n; written \\xHH: the assembler cannot write them back.\n");
  return ERR_NONE;
}
