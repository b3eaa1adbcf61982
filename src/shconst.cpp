// Renders one constant-pool entry as listing text.
#include "vorpex.h"

// Every index is checked: an index outside the pool, or one naming an entry
// of another kind than the renderer expects, writes nothing.

void showConstantUtf8(ClassFile *cf, uint16_t index, uint16_t sourceForm) {
  const char *text = cp_utf8(cf, index);
  if (text != nullptr)
    showUtf8(text, sourceForm);
}

void showConstantClass(ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Class);
  if (e == nullptr)
    return;
  const char *name = cp_utf8(cf, e->name_index);
  if (name == nullptr)
    return;
  if (name[0] == '[')
    showDescriptorNoArgs(cf, e->name_index);
  else
    showConstantUtf8(cf, e->name_index, 1);
}

void showConstantNameAndType(ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_NameAndType);
  if (e == nullptr)
    return;
  showConstantUtf8(cf, e->name_index, 0);
  const char *descriptor = cp_utf8(cf, e->descriptor_index);
  if (descriptor != nullptr && descriptor[0] == '(') {
    out_char('(');
    showDescriptorArgs(cf, e->descriptor_index);
    out_char(')');
  }
  out_char(':');
  showDescriptorNoArgs(cf, e->descriptor_index);
}

static void showReference(ClassFile *cf, uint16_t index, int tag) {
  const ConstantPoolEntry *e = cp_entry(cf, index, tag);
  if (e == nullptr)
    return;
  showConstantClass(cf, e->class_index);
  out_char('.');
  showConstantNameAndType(cf, e->name_and_type_index);
}

void showConstantFieldref(ClassFile *cf, uint16_t index) {
  showReference(cf, index, CONSTANT_Fieldref);
}

void showConstantMethodref(ClassFile *cf, uint16_t index) {
  showReference(cf, index, CONSTANT_Methodref);
}

void showConstantInterfaceMethodref(ClassFile *cf, uint16_t index) {
  showReference(cf, index, CONSTANT_InterfaceMethodref);
}

void showConstantString(ClassFile *cf, uint16_t index) {
  const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_String);
  if (e == nullptr)
    return;
  out_char('"');
  showConstantUtf8(cf, e->string_index, 0);
  out_char('"');
}

void showConstantInteger(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Integer))
    out_d(e->int_value);
}

static void showFloating(double value) {
  if (value != value) // every NaN, whatever its sign and payload
    out_str("NaN");
  else
    out_f(value);
}

void showConstantFloat(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Float))
    showFloating(static_cast<double>(e->float_value));
}

void showConstantDouble(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Double))
    showFloating(e->double_value);
}

void showConstantLong(ClassFile *cf, uint16_t index) {
  if (const ConstantPoolEntry *e = cp_entry(cf, index, CONSTANT_Long)) {
    out_i64(e->long_value);
  }
}

void showConstant(ClassFile *cf, uint16_t index) {
  if (cf == nullptr || index >= cf->constant_pool_count)
    return;
  switch (cf->constant_pool[index].tag) {
  case CONSTANT_Utf8: showConstantUtf8(cf, index, 0); break;
  case CONSTANT_Integer: showConstantInteger(cf, index); break;
  case CONSTANT_Float: showConstantFloat(cf, index); break;
  case CONSTANT_Long: showConstantLong(cf, index); break;
  case CONSTANT_Double: showConstantDouble(cf, index); break;
  case CONSTANT_Class: showConstantClass(cf, index); break;
  case CONSTANT_String: showConstantString(cf, index); break;
  case CONSTANT_Fieldref: showConstantFieldref(cf, index); break;
  case CONSTANT_Methodref: showConstantMethodref(cf, index); break;
  case CONSTANT_InterfaceMethodref:
    showConstantInterfaceMethodref(cf, index);
    break;
  case CONSTANT_NameAndType: showConstantNameAndType(cf, index); break;
  default: break;
  }
}
