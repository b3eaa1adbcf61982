// The class-file writer and the pool's value keys.
#include "classwriter.h"

#include "vorpex.h"

// The count goes out in 16 bits, and each body is appended as it stands, nested attributes
// included, since the model keeps bodies as finished bytes.
static void writeAttrs(std::string *out, const std::vector<AttrImage> &attrs) {
  put2(out, static_cast<uint32_t>(attrs.size()));
  for (const AttrImage &a : attrs) {
    put2(out, a.name);
    // The declared length is written even when it differs from the body's size, so a stated length
    // reaches the file unchanged.
    put4(out, a.length);
    out->append(a.body);
  }
}

// Fields and methods share this layout, so one function serves both tables.
static void writeMembers(std::string *out,
                         const std::vector<MemberImage> &members) {
  put2(out, static_cast<uint32_t>(members.size()));
  for (const MemberImage &m : members) {
    put2(out, m.flags);
    put2(out, m.name);
    put2(out, m.descriptor);
    writeAttrs(out, m.attrs);
  }
}

void writeClass(const ClassImage &image, std::string *out) {
  out->clear();
  put4(out, 0xCAFEBABE);
  put2(out, image.minor);
  put2(out, image.major);
  // The count includes slot 0, which has no bytes: a pool of 5 slots writes 5 and then entries 1
  // to 4.
  uint32_t count = image.pool_count != 0
                       ? image.pool_count
                       : static_cast<uint32_t>(image.pool.size());
  put2(out, count);
  // Both bounds matter when a count is stated: with 5 slots, a count of 3 writes entries 1 and 2
  // only, while a count of 9 writes 9 but still just the four entries.
  for (size_t i = 1; i < image.pool.size() && i < count; i++) {
    const PoolEntry &e = image.pool[i];
    // The slot after a Long or Double takes an index but has no bytes in the file, not even a tag.
    if (e.tag == 0)
      continue;
    put1(out, e.tag);
    switch (e.tag) {
    case CONSTANT_Utf8:
      put2(out, static_cast<uint32_t>(e.bytes.size()));
      out->append(e.bytes);
      break;
    case CONSTANT_Integer:
    case CONSTANT_Float: put4(out, static_cast<uint32_t>(e.bits)); break;
    case CONSTANT_Long:
    case CONSTANT_Double:
      put4(out, static_cast<uint32_t>(e.bits >> 32));
      put4(out, static_cast<uint32_t>(e.bits));
      break;
    case CONSTANT_MethodHandle:
      put1(out, e.kind);
      put2(out, e.a);
      break;
    case CONSTANT_Class:
    case CONSTANT_String:
    case CONSTANT_MethodType:
    case CONSTANT_Module:
    case CONSTANT_Package: put2(out, e.a); break;
    // The kinds with two indices: NameAndType, the three references, Dynamic and InvokeDynamic.
    default:
      put2(out, e.a);
      put2(out, e.b);
      break;
    }
  }
  put2(out, image.flags);
  put2(out, image.this_class);
  put2(out, image.super_class);
  put2(out, static_cast<uint32_t>(image.interfaces.size()));
  for (uint16_t i : image.interfaces)
    put2(out, i);
  writeMembers(out, image.fields);
  writeMembers(out, image.methods);
  writeAttrs(out, image.attrs);
}

// ---------------------------------------------------------------------------
// The index by value.

int poolTier(uint8_t tag) {
  // Dynamic and InvokeDynamic need only tier 2, because their bootstrap row is not a pool slot and
  // only the NameAndType must come before them.
  switch (tag) {
  case CONSTANT_Class:
  case CONSTANT_String:
  case CONSTANT_MethodType:
  case CONSTANT_Module:
  case CONSTANT_Package:
  case CONSTANT_NameAndType: return 1;
  case CONSTANT_Fieldref:
  case CONSTANT_Methodref:
  case CONSTANT_InterfaceMethodref:
  case CONSTANT_Dynamic:
  case CONSTANT_InvokeDynamic: return 2;
  case CONSTANT_MethodHandle: return 3;
  default: return 0;
  }
}

// The keys of utf8_ are views into texts_, so the two must be emptied together.
void PoolIndex::clear() {
  texts_.clear();
  utf8_.clear();
  packed_.clear();
  longs_.clear();
  doubles_.clear();
  first_.clear();
}

// The first slot of the value a reference names, when it names a nameable
// entry of the wanted kind (Methodref: any of the three references); else 0.
uint16_t PoolIndex::sub(const std::vector<PoolEntry> &pool, uint16_t index,
                        uint8_t want) const {
  // 0 doubles as "not nameable", as slot 0 never holds an entry.
  if (index == 0 || index >= pool.size() || index >= first_.size())
    return 0;
  uint8_t tag = pool[index].tag;
  bool ok = want == CONSTANT_Methodref
                ? tag == CONSTANT_Fieldref || tag == CONSTANT_Methodref ||
                      tag == CONSTANT_InterfaceMethodref
                : tag == want;
  // Going through first_ makes duplicates equal: if slots 3 and 7 hold the same text, a Class
  // naming 7 gets the same key as one naming 3. A slot not yet registered gives 0, hence the tier
  // order.
  return ok ? first_[index] : 0;
}

// Every kind but Utf8, Long and Double: its value in 64 bits, from the first
// slots of the values it names.
bool PoolIndex::packed(const std::vector<PoolEntry> &pool, const PoolEntry &e,
                       uint64_t *key) const {
  // The tag in the top byte keeps kinds apart in the one map; a Class (tag 7) whose name is first
  // at slot 3 has the key 0x0700000000000003.
  uint64_t tag = uint64_t{e.tag} << 56;
  uint64_t a = 0, b = 0;
  switch (e.tag) {
  case CONSTANT_Integer:
  // Numbers compare by bit pattern, so the floats 0.0 and -0.0 stay two values.
  case CONSTANT_Float: *key = tag | (e.bits & 0xFFFFFFFFu); return true;
  case CONSTANT_Class:
  case CONSTANT_String:
  case CONSTANT_MethodType:
  case CONSTANT_Module:
  case CONSTANT_Package:
    a = sub(pool, e.a, CONSTANT_Utf8);
    *key = tag | a;
    // The key is set even on failure, so callers may use it only when the result is true.
    return a != 0;
  case CONSTANT_NameAndType:
    a = sub(pool, e.a, CONSTANT_Utf8);
    b = sub(pool, e.b, CONSTANT_Utf8);
    *key = tag | (a << 16) | b;
    return a != 0 && b != 0;
  case CONSTANT_Fieldref:
  case CONSTANT_Methodref:
  case CONSTANT_InterfaceMethodref:
    a = sub(pool, e.a, CONSTANT_Class);
    b = sub(pool, e.b, CONSTANT_NameAndType);
    *key = tag | (a << 16) | b;
    return a != 0 && b != 0;
  case CONSTANT_MethodHandle:
    a = sub(pool, e.a, CONSTANT_Methodref);
    *key = tag | (uint64_t{e.kind} << 32) | a;
    return a != 0 && e.kind >= 1 && e.kind <= 9;
  case CONSTANT_Dynamic:
  case CONSTANT_InvokeDynamic:
    // The bootstrap row enters the key as it is, and row 0 is valid, so only b decides whether the
    // entry is nameable.
    b = sub(pool, e.b, CONSTANT_NameAndType);
    *key = tag | (uint64_t{e.a} << 16) | b;
    return b != 0;
  default: return false;
  }
}

uint16_t PoolIndex::find(const std::vector<PoolEntry> &pool,
                         const PoolEntry &e) const {
  if (e.tag == CONSTANT_Utf8) {
    auto it = utf8_.find(std::string_view(e.bytes));
    return it == utf8_.end() ? 0 : it->second;
  }
  // These values fill all 64 bits and leave no room for a tag, so each of the two kinds has its
  // own map.
  if (e.tag == CONSTANT_Long || e.tag == CONSTANT_Double) {
    const auto &map = e.tag == CONSTANT_Long ? longs_ : doubles_;
    auto it = map.find(e.bits);
    return it == map.end() ? 0 : it->second;
  }
  uint64_t key;
  if (!packed(pool, e, &key))
    return 0;
  auto it = packed_.find(key);
  return it == packed_.end() ? 0 : it->second;
}

void PoolIndex::add(const std::vector<PoolEntry> &pool, size_t i) {
  // Slots added here start at 0, which reads as not registered until their own add.
  if (first_.size() < pool.size())
    first_.resize(pool.size(), 0);
  const PoolEntry &e = pool[i];
  uint16_t slot = static_cast<uint16_t>(i);
  uint16_t found = 0;
  if (e.tag == CONSTANT_Utf8) {
    auto it = utf8_.find(std::string_view(e.bytes));
    if (it != utf8_.end()) {
      found = it->second;
    } else {
      // The key must view the copy, not the caller's entry; a deque's push_back leaves earlier
      // strings in place, so older views stay valid.
      texts_.push_back(e.bytes);
      utf8_.emplace(std::string_view(texts_.back()), slot);
    }
  } else if (e.tag == CONSTANT_Long || e.tag == CONSTANT_Double) {
    auto &map = e.tag == CONSTANT_Long ? longs_ : doubles_;
    // emplace keeps an existing entry and returns its slot; getting our own slot back means that
    // this one is the value's first.
    found = map.emplace(e.bits, slot).first->second;
    if (found == slot)
      found = 0;
  } else {
    uint64_t key;
    if (!packed(pool, e, &key)) {
      // The 0 spreads upwards: whatever names this slot fails in packed as well.
      first_[i] = 0;
      return;
    }
    found = packed_.emplace(key, slot).first->second;
    if (found == slot)
      found = 0;
  }
  // With equal Class entries added at slots 4 and then 9, both record 4, so named(4) is true and
  // named(9) false.
  first_[i] = found != 0 ? found : slot;
}
