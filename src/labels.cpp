// The label table of one Jasmin method body: every code offset that a
// branch, a switch, an exception range or a local-variable range names,
// sorted and numbered from 1.
#include "vorpex.h"

#include <cstdlib>

uint32_t *labels;
int num_labels;

// One walk serves both the count and the collection, so the two can never
// disagree: with table null it only counts.
static int collectLabels(ClassFile *cf, AttributeInfo *code, uint32_t *table) {
  int n = 0;
  auto add = [&](uint32_t offset) {
    if (table != nullptr)
      table[n] = offset;
    n++;
  };
  for (uint16_t i = 0; i < code->exception_table_length; i++) {
    const ExceptionTableEntry *e = &code->exception_table[i];
    add(e->start_pc);
    add(e->end_pc);
    add(e->handler_pc);
  }
  const uint8_t *bytes = code->code;
  uint32_t x = 0;
  while (x < code->code_length) {
    uint32_t length = instructionLength(bytes, code->code_length, x);
    if (length == 0) // cut off: the listing stops here too
      break;
    const uint8_t *p = bytes + x;
    uint8_t op = p[0];
    // Targets are formed in 32 bits: one before offset 0 wraps to a value
    // near 2^32 that sorts last and matches no instruction.
    if ((op >= 0x99 && op <= 0xA8) || op == 0xC6 || op == 0xC7) {
      add(x + static_cast<uint32_t>(u1tos2(p + 1)));
    } else if (op == 0xC8 || op == 0xC9) {
      add(x + static_cast<uint32_t>(u1tos4(p + 1)));
    } else if (op == 0xAA || op == 0xAB) {
      const uint8_t *q = p + 1 + getPadding(static_cast<int>(x & 3));
      add(x + static_cast<uint32_t>(u1tos4(q)));
      if (op == 0xAA) {
        int64_t rows = int64_t{u1tos4(q + 8)} - u1tos4(q + 4) + 1;
        for (int64_t r = 0; r < rows; r++)
          add(x + static_cast<uint32_t>(u1tos4(q + 12 + 4 * r)));
      } else {
        int32_t pairs = u1tos4(q + 4);
        for (int32_t r = 0; r < pairs; r++)
          add(x + static_cast<uint32_t>(u1tos4(q + 8 + 8 * r + 4)));
      }
    }
    x += length;
  }
  if (options & OPT_LVT) {
    AttributeInfo *lvt = findAttribute(
        cf, code->attributes, code->attributes_count, "LocalVariableTable");
    if (lvt != nullptr)
      for (uint16_t i = 0; i < lvt->local_variable_table_length; i++) {
        const LocalVariableEntry *e = &lvt->local_variable_table[i];
        add(e->start_pc);
        add(uint32_t{e->start_pc} + e->length);
      }
  }
  return n;
}

int scanForLabels(ClassFile *cf, AttributeInfo *code) {
  return collectLabels(cf, code, nullptr);
}

int insertLabels(ClassFile *cf, AttributeInfo *code, uint32_t *table) {
  int n = collectLabels(cf, code, table);
  if (n == 0)
    return 0;
  qsort(table, static_cast<size_t>(n), sizeof *table, qsort_label_cmp);
  return static_cast<int>(
      removeDuplicateLabels(table, static_cast<unsigned>(n)));
}

int qsort_label_cmp(const void *a, const void *b) {
  uint32_t x = *static_cast<const uint32_t *>(a);
  uint32_t y = *static_cast<const uint32_t *>(b);
  return x > y ? 1 : x < y ? -1 : 0;
}

unsigned removeDuplicateLabels(uint32_t *table, unsigned count) {
  if (count <= 1)
    return count;
  unsigned w = 1, r = 1;
  for (;;) {
    while (r < count && table[r] == table[r - 1])
      r++;
    if (r >= count)
      return w;
    table[w++] = table[r++];
  }
}

int isLabel(const uint32_t *table, int count, uint32_t offset) {
  if (count == 0)
    return 0;
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    if (table[mid] == offset)
      return mid + 1;
    if (offset > table[mid])
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return 0;
}

int getLabel(const uint32_t *table, int count, uint32_t offset) {
  return isLabel(table, count, offset);
}
