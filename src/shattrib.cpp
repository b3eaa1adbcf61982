// Default listing of the attributes it shows.
#include "vorpex.h"

void showAttributeSourceFile(ClassFile *cf, AttributeInfo *a) {
  showConstantUtf8(cf, a->sourcefile_index, 0);
}

void showAttributeConstantValue(ClassFile *cf, AttributeInfo *a) {
  showConstant(cf, a->constantvalue_index);
}

void showAttributeExceptions(ClassFile *cf, AttributeInfo *a) {
  fputs_unlocked("    throws ", stdout);
  for (uint16_t i = 0; i < a->number_of_exceptions; i++) {
    if (i != 0)
      fputs_unlocked(",\n           ", stdout);
    showConstantClass(cf, a->exception_index_table[i]);
  }
}

void showAttributeCode(ClassFile *cf, AttributeInfo *a) {
  printf(">> max_stack=%u, max_locals=%u <<\n", a->max_stack, a->max_locals);
  showCode(cf, a);
  if (a->exception_table_length != 0) {
    fputs_unlocked("\nException table:\n   from   to  target type", stdout);
    for (uint16_t i = 0; i < a->exception_table_length; i++) {
      const ExceptionTableEntry *e = &a->exception_table[i];
      printf("\n %5u %5u %5u", e->start_pc, e->end_pc, e->handler_pc);
      if (e->catch_type != 0) {
        fputs_unlocked("   <Class ", stdout);
        showConstant(cf, e->catch_type);
        putchar_unlocked('>');
      } else {
        fputs_unlocked("   any", stdout);
      }
    }
  }
  // Every table is shown, not only the first of its name.
  for (uint16_t i = 0; i < a->attributes_count; i++) {
    AttributeInfo *nested = a->attributes[i];
    if ((options & OPT_LVT) && isAttribute(cf, nested, "LocalVariableTable")) {
      putchar_unlocked('\n');
      showAttributeLocalVariableTable(cf, nested);
    } else if ((options & OPT_LNT) &&
               isAttribute(cf, nested, "LineNumberTable")) {
      putchar_unlocked('\n');
      showAttributeLineNumberTable(cf, nested);
    }
  }
}

void showAttributeLineNumberTable(ClassFile *, AttributeInfo *a) {
  fputs_unlocked("Line number table:\n    pc   line", stdout);
  for (uint16_t i = 0; i < a->line_number_table_length; i++)
    printf("\n %5u  %5u", a->line_number_table[i].start_pc,
           a->line_number_table[i].line_number);
}

void showAttributeLocalVariableTable(ClassFile *cf, AttributeInfo *a) {
  fputs_unlocked("Local variable table:\n  start length   slot", stdout);
  for (uint16_t i = 0; i < a->local_variable_table_length; i++) {
    const LocalVariableEntry *e = &a->local_variable_table[i];
    printf("\n %5u  %5u  %5u  ", e->start_pc, e->length, e->index);
    showConstantUtf8(cf, e->name_index, 0);
    putchar_unlocked(':');
    showDescriptorNoArgs(cf, e->descriptor_index);
  }
}
