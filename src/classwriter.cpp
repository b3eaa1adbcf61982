// The class-file writer and the pool's value keys.
#include "classwriter.h"

#include "vorpex.h"

static void writeAttrs(std::string *out, const std::vector<AttrImage> &attrs) {
  put2(out, static_cast<uint32_t>(attrs.size()));
  for (const AttrImage &a : attrs) {
    put2(out, a.name);
    put4(out, a.length);
    out->append(a.body);
  }
}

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
  uint32_t count = image.pool_count != 0
                       ? image.pool_count
                       : static_cast<uint32_t>(image.pool.size());
  put2(out, count);
  for (size_t i = 1; i < image.pool.size() && i < count; i++) {
    const PoolEntry &e = image.pool[i];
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
// Keys: the tag, then each part with its length in front.

static void part(std::string *key, const std::string &p) {
  put4(key, static_cast<uint32_t>(p.size()));
  key->append(p);
}

std::string keyUtf8(const std::string &bytes) {
  std::string k(1, static_cast<char>(CONSTANT_Utf8));
  part(&k, bytes);
  return k;
}

std::string keyBits(uint8_t tag, uint64_t bits) {
  std::string k(1, static_cast<char>(tag));
  put4(&k, static_cast<uint32_t>(bits >> 32));
  put4(&k, static_cast<uint32_t>(bits));
  return k;
}

std::string keyOne(uint8_t tag, const std::string &sub) {
  std::string k(1, static_cast<char>(tag));
  part(&k, sub);
  return k;
}

std::string keyTwo(uint8_t tag, const std::string &first,
                   const std::string &second) {
  std::string k(1, static_cast<char>(tag));
  part(&k, first);
  part(&k, second);
  return k;
}

std::string keyHandle(uint8_t kind, const std::string &ref) {
  std::string k(1, static_cast<char>(CONSTANT_MethodHandle));
  put1(&k, kind);
  part(&k, ref);
  return k;
}

std::string keyDynamic(uint8_t tag, uint16_t bootstrap, const std::string &nat) {
  std::string k(1, static_cast<char>(tag));
  put2(&k, bootstrap);
  part(&k, nat);
  return k;
}

int poolTier(uint8_t tag) {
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

static bool expected(uint8_t want, uint8_t tag) {
  if (want == CONSTANT_Methodref)
    return tag == CONSTANT_Fieldref || tag == CONSTANT_Methodref ||
           tag == CONSTANT_InterfaceMethodref;
  return want == tag;
}

// The key of a reference to index where a `want` entry belongs.
static std::string subKey(const std::vector<PoolEntry> &pool,
                          const std::vector<std::string> &keys,
                          const std::vector<bool> &by_value, uint16_t index,
                          uint8_t want, bool *ok) {
  if (index != 0 && index < pool.size() && expected(want, pool[index].tag) &&
      index < keys.size()) {
    if (!by_value[index])
      *ok = false;
    return keys[index];
  }
  *ok = false;
  std::string k(1, '#');
  put2(&k, index);
  return k;
}

bool entryKey(const std::vector<PoolEntry> &pool,
              const std::vector<std::string> &keys,
              const std::vector<bool> &by_value, size_t i, std::string *key) {
  const PoolEntry &e = pool[i];
  bool ok = true;
  auto sub = [&](uint16_t index, uint8_t want) {
    return subKey(pool, keys, by_value, index, want, &ok);
  };
  switch (e.tag) {
  case CONSTANT_Utf8: *key = keyUtf8(e.bytes); break;
  case CONSTANT_Integer:
  case CONSTANT_Float:
  case CONSTANT_Long:
  case CONSTANT_Double: *key = keyBits(e.tag, e.bits); break;
  case CONSTANT_Class:
  case CONSTANT_String:
  case CONSTANT_MethodType:
  case CONSTANT_Module:
  case CONSTANT_Package: *key = keyOne(e.tag, sub(e.a, CONSTANT_Utf8)); break;
  case CONSTANT_NameAndType: {
    std::string n = sub(e.a, CONSTANT_Utf8);
    *key = keyTwo(e.tag, n, sub(e.b, CONSTANT_Utf8));
    break;
  }
  case CONSTANT_Fieldref:
  case CONSTANT_Methodref:
  case CONSTANT_InterfaceMethodref: {
    std::string c = sub(e.a, CONSTANT_Class);
    *key = keyTwo(e.tag, c, sub(e.b, CONSTANT_NameAndType));
    break;
  }
  case CONSTANT_MethodHandle:
    *key = keyHandle(e.kind, sub(e.a, CONSTANT_Methodref));
    if (e.kind < 1 || e.kind > 9)
      ok = false;
    break;
  case CONSTANT_Dynamic:
  case CONSTANT_InvokeDynamic:
    *key = keyDynamic(e.tag, e.a, sub(e.b, CONSTANT_NameAndType));
    break;
  default:
    key->clear();
    ok = false;
    break;
  }
  return ok;
}

void poolKeys(const std::vector<PoolEntry> &pool, std::vector<std::string> *keys,
              std::vector<bool> *by_value) {
  keys->assign(pool.size(), std::string());
  by_value->assign(pool.size(), false);
  for (int tier = 0; tier <= 3; tier++)
    for (size_t i = 1; i < pool.size(); i++)
      if (poolTier(pool[i].tag) == tier)
        (*by_value)[i] = entryKey(pool, *keys, *by_value, i, &(*keys)[i]);
}
