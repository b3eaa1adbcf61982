// A writer of exact class-file bytes for tests, so that a test shows its
// input in a few lines and can break any part of it on purpose.
//
//   cfw::ClassWriter w;
//   w.thisClass = w.cls("A");
//   w.superClass = w.cls("java/lang/Object");
//   w.methods.push_back({0x0009, w.utf8("f"), w.utf8("()V"),
//                        {w.code(0, 0, {0xB1})}});
//   cfw::TempFile file(w.bytes(), "A.class");
//
// Nothing is checked or deduplicated: every pool builder appends new entries
// in call order and returns the index of the entry it was asked for, so the
// indices are those a reader of the test would count. The one exception is
// the name of an attribute made by a named builder (code(), sourceFile(),
// ...): its Utf8 entry is appended on first use and reused afterwards.
//
// Mind the evaluation order when one expression adds several entries: the
// arguments of a function call are evaluated in no fixed order, the elements
// of a braced list left to right. Use a braced list (as above) or
// separate statements when the indices matter.
#ifndef VORPEX_TESTS_CLASSFILE_WRITER_H
#define VORPEX_TESTS_CLASSFILE_WRITER_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace cfw {

using Bytes = std::vector<uint8_t>;

// Big-endian appenders; each keeps the low bits of v.
inline void u1(Bytes &out, uint32_t v) { out.push_back(uint8_t(v)); }
inline void u2(Bytes &out, uint32_t v) {
  u1(out, v >> 8);
  u1(out, v);
}
inline void u4(Bytes &out, uint32_t v) {
  u2(out, v >> 16);
  u2(out, v);
}
inline void append(Bytes &out, const Bytes &more) {
  out.insert(out.end(), more.begin(), more.end());
}
// A 32-bit big-endian value, e.g. a switch operand inside a code array.
inline Bytes be4(uint32_t v) {
  Bytes b;
  u4(b, v);
  return b;
}
inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts)
    append(out, p);
  return out;
}

enum : uint8_t {
  TAG_UTF8 = 1,
  TAG_INTEGER = 3,
  TAG_FLOAT = 4,
  TAG_LONG = 5,
  TAG_DOUBLE = 6,
  TAG_CLASS = 7,
  TAG_STRING = 8,
  TAG_FIELDREF = 9,
  TAG_METHODREF = 10,
  TAG_INTERFACE_METHODREF = 11,
  TAG_NAME_AND_TYPE = 12,
  TAG_METHOD_HANDLE = 15,
  TAG_METHOD_TYPE = 16,
  TAG_DYNAMIC = 17,
  TAG_INVOKE_DYNAMIC = 18,
  TAG_MODULE = 19,
  TAG_PACKAGE = 20
};

// A field or a method: each attribute is complete attribute bytes, as made
// by the builders below.
struct Member {
  uint16_t access = 0;
  uint16_t name = 0;
  uint16_t descriptor = 0;
  std::vector<Bytes> attributes;
};

struct ExceptionRow {
  uint16_t startPc, endPc, handlerPc, catchType;
};
struct LineRow {
  uint16_t startPc, line;
};
struct LocalRow {
  uint16_t startPc, length, name, descriptor, index;
};

struct ClassWriter {
  uint32_t magic = 0xCAFEBABE;
  uint16_t minor = 0;
  uint16_t major = 52;
  // Written instead of the real count when set, for broken pools.
  std::optional<uint16_t> constantPoolCount;
  uint16_t access = 0x0021; // public super
  uint16_t thisClass = 0;
  uint16_t superClass = 0;
  std::vector<uint16_t> interfaces;
  std::vector<Member> fields;
  std::vector<Member> methods;
  std::vector<Bytes> attributes;

  // The index the next pool entry gets; also the count that is written.
  uint16_t nextIndex() const { return next_; }

  // --- Constant pool ------------------------------------------------------
  // The bytes are copied as given (no re-encoding), so any byte sequence can
  // be stored.
  uint16_t utf8(std::string_view text) {
    Bytes e{TAG_UTF8};
    u2(e, uint32_t(text.size()));
    e.insert(e.end(), text.begin(), text.end());
    return add(e, 1);
  }
  uint16_t integer(int32_t v) { return add4(TAG_INTEGER, uint32_t(v)); }
  uint16_t floatBits(uint32_t bits) { return add4(TAG_FLOAT, bits); }
  uint16_t longValue(int64_t v) { return add8(TAG_LONG, uint64_t(v)); }
  uint16_t doubleBits(uint64_t bits) { return add8(TAG_DOUBLE, bits); }
  // Utf8 name, then the Class entry (whose index is returned).
  uint16_t cls(std::string_view name) {
    uint16_t n = utf8(name);
    return add2(TAG_CLASS, n);
  }
  // Utf8 text, then the String entry.
  uint16_t string(std::string_view text) {
    uint16_t t = utf8(text);
    return add2(TAG_STRING, t);
  }
  // Utf8 name, Utf8 descriptor, then the NameAndType entry.
  uint16_t nameAndType(std::string_view name, std::string_view descriptor) {
    uint16_t n = utf8(name);
    uint16_t d = utf8(descriptor);
    return add2(TAG_NAME_AND_TYPE, n, d);
  }
  // Class (two entries), NameAndType (three), then the reference entry.
  uint16_t fieldref(std::string_view c, std::string_view name,
                    std::string_view descriptor) {
    return ref(TAG_FIELDREF, c, name, descriptor);
  }
  uint16_t methodref(std::string_view c, std::string_view name,
                     std::string_view descriptor) {
    return ref(TAG_METHODREF, c, name, descriptor);
  }
  uint16_t interfaceMethodref(std::string_view c, std::string_view name,
                              std::string_view descriptor) {
    return ref(TAG_INTERFACE_METHODREF, c, name, descriptor);
  }
  // The later kinds, over entries already made (any index may be given).
  uint16_t methodHandle(uint8_t kind, uint16_t reference) {
    Bytes e{TAG_METHOD_HANDLE, kind};
    u2(e, reference);
    return add(e, 1);
  }
  // Utf8 descriptor, then the MethodType entry.
  uint16_t methodType(std::string_view descriptor) {
    uint16_t d = utf8(descriptor);
    return add2(TAG_METHOD_TYPE, d);
  }
  // Dynamic (TAG_DYNAMIC) or InvokeDynamic: a bootstrap row and a
  // NameAndType index.
  uint16_t dynamic(uint8_t tag, uint16_t bootstrap, uint16_t nameAndType) {
    return add2(tag, bootstrap, nameAndType);
  }
  // Utf8 name, then the Module or Package entry.
  uint16_t modulePackage(uint8_t tag, std::string_view name) {
    uint16_t n = utf8(name);
    return add2(tag, n);
  }
  // Any entry, tag byte included, taking slots pool indices: for bad tags,
  // entries whose indices point anywhere, or a pool cut short.
  uint16_t rawEntry(const Bytes &entry, uint16_t slots = 1) {
    return add(entry, slots);
  }

  // --- Attributes (complete attribute bytes) ------------------------------
  // storedLength replaces the computed attribute_length when set.
  static Bytes attribute(uint16_t nameIndex, const Bytes &body,
                         std::optional<uint32_t> storedLength = {}) {
    Bytes a;
    u2(a, nameIndex);
    u4(a, storedLength ? *storedLength : uint32_t(body.size()));
    append(a, body);
    return a;
  }
  // The body of a Code attribute; code_length is the size of bytecode.
  static Bytes codeBody(uint16_t maxStack, uint16_t maxLocals,
                        const Bytes &bytecode,
                        const std::vector<ExceptionRow> &table = {},
                        const std::vector<Bytes> &nested = {}) {
    Bytes b;
    u2(b, maxStack);
    u2(b, maxLocals);
    u4(b, uint32_t(bytecode.size()));
    append(b, bytecode);
    u2(b, uint32_t(table.size()));
    for (const ExceptionRow &r : table) {
      u2(b, r.startPc);
      u2(b, r.endPc);
      u2(b, r.handlerPc);
      u2(b, r.catchType);
    }
    appendList(b, nested);
    return b;
  }
  Bytes code(uint16_t maxStack, uint16_t maxLocals, const Bytes &bytecode,
             const std::vector<ExceptionRow> &table = {},
             const std::vector<Bytes> &nested = {}) {
    return attribute(name("Code"),
                     codeBody(maxStack, maxLocals, bytecode, table, nested));
  }
  Bytes sourceFile(uint16_t utf8Index) {
    return attribute(name("SourceFile"), be2(utf8Index));
  }
  Bytes constantValue(uint16_t constantIndex) {
    return attribute(name("ConstantValue"), be2(constantIndex));
  }
  Bytes exceptions(const std::vector<uint16_t> &classIndices) {
    Bytes b;
    u2(b, uint32_t(classIndices.size()));
    for (uint16_t c : classIndices)
      u2(b, c);
    return attribute(name("Exceptions"), b);
  }
  Bytes lineNumberTable(const std::vector<LineRow> &rows) {
    Bytes b;
    u2(b, uint32_t(rows.size()));
    for (const LineRow &r : rows) {
      u2(b, r.startPc);
      u2(b, r.line);
    }
    return attribute(name("LineNumberTable"), b);
  }
  Bytes localVariableTable(const std::vector<LocalRow> &rows) {
    Bytes b;
    u2(b, uint32_t(rows.size()));
    for (const LocalRow &r : rows) {
      u2(b, r.startPc);
      u2(b, r.length);
      u2(b, r.name);
      u2(b, r.descriptor);
      u2(b, r.index);
    }
    return attribute(name("LocalVariableTable"), b);
  }
  // A BootstrapMethods attribute: per row its method handle and arguments.
  struct BootstrapRow {
    uint16_t handle;
    std::vector<uint16_t> arguments;
  };
  Bytes bootstrapMethods(const std::vector<BootstrapRow> &rows,
                         std::optional<uint32_t> storedLength = {}) {
    Bytes b;
    u2(b, uint32_t(rows.size()));
    for (const BootstrapRow &r : rows) {
      u2(b, r.handle);
      u2(b, uint32_t(r.arguments.size()));
      for (uint16_t a : r.arguments)
        u2(b, a);
    }
    return attribute(name("BootstrapMethods"), b, storedLength);
  }
  // The Utf8 entry of an attribute name used by the builders above: added on
  // first use, reused after.
  uint16_t name(const std::string &attributeName) {
    auto it = names_.find(attributeName);
    if (it != names_.end())
      return it->second;
    uint16_t index = utf8(attributeName);
    names_.emplace(attributeName, index);
    return index;
  }

  // --- The file -------------------------------------------------------------
  Bytes bytes() const {
    Bytes out;
    u4(out, magic);
    u2(out, minor);
    u2(out, major);
    u2(out, constantPoolCount ? *constantPoolCount : next_);
    append(out, pool_);
    u2(out, access);
    u2(out, thisClass);
    u2(out, superClass);
    u2(out, uint32_t(interfaces.size()));
    for (uint16_t i : interfaces)
      u2(out, i);
    appendMembers(out, fields);
    appendMembers(out, methods);
    appendList(out, attributes);
    return out;
  }

private:
  Bytes pool_;
  uint16_t next_ = 1;
  std::map<std::string, uint16_t> names_;

  static Bytes be2(uint16_t v) {
    Bytes b;
    u2(b, v);
    return b;
  }
  uint16_t add(const Bytes &entry, uint16_t slots) {
    append(pool_, entry);
    uint16_t index = next_;
    next_ = uint16_t(next_ + slots);
    return index;
  }
  uint16_t add2(uint8_t tag, uint16_t a) {
    Bytes e{tag};
    u2(e, a);
    return add(e, 1);
  }
  uint16_t add2(uint8_t tag, uint16_t a, uint16_t b) {
    Bytes e{tag};
    u2(e, a);
    u2(e, b);
    return add(e, 1);
  }
  uint16_t add4(uint8_t tag, uint32_t v) {
    Bytes e{tag};
    u4(e, v);
    return add(e, 1);
  }
  uint16_t add8(uint8_t tag, uint64_t v) {
    Bytes e{tag};
    u4(e, uint32_t(v >> 32));
    u4(e, uint32_t(v));
    return add(e, 2);
  }
  uint16_t ref(uint8_t tag, std::string_view c, std::string_view n,
               std::string_view d) {
    uint16_t ci = cls(c);
    uint16_t nt = nameAndType(n, d);
    return add2(tag, ci, nt);
  }
  static void appendList(Bytes &out, const std::vector<Bytes> &list) {
    u2(out, uint32_t(list.size()));
    for (const Bytes &a : list)
      append(out, a);
  }
  static void appendMembers(Bytes &out, const std::vector<Member> &members) {
    u2(out, uint32_t(members.size()));
    for (const Member &m : members) {
      u2(out, m.access);
      u2(out, m.name);
      u2(out, m.descriptor);
      appendList(out, m.attributes);
    }
  }
};

// --- Getting the bytes to a reader ----------------------------------------

// A new empty directory under $TMPDIR (or /tmp) whose name starts with stem.
inline std::string makeTempDir(const std::string &stem) {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data()))
    throw std::runtime_error("mkdtemp failed");
  return buffer.data();
}

// A file holding the bytes, named fileName inside a fresh temporary
// directory; both are removed when the object goes.
class TempFile {
public:
  explicit TempFile(const Bytes &data,
                    const std::string &fileName = "T.class") {
    dir_ = makeTempDir("cfw");
    path_ = dir_ + "/" + fileName;
    FILE *f = std::fopen(path_.c_str(), "wb");
    bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (f && std::fclose(f) != 0)
      ok = false;
    if (!ok) {
      std::remove(path_.c_str());
      rmdir(dir_.c_str());
      throw std::runtime_error("cannot write " + path_);
    }
  }
  ~TempFile() {
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;

  const std::string &path() const { return path_; }
  const std::string &dir() const { return dir_; }

private:
  std::string dir_, path_;
};

struct FileCloser {
  void operator()(FILE *f) const {
    if (f)
      std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// An anonymous seekable stream holding the bytes, positioned at the start.
inline FilePtr openBytes(const Bytes &data) {
  FilePtr f(std::tmpfile());
  if (!f || std::fwrite(data.data(), 1, data.size(), f.get()) != data.size() ||
      std::fflush(f.get()) != 0)
    throw std::runtime_error("tmpfile failed");
  std::rewind(f.get());
  return f;
}

// The read end of a pipe already holding the bytes, its write end closed:
// a stream that cannot seek, like standard input from a pipe. The bytes
// must fit in the pipe's buffer (64 KiB on Linux).
inline FilePtr openPipe(const Bytes &data) {
  int fds[2];
  if (pipe(fds) != 0)
    throw std::runtime_error("pipe failed");
  size_t done = 0;
  int flags = fcntl(fds[1], F_GETFL);
  fcntl(fds[1], F_SETFL, flags | O_NONBLOCK); // fail, don't hang, when full
  while (done < data.size()) {
    ssize_t n = write(fds[1], data.data() + done, data.size() - done);
    if (n <= 0)
      break;
    done += size_t(n);
  }
  close(fds[1]);
  if (done != data.size()) {
    close(fds[0]);
    throw std::runtime_error("bytes do not fit in a pipe");
  }
  FilePtr f(fdopen(fds[0], "rb"));
  if (!f) {
    close(fds[0]);
    throw std::runtime_error("fdopen failed");
  }
  return f;
}

} // namespace cfw

#endif
