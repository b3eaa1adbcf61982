// Default listing of the attributes it shows.
#include "attributes.h"

void showAttributeSourceFile(ClassFile *cf, AttributeInfo *a) {
  showConstantUtf8(cf, a->sourcefile_index, 0);
}

void showAttributeConstantValue(ClassFile *cf, AttributeInfo *a) {
  showConstant(cf, a->constantvalue_index);
}

void showAttributeExceptions(ClassFile *cf, AttributeInfo *a) {
  out_str("    throws ");
  for (uint16_t i = 0; i < a->number_of_exceptions; i++) {
    if (i != 0)
      out_str(",\n           ");
    showConstantClass(cf, a->exception_index_table[i]);
  }
}

void showAttributeCode(ClassFile *cf, AttributeInfo *a) {
  out_str(">> max_stack=");
  out_u(a->max_stack);
  out_str(", max_locals=");
  out_u(a->max_locals);
  out_str(" <<\n");
  showCode(cf, a);
  if (a->exception_table_length != 0) {
    out_str("\nException table:\n   from   to  target type");
    for (uint16_t i = 0; i < a->exception_table_length; i++) {
      const ExceptionTableEntry *e = &a->exception_table[i];
      out_str("\n ");
      out_u5(e->start_pc);
      out_char(' ');
      out_u5(e->end_pc);
      out_char(' ');
      out_u5(e->handler_pc);
      if (e->catch_type != 0) {
        out_str("   <Class ");
        showConstant(cf, e->catch_type);
        out_char('>');
      } else {
        out_str("   any");
      }
    }
  }
  // Every table is shown, not only the first of its name.
  for (uint16_t i = 0; i < a->attributes_count; i++) {
    AttributeInfo *nested = a->attributes[i];
    if ((options & OPT_LVT) && nested->kind == ATTR_LOCAL_VARIABLE_TABLE) {
      out_char('\n');
      showAttributeLocalVariableTable(cf, nested);
    } else if ((options & OPT_LNT) && nested->kind == ATTR_LINE_NUMBER_TABLE) {
      out_char('\n');
      showAttributeLineNumberTable(cf, nested);
    }
  }
}

void showAttributeLineNumberTable(ClassFile *, AttributeInfo *a) {
  out_str("Line number table:\n    pc   line");
  for (uint16_t i = 0; i < a->line_number_table_length; i++) {
    out_str("\n ");
    out_u5(a->line_number_table[i].start_pc);
    out_str("  ");
    out_u5(a->line_number_table[i].line_number);
  }
}

void showAttributeLocalVariableTable(ClassFile *cf, AttributeInfo *a) {
  out_str("Local variable table:\n  start length   slot");
  for (uint16_t i = 0; i < a->local_variable_table_length; i++) {
    const LocalVariableEntry *e = &a->local_variable_table[i];
    out_str("\n ");
    out_u5(e->start_pc);
    out_str("  ");
    out_u5(e->length);
    out_str("  ");
    out_u5(e->index);
    out_str("  ");
    showConstantUtf8(cf, e->name_index, 0);
    out_char(':');
    showDescriptorNoArgs(cf, e->descriptor_index);
  }
}
