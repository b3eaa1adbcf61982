// A small zip writer for the tests: archives laid out byte by byte, with
// the central directory's values bendable away from the truth to make
// hostile archives.
#ifndef VORPEX_TESTS_ZIP_WRITER_H
#define VORPEX_TESTS_ZIP_WRITER_H

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace zipw {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(Bytes &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void put64(Bytes &b, uint64_t v) {
  put32(b, static_cast<uint32_t>(v));
  put32(b, static_cast<uint32_t>(v >> 32));
}
inline void putBytes(Bytes &b, std::string_view s) {
  b.insert(b.end(), s.begin(), s.end());
}

inline std::string deflateRaw(const std::string &data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline uint32_t crcOf(const std::string &data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef *>(data.data()),
            static_cast<uInt>(data.size())));
}

// One entry as the writer lays it out; the central directory's values can
// be bent away from the truth to make hostile archives.
struct ZEntry {
  ZEntry(std::string n, std::string d, uint16_t m = 8, uint16_t f = 0,
         bool z = false)
      : name(std::move(n)), data(std::move(d)), method(m), flags(f), zip64(z) {}
  std::string name;
  std::string data;
  uint16_t method = 8;
  uint16_t flags = 0;
  bool zip64 = false; // sizes and offset in a zip64 extra field
  // Central-directory lies.
  int64_t size = -1, csize = -1; // declared sizes (-1: the true ones)
  uint32_t crc_xor = 0;
  int points_at = -1;        // local offset of another entry's header
  int64_t offset = -1;       // an absolute local offset
  bool bad_local = false;    // a broken local-header signature
  std::string local_name;    // the local header's name instead (when set)
  uint16_t zip64_field = 24; // declared length of the zip64 extra field
  std::string payload;       // the stored bytes instead of data (when set)
};
struct ZOptions {
  bool jmod = false;
  bool zip64_end = false; // zip64 end record and locator, end saturated
  int64_t count = -1;     // declared entry count (-1: the true one)
  int64_t cd_offset = -1; // declared directory offset
  std::string comment;
  std::string stub; // bytes in front of the archive, which no offset counts
  std::string gap;  // bytes between the directory and the end records
};
inline ZOptions jmodShape() {
  ZOptions o;
  o.jmod = true;
  return o;
}
inline ZOptions zip64Shape(int64_t count = -1) {
  ZOptions o;
  o.zip64_end = true;
  o.count = count;
  return o;
}
inline ZOptions commentShape(std::string comment) {
  ZOptions o;
  o.comment = std::move(comment);
  return o;
}
inline ZOptions countShape(int64_t count) {
  ZOptions o;
  o.count = count;
  return o;
}
inline ZOptions directoryAt(int64_t offset) {
  ZOptions o;
  o.cd_offset = offset;
  return o;
}
inline ZOptions gapShape(std::string gap) {
  ZOptions o;
  o.gap = std::move(gap);
  return o;
}
// An archive behind a launcher script, as `cat stub app.jar` makes it.
inline ZOptions stubShape(bool zip64 = false) {
  ZOptions o;
  o.stub = "#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n";
  o.zip64_end = zip64;
  return o;
}

inline Bytes buildZip(const std::vector<ZEntry> &entries,
                      const ZOptions &o = {}) {
  Bytes out;
  putBytes(out, o.stub);
  if (o.jmod)
    putBytes(out, std::string("JM\1\0", 4));
  size_t base = out.size();
  std::vector<uint64_t> offsets;
  std::vector<std::string> stored;
  for (const ZEntry &e : entries) {
    std::string body = !e.payload.empty() ? e.payload
                       : e.method == 8    ? deflateRaw(e.data)
                                          : e.data;
    stored.push_back(body);
    offsets.push_back(out.size() - base);
    put32(out, e.bad_local ? 0x04034b51 : 0x04034b50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put32(out, 0); // time, date
    put32(out, crcOf(e.data));
    put32(out, static_cast<uint32_t>(body.size()));
    put32(out, static_cast<uint32_t>(e.data.size()));
    const std::string &local_name =
        e.local_name.empty() ? e.name : e.local_name;
    put16(out, static_cast<uint32_t>(local_name.size()));
    put16(out, 0);
    putBytes(out, local_name);
    putBytes(out, body);
  }
  uint64_t cd_start = out.size() - base;
  for (size_t i = 0; i < entries.size(); i++) {
    const ZEntry &e = entries[i];
    uint64_t size = e.size >= 0 ? e.size : e.data.size();
    uint64_t csize = e.csize >= 0 ? e.csize : stored[i].size();
    uint64_t offset = e.offset >= 0      ? e.offset
                      : e.points_at >= 0 ? offsets[e.points_at]
                                         : offsets[i];
    put32(out, 0x02014b50);
    put16(out, 20);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put32(out, 0);
    put32(out, crcOf(e.data) ^ e.crc_xor);
    put32(out, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(csize));
    put32(out, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(size));
    put16(out, static_cast<uint32_t>(e.name.size()));
    put16(out, e.zip64 ? 28 : 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, e.zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(offset));
    putBytes(out, e.name);
    if (e.zip64) {
      put16(out, 1);
      put16(out, e.zip64_field);
      put64(out, size);
      put64(out, csize);
      put64(out, offset);
    }
  }
  uint64_t cd_size = out.size() - base - cd_start;
  putBytes(out, o.gap);
  uint64_t count = o.count >= 0 ? o.count : entries.size();
  uint64_t cd_offset = o.cd_offset >= 0 ? o.cd_offset : cd_start;
  if (o.zip64_end) {
    uint64_t end64 = out.size() - base;
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, cd_size);
    put64(out, cd_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, end64);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put32(out, 0);
  put16(out, o.zip64_end ? 0xFFFF : static_cast<uint32_t>(count));
  put16(out, o.zip64_end ? 0xFFFF : static_cast<uint32_t>(count));
  put32(out, o.zip64_end ? 0xFFFFFFFF : static_cast<uint32_t>(cd_size));
  put32(out, o.zip64_end ? 0xFFFFFFFF : static_cast<uint32_t>(cd_offset));
  put16(out, static_cast<uint32_t>(o.comment.size()));
  putBytes(out, o.comment);
  return out;
}

} // namespace zipw

#endif
