// The opcode tables, checked row by row against a table typed here from the
// JVM instruction set, and against the instructions javap finds in the
// compiled fixtures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "classfile_writer.h"
#include "decode.h"
#include "test_support.h"
#include "vorpex.h"

namespace {

struct OpcodeRow {
  int byte;
  const char *name;
  // Three kinds of value: a plain byte count, 99 for a switch, and -1 for a byte that is no
  // defined instruction. The 1 given for wide covers only the prefix, so that row's length is not
  // compared with the decoder.
  int length;
};

// Every defined byte up to 0xCA, in opcode order, with its total length
// (opcode included); 99 marks the two switches, whose length is computed.
const std::vector<OpcodeRow> kInstructionSet = {
    {0x00, "nop", 1},           {0x01, "aconst_null", 1},
    {0x02, "iconst_m1", 1},     {0x03, "iconst_0", 1},
    {0x04, "iconst_1", 1},      {0x05, "iconst_2", 1},
    {0x06, "iconst_3", 1},      {0x07, "iconst_4", 1},
    {0x08, "iconst_5", 1},      {0x09, "lconst_0", 1},
    {0x0A, "lconst_1", 1},      {0x0B, "fconst_0", 1},
    {0x0C, "fconst_1", 1},      {0x0D, "fconst_2", 1},
    {0x0E, "dconst_0", 1},      {0x0F, "dconst_1", 1},
    {0x10, "bipush", 2},        {0x11, "sipush", 3},
    {0x12, "ldc", 2},           {0x13, "ldc_w", 3},
    {0x14, "ldc2_w", 3},        {0x15, "iload", 2},
    {0x16, "lload", 2},         {0x17, "fload", 2},
    {0x18, "dload", 2},         {0x19, "aload", 2},
    {0x1A, "iload_0", 1},       {0x1B, "iload_1", 1},
    {0x1C, "iload_2", 1},       {0x1D, "iload_3", 1},
    {0x1E, "lload_0", 1},       {0x1F, "lload_1", 1},
    {0x20, "lload_2", 1},       {0x21, "lload_3", 1},
    {0x22, "fload_0", 1},       {0x23, "fload_1", 1},
    {0x24, "fload_2", 1},       {0x25, "fload_3", 1},
    {0x26, "dload_0", 1},       {0x27, "dload_1", 1},
    {0x28, "dload_2", 1},       {0x29, "dload_3", 1},
    {0x2A, "aload_0", 1},       {0x2B, "aload_1", 1},
    {0x2C, "aload_2", 1},       {0x2D, "aload_3", 1},
    {0x2E, "iaload", 1},        {0x2F, "laload", 1},
    {0x30, "faload", 1},        {0x31, "daload", 1},
    {0x32, "aaload", 1},        {0x33, "baload", 1},
    {0x34, "caload", 1},        {0x35, "saload", 1},
    {0x36, "istore", 2},        {0x37, "lstore", 2},
    {0x38, "fstore", 2},        {0x39, "dstore", 2},
    {0x3A, "astore", 2},        {0x3B, "istore_0", 1},
    {0x3C, "istore_1", 1},      {0x3D, "istore_2", 1},
    {0x3E, "istore_3", 1},      {0x3F, "lstore_0", 1},
    {0x40, "lstore_1", 1},      {0x41, "lstore_2", 1},
    {0x42, "lstore_3", 1},      {0x43, "fstore_0", 1},
    {0x44, "fstore_1", 1},      {0x45, "fstore_2", 1},
    {0x46, "fstore_3", 1},      {0x47, "dstore_0", 1},
    {0x48, "dstore_1", 1},      {0x49, "dstore_2", 1},
    {0x4A, "dstore_3", 1},      {0x4B, "astore_0", 1},
    {0x4C, "astore_1", 1},      {0x4D, "astore_2", 1},
    {0x4E, "astore_3", 1},      {0x4F, "iastore", 1},
    {0x50, "lastore", 1},       {0x51, "fastore", 1},
    {0x52, "dastore", 1},       {0x53, "aastore", 1},
    {0x54, "bastore", 1},       {0x55, "castore", 1},
    {0x56, "sastore", 1},       {0x57, "pop", 1},
    {0x58, "pop2", 1},          {0x59, "dup", 1},
    {0x5A, "dup_x1", 1},        {0x5B, "dup_x2", 1},
    {0x5C, "dup2", 1},          {0x5D, "dup2_x1", 1},
    {0x5E, "dup2_x2", 1},       {0x5F, "swap", 1},
    {0x60, "iadd", 1},          {0x61, "ladd", 1},
    {0x62, "fadd", 1},          {0x63, "dadd", 1},
    {0x64, "isub", 1},          {0x65, "lsub", 1},
    {0x66, "fsub", 1},          {0x67, "dsub", 1},
    {0x68, "imul", 1},          {0x69, "lmul", 1},
    {0x6A, "fmul", 1},          {0x6B, "dmul", 1},
    {0x6C, "idiv", 1},          {0x6D, "ldiv", 1},
    {0x6E, "fdiv", 1},          {0x6F, "ddiv", 1},
    {0x70, "irem", 1},          {0x71, "lrem", 1},
    {0x72, "frem", 1},          {0x73, "drem", 1},
    {0x74, "ineg", 1},          {0x75, "lneg", 1},
    {0x76, "fneg", 1},          {0x77, "dneg", 1},
    {0x78, "ishl", 1},          {0x79, "lshl", 1},
    {0x7A, "ishr", 1},          {0x7B, "lshr", 1},
    {0x7C, "iushr", 1},         {0x7D, "lushr", 1},
    {0x7E, "iand", 1},          {0x7F, "land", 1},
    {0x80, "ior", 1},           {0x81, "lor", 1},
    {0x82, "ixor", 1},          {0x83, "lxor", 1},
    {0x84, "iinc", 3},          {0x85, "i2l", 1},
    {0x86, "i2f", 1},           {0x87, "i2d", 1},
    {0x88, "l2i", 1},           {0x89, "l2f", 1},
    {0x8A, "l2d", 1},           {0x8B, "f2i", 1},
    {0x8C, "f2l", 1},           {0x8D, "f2d", 1},
    {0x8E, "d2i", 1},           {0x8F, "d2l", 1},
    {0x90, "d2f", 1},           {0x91, "i2b", 1},
    {0x92, "i2c", 1},           {0x93, "i2s", 1},
    {0x94, "lcmp", 1},          {0x95, "fcmpl", 1},
    {0x96, "fcmpg", 1},         {0x97, "dcmpl", 1},
    {0x98, "dcmpg", 1},         {0x99, "ifeq", 3},
    {0x9A, "ifne", 3},          {0x9B, "iflt", 3},
    {0x9C, "ifge", 3},          {0x9D, "ifgt", 3},
    {0x9E, "ifle", 3},          {0x9F, "if_icmpeq", 3},
    {0xA0, "if_icmpne", 3},     {0xA1, "if_icmplt", 3},
    {0xA2, "if_icmpge", 3},     {0xA3, "if_icmpgt", 3},
    {0xA4, "if_icmple", 3},     {0xA5, "if_acmpeq", 3},
    {0xA6, "if_acmpne", 3},     {0xA7, "goto", 3},
    {0xA8, "jsr", 3},           {0xA9, "ret", 2},
    {0xAA, "tableswitch", 99},  {0xAB, "lookupswitch", 99},
    {0xAC, "ireturn", 1},       {0xAD, "lreturn", 1},
    {0xAE, "freturn", 1},       {0xAF, "dreturn", 1},
    {0xB0, "areturn", 1},       {0xB1, "return", 1},
    {0xB2, "getstatic", 3},     {0xB3, "putstatic", 3},
    {0xB4, "getfield", 3},      {0xB5, "putfield", 3},
    {0xB6, "invokevirtual", 3}, {0xB7, "invokespecial", 3},
    {0xB8, "invokestatic", 3},  {0xB9, "invokeinterface", 5},
    {0xBA, "xxxunusedxxx", 1},  {0xBB, "new", 3},
    {0xBC, "newarray", 2},      {0xBD, "anewarray", 3},
    {0xBE, "arraylength", 1},   {0xBF, "athrow", 1},
    {0xC0, "checkcast", 3},     {0xC1, "instanceof", 3},
    {0xC2, "monitorenter", 1},  {0xC3, "monitorexit", 1},
    {0xC4, "wide", 1},          {0xC5, "multianewarray", 4},
    {0xC6, "ifnull", 3},        {0xC7, "ifnonnull", 3},
    {0xC8, "goto_w", 5},        {0xC9, "jsr_w", 5},
    {0xCA, "breakpoint", 1},
};

TEST(Opcodes, EveryRowMatchesTheInstructionSet) {
  std::vector<OpcodeRow> expected = kInstructionSet;
  // The typed table has 203 rows (0x00 to 0xCA). These 51 and the two impdep rows bring it to 256,
  // one for each byte value.
  for (int b = 0xCB; b <= 0xFD; b++)
    expected.push_back({b, "NO_OPCODE", -1});
  expected.push_back({0xFE, "impdep1", -1});
  expected.push_back({0xFF, "impdep2", -1});
  ASSERT_EQ(expected.size(), 256u);
  for (int b = 0; b < 256; b++) {
    const OpcodeRow &row = expected[static_cast<size_t>(b)];
    // Rows are found by position, so a missing or doubled row would shift all later ones. This
    // stops at the first such row instead of blaming the tables under test.
    ASSERT_EQ(row.byte, b) << "the expected table itself skips a byte";
    // Every byte value needs a name, undefined ones included; the javap test builds a std::string
    // from an entry without checking it for null.
    ASSERT_NE(opcode_name[b], nullptr) << "byte 0x" << std::hex << b;
    EXPECT_STREQ(opcode_name[b], row.name) << "byte 0x" << std::hex << b;
    // The switches and wide are measured from their operands (decode_test).
    if (row.length == 99 || b == 0xC4)
      continue;
    // A zeroed class file is enough here, since the lengths compared depend on the opcode alone.
    ClassFile classic{};
    // The rest of the array is zero and serves as operands. Eight bytes leave room for the longest
    // fixed form, five bytes for invokeinterface, goto_w and jsr_w.
    uint8_t code[8] = {static_cast<uint8_t>(b)};
    Instruction in;
    // A byte with length -1 must decode as one byte long, so a walk over the code still moves
    // forward: 0xCB gives 1, while 0xB9 gives 5.
    EXPECT_EQ(decodeInstruction(&classic, code, sizeof code, 0, &in),
              static_cast<uint32_t>(row.length < 0 ? 1 : row.length))
        << "byte 0x" << std::hex << b << " (" << row.name << ")";
  }
}

// --- Cross-check against javap -------------------------------------------

std::string shellQuote(const std::string &s) {
  // Nothing is special to the shell inside single quotes except the quote itself. That one is
  // written by closing the string, adding an escaped quote and opening it again: a'b becomes
  // 'a'\''b'.
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool haveJavap() { return std::system("javap -version >/dev/null 2>&1") == 0; }

std::string runJavap(const std::string &path) {
  // -p includes private methods, without which there would be fewer bodies than Code attributes.
  // -s prints the descriptors that parseJavap reads, and -c the instructions.
  std::string command = "javap -c -p -s " + shellQuote(path) + " 2>/dev/null";
  // The pointer closes the pipe on every way out, and does not call pclose when popen returned
  // null.
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"),
                                              pclose);
  std::string text;
  // Empty text parses to no bodies, so for a class with code the size check in the test fails
  // rather than passing unnoticed.
  if (!pipe)
    return text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe.get())) > 0)
    text.append(chunk, n);
  return text;
}

// One method body as javap lists it: its descriptor and the (offset,
// mnemonic) of every instruction.
struct JavapBody {
  std::string descriptor;
  std::vector<std::pair<uint32_t, std::string>> instructions;
};

// Walks the text line by line with two pieces of state: the last descriptor seen and whether a
// body is open. A descriptor line closes the open body, "Code:" opens a new one under that
// descriptor, and instruction lines join the newest body.
std::vector<JavapBody> parseJavap(const std::string &text) {
  // Instruction lines are "   12: invokevirtual #7 ...". Switch rows
  // ("   1: 44", "default: 62") have no mnemonic and do not match.
  static const std::regex instruction(R"(^\s+(\d+): ([a-z][a-z0-9_]*)\b.*)");
  static const std::regex descriptor(R"(^\s+descriptor: (\S+)\s*$)");
  std::vector<JavapBody> bodies;
  std::string lastDescriptor;
  bool inCode = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line end is still read; start then passes the end of the text and the
    // loop stops.
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::smatch m;
    if (std::regex_match(line, m, descriptor)) {
      // With -s fields have descriptors too. No "Code:" follows them, so the next method's
      // descriptor simply overwrites theirs.
      lastDescriptor = m[1];
      inCode = false;
    } else if (line == "    Code:") {
      // Bodies are created only here, so abstract and native methods add none, just as the test
      // skips methods without a Code attribute.
      bodies.push_back({lastDescriptor, {}});
      inCode = true;
    } else if (inCode && std::regex_match(line, m, instruction)) {
      // From "   12: invokevirtual #7" this keeps the pair 12 and "invokevirtual"; the operands
      // are dropped.
      bodies.back().instructions.push_back(
          {static_cast<uint32_t>(std::stoul(m[1])), m[2]});
    }
  }
  return bodies;
}

// Lets a unique_ptr free the class file with the same vt::lc() it was read with, also when a
// failed ASSERT leaves the test early.
struct ClassFileDeleter {
  void operator()(ClassFile *cf) const { freeClassFile(vt::lc(), cf); }
};

TEST(Opcodes, AgreeWithJavapOnTheFixtures) {
  if (!haveJavap())
    GTEST_SKIP() << "javap is not installed";
  std::vector<std::string> paths;
  for (const auto &entry : std::filesystem::directory_iterator(
           vt::sourcePath("tests/fixtures/classes")))
    if (entry.path().extension() == ".class")
      paths.push_back(entry.path().string());
  // Without this an empty fixture directory would skip the whole loop.
  ASSERT_FALSE(paths.empty());

  std::map<std::string, int> seen; // mnemonics met, to show the check bit
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ClassFile *raw = nullptr;
    int rc = readClassFile(vt::lc(), f, &raw);
    // Closed before the result is checked, because a failing ASSERT returns at once and would
    // leave the file open.
    std::fclose(f);
    ASSERT_EQ(rc, 0);
    std::unique_ptr<ClassFile, ClassFileDeleter> cf(raw);

    // The Code attributes in file order; javap lists methods in that order.
    std::vector<std::pair<std::string, AttributeInfo *>> bodies;
    for (uint16_t i = 0; i < cf->methods_count; i++) {
      const MethodInfo &m = cf->methods[i];
      AttributeInfo *code =
          findAttribute(cf.get(), m.attributes, m.attributes_count, "Code");
      if (code != nullptr)
        bodies.push_back({cp_utf8(cf.get(), m.descriptor_index), code});
    }
    std::vector<JavapBody> listed = parseJavap(runJavap(path));
    // The two lists are paired by index below, so their sizes must agree first.
    ASSERT_EQ(listed.size(), bodies.size());

    for (size_t b = 0; b < bodies.size(); b++) {
      const AttributeInfo *code = bodies[b].second;
      const JavapBody &body = listed[b];
      SCOPED_TRACE(body.descriptor);
      // Guards the pairing: if the two orders ever differed, instructions would be compared with
      // the wrong method's bytes.
      ASSERT_EQ(body.descriptor, bodies[b].first);
      ASSERT_FALSE(body.instructions.empty());
      for (size_t k = 0; k < body.instructions.size(); k++) {
        uint32_t offset = body.instructions[k].first;
        const std::string &mnemonic = body.instructions[k].second;
        SCOPED_TRACE("offset " + std::to_string(offset) + " " + mnemonic);
        // Has to stop the test on failure, since the following lines read the code at this offset.
        ASSERT_LT(offset, code->code_length);
        const uint8_t *pos = code->code + offset;
        if (pos[0] == 0xC4) {
          // javap folds the prefix into the modified opcode ("iinc_w"),
          // or writes "wide" for a form it does not fold.
          ASSERT_LT(offset + 1, code->code_length);
          EXPECT_STREQ(opcode_name[pos[0]], "wide");
          if (mnemonic != "wide") {
            // In the bytes C4 84 the second is iinc, so the expected mnemonic is "iinc_w".
            EXPECT_EQ(mnemonic, std::string(opcode_name[pos[1]]) + "_w");
          }
          // Counted under "wide" whichever way javap spelled it, so the closing check finds it.
          seen["wide"]++;
        } else {
          EXPECT_EQ(mnemonic, opcode_name[pos[0]]);
          seen[mnemonic]++;
        }
        // The expected length is the distance to the next listed offset: instructions at 4 and 7
        // give 3. For a switch this takes in its padding and table, so the computed sizes are
        // checked without repeating the computation. The last instruction runs to the end of the
        // code.
        uint32_t next = k + 1 < body.instructions.size()
                            ? body.instructions[k + 1].first
                            : code->code_length; // javac ends on an instruction
        Instruction in;
        EXPECT_EQ(decodeInstruction(cf.get(), code->code, code->code_length,
                                    offset, &in),
                  next - offset);
      }
    }
  }
  // The fixtures are meant to reach the computed sizes.
  EXPECT_GT(seen["tableswitch"], 0);
  // Looking up a mnemonic that was never met inserts a count of 0, so the check fails as intended.
  EXPECT_GT(seen["lookupswitch"], 0);
  EXPECT_GT(seen["wide"], 0);
}

} // namespace
