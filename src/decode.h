// decode: the one instruction decoder of the code walkers. Every opcode has
// one operand kind (operand_kind, a row per opcode byte); a walker renders
// an instruction by its kind.
#ifndef VORPEX_DECODE_H
#define VORPEX_DECODE_H

#include "vorpex.h"

#include <cstddef>
#include <cstdint>

enum OperandKind : uint8_t {
  KIND_NONE,            // no operand
  KIND_S1,              // bipush: signed byte
  KIND_S2,              // sipush: signed 16 bits
  KIND_CP1,             // ldc: pool index in one byte
  KIND_CP2,             // ldc_w, ldc2_w: 16-bit index of a constant
  KIND_CLASS,           // new, anewarray, checkcast, instanceof
  KIND_FIELD,           // getstatic .. putfield
  KIND_METHOD,          // invokevirtual, invokespecial, invokestatic
  KIND_INVOKEINTERFACE, // index, argument count, reserved byte
  KIND_INVOKEDYNAMIC,   // later files only: index and two filler bytes
  KIND_MULTIANEWARRAY,  // Class index and dimensions
  KIND_NEWARRAY,        // array type code
  KIND_LOCAL,           // loads and stores: local index
  KIND_IINC,            // local index and signed constant
  KIND_RET,             // local index
  KIND_BRANCH2,         // signed 16-bit displacement
  KIND_BRANCH4,         // signed 32-bit displacement
  KIND_TABLESWITCH,     // padding, default, low, high, jump offsets
  KIND_LOOKUPSWITCH,    // padding, default, npairs, (match, offset) pairs
  KIND_WIDE,            // the prefix; decoded as the form it modifies
  KIND_COUNT
};
extern const OperandKind operand_kind[256];

// One decoded instruction. Targets are absolute offsets, formed in 32 bits
// from the instruction's own offset (one before 0 wraps near 2^32).
struct Instruction {
  uint32_t offset;      // of the opcode byte, or of the wide prefix
  uint32_t length;      // of the whole instruction, prefix included
  const char *name;     // mnemonic of opcode
  uint8_t name_length;  // strlen(name)
  uint8_t opcode;       // for a wide form, the modified opcode
  OperandKind kind;     // never KIND_WIDE; a wide form without operands: NONE
  bool wide;            // the wide prefix came first
  uint8_t count;        // invokeinterface arguments, multianewarray dimensions
  uint8_t atype;        // newarray type code
  uint16_t index;       // pool index
  uint16_t filler;      // invokeinterface: its last byte; invokedynamic: two
  uint16_t local;       // local-variable index (16 bits in a wide form)
  int32_t value;        // bipush, sipush, the iinc constant
  uint32_t target;      // branch target, or a switch's default target
  int32_t low, high;    // tableswitch bounds
  uint32_t rows;        // switch rows: high - low + 1 offsets, or npairs pairs
  const uint8_t *table; // a switch's first row
};

// Decodes the instruction at offset within code[0..code_length) and returns
// its length, or 0 when it is cut off by the end of the code or its switch
// counts are malformed: every walker ends its body after the last whole
// instruction. cf->later_kinds selects the meaning of 0xBA.
uint32_t decodeInstruction(const ClassFile *cf, const uint8_t *code,
                           uint32_t code_length, uint32_t offset,
                           Instruction *out);
// The fast path of a walker that only looks for offsets (the label
// table): by opcode byte, the length of an instruction that names no offset
// and whose length its opcode alone gives, in every file; 0 for the rest
// (branches, switches, wide, 0xBA), which decodeInstruction takes. An
// instruction of such a length that the code's end cuts off is left to
// decodeInstruction too.
extern const uint8_t *const step_length;
// The mnemonic of op in a classic or a later file.
const char *opcodeName(uint8_t op, bool later_kinds);
int getPadding(int offset);
uint16_t u1tou2(const uint8_t *pos);
int u1tos2(const uint8_t *pos);
int32_t u1tos4(const uint8_t *pos);
// Row r of a decoded switch: its key and its absolute target.
inline int32_t switchKey(const Instruction *in, uint32_t r) {
  return in->kind == KIND_TABLESWITCH
             ? static_cast<int32_t>(int64_t{in->low} + r)
             : u1tos4(in->table + 8 * size_t{r});
}
inline uint32_t switchTarget(const Instruction *in, uint32_t r) {
  const uint8_t *row = in->kind == KIND_TABLESWITCH
                           ? in->table + 4 * size_t{r}
                           : in->table + 8 * size_t{r} + 4;
  return in->offset + static_cast<uint32_t>(u1tos4(row));
}

#endif
