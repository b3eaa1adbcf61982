// classwriter: the class-file writer. A plain model of a class as the
// assembler builds it (the pool as entries, every attribute as its name
// index and body bytes) and the one function that writes it out; the value
// keys by which a pool entry is found again from the text that names it.
#ifndef VORPEX_CLASSWRITER_H
#define VORPEX_CLASSWRITER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One pool slot. Which members mean anything depends on tag (the
// CONSTANT_* values of vorpex.h; 0 for slot 0 and the slot after a Long or
// Double):
//   Utf8: bytes            Integer, Float: bits (low 32)
//   Long, Double: bits     Class, String, MethodType, Module, Package: a
//   NameAndType: a name, b descriptor
//   Fieldref, Methodref, InterfaceMethodref: a class, b name and type
//   MethodHandle: kind, a reference   Dynamic, InvokeDynamic: a bootstrap
//   row, b name and type
struct PoolEntry {
  uint8_t tag = 0;
  uint8_t kind = 0;
  uint16_t a = 0, b = 0;
  uint64_t bits = 0;
  std::string bytes;
};

struct AttrImage {
  uint16_t name = 0;
  uint32_t length = 0; // declared; the body's size unless stated
  std::string body;
};

struct MemberImage {
  uint16_t flags = 0, name = 0, descriptor = 0;
  std::vector<AttrImage> attrs;
};

struct ClassImage {
  uint16_t minor = 0, major = 0;
  std::vector<PoolEntry> pool; // slot 0 included
  uint32_t pool_count = 0;     // as written; 0: pool.size()
  uint16_t flags = 0, this_class = 0, super_class = 0;
  std::vector<uint16_t> interfaces;
  std::vector<MemberImage> fields, methods;
  std::vector<AttrImage> attrs;
};

// Appends the big-endian forms to a byte string.
inline void put1(std::string *s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
}
inline void put2(std::string *s, uint32_t v) {
  put1(s, v >> 8);
  put1(s, v);
}
inline void put4(std::string *s, uint32_t v) {
  put2(s, v >> 16);
  put2(s, v);
}
// Overwrites two or four bytes at pos.
inline void patch2(std::string *s, size_t pos, uint32_t v) {
  (*s)[pos] = static_cast<char>((v >> 8) & 0xFF);
  (*s)[pos + 1] = static_cast<char>(v & 0xFF);
}
inline void patch4(std::string *s, size_t pos, uint32_t v) {
  patch2(s, pos, v >> 16);
  patch2(s, pos + 2, v);
}

// The class file of image into *out (replacing what it held).
void writeClass(const ClassImage &image, std::string *out);

// Keys are registered tier by tier: a reference always names an entry of a
// lower tier (Utf8 and numbers 0; Class, String, MethodType, Module,
// Package, NameAndType 1; the references and Dynamic 2; MethodHandle 3).
int poolTier(uint8_t tag);

// The pool's entries by value: two entries have the same value exactly when
// the text that names an entry by value names both (the same kind, the same
// bytes, the same values below). An entry is nameable by value when each
// reference in it names an entry of the kind the format expects there,
// itself nameable; the first entry of each value is the one a value names.
class PoolIndex {
public:
  void clear();
  // Registers slot i, whose references are registered already (tier order);
  // the first slot of a value keeps it.
  void add(const std::vector<PoolEntry> &pool, size_t i);
  // The first registered slot with e's value, or 0 (none, or e is not
  // nameable by value).
  uint16_t find(const std::vector<PoolEntry> &pool, const PoolEntry &e) const;
  // The first slot with the value of slot i, or 0 when i is not nameable.
  uint16_t first(size_t i) const { return i < first_.size() ? first_[i] : 0; }
  // True for the first slot of a value: the one its value names.
  bool named(size_t i) const { return i != 0 && first(i) == i; }

private:
  bool packed(const std::vector<PoolEntry> &pool, const PoolEntry &e,
              uint64_t *key) const;
  uint16_t sub(const std::vector<PoolEntry> &pool, uint16_t index,
               uint8_t want) const;
  std::deque<std::string> texts_; // the Utf8 keys' bytes, never moved
  std::unordered_map<std::string_view, uint16_t> utf8_;
  std::unordered_map<uint64_t, uint16_t> packed_, longs_, doubles_;
  std::vector<uint16_t> first_;
};

#endif
