// Default listing of the attributes it shows.
#include "attributes.h"
#include "listing.h"
#include "output.h"

void showAttributeSourceFile(Listing *lc, ClassFile *cf, AttributeInfo *a) {
  showConstantUtf8(lc, cf, a->sourcefile_index, 0);
}

void showAttributeConstantValue(Listing *lc, ClassFile *cf, AttributeInfo *a) {
  showConstant(lc, cf, a->constantvalue_index);
}

void showAttributeExceptions(Listing *lc, ClassFile *cf, AttributeInfo *a) {
  out_str(&lc->out, "    throws ");
  for (uint16_t i = 0; i < a->number_of_exceptions; i++) {
    if (i != 0)
      out_str(&lc->out, ",\n           ");
    showConstantClass(lc, cf, a->exception_index_table[i]);
  }
}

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

void showAttributeLineNumberTable(Listing *lc, ClassFile *, AttributeInfo *a) {
  out_str(&lc->out, "Line number table:\n    pc   line");
  for (uint16_t i = 0; i < a->line_number_table_length; i++) {
    out_str(&lc->out, "\n ");
    out_u5(&lc->out, a->line_number_table[i].start_pc);
    out_str(&lc->out, "  ");
    out_u5(&lc->out, a->line_number_table[i].line_number);
  }
}

void showAttributeLocalVariableTable(Listing *lc, ClassFile *cf,
                                     AttributeInfo *a) {
  out_str(&lc->out, "Local variable table:\n  start length   slot");
  for (uint16_t i = 0; i < a->local_variable_table_length; i++) {
    const LocalVariableEntry *e = &a->local_variable_table[i];
    out_str(&lc->out, "\n ");
    out_u5(&lc->out, e->start_pc);
    out_str(&lc->out, "  ");
    out_u5(&lc->out, e->length);
    out_str(&lc->out, "  ");
    out_u5(&lc->out, e->index);
    out_str(&lc->out, "  ");
    showConstantUtf8(lc, cf, e->name_index, 0);
    out_char(&lc->out, ':');
    showDescriptorNoArgs(lc, cf, e->descriptor_index);
  }
}
