// The label table of one Jasmin method body: every code offset that a
// branch, a switch, an exception range or a local-variable range names,
// sorted and numbered from 1.
#include "attributes.h"
#include "decode.h"
#include "listing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// One walk serves both the count and the collection, so the two can never
// disagree: it returns the count and writes the first `room` offsets to
// table (none when table is null).
static int collectLabels(Listing *lc, ClassFile *cf, AttributeInfo *code,
                         uint32_t *table, size_t room = SIZE_MAX) {
  int n = 0;
  auto add = [&](uint32_t offset) {
    if (table != nullptr && static_cast<size_t>(n) < room)
      table[n] = offset;
    n++;
  };
  for (uint16_t i = 0; i < code->exception_table_length; i++) {
    const ExceptionTableEntry *e = &code->exception_table[i];
    add(e->start_pc);
    add(e->end_pc);
    add(e->handler_pc);
  }
  // Targets are formed in 32 bits: one before offset 0 wraps to a value
  // near 2^32 that sorts last and matches no instruction.
  Instruction in;
  uint32_t x = 0;
  while (x < code->code_length) {
    uint32_t step = step_length[code->code[x]];
    if (step != 0 && step <= code->code_length - x) {
      x += step;
      continue;
    }
    uint32_t length =
        decodeInstruction(cf, code->code, code->code_length, x, &in);
    if (length == 0) // cut off: the listing stops here too
      break;
    switch (in.kind) {
    case KIND_BRANCH2:
    case KIND_BRANCH4: add(in.target); break;
    case KIND_TABLESWITCH:
    case KIND_LOOKUPSWITCH:
      add(in.target);
      for (uint32_t r = 0; r < in.rows; r++)
        add(switchTarget(&in, r));
      break;
    default: break; // no other kind names an offset
    }
    x += length;
  }
  if (lc->options & OPT_LVT) {
    AttributeInfo *lvt = findAttributeKind(
        code->attributes, code->attributes_count, ATTR_LOCAL_VARIABLE_TABLE);
    if (lvt != nullptr)
      for (uint16_t i = 0; i < lvt->local_variable_table_length; i++) {
        const LocalVariableEntry *e = &lvt->local_variable_table[i];
        add(e->start_pc);
        add(uint32_t{e->start_pc} + e->length);
      }
  }
  return n;
}

int buildLabels(Listing *lc, ClassFile *cf, AttributeInfo *code) {
  // The table grows to the most labels a body has had; a body with more
  // is walked a second time once the table has grown.
  Buffer<uint32_t> &room = lc->label_room;
  int n = collectLabels(lc, cf, code, room.data(), room.room());
  if (static_cast<size_t>(n) > room.room()) {
    size_t size = static_cast<size_t>(n);
    if (size < 2 * room.room())
      size = 2 * room.room();
    if (!room.reserve(size)) {
      lc->labels = nullptr;
      lc->num_labels = 0;
      return ERR_NO_MEMORY;
    }
    n = collectLabels(lc, cf, code, room.data(), room.room());
  }
  std::sort(room.data(), room.data() + n);
  lc->labels = room.data();
  lc->num_labels = static_cast<int>(
      removeDuplicateLabels(room.data(), static_cast<unsigned>(n)));
  return ERR_NONE;
}

int scanForLabels(Listing *lc, ClassFile *cf, AttributeInfo *code) {
  return collectLabels(lc, cf, code, nullptr);
}

int insertLabels(Listing *lc, ClassFile *cf, AttributeInfo *code,
                 uint32_t *table) {
  int n = collectLabels(lc, cf, code, table);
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
