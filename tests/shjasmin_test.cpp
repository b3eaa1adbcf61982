// The Jasmin listing: code bodies (directives, labels, every operand form,
// switches, wide forms, malformed bodies) and the class, field and method
// directives around them.
#include "classfile_writer.h"
#include "listing.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cfw::be4;
using cfw::Bytes;
using cfw::ClassWriter;
using cfw::concat;
using cfw::ExceptionRow;

using vt::Parsed;

// A writer with this class A and super java/lang/Object, ready for a pool
// and members.
ClassWriter classA() {
  ClassWriter w;
  // The class indices returned here point into this writer's own pool. Tests rely on a copied
  // writer keeping that pool: they build constants once, copy the writer for each case, and use
  // the old indices in the copy.
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  return w;
}

// Adds a static method m()V whose Code attribute holds the bytecode.
void addBody(ClassWriter &w, const Bytes &bytecode,
             const std::vector<ExceptionRow> &table = {},
             const std::vector<Bytes> &nested = {}) {
  // The name and descriptor join the pool after whatever the caller added, so constant indices
  // already written into the bytecode stay as they are. That matters for ldc, whose operand is a
  // single byte.
  uint16_t name = w.utf8("m");
  uint16_t descriptor = w.utf8("()V");
  // Stack and local limits are fixed at 2 for every body. Only showAttributeCode_jasmin and the
  // full class listing print them as .limit lines, so tests that go through body() never see the
  // two numbers.
  Bytes code = w.code(2, 2, bytecode, table, nested);
  w.methods.push_back({0x0008, name, descriptor, {code}});
}

// What showCode_jasmin writes for the body of method 0.
std::string body(const ClassWriter &w, int opts = OPT_LVT | OPT_LNT) {
  // The guard comes before Parsed, so the class is read under the same options it is printed with.
  vt::OptionsGuard guard(opts | FORMAT_JASMIN);
  Parsed p(w);
  // The marker text matches no expected listing, so a class that fails to parse shows up as a
  // failed comparison in the caller instead of a null dereference below.
  if (p.cf == nullptr)
    return "<unreadable>";
  // The -1 is only a starting mark: the check below has to see a value that the captured call
  // stored here.
  int rc = -1;
  std::string out = vt::captureStdout(
      [&] { rc = showCode_jasmin(vt::lc(), p.cf, p.code()); });
  // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which does not compile
  // in a function returning a string.
  EXPECT_EQ(rc, ERR_NONE);
  return out;
}

// For bytecode that needs no constants of its own. The writer is made in here, so a caller has no
// pool index to give: table rows passed to this overload use catch type 0.
std::string body(const Bytes &bytecode,
                 const std::vector<ExceptionRow> &table = {}) {
  ClassWriter w = classA();
  addBody(w, bytecode, table);
  return body(w);
}

// Class files store 16-bit values high byte first, so an operand is written as hi then lo: index
// 300 (0x012C) becomes 0x01, 0x2C. Code that passes lo alone, as for ldc, needs an index below
// 256.
uint8_t hi(uint16_t v) { return uint8_t(v >> 8); }
uint8_t lo(uint16_t v) { return uint8_t(v); }

// offset 0 iload_1, 1 ifeq +7, 4 iconst_1, 5 goto +4, 8 iconst_0, 9 ireturn
const Bytes kExample = {0x1B, 0x99, 0x00, 0x07, 0x04,
                        0xA7, 0x00, 0x04, 0x03, 0xAC};

// Goes through showAttributeCode_jasmin, which puts the .limit lines in front of the body that
// showCode_jasmin writes. The two blocks list the same bytecode, without and with an exception
// row, to show how one more labelled offset renumbers the rest.
TEST(JasminCode, WorkedExamples) {
  {
    ClassWriter w = classA();
    addBody(w, kExample, {}, {w.lineNumberTable({{0, 5}, {8, 7}})});
    vt::OptionsGuard guard(OPT_LNT | FORMAT_JASMIN);
    Parsed p(w);
    // Preset so that the check after the call shows that the call itself stored ERR_NONE in the
    // context, apart from returning it.
    vt::lc()->status = -1;
    int rc = -1;
    std::string out = vt::captureStdout(
        [&] { rc = showAttributeCode_jasmin(vt::lc(), p.cf, p.code()); });
    EXPECT_EQ(rc, ERR_NONE);
    EXPECT_EQ(vt::lc()->status, ERR_NONE);
    EXPECT_EQ(out, "    .limit stack 2\n"
                   "    .limit locals 2\n"
                   ".line 5\n"
                   "    iload_1\n"
                   "    ifeq Label1\n"
                   "    iconst_1\n"
                   "    goto Label2\n"
                   ".line 7\n"
                   "Label1:\n"
                   "    iconst_0\n"
                   "Label2:\n"
                   "    ireturn");
  }
  {
    ClassWriter w = classA();
    uint16_t io = w.cls("java/io/IOException");
    // The row covers 0 up to 8 with its handler at 9. Offset 0 now needs a label, and labels are
    // numbered by rising offset, so 0, 8 and 9 become 1, 2 and 3, and the ifeq that named Label1
    // in the first block names Label2 here.
    addBody(w, kExample, {{0, 8, 9, io}},
            {w.lineNumberTable({{0, 5}, {8, 7}})});
    vt::OptionsGuard guard(OPT_LNT | FORMAT_JASMIN);
    Parsed p(w);
    std::string out = vt::captureStdout(
        [&] { showAttributeCode_jasmin(vt::lc(), p.cf, p.code()); });
    EXPECT_EQ(out,
              "    .limit stack 2\n"
              "    .limit locals 2\n"
              ".line 5\n"
              ".catch java/io/IOException from Label1 to Label2 using Label3\n"
              "Label1:\n"
              "    iload_1\n"
              "    ifeq Label2\n"
              "    iconst_1\n"
              "    goto Label3\n"
              ".line 7\n"
              "Label2:\n"
              "    iconst_0\n"
              "Label3:\n"
              "    ireturn");
  }
}

TEST(JasminCode, SingleReturnHasNoLabelAndNoNewline) {
  // Newlines stand between lines and not after the last one. The class listing supplies the
  // missing newline before its .end method line, so adding one here would leave a blank line
  // there.
  EXPECT_EQ(body({0xB1}), "    return");
}

// The assembler keeps .catch lines in the order it reads them, so they must
// come out in table order even when start_pc goes down: a row whose start is
// behind the offset of the row before it is written right after that row.
TEST(JasminCode, CatchLinesKeepTableOrder) {
  ClassWriter w = classA();
  uint16_t io = w.cls("java/io/IOException");
  uint16_t rt = w.cls("java/lang/RuntimeException");
  // Parentheses are needed: they give ten zero bytes, offsets 0 to 9, with the return then at 10.
  // Braces would give a vector of the two bytes 10 and 0.
  Bytes nops(10, 0x00);
  nops.push_back(0xB1);
  // Each row is start, end, handler, catch type. The second row starts at 2, but the first is only
  // written at 4, so both come out at 4; likewise the row starting at 5 waits for the one at 6.
  // Label1 is still defined at offset 2, with no .catch line beside it.
  addBody(w, nops,
          {{4, 6, 8, 0},
           {2, 6, 8, io},
           {6, 8, 9, 0},
           {5, 6, 9, rt},
           {6, 8, 8, io}});
  // labels: 2 -> 1, 4 -> 2, 5 -> 3, 6 -> 4, 8 -> 5, 9 -> 6
  EXPECT_EQ(body(w),
            "    nop\n"
            "    nop\n"
            "Label1:\n"
            "    nop\n"
            "    nop\n"
            ".catch all from Label2 to Label4 using Label5\n"
            ".catch java/io/IOException from Label1 to Label4 using Label5\n"
            "Label2:\n"
            "    nop\n"
            "Label3:\n"
            "    nop\n"
            ".catch all from Label4 to Label5 using Label6\n"
            ".catch java/lang/RuntimeException from Label3 to Label4 using "
            "Label6\n"
            ".catch java/io/IOException from Label4 to Label5 using Label5\n"
            "Label4:\n"
            "    nop\n"
            "    nop\n"
            "Label5:\n"
            "    nop\n"
            "Label6:\n"
            "    nop\n"
            "    return");
}

// A row whose place is inside an instruction is never written, and it moves
// no later row: each row follows the last row actually written.
TEST(JasminCode, ARowInsideAnInstructionMovesNoLaterRow) {
  // The walk visits only offsets where an instruction begins, here 0, 3 and 4, so a row whose
  // place is 1 is never reached.
  ClassWriter w = classA();
  uint16_t ex = w.cls("java/lang/Exception");
  // 0 sipush 7, 3 pop, 4 return
  const Bytes code = {0x11, 0x00, 0x07, 0x57, 0xB1};
  // The unwritten first row still has its offsets numbered: 1 takes the number 2, and as no
  // instruction begins there, the listing goes from Label1 to Label3. The end offset 5 equals the
  // code length, so Label5 stands after the last instruction.
  addBody(w, code, {{1, 4, 4, 0}, {0, 5, 3, ex}, {3, 5, 4, 0}});
  // labels: 0 -> 1, 1 -> 2, 3 -> 3, 4 -> 4, 5 -> 5
  EXPECT_EQ(body(w),
            ".catch java/lang/Exception from Label1 to Label5 using Label3\n"
            "Label1:\n"
            "    sipush 7\n"
            ".catch all from Label3 to Label5 using Label4\n"
            "Label3:\n"
            "    pop\n"
            "Label4:\n"
            "    return\n"
            "Label5:");
  // The row written last sets the place of the next: after a row at 3, the
  // rows from 2 (inside sipush on its own) and from 0 follow it at 3.
  ClassWriter v = classA();
  // Pool indices belong to one writer, so the second class needs its own entry and cannot borrow
  // the index made for w.
  uint16_t ex2 = v.cls("java/lang/Exception");
  // Labelled offsets are 0, 2, 3, 4 and 5. The last row starts at 0, which the walk has passed by
  // the time the first row is written at 3, so it is held back to 3 as well; its text still says
  // from Label1, because the place of a line does not change the range it names.
  addBody(v, code, {{3, 4, 4, ex2}, {2, 4, 4, 0}, {0, 5, 3, 0}});
  EXPECT_EQ(body(v), "Label1:\n"
                     "    sipush 7\n"
                     ".catch java/lang/Exception from Label3 to Label4 using "
                     "Label4\n"
                     ".catch all from Label2 to Label4 using Label4\n"
                     ".catch all from Label1 to Label5 using Label3\n"
                     "Label3:\n"
                     "    pop\n"
                     "Label4:\n"
                     "    return\n"
                     "Label5:");
}

// javac puts inner handlers first; every row must appear once, in table
// order, with the labels of its own offsets.
TEST(JasminCode, FixtureCatchLinesFollowTheExceptionTable) {
  // Local variable ranges take labels too, so the label table built below must be made under the
  // same options as the listing, or the numbers would not agree.
  vt::OptionsGuard guard(OPT_LVT | OPT_LNT | FORMAT_JASMIN);
  for (const char *name : {"Exceptions.class", "Exceptions$Resource.class"}) {
    SCOPED_TRACE(name);
    Parsed p(vt::fixture(name));
    // Fatal, because the loop below reads p.cf.
    ASSERT_NE(p.cf, nullptr);
    for (uint16_t i = 0; i < p.cf->methods_count; i++) {
      AttributeInfo *code = p.code(i);
      // Abstract and native methods have no Code attribute, and so nothing to compare.
      if (code == nullptr)
        continue;
      std::string out =
          vt::captureStdout([&] { showCode_jasmin(vt::lc(), p.cf, code); });
      std::vector<std::string> catches;
      std::istringstream lines(out);
      for (std::string line; std::getline(lines, line);)
        if (line.rfind(".catch ", 0) == 0)
          catches.push_back(line);

      // Rebuilds the numbering that the listing uses: scanForLabels gives the size, insertLabels
      // fills the table and returns how many entries are in use, and only then can getLabel look
      // an offset up. The extra element keeps the vector from being empty when a method has no
      // labels.
      std::vector<uint32_t> table(size_t(scanForLabels(vt::lc(), p.cf, code)) +
                                  1);
      int n = insertLabels(vt::lc(), p.cf, code, table.data());
      // Needs the table and the count n from insertLabels, so it can only be called after that.
      auto label = [&](uint32_t offset) {
        return "Label" + std::to_string(getLabel(table.data(), n, offset));
      };
      std::vector<std::string> expected;
      for (uint16_t r = 0; r < code->exception_table_length; r++) {
        const ExceptionTableEntry &e = code->exception_table[r];
        // Catch type 0 stands for every exception and has no pool entry, so it must be handled
        // before the pool is read.
        std::string type = "all";
        // The pool entry is read as a Class without a check, which holds only because the fixtures
        // are well-formed classes; the tests with broken entries use their own writers.
        if (e.catch_type != 0)
          type = cp_utf8(p.cf, p.cf->constant_pool[e.catch_type].name_index);
        expected.push_back(".catch " + type + " from " + label(e.start_pc) +
                           " to " + label(e.end_pc) + " using " +
                           label(e.handler_pc));
      }
      // Comparing whole vectors checks number, order and text together, so a missing, repeated or
      // moved row fails. A method without handlers compares two empty lists.
      EXPECT_EQ(catches, expected) << "method " << i;
    }
  }
}

// The directives of one offset come in the order .line, .var, .catch, label;
// a range ending at code_length puts a label after the last instruction.
TEST(JasminCode, DirectivesAtAnOffsetAndTheEndLabel) {
  // Two offsets carry several directives at once: offset 0 has a line, a variable and two rows,
  // and offset 2 has two lines and a variable, so each pair of neighbours in the order is seen.
  ClassWriter w = classA();
  uint16_t x = w.utf8("x");
  uint16_t type = w.utf8("I");
  uint16_t io = w.cls("java/io/IOException");
  Bytes lnt = w.lineNumberTable({{0, 10}, {2, 11}, {2, 12}});
  // A row is start, length, name, type, slot. The end label comes from start + length: 0 + 3 and 2
  // + 1 both give 3, the code length, so both variables end at the label behind the return.
  Bytes lvt = w.localVariableTable({{0, 3, x, type, 0}, {2, 1, x, type, 1}});
  // 0 iconst_0, 1 istore_0, 2 return; rows at 0 in table order
  addBody(w, {0x03, 0x3B, 0xB1}, {{0, 2, 2, 0}, {0, 3, 2, io}}, {lnt, lvt});
  // labels: 0 -> 1, 2 -> 2, 3 -> 3
  EXPECT_EQ(body(w), ".line 10\n"
                     ".var 0 is x I from Label1 to Label3\n"
                     ".catch all from Label1 to Label2 using Label2\n"
                     ".catch java/io/IOException from Label1 to Label3 using "
                     "Label2\n"
                     "Label1:\n"
                     "    iconst_0\n"
                     "    istore_0\n"
                     ".line 11\n"
                     ".line 12\n"
                     ".var 1 is x I from Label2 to Label3\n"
                     "Label2:\n"
                     "    return\n"
                     "Label3:");
}

// -n lnt and -n lvt: the tables go, .catch lines stay, and without the
// local-variable table its ranges take no label.
TEST(JasminCode, DebuggingTablesFollowTheOptions) {
  // With local variables the labelled offsets are 0, 1 and 3, so the handler at 3 is Label3.
  // Without them offset 1 drops out and the same handler becomes Label2. The .catch line therefore
  // changes its text although the exception row does not.
  ClassWriter w = classA();
  uint16_t x = w.utf8("x");
  uint16_t type = w.utf8("I");
  Bytes lnt = w.lineNumberTable({{0, 4}});
  Bytes lvt = w.localVariableTable({{1, 2, x, type, 0}});
  addBody(w, {0x03, 0x3B, 0x00, 0xB1}, {{0, 3, 3, 0}}, {lnt, lvt});
  struct Case {
    int options;
    std::string text;
  };
  const std::vector<Case> cases = {
      {OPT_LNT | OPT_LVT,
       ".line 4\n.catch all from Label1 to Label3 using Label3\nLabel1:\n"
       "    iconst_0\n.var 0 is x I from Label2 to Label3\nLabel2:\n"
       "    istore_0\n    nop\nLabel3:\n    return"},
      {OPT_LNT,
       ".line 4\n.catch all from Label1 to Label2 using Label2\nLabel1:\n"
       "    iconst_0\n    istore_0\n    nop\nLabel2:\n    return"},
      {OPT_LVT, ".catch all from Label1 to Label3 using Label3\nLabel1:\n"
                "    iconst_0\n.var 0 is x I from Label2 to Label3\nLabel2:\n"
                "    istore_0\n    nop\nLabel3:\n    return"},
      {0, ".catch all from Label1 to Label2 using Label2\nLabel1:\n"
          "    iconst_0\n    istore_0\n    nop\nLabel2:\n    return"},
  };
  // One writer serves all four cases: body() only reads it and parses the class again under the
  // options of the case.
  for (const Case &k : cases)
    EXPECT_EQ(body(w, k.options), k.text) << "options " << k.options;
}

TEST(JasminCode, OnlyFirstLineAndVariableTablesAreRead) {
  ClassWriter w = classA();
  uint16_t x = w.utf8("x");
  uint16_t y = w.utf8("y");
  uint16_t type = w.utf8("I");
  Bytes lnt1 = w.lineNumberTable({{0, 1}});
  Bytes lvt1 = w.localVariableTable({{0, 2, x, type, 0}});
  Bytes lnt2 = w.lineNumberTable({{0, 2}, {1, 3}});
  // If this second table were read, its rows would need a label at offset 1. The expected text has
  // labels for 0 and 2 only, so the test also shows that an ignored table takes no label numbers.
  Bytes lvt2 = w.localVariableTable({{0, 1, y, type, 1}, {1, 1, y, type, 2}});
  addBody(w, {0x00, 0xB1}, {}, {lnt1, lvt1, lnt2, lvt2});
  EXPECT_EQ(body(w), ".line 1\n.var 0 is x I from Label1 to Label2\nLabel1:\n"
                     "    nop\n    return\nLabel2:");
}

// Instructions with operands other than labels, each alone in a body.
TEST(JasminCode, OperandForms) {
  // All constants are made before any body, which keeps their indices below 256 as the one-byte
  // ldc operand requires. Add new constants with that limit in mind.
  ClassWriter w = classA();
  uint16_t integer = w.integer(-7);
  uint16_t str = w.string("a\"b\n");
  uint16_t big = w.longValue(-1234567890123);
  uint16_t dbl = w.doubleBits(0x3FF8000000000000); // 1.5
  uint16_t field =
      w.fieldref("java/lang/System", "out", "Ljava/io/PrintStream;");
  uint16_t method =
      w.methodref("java/io/PrintStream", "println", "(Ljava/lang/String;)V");
  uint16_t imethod =
      w.interfaceMethodref("java/util/List", "add", "(Ljava/lang/Object;)Z");
  uint16_t cls = w.cls("java/lang/StringBuilder");
  uint16_t arr = w.cls("[[I");
  struct Case {
    Bytes code;
    std::string text;
  };
  // The cases mark where operands are signed and where not. Byte 0xFF is -1 for bipush but slot
  // 255 for iload, and 0xFED4 is 65236 - 65536 = -300 for sipush. After wide, a slot has 16 bits,
  // so 0xFFFF is 65535, while the iinc amount stays signed and 0xFFFF there is -1. For newarray, 4
  // to 11 are the defined types, so 3 and 12 test both sides of that range.
  const std::vector<Case> cases = {
      {{0x10, 0xFF}, "    bipush -1"},
      {{0x10, 0x7F}, "    bipush 127"},
      {{0x11, 0xFE, 0xD4}, "    sipush -300"},
      {{0x11, 0x7F, 0xFF}, "    sipush 32767"},
      {{0x12, lo(integer)}, "    ldc -7"},
      {{0x12, lo(str)}, "    ldc \"a\\\"b\\n\""},
      {{0x13, hi(str), lo(str)}, "    ldc_w \"a\\\"b\\n\""},
      {{0x14, hi(big), lo(big)}, "    ldc2_w -1234567890123"},
      {{0x14, hi(dbl), lo(dbl)}, "    ldc2_w 1.500000"},
      {{0x15, 0xFF}, "    iload 255"},
      {{0x18, 0x04}, "    dload 4"},
      {{0x3A, 0x80}, "    astore 128"},
      {{0xA9, 0x02}, "    ret 2"},
      {{0x84, 0x01, 0xFF}, "    iinc 1 -1"},
      {{0x84, 0xFF, 0x7F}, "    iinc 255 127"},
      {{0xC4, 0x15, 0x01, 0x2C}, "    iload 300"},
      {{0xC4, 0x3A, 0xFF, 0xFF}, "    astore 65535"},
      {{0xC4, 0xA9, 0x01, 0x00}, "    ret 256"},
      {{0xC4, 0x84, 0x01, 0x2C, 0xFF, 0xFF}, "    iinc 300 -1"},
      {{0xC4, 0x84, 0x00, 0x01, 0x03, 0xE8}, "    iinc 1 1000"},
      {{0xC4, 0x00}, "    nop"},
      {{0xB2, hi(field), lo(field)},
       "    getstatic java/lang/System/out Ljava/io/PrintStream;"},
      {{0xB5, hi(field), lo(field)},
       "    putfield java/lang/System/out Ljava/io/PrintStream;"},
      {{0xB6, hi(method), lo(method)},
       "    invokevirtual java/io/PrintStream/println(Ljava/lang/String;)V"},
      {{0xB8, hi(method), lo(method)},
       "    invokestatic java/io/PrintStream/println(Ljava/lang/String;)V"},
      {{0xB9, hi(imethod), lo(imethod), 0x02, 0x00},
       "    invokeinterface java/util/List/add(Ljava/lang/Object;)Z 2"},
      {{0xBB, hi(cls), lo(cls)}, "    new java/lang/StringBuilder"},
      {{0xBD, hi(cls), lo(cls)}, "    anewarray java/lang/StringBuilder"},
      {{0xC0, hi(arr), lo(arr)}, "    checkcast [[I"},
      {{0xC1, hi(cls), lo(cls)}, "    instanceof java/lang/StringBuilder"},
      {{0xC5, hi(arr), lo(arr), 0x02}, "    multianewarray [[I 2"},
      {{0xBC, 0x04}, "    newarray boolean"},
      {{0xBC, 0x05}, "    newarray char"},
      {{0xBC, 0x06}, "    newarray float"},
      {{0xBC, 0x07}, "    newarray double"},
      {{0xBC, 0x08}, "    newarray byte"},
      {{0xBC, 0x09}, "    newarray short"},
      {{0xBC, 0x0A}, "    newarray int"},
      {{0xBC, 0x0B}, "    newarray long"},
      {{0xBC, 0x03}, "    newarray *unknown type*"},
      {{0xBC, 0x0C}, "    newarray *unknown type*"},
      {{0xBA}, "    xxxunusedxxx"},
      {{0xCA}, "    breakpoint"},
      {{0xCB}, "    NO_OPCODE"},
      {{0xFF}, "    impdep2"},
  };
  for (const Case &k : cases) {
    // A fresh copy for each case, so that its body is method 0, the one that body() prints, and
    // the pool indices taken from w remain valid.
    ClassWriter copy = w;
    addBody(copy, k.code);
    EXPECT_EQ(body(copy), k.text);
  }
  // Undefined opcodes step one byte and the walk goes on.
  ClassWriter copy = w;
  // Three one-byte instructions: if 0xFE or 0xCB took an operand, the return at offset 2 would be
  // swallowed and its line would be missing.
  addBody(copy, {0xFE, 0xCB, 0xB1});
  EXPECT_EQ(body(copy), "    impdep1\n    NO_OPCODE\n    return");
}

// ldc operands in the forms the assembler turns back into the same
// constant: its words for NaN and the infinities, a refused number for any
// other NaN, class literals in internal and descriptor form, and names and
// strings with \u escapes above 0x7F.
TEST(JasminCode, LoadableConstantsReassemble) {
  ClassWriter w = classA();
  struct Case {
    uint16_t index;
    // Chooses the opcode: true for long and double constants, which take ldc2_w with a two-byte
    // index, false for those that fit ldc.
    bool wide;
    std::string text;
  };
  // Only the bit patterns 0x7FF8000000000000 and 0x7FC00000 get the plain NaN words; any other NaN
  // adds its bits in parentheses so that it is not silently turned into the standard one. In the
  // string case the bytes C3 A9 decode to 0xC0 + 0x29 = 0xE9, printed as an escape, and C0 80, the
  // class file form of a zero character, is printed as an octal escape.
  const std::vector<Case> cases = {
      {w.doubleBits(0x7FF8000000000000), true, "ldc2_w +DoubleNaN"},
      {w.doubleBits(0xFFF8000000000000), true,
       "ldc2_w +DoubleNaN(0xFFF8000000000000)"},
      {w.doubleBits(0x7FF0000000000001), true,
       "ldc2_w +DoubleNaN(0x7FF0000000000001)"},
      {w.doubleBits(0x7FF0000000000000), true, "ldc2_w +DoubleInfinity"},
      {w.doubleBits(0xFFF0000000000000), true, "ldc2_w -DoubleInfinity"},
      {w.doubleBits(0x3DD257B4D002790D), true, "ldc2_w 6.673E-11"},
      {w.doubleBits(0x8000000000000000), true, "ldc2_w -0.000000"},
      {w.floatBits(0x7FC00000), false, "ldc +FloatNaN"},
      {w.floatBits(0xFFC00000), false, "ldc +FloatNaN(0xFFC00000)"},
      {w.floatBits(0x7F800001), false, "ldc +FloatNaN(0x7F800001)"},
      {w.floatBits(0x7F800000), false, "ldc +FloatInfinity"},
      {w.floatBits(0xFF800000), false, "ldc -FloatInfinity"},
      {w.floatBits(0x00000001), false, "ldc 1.0E-45"},
      {w.cls("java/lang/String"), false, "ldc java/lang/String"},
      {w.cls("Outer$Inner"), false, "ldc Outer$Inner"},
      {w.cls("[I"), false, "ldc [I"},
      {w.cls("[[Ljava/lang/String;"), false, "ldc [[Ljava/lang/String;"},
      {w.cls("p/Caf\xC3\xA9"), false, "ldc p/Caf\\u00E9"},
      {w.string("\xC3\xA9\xC3\xBF\xE2\x82\xAC\xC0\x80"), false,
       "ldc \"\\u00E9\\u00FF\\u20AC\\000\""},
  };
  for (const Case &k : cases) {
    ClassWriter copy = w;
    // ldc2_w is followed by both index bytes, ldc by the low byte alone, which is enough while
    // this pool stays under 256 entries.
    if (k.wide)
      addBody(copy, {0x14, hi(k.index), lo(k.index)});
    else
      addBody(copy, {0x12, lo(k.index)});
    EXPECT_EQ(body(copy), "    " + k.text);
  }
  // ldc_w takes the same text.
  ClassWriter copy = w;
  // Index 8 is the float 0xFFC00000, the NaN with the sign bit set. The position is fixed by hand,
  // so a case put in before it would make this check look at another constant.
  addBody(copy, {0x13, hi(cases[8].index), lo(cases[8].index)});
  EXPECT_EQ(body(copy), "    ldc_w +FloatNaN(0xFFC00000)");
}

// Constant-pool operands that name no entry, or an entry of the wrong kind,
// write nothing for the piece they cannot name.
TEST(JasminCode, PoolOperandsOfTheWrongKindWriteNothing) {
  ClassWriter w = classA();
  uint16_t integer = w.integer(1);
  uint16_t text = w.utf8("I");
  // Borrows the Class entry for java/lang/Object, an entry that is valid in itself and becomes
  // wrong only where a NameAndType is expected.
  uint16_t object = w.superClass;
  // a Fieldref whose class and NameAndType are both Utf8 entries
  Bytes e1 = {cfw::TAG_FIELDREF, hi(text), lo(text), hi(text), lo(text)};
  // With neither half readable, only the slash between class and name is left, which shows that
  // separators are written whether or not the pieces around them are.
  uint16_t badBoth = w.rawEntry(e1);
  // a Fieldref whose NameAndType index names a Class
  Bytes e2 = {cfw::TAG_FIELDREF, hi(object), lo(object), hi(object),
              lo(object)};
  // The class half is good and is still printed, so the text stops after the slash: one bad half
  // does not suppress the other.
  uint16_t badType = w.rawEntry(e2);
  // a NameAndType whose name is an Integer
  Bytes e3 = {cfw::TAG_NAME_AND_TYPE, hi(integer), lo(integer), hi(text),
              lo(text)};
  // Wrong one level further down: the NameAndType has the right kind, but its name index leads to
  // an Integer. The descriptor is a proper Utf8 entry.
  uint16_t badName = w.rawEntry(e3);
  Bytes e4 = {cfw::TAG_FIELDREF, hi(object), lo(object), hi(badName),
              lo(badName)};
  // The Fieldref through which the broken NameAndType is reached. It prints the class, the slash,
  // no name, then a space and the descriptor I, so the gap is where the name would stand.
  uint16_t badNameRef = w.rawEntry(e4);
  // a Class whose name is an Integer
  Bytes e5 = {cfw::TAG_CLASS, hi(integer), lo(integer)};
  // Right kind of entry, wrong kind of name. An instruction taking a class operand must check the
  // name as well as the tag, and then prints nothing after its own name.
  uint16_t badClass = w.rawEntry(e5);
  const uint16_t past = 0x7FFF; // far behind the last entry
  struct Case {
    Bytes code;
    std::string text;
  };
  // Covers index 0, which names no entry, indices past the end, and entries of another kind. Where
  // a count follows the missing name, as in invokeinterface and multianewarray, both spaces
  // remain, hence the double space before the 1. The ldc case with 0xFF depends on the pool ending
  // before index 255.
  const std::vector<Case> cases = {
      {{0xB2, hi(past), lo(past)}, "    getstatic "},
      {{0xB2, 0xFF, 0xFF}, "    getstatic "},
      {{0xB2, 0x00, 0x00}, "    getstatic "},
      {{0xB2, hi(integer), lo(integer)}, "    getstatic "},
      {{0xB2, hi(badBoth), lo(badBoth)}, "    getstatic /"},
      {{0xB4, hi(badType), lo(badType)}, "    getfield java/lang/Object/"},
      {{0xB2, hi(badNameRef), lo(badNameRef)},
       "    getstatic java/lang/Object/ I"},
      {{0xB6, hi(integer), lo(integer)}, "    invokevirtual "},
      {{0xB9, hi(past), lo(past), 0x01, 0x00}, "    invokeinterface  1"},
      {{0xBB, hi(text), lo(text)}, "    new "},
      {{0xBB, hi(badClass), lo(badClass)}, "    new "},
      {{0xC0, hi(past), lo(past)}, "    checkcast "},
      {{0xC5, hi(integer), lo(integer), 0x01}, "    multianewarray  1"},
      {{0x12, 0xFF}, "    ldc "},
      {{0x12, 0x00}, "    ldc "},
      {{0x13, 0xFF, 0xFF}, "    ldc_w "},
  };
  for (const Case &k : cases) {
    ClassWriter copy = w;
    addBody(copy, k.code);
    EXPECT_EQ(body(copy), k.text);
  }
  // A catch type that is no Class names nothing either.
  ClassWriter copy = w;
  // The index is that of a Utf8 entry. It is not 0, so the line must not say all; the name is left
  // empty and two spaces remain between .catch and from.
  addBody(copy, {0x00, 0xB1}, {{0, 1, 1, text}});
  EXPECT_EQ(body(copy), ".catch  from Label1 to Label2 using Label2\n"
                        "Label1:\n    nop\nLabel2:\n    return");
}

// Branch distances count from the opcode of the branch itself: 3 + 15 = 18 for ifnonnull and 11 -
// 11 = 0 for jsr_w. The targets 0, 16 and 18 become labels 1, 2 and 3. The goto occupies 17 to 19,
// so no line begins at 18 and Label3 is named without being defined.
TEST(JasminCode, BranchesNameTheirTargetLabels) {
  // Every branch form, a backward target, and a target inside an
  // instruction: that label has a number but no definition.
  Bytes code = concat({{0xC6, 0x00, 0x10, 0xC7, 0x00, 0x0F, 0xC8},
                       be4(10),
                       {0xC9},
                       be4(-11),
                       {0x00, 0xA7, 0xFF, 0xFF, 0xB1}});
  // offsets: 0 ifnull, 3 ifnonnull, 6 goto_w, 11 jsr_w, 16 nop, 17 goto -1,
  // 20 return; targets 16, 18 (inside goto), 16, 0, 16
  EXPECT_EQ(body(code), "Label1:\n"
                        "    ifnull Label2\n"
                        "    ifnonnull Label3\n"
                        "    goto_w Label2\n"
                        "    jsr_w Label1\n"
                        "Label2:\n"
                        "    nop\n"
                        "    goto Label2\n"
                        "    return");
}

// A wide instruction is one line under the name of the opcode it widens,
// with the directives and label of the prefix's offset; a target inside it
// keeps its number without a definition.
TEST(JasminCode, WideInstructionTakesThePrefixOffset) {
  ClassWriter w = classA();
  Bytes lnt = w.lineNumberTable({{3, 9}, {4, 99}});
  // 0 ifeq +3 (3), 3 wide iinc 300 -1, 9 goto -5 (4, inside), 12 return
  addBody(w,
          {0x99, 0x00, 0x03, 0xC4, 0x84, 0x01, 0x2C, 0xFF, 0xFF, 0xA7, 0xFF,
           0xFB, 0xB1},
          {}, {lnt});
  // The goto at 9 with distance 0xFFFB, that is -5, names offset 4. Label2 is therefore used but
  // never defined, while Label1 stands at the prefix at 3.
  EXPECT_EQ(body(w), "    ifeq Label1\n"
                     ".line 9\n"
                     "Label1:\n"
                     "    iinc 300 -1\n"
                     "    goto Label2\n"
                     "    return");
}

TEST(JasminCode, Switches) {
  // Switch operands begin at a multiple of four from the start of the code, so the filler after an
  // opcode at offset n is 3 - n % 4 bytes: 3, 2, 1 and 0 for offsets 0 to 3. The cases place the
  // switch at each of these four positions.
  const Bytes pad1 = {0x00}, pad2 = {0x00, 0x00}, pad3 = {0x00, 0x00, 0x00};
  struct Case {
    const char *what;
    Bytes code;
    std::string text;
  };
  // Targets are relative to the switch opcode, so in the last case 3 + 33 = 36 is the first nop
  // after the table. The keys of a lookupswitch are padded to five characters after an indent of
  // eight: -1 gets three extra spaces, while -100000 and 123456 are longer and run over. A
  // tableswitch has high - low + 1 rows, so -1 and -2 give none and the switch is still valid.
  const std::vector<Case> cases = {
      // at 0, pad 3: default +32, low 0, high 2, rows +28 +29 +30
      {"tableswitch of three rows",
       concat({{0xAA},
               pad3,
               be4(32),
               be4(0),
               be4(2),
               be4(28),
               be4(29),
               be4(30),
               {0x00, 0x00, 0x00, 0x00, 0xB1}}),
       "    tableswitch 0  ;high = 2\n"
       "          Label1\n"
       "          Label2\n"
       "          Label3\n"
       "        default : Label4\n"
       "Label1:\n    nop\nLabel2:\n    nop\nLabel3:\n    nop\n    nop\n"
       "Label4:\n    return"},
      // at 1, pad 2: default +15, low -1, high -2: no rows
      {"tableswitch with low above high",
       concat({{0x00, 0xAA}, pad2, be4(15), be4(-1), be4(-2), {0xB1}}),
       "    nop\n"
       "    tableswitch -1  ;high = -2\n"
       "        default : Label1\n"
       "Label1:\n    return"},
      // at 2, pad 1: default +10, no pairs
      {"lookupswitch without pairs",
       concat({{0x00, 0x00, 0xAB}, pad1, be4(10), be4(0), {0xB1}}),
       "    nop\n    nop\n"
       "    lookupswitch\n"
       "        default : Label1\n"
       "Label1:\n    return"},
      // at 3, pad 0: default +35, three pairs to 36, 37 and 38
      {"lookupswitch with pairs",
       concat({{0x00, 0x00, 0x00, 0xAB},
               be4(35),
               be4(3),
               be4(-100000),
               be4(33),
               be4(-1),
               be4(34),
               be4(123456),
               be4(35),
               {0x00, 0x00, 0xB1}}),
       "    nop\n    nop\n    nop\n"
       "    lookupswitch\n"
       "        -100000 : Label1\n"
       "           -1 : Label2\n"
       "        123456 : Label3\n"
       "        default : Label3\n"
       "Label1:\n    nop\nLabel2:\n    nop\nLabel3:\n    return"},
  };
  for (const Case &k : cases) {
    // The expected text alone does not tell which case failed, so its name is added to the failure
    // message.
    SCOPED_TRACE(k.what);
    EXPECT_EQ(body(k.code), k.text);
  }
}

// An instruction that cannot be complete (cut off by the end of the code,
// or a switch whose counts make no table) ends the body: what came before
// is written, it is not, and a label at code_length is still defined.
TEST(JasminCode, MalformedInstructionEndsTheBody) {
  const Bytes pad2 = {0x00, 0x00};
  struct Case {
    const char *what;
    Bytes code;
    std::string text;
  };
  // For the switches, the counts are held against the bytes left. Low 0 and high 2 ask for 3 rows,
  // 12 bytes, with 5 left; one lookupswitch pair asks for 8, again with 5 left. Low 5 and high 3
  // give 3 - 5 + 1 = -1 rows, one step beyond the empty table that the switch test accepts. When
  // the very first instruction is cut off, the body is empty text.
  const std::vector<Case> cases = {
      {"sipush cut off", {0x00, 0x11, 0x01}, "    nop"},
      {"first instruction cut off", {0x11, 0x01}, ""},
      {"invokeinterface cut off", {0x00, 0xB9, 0x00, 0x01, 0x01}, "    nop"},
      {"wide in the last byte", {0x00, 0xC4}, "    nop"},
      {"wide iinc cut off", {0x00, 0xC4, 0x84, 0x00, 0x01, 0x00}, "    nop"},
      {"wide iload cut off", {0x00, 0xC4, 0x15, 0x00}, "    nop"},
      {"tableswitch head cut off",
       concat({{0x00, 0xAA}, pad2, be4(15), be4(0)}), "    nop"},
      {"tableswitch rows past the end",
       concat({{0x00, 0xAA}, pad2, be4(15), be4(0), be4(2), be4(15), {0xB1}}),
       "    nop"},
      {"tableswitch with high below low - 1",
       concat({{0x00, 0xAA}, pad2, be4(15), be4(5), be4(3), {0xB1}}),
       "    nop"},
      {"lookupswitch with a negative count",
       concat({{0x00, 0xAB}, pad2, be4(11), be4(-1), {0xB1}}), "    nop"},
      {"lookupswitch pairs past the end",
       concat({{0x00, 0xAB}, pad2, be4(11), be4(1), be4(0), {0xB1}}),
       "    nop"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(body(k.code), k.text);
  }
  // The exception row ends at code_length, behind the cut-off goto.
  EXPECT_EQ(body({0x00, 0xA7, 0x00}, {{0, 3, 0, 0}}),
            ".catch all from Label1 to Label2 using Label1\n"
            "Label1:\n    nop\nLabel2:");
}

// --- The class listing ------------------------------------------------------

std::string header() {
  // Captures the leading comment from the function that prints it, so that the tests do not have
  // to spell out its text and a change of its wording does not touch them.
  return vt::captureStdout([] { print_info_jasmin(vt::lc(), stdout); });
}

// What showClassFile_jasmin writes after the comment header.
std::string listing(const ClassWriter &w, int opts = OPT_LVT | OPT_LNT) {
  vt::OptionsGuard guard(opts | FORMAT_JASMIN);
  Parsed p(w);
  if (p.cf == nullptr)
    return "<unreadable>";
  // Preset for the same reason as in the code tests; HelloWorkedExample reads the status after
  // this function has returned.
  vt::lc()->status = -1;
  int rc = -1;
  std::string out =
      vt::captureStdout([&] { rc = showClassFile_jasmin(vt::lc(), p.cf); });
  EXPECT_EQ(rc, ERR_NONE);
  // Taken while the guard is still in force, so the header is printed under the same options as
  // the listing it is compared with.
  std::string head = header();
  EXPECT_EQ(out.substr(0, head.size()), head);
  return out.substr(head.size());
}

// What the listing says for a writer whose version was left alone. It ends with an empty line;
// after it comes either a .source line or, in a class without a source file, one more empty line
// in its place.
const char *const kVersion52 = "\n;Classfile version:\n;    Major: 52\n"
                               ";    Minor: 0\n\n";

TEST(JasminClass, HelloWorkedExample) {
  ClassWriter w;
  // Sets a version of its own, 45.3, which shows that major and minor are both taken from the
  // class; the tests below keep the writer's default.
  w.minor = 3;
  w.major = 45;
  w.access = 0x0021;
  w.thisClass = w.cls("Hello");
  w.superClass = w.cls("java/lang/Object");
  uint16_t max = w.utf8("MAX");
  uint16_t intType = w.utf8("I");
  uint16_t ten = w.integer(10);
  Bytes value = w.constantValue(ten);
  // The ConstantValue attribute holds a pool index, and the listing follows it to the Integer and
  // prints 10, not the index.
  w.fields.push_back({0x0018, max, intType, {value}});
  uint16_t init = w.utf8("<init>");
  uint16_t voidType = w.utf8("()V");
  Bytes initCode = w.code(1, 1, {0xB1});
  w.methods.push_back({0x0001, init, voidType, {initCode}});
  uint16_t main = w.utf8("main");
  uint16_t mainType = w.utf8("([Ljava/lang/String;)V");
  uint16_t io = w.cls("java/io/IOException");
  // Exceptions comes before Code in this method. MethodBlocks has one with the two the other way
  // round, and the .throws lines still come first there.
  Bytes throws = w.exceptions({io});
  Bytes mainCode = w.code(2, 1, {0xB1});
  w.methods.push_back({0x0009, main, mainType, {throws, mainCode}});
  uint16_t source = w.utf8("Hello.java");
  w.attributes.push_back(w.sourceFile(source));
  EXPECT_EQ(listing(w), "\n"
                        ";Classfile version:\n"
                        ";    Major: 45\n"
                        ";    Minor: 3\n"
                        "\n"
                        ".source Hello.java\n"
                        ".class  public Hello\n"
                        "; ACC_SUPER bit is set\n"
                        ".super  java/lang/Object\n"
                        "\n"
                        ".field static final MAX I = 10\n"
                        "\n"
                        "; >> METHOD 1 <<\n"
                        ".method public <init>()V\n"
                        "    .limit stack 1\n"
                        "    .limit locals 1\n"
                        "    return\n"
                        ".end method\n"
                        "\n"
                        "; >> METHOD 2 <<\n"
                        ".method public static main([Ljava/lang/String;)V\n"
                        "    .throws java/io/IOException\n"
                        "\n"
                        "    .limit stack 2\n"
                        "    .limit locals 1\n"
                        "    return\n"
                        ".end method\n");
  // Valid only right after listing(), which sets the status to -1 before the call.
  EXPECT_EQ(vt::lc()->status, ERR_NONE);
}

// The class directives and the blank lines between the sections, for
// classes with and without interfaces, fields and methods.
TEST(JasminClass, ClassDirectivesAndBlankLines) {
  // Each case starts from the same small class and lets build change it, so the text states only
  // what differs after the version comment.
  struct Case {
    const char *what;
    std::function<void(ClassWriter &)> build;
    std::string text; // after the version comment
  };
  // The access flag 0x0002 makes the field private, and every field has type I, so the cases
  // differ only in which sections are present.
  auto field = [](ClassWriter &w, const char *name) {
    uint16_t n = w.utf8(name);
    uint16_t d = w.utf8("I");
    w.fields.push_back({0x0002, n, d, {}});
  };
  // An abstract method is the shortest block a method can give: its header comment, the .method
  // line and .end method, with no .limit lines to distract from the blank lines around it.
  auto abstractMethod = [](ClassWriter &w) {
    uint16_t n = w.utf8("f");
    uint16_t d = w.utf8("()V");
    w.methods.push_back({0x0401, n, d, {}});
  };
  // Builders that use the two helpers capture them by reference, so they may only run while this
  // test body is active, as they do in the loop below. Access 0x700E sets six bits, none of which
  // is public, final, abstract, interface or ACC_SUPER, so the .class line has the name alone.
  const std::vector<Case> cases = {
      {"no source file, no ACC_SUPER, no members",
       [](ClassWriter &w) { w.access = 0x0001; },
       "\n.class  public A\n.super  java/lang/Object\n"},
      {"source file after another class attribute",
       [](ClassWriter &w) {
         uint16_t other = w.utf8("Other");
         // An attribute of an unknown name with three bytes of data comes first: the source file
         // has to be found by name, not by position.
         w.attributes.push_back(ClassWriter::attribute(other, {1, 2, 3}));
         uint16_t s = w.utf8("A.java");
         w.attributes.push_back(w.sourceFile(s));
       },
       ".source A.java\n.class  public A\n; ACC_SUPER bit is set\n"
       ".super  java/lang/Object\n"},
      {"only the first source file",
       [](ClassWriter &w) {
         uint16_t s1 = w.utf8("One.java");
         uint16_t s2 = w.utf8("Two.java");
         // Both names are in the pool and both attributes are well formed, so only their order
         // decides which one becomes the .source line.
         w.attributes.push_back(w.sourceFile(s1));
         w.attributes.push_back(w.sourceFile(s2));
       },
       ".source One.java\n.class  public A\n; ACC_SUPER bit is set\n"
       ".super  java/lang/Object\n"},
      {"interface", [](ClassWriter &w) { w.access = 0x0601; },
       "\n.interface public abstract A\n.super  java/lang/Object\n"},
      {"final class with super 0",
       [](ClassWriter &w) {
         w.access = 0x0031;
         // Index 0 means no superclass in the file, yet the assembler needs a .super line, and the
         // listing writes java/lang/Object for it.
         w.superClass = 0;
       },
       "\n.class  public final A\n; ACC_SUPER bit is set\n"
       ".super  java/lang/Object\n"},
      {"no modifier words besides public, final and abstract",
       [](ClassWriter &w) { w.access = 0x700E; },
       "\n.class  A\n.super  java/lang/Object\n"},
      {"flag 0x8000 alone: no module comment",
       [](ClassWriter &w) { w.access = 0x8001; },
       "\n.class  public A\n.super  java/lang/Object\n"},
      {"an attribute named Module in a classic pool: no module comment",
       [](ClassWriter &w) {
         w.access = 0x8000;
         // Here the flag and the attribute name both point to a module, but the pool has no Module
         // constant, so neither of them is enough to bring the comment out.
         w.attributes.push_back(ClassWriter::attribute(w.utf8("Module"), {}));
       },
       "\n.class  A\n.super  java/lang/Object\n"},
      {"a module: its Module attribute names a Module constant",
       [](ClassWriter &w) {
         w.access = 0x8000;
         uint16_t m = w.modulePackage(cfw::TAG_MODULE, "m");
         // The body is eight 16-bit values: the index of the Module constant, then flags, version
         // and five counts, all zero. The index is what sets this case apart from the one before
         // it.
         w.attributes.push_back(ClassWriter::attribute(
             w.utf8("Module"),
             {hi(m), lo(m), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
       },
       "; A module declaration: the Jasmin syntax has no module directive,\n"
       "; so the module itself (its Module attribute) is not listed.\n"
       "\n.class  A\n.super  java/lang/Object\n"},
      {"interfaces only: the last line ends too (the assembler needs it)",
       [](ClassWriter &w) {
         w.access = 0x0001;
         // The .implements lines follow .super directly, without a blank line, and the last of
         // them ends with a newline even though no section follows.
         w.interfaces = {w.cls("p/I"), w.cls("p/J")};
       },
       "\n.class  public A\n.super  java/lang/Object\n.implements p/I\n"
       ".implements p/J\n"},
      {"interfaces and fields",
       [&](ClassWriter &w) {
         w.access = 0x0001;
         w.interfaces = {w.cls("p/I")};
         // With interfaces present there is no blank line before the first field; without them
         // there is one. The next cases show the same for methods.
         field(w, "x");
       },
       "\n.class  public A\n.super  java/lang/Object\n.implements p/I\n"
       ".field private x I\n"},
      {"interfaces and methods without fields",
       [&](ClassWriter &w) {
         w.access = 0x0001;
         w.interfaces = {w.cls("p/I")};
         // The method block follows the last .implements line at once, whereas the blank line
         // between fields and methods appears only when there are fields.
         abstractMethod(w);
       },
       "\n.class  public A\n.super  java/lang/Object\n.implements p/I\n"
       "; >> METHOD 1 <<\n.method public abstract f()V\n.end method\n"},
      {"fields without methods",
       [&](ClassWriter &w) {
         w.access = 0x0001;
         // Two fields stand on adjacent lines, and no blank line follows the last one when there
         // are no methods.
         field(w, "x");
         field(w, "y");
       },
       "\n.class  public A\n.super  java/lang/Object\n\n"
       ".field private x I\n.field private y I\n"},
      {"fields and methods",
       [&](ClassWriter &w) {
         w.access = 0x0001;
         // The blank line after the field belongs to the method section: it is the one thing that
         // the field part gains over a class with fields only.
         field(w, "x");
         abstractMethod(w);
       },
       "\n.class  public A\n.super  java/lang/Object\n\n"
       ".field private x I\n\n"
       "; >> METHOD 1 <<\n.method public abstract f()V\n.end method\n"},
      {"methods only",
       [&](ClassWriter &w) {
         w.access = 0x0001;
         abstractMethod(w);
       },
       "\n.class  public A\n.super  java/lang/Object\n\n"
       "; >> METHOD 1 <<\n.method public abstract f()V\n.end method\n"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // The writer's default flags include public and ACC_SUPER, as the source file cases show.
    // Builders that want no ACC_SUPER comment therefore set the access themselves.
    ClassWriter w = classA();
    k.build(w);
    EXPECT_EQ(listing(w), kVersion52 + k.text);
  }
}

TEST(JasminClass, FieldConstantValues) {
  ClassWriter w = classA();
  w.access = 0x0001;
  struct Row {
    uint16_t access;
    const char *name, *type;
    int value; // pool index of the constant, 0 for none
  };
  // The smallest long is written as a subtraction, because 9223372036854775808 does not fit a
  // signed 64-bit literal and the minus sign would be applied too late. The constants enter the
  // pool while this list is built, so the loop below only needs their indices.
  std::vector<Row> rows = {
      {0x0019, "I1", "I", w.integer(-5)},
      {0x0019, "J1", "J", w.longValue(-9223372036854775807 - 1)},
      {0x0019, "F1", "F", w.floatBits(0x3FC00000)},          // 1.5
      {0x0019, "D1", "D", w.doubleBits(0x7FF8000000000000)}, // NaN
      {0x0019, "S1", "Ljava/lang/String;", w.string("tab\there \"q\" \\")},
      {0x0019, "S2", "Ljava/lang/String;", w.string("")},
      {0x00C0, "plain", "[Ljava/lang/Object;", 0},
  };
  for (const Row &r : rows) {
    uint16_t n = w.utf8(r.name);
    uint16_t d = w.utf8(r.type);
    std::vector<Bytes> attributes;
    // Pool index 0 names no entry, so it can mark a field without a constant; such a field gets no
    // attribute and its line has no equals sign.
    if (r.value != 0)
      attributes.push_back(w.constantValue(uint16_t(r.value)));
    w.fields.push_back({r.access, n, d, attributes});
  }
  EXPECT_EQ(listing(w),
            std::string(kVersion52) +
                "\n.class  public A\n.super  java/lang/Object\n\n"
                ".field public static final I1 I = -5\n"
                ".field public static final J1 J = -9223372036854775808\n"
                ".field public static final F1 F = 1.500000\n"
                ".field public static final D1 D = +DoubleNaN\n"
                ".field public static final S1 Ljava/lang/String; = "
                "\"tab\\there \\\"q\\\" \\\\\"\n"
                ".field public static final S2 Ljava/lang/String; = \"\"\n"
                ".field volatile transient plain [Ljava/lang/Object;\n");
}

// Bodiless and abstract methods, .throws lines and their blank line, and
// the numbering that counts every method.
TEST(JasminClass, MethodBlocks) {
  ClassWriter w = classA();
  // 0x0421 is public, ACC_SUPER and abstract together: two of them are words on the .class line,
  // the third becomes the comment below it.
  w.access = 0x0421;
  uint16_t io = w.cls("java/io/IOException");
  uint16_t ex = w.cls("java/lang/Exception");
  uint16_t voidType = w.utf8("()V");
  // All methods share the descriptor ()V. The attribute list is passed through in the order given,
  // so a call can also choose which attribute comes first.
  auto method = [&](uint16_t access, const char *name,
                    std::vector<Bytes> attributes) {
    uint16_t n = w.utf8(name);
    w.methods.push_back({access, n, voidType, attributes});
  };
  method(0x0401, "a", {w.exceptions({io, ex})});
  // Static and native with no attributes at all: the .end method line follows immediately, without
  // the blank line that an Exceptions attribute brings.
  method(0x0108, "n", {});
  // ACC_ABSTRACT wins over a Code attribute
  method(0x0400, "c", {w.code(1, 1, {0x00, 0xB1})});
  // An Exceptions attribute that names no class writes no .throws line, but the blank line after
  // the list still appears: it depends on the attribute being there and not on its count.
  method(0x0001, "e", {w.exceptions({}), w.code(0, 1, {0xB1})});
  // Code stands before Exceptions in the file, yet .throws is printed ahead of the body, so the
  // printer cannot just follow the attribute order.
  method(0x0022, "s", {w.code(3, 4, {0xB1}), w.exceptions({io})});
  EXPECT_EQ(listing(w), std::string(kVersion52) +
                            "\n.class  public abstract A\n"
                            "; ACC_SUPER bit is set\n"
                            ".super  java/lang/Object\n\n"
                            "; >> METHOD 1 <<\n"
                            ".method public abstract a()V\n"
                            "    .throws java/io/IOException\n"
                            "    .throws java/lang/Exception\n\n"
                            ".end method\n\n"
                            "; >> METHOD 2 <<\n"
                            ".method static native n()V\n"
                            ".end method\n\n"
                            "; >> METHOD 3 <<\n"
                            ".method abstract c()V\n"
                            ".end method\n\n"
                            "; >> METHOD 4 <<\n"
                            ".method public e()V\n\n"
                            "    .limit stack 0\n"
                            "    .limit locals 1\n"
                            "    return\n"
                            ".end method\n\n"
                            "; >> METHOD 5 <<\n"
                            ".method private synchronized s()V\n"
                            "    .throws java/io/IOException\n\n"
                            "    .limit stack 3\n"
                            "    .limit locals 4\n"
                            "    return\n"
                            ".end method\n");
}

// -v puts one dot per method on errfile and nothing else; the listing on
// standard output is the same as without it.
TEST(JasminClass, VerboseWritesOneDotPerMethod) {
  ClassWriter w = classA();
  uint16_t voidType = w.utf8("()V");
  for (const char *name : {"a", "b", "c"}) {
    uint16_t n = w.utf8(name);
    w.methods.push_back({0x0001, n, voidType, {w.code(0, 1, {0xB1})}});
  }
  // Taken first and from the same writer, so that the verbose option is the only difference
  // between the two texts.
  std::string quiet = listing(w);
  FILE *log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  std::string loud;
  {
    // The guard receives the options already set; OPT_VERBOSE is given to listing() below, which
    // sets its own options for the call.
    vt::OptionsGuard guard(vt::lc()->options);
    vt::lc()->out.diag_file = log;
    loud = listing(w, OPT_LVT | OPT_LNT | OPT_VERBOSE);
  }
  // The stream was written and is now read, and C requires a repositioning between the two; it
  // also moves back to the first dot.
  std::rewind(log);
  std::string dots;
  // An int holds what fgetc returns, because EOF has to stay distinct from every byte value.
  for (int c; (c = std::fgetc(log)) != EOF;)
    dots.push_back(char(c));
  // Closed only after the dots are read, since a file from std::tmpfile is deleted when it is
  // closed.
  std::fclose(log);
  // One character for each of the three methods and nothing after them, not even a newline.
  EXPECT_EQ(dots, "...");
  EXPECT_EQ(loud, quiet);
}

// -f and -a do not touch a Jasmin listing, and -n lnt / -n lvt drop only
// the .line and .var lines (and the labels only local variables named).
TEST(JasminClass, CommandLineOptionsOnTheFixtures) {
  for (const char *name : {"Hello.class", "Exceptions.class"}) {
    SCOPED_TRACE(name);
    std::string path = vt::fixture(name);
    vt::Run plain = vt::runVorpex({"-o", "jasmin", path});
    // Fatal, because every comparison below takes this run as its reference.
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    // Makes sure that the reference holds at least one method; otherwise two empty outputs would
    // pass as equal.
    EXPECT_NE(plain.out.find("\n.end method\n"), std::string::npos);
    EXPECT_EQ(vt::runVorpex({"-f", "-o", "jasmin", path}).out, plain.out);
    EXPECT_EQ(vt::runVorpex({"-a", "-o", "jasmin", path}).out, plain.out);

    std::string bare =
        vt::runVorpex({"-n", "lnt", "-n", "lvt", "-o", "jasmin", path}).out;
    // The newline in front ties the search to the start of a line, so a name or string containing
    // the word cannot match.
    EXPECT_EQ(bare.find("\n.line "), std::string::npos);
    EXPECT_EQ(bare.find("\n.var "), std::string::npos);
    // The search goes on one character after each hit. The newline that ends one line and begins
    // the next pattern is thus never skipped, and .catch lines directly below each other are all
    // counted.
    auto count = [](const std::string &text, const std::string &what) {
      size_t n = 0;
      for (size_t at = text.find(what); at != std::string::npos;
           at = text.find(what, at + 1))
        n++;
      return n;
    };
    // Only the number of .catch lines can be compared, not their text: without the .var ranges
    // fewer offsets have labels, so the same handlers may be named by lower numbers.
    EXPECT_EQ(count(bare, "\n.catch "), count(plain.out, "\n.catch "));
    EXPECT_EQ(count(bare, "\n; >> METHOD "),
              count(plain.out, "\n; >> METHOD "));
  }
}

} // namespace
