// The extended default listing (-x): the constant pool table and every
// attribute decoded where it stands.
#include "attributes.h"

#define STUB(name)                                                             \
  void name(ClassFile *, const AttributeInfo *, const char *) {}
STUB(showXSourceFile)
STUB(showXConstantValue)
STUB(showXExceptions)
STUB(showXCode)
STUB(showXLineNumberTable)
STUB(showXLocalVariableTable)
STUB(showXBootstrapMethods)
STUB(showXStackMapTable)
STUB(showXIndex)
STUB(showXIndexList)
STUB(showXInnerClasses)
STUB(showXEnclosingMethod)
STUB(showXMarker)
STUB(showXRecord)
STUB(showXLocalVariableTypeTable)
STUB(showXSourceDebugExtension)
STUB(showXAnnotations)
STUB(showXParameterAnnotations)
STUB(showXTypeAnnotations)
STUB(showXAnnotationDefault)
STUB(showXMethodParameters)
STUB(showXModule)
STUB(showXUnknown)

const char *frameKindName(uint8_t) { return nullptr; }
const char *typeTargetName(uint8_t) { return nullptr; }
void showConstantPool(ClassFile *, const char *) {}
void showExtendedAttribute(ClassFile *, const AttributeInfo *, const char *) {}
void showExtendedAttributes(ClassFile *, AttributeInfo *const *, uint16_t,
                            AttributePlace, const char *) {}
uint32_t showElementValue(ClassFile *, const AnnotationsBody *, uint32_t at) {
  return at + 1;
}
void showFlagWords(uint16_t, FlagWords) {}
void showHexDump(const uint8_t *, uint32_t, const char *) {}
