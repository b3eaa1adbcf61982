// Default listing of the attributes it shows.
#include "attributes.h"
#include "listing.h"
#include "output.h"

#include <cstddef>
#include <cstring>

void showAttributeSourceFile(Listing *lc, ClassFile *cf, AttributeInfo *a) {
  showConstantUtf8(lc, cf, a->sourcefile_index, 0);
}

void showAttributeConstantValue(Listing *lc, ClassFile *cf, AttributeInfo *a) {
  showConstant(lc, cf, a->constantvalue_index);
}

// The first name follows "    throws ", eleven characters wide, and the separator's eleven spaces
// put each later name under it. The last line is left open and showMethods ends it.
void showAttributeExceptions(Listing *lc, ClassFile *cf, AttributeInfo *a) {
  out_str(&lc->out, "    throws ");
  for (uint16_t i = 0; i < a->number_of_exceptions; i++) {
    if (i != 0)
      out_str(&lc->out, ",\n           ");
    showConstantClass(lc, cf, a->exception_index_table[i]);
  }
}

// Writes the limits, the instructions, the handlers and then the debug tables the options ask for.
// showCode leaves its last line open, so each part after it starts with its own newline, and the
// whole again ends on an open line that the caller has to close.
void showAttributeCode(Listing *lc, ClassFile *cf, AttributeInfo *a) {
  out_str(&lc->out, ">> max_stack=");
  out_u(&lc->out, a->max_stack);
  out_str(&lc->out, ", max_locals=");
  out_u(&lc->out, a->max_locals);
  out_str(&lc->out, " <<\n");
  showCode(lc, cf, a);
  if (a->exception_table_length != 0) {
    out_str(&lc->out, "\nException table:\n   from   to  target type");
    for (uint16_t i = 0; i < a->exception_table_length; i++) {
      const ExceptionTableEntry *e = &a->exception_table[i];
      out_str(&lc->out, "\n ");
      out_u5(&lc->out, e->start_pc);
      out_char(&lc->out, ' ');
      out_u5(&lc->out, e->end_pc);
      out_char(&lc->out, ' ');
      out_u5(&lc->out, e->handler_pc);
      // Index 0 names no pool entry: such a handler catches every exception, as the handler of a
      // finally block does, so it shows as "any" instead of a class.
      if (e->catch_type != 0) {
        out_str(&lc->out, "   <Class ");
        showConstant(lc, cf, e->catch_type);
        out_char(&lc->out, '>');
      } else {
        out_str(&lc->out, "   any");
      }
    }
  }
  // Every table is shown, not only the first of its name.
  for (uint16_t i = 0; i < a->attributes_count; i++) {
    AttributeInfo *nested = a->attributes[i];
    // The tables come out in the order in which the class file holds them. Other nested kinds are
    // passed over here; showMethods lists the extended ones after this returns.
    if ((lc->options & OPT_LVT) && nested->kind == ATTR_LOCAL_VARIABLE_TABLE) {
      out_char(&lc->out, '\n');
      showAttributeLocalVariableTable(lc, cf, nested);
    } else if ((lc->options & OPT_LNT) &&
               nested->kind == ATTR_LINE_NUMBER_TABLE) {
      out_char(&lc->out, '\n');
      showAttributeLineNumberTable(lc, cf, nested);
    }
  }
}

// The fast path of the tables' rows: a row's line end and its numbers,
// the first after one blank and each other after two, in five columns
// each, then tail blanks, made in the buffer with one check of its room
// over blanks written in one store; false, with nothing written, when the
// buffer lacks the room.
template <size_t N>
static inline bool writeRowColumns(Output *o, const uint16_t (&v)[N],
                                   unsigned tail) {
  static const char blanks[33] = "                                ";
  static_assert(1 + 7 * N + 2 <= sizeof blanks);
  if (o->room_end - o->next < static_cast<ptrdiff_t>(sizeof blanks))
    return false;
  char *d = o->next;
  memcpy(d, blanks, sizeof blanks);
  d[0] = '\n';
  for (size_t k = 0; k < N; k++)
    smallDecimalBefore(d + 7 + 7 * k, v[k]);
  o->next = d + 7 * N + tail;
  return true;
}

void showAttributeLineNumberTable(Listing *lc, ClassFile *, AttributeInfo *a) {
  out_str(&lc->out, "Line number table:\n    pc   line");
  const bool fast = !lc->plain_text;
  for (uint16_t i = 0; i < a->line_number_table_length; i++) {
    const LineNumberEntry *e = &a->line_number_table[i];
    if (fast && writeRowColumns(&lc->out, {e->start_pc, e->line_number}, 0))
      continue;
    out_str(&lc->out, "\n ");
    out_u5(&lc->out, e->start_pc);
    out_str(&lc->out, "  ");
    out_u5(&lc->out, e->line_number);
  }
}

void showAttributeLocalVariableTable(Listing *lc, ClassFile *cf,
                                     AttributeInfo *a) {
  out_str(&lc->out, "Local variable table:\n  start length   slot");
  const bool fast = !lc->plain_text;
  for (uint16_t i = 0; i < a->local_variable_table_length; i++) {
    const LocalVariableEntry *e = &a->local_variable_table[i];
    if (!fast ||
        !writeRowColumns(&lc->out, {e->start_pc, e->length, e->index}, 2)) {
      out_str(&lc->out, "\n ");
      out_u5(&lc->out, e->start_pc);
      out_str(&lc->out, "  ");
      out_u5(&lc->out, e->length);
      out_str(&lc->out, "  ");
      out_u5(&lc->out, e->index);
      out_str(&lc->out, "  ");
    }
    showConstantUtf8(lc, cf, e->name_index, 0);
    out_char(&lc->out, ':');
    showDescriptorNoArgs(lc, cf, e->descriptor_index);
  }
}
