// The later constant kinds in the listings: their renderings, the bootstrap
// table, the Jasmin listing's comment blocks and its warning, and malformed
// later-kind input in all three outputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "classfile_writer.h"
#include "listing.h"
#include "test_support.h"
#include "vorpex.h"

namespace {

// Goes through captured stdout because showOpConstant prints its text instead of returning it.
// That lets a test compare the rendering of one pool index as a plain string.
std::string opConstant(ClassFile *cf, uint16_t index) {
  return vt::captureStdout([&] { showOpConstant(vt::lc(), cf, index); });
}

// With lo, splits a pool index into the big-endian byte pair that class file operands use: 0x0123
// gives 0x01, then 0x23. Where an ldc takes lo alone, the index must stay below 256, since ldc has
// a single operand byte and a larger index would name another entry.
uint8_t hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t lo(uint16_t v) { return static_cast<uint8_t>(v); }

// Builds one pool holding all the constants, parses it once and renders each by index. The
// bootstrap table is damaged on purpose, so the same class also shows how a Dynamic constant is
// marked when its row is missing.
TEST(Later, ConstantsRenderInTheListingsStyle) {
  cfw::ClassWriter w;
  w.thisClass = w.cls("A");
  w.superClass = w.cls("java/lang/Object");
  uint16_t meta =
      w.methodref("java/lang/invoke/LambdaMetafactory", "metafactory",
                  "(Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;"
                  "Ljava/lang/invoke/MethodType;)Ljava/lang/invoke/CallSite;");
  // An int field, a static method and an interface method serve as targets for several handle
  // kinds. The kind number alone selects the word in the rendering, so kinds 1 and 4 on this same
  // field give getfield and putstatic.
  uint16_t field = w.fieldref("A", "f", "I");
  uint16_t size = w.interfaceMethodref("java/util/List", "size", "()I");
  uint16_t text = w.utf8("x");
  struct Case {
    uint16_t index;
    const char *expected;
  };
  // The writer calls run in the order written, as a braced list guarantees, and each adds its
  // constant to the pool. They must all come before the class is parsed below. The first case must
  // stay the LambdaMetafactory handle, because the bootstrap rows and the table's expected text
  // reuse cases[0].
  std::vector<Case> cases = {
      {w.methodHandle(6, meta),
       "<MethodHandle invokestatic invoke.LambdaMetafactory.metafactory("
       "invoke.MethodHandles$Lookup,String,invoke.MethodType):"
       "invoke.CallSite>"},
      {w.methodHandle(1, field), "<MethodHandle getfield A.f:int>"},
      {w.methodHandle(4, field), "<MethodHandle putstatic A.f:int>"},
      {w.methodHandle(8, meta),
       "<MethodHandle newinvokespecial invoke.LambdaMetafactory.metafactory("
       "invoke.MethodHandles$Lookup,String,invoke.MethodType):"
       "invoke.CallSite>"},
      {w.methodHandle(9, size),
       "<MethodHandle invokeinterface List.size():int>"},
      // A kind outside 1..9 by its number; a reference of the wrong kind
      // writes nothing, as for the other kinds.
      {w.methodHandle(0, size), "<MethodHandle 0 List.size():int>"},
      {w.methodHandle(12, text), "<MethodHandle 12 >"},
      {w.methodType("(I[Ljava/lang/String;)J"),
       "<MethodType (int,String[]):long>"},
      {w.methodType("()V"), "<MethodType ():void>"},
      {w.dynamic(cfw::TAG_INVOKE_DYNAMIC, 0,
                 w.nameAndType("applyAsInt", "()Ljava/util/function/"
                                             "IntUnaryOperator;")),
       "<InvokeDynamic 0:applyAsInt():function.IntUnaryOperator>"},
      {w.dynamic(cfw::TAG_DYNAMIC, 1, w.nameAndType("k", "J")),
       "<Dynamic 1 (cut off):k:long>"},
      {w.dynamic(cfw::TAG_DYNAMIC, 7, w.nameAndType("k", "J")),
       "<Dynamic 7 (past the table):k:long>"},
      {w.modulePackage(cfw::TAG_MODULE, "org.example"), "<Module org.example>"},
      {w.modulePackage(cfw::TAG_PACKAGE, "org/example/util"),
       "<Package org/example/util>"}, // whole, as stored
  };
  // One row of two promised: the second is cut off.
  uint16_t handle = cases[0].index;
  cfw::Bytes table = w.bootstrapMethods({{handle, {}}, {handle, {}}});
  // A row without arguments takes 4 bytes, a handle index and an argument count. Dropping the last
  // 4 bytes removes exactly row 1, while the row count in front still says 2. Index 0 is thus a
  // whole row, 1 is cut off and 7 lies past the table.
  table.resize(table.size() - 4);
  // Bytes 0 and 1 hold the name index and bytes 2 to 5 the length, so this is its lowest byte. It
  // goes from 10 (count 2, rows 8) to 6 and needs no borrow. Without this step the length would
  // reach 4 bytes beyond the attribute.
  table[5] = static_cast<uint8_t>(table[5] - 4); // attribute_length
  w.attributes.push_back(table);
  vt::Parsed p(w);
  ASSERT_NE(p.cf, nullptr);
  ASSERT_TRUE(p.cf->later_kinds);
  for (const Case &c : cases)
    EXPECT_EQ(opConstant(p.cf, c.index), c.expected) << "index " << c.index;
  // The range names the missing rows, from the first one cut off to the promised count less one.
  // With one row of two present, that is "1 to 1".
  EXPECT_EQ(vt::captureStdout([&] {
              showBootstrapMethods(vt::lc(), p.cf, bootstrapTable(p.cf));
            }),
            "Bootstrap methods:\n     0 #" + std::to_string(handle) + " " +
                cases[0].expected +
                "\n     1 to 1: cut off by the attribute's length");
}

// A class whose method loads a MethodHandle, a MethodType and a long Dynamic
// constant and calls an invokedynamic site, with the bootstrap table that
// they name. The attributes list is left to the test.
struct LaterClass {
  cfw::ClassWriter w;
  // Pool indexes, kept so that tests can build the expected text from them. bsm is the
  // MethodHandle entry that a bootstrap row needs, not the Methodref behind it.
  uint16_t bsm, type, site, dyn;
  LaterClass() {
    w.thisClass = w.cls("L");
    w.superClass = w.cls("java/lang/Object");
    uint16_t boot = w.methodref("B", "boot", "()Ljava/lang/invoke/CallSite;");
    bsm = w.methodHandle(6, boot);
    type = w.methodType("(I)I");
    // The call site and the Dynamic constant both name bootstrap row 0, so a test has to add a
    // table with at least one row for them to resolve.
    site = w.dynamic(cfw::TAG_INVOKE_DYNAMIC, 0, w.nameAndType("run", "()V"));
    dyn = w.dynamic(cfw::TAG_DYNAMIC, 0, w.nameAndType("k", "J"));
    // The instructions start at offsets 0, 2, 3, 6, 7, 10, 11 and 16, and the listing test expects
    // these numbers. Each loaded value is popped again, the long with pop2 (0x58) because it fills
    // two stack slots.
    w.methods.push_back({0x0009,
                         w.utf8("m"),
                         w.utf8("()V"),
                         {w.code(4, 0,
                                 {0x12, lo(bsm), 0x57,            // ldc
                                  0x13, hi(type), lo(type), 0x57, // ldc_w
                                  0x14, hi(dyn), lo(dyn), 0x58,   // ldc2_w
                                  0xBA, hi(site), lo(site), 0, 0, // indy
                                  0xB1})}});
  }
};

TEST(Later, LoadsAndCallSitesInAllThreeOutputs) {
  LaterClass c;
  // The row takes dyn as an argument although dyn itself names row 0. The listings must therefore
  // render an argument as one line of text and not open the row behind it, or they would go round
  // in a circle.
  c.w.attributes.push_back(c.w.bootstrapMethods({{c.bsm, {c.type, c.dyn}}}));
  cfw::TempFile file(c.w.bytes(), "L.class");
  vt::Run def = vt::runVorpex({file.path()});
  EXPECT_EQ(def.status, 0);
  EXPECT_EQ(def.err, "");
  std::string mh = "<MethodHandle invokestatic B.boot():invoke.CallSite>";
  // Each piece is searched for on its own, so the text between them is free. The last piece runs
  // on to the closing brace, which fixes the bootstrap table as the end of the class listing.
  for (const std::string &line :
       {"    0 ldc #" + std::to_string(c.bsm) + " " + mh,
        "    3 ldc_w #" + std::to_string(c.type) + " <MethodType (int):int>",
        "    7 ldc2_w #" + std::to_string(c.dyn) + " <Dynamic 0:k:long>",
        "   11 invokedynamic #" + std::to_string(c.site) +
            " <InvokeDynamic 0:run():void>",
        "\n\nBootstrap methods:\n     0 #" + std::to_string(c.bsm) + " " + mh +
            "\n         #" + std::to_string(c.type) +
            " <MethodType (int):int>\n         #" + std::to_string(c.dyn) +
            " <Dynamic 0:k:long>\n}\n"})
    EXPECT_NE(def.out.find(line), std::string::npos) << line;

  vt::Run jas = vt::runVorpex({"-o", "jasmin", file.path()});
  EXPECT_EQ(jas.status, 0);
  // The four lines are the three loads and the call site. They cause a warning only, and the exit
  // status stays 0.
  EXPECT_EQ(jas.err, "Vorpex: Warning: 4 lines of \"" + file.path() +
                         "\" cannot be assembled (invokedynamic, later "
                         "constant kinds)\n");
  // The block that follows an instruction whose constant names a bootstrap row. It is expected
  // after ldc2_w and invokedynamic, but not after the ldc of the handle, which names no row.
  std::string bootstrap = "    ;   bootstrap method 0: #" +
                          std::to_string(c.bsm) + " " + mh +
                          "\n    ;     argument #" + std::to_string(c.type) +
                          " <MethodType (int):int>\n    ;     argument #" +
                          std::to_string(c.dyn) + " <Dynamic 0:k:long>\n";
  std::string rejected =
      "    ; cannot be assembled: the bare mnemonic below is rejected\n";
  // The full instruction survives as a comment, and the mnemonic stands below it without its
  // operand. The pop behind it is part of the expected text, so the listing has to go on normally
  // after a rejected line.
  EXPECT_NE(jas.out.find("    ; ldc #" + std::to_string(c.bsm) + " " + mh +
                         "\n" + rejected + "    ldc\n    pop\n"),
            std::string::npos)
      << jas.out;
  EXPECT_NE(jas.out.find("    ; ldc2_w #" + std::to_string(c.dyn) +
                         " <Dynamic 0:k:long>\n" + bootstrap + rejected +
                         "    ldc2_w\n    pop2\n"),
            std::string::npos);
  EXPECT_NE(jas.out.find("    ; invokedynamic #" + std::to_string(c.site) +
                         " <InvokeDynamic 0:run():void>\n" + bootstrap +
                         rejected + "    invokedynamic\n    return"),
            std::string::npos);

  vt::Run attrs = vt::runVorpex({"-a", file.path()});
  EXPECT_EQ(attrs.status, 0);
  // The length counts the row count (2), the handle index (2), the argument count (2) and two
  // arguments (4).
  EXPECT_NE(attrs.out.find("BootstrapMethods    length = 10\n"),
            std::string::npos);

  // -f ends the listing after the signatures: no bootstrap table either.
  vt::Run fields = vt::runVorpex({"-f", file.path()});
  EXPECT_EQ(fields.status, 0);
  EXPECT_EQ(fields.out.find("Bootstrap methods:"), std::string::npos);
  // The last four characters show a signature's semicolon directly before the closing brace, so
  // nothing at all may stand between them.
  EXPECT_EQ(fields.out.substr(fields.out.size() - 4), ";\n}\n");
}

// Each class of a run gets the warning with its own count.
TEST(Later, JasminWarningCountsEachClassAlone) {
  // Runs each fixture alone, then all three in one call, and compares the error output. A count
  // carried over from one class to the next would change the later warnings of the joint run.
  std::string later = vt::sourcePath("tests/fixtures/later/classes/later/");
  std::vector<std::string> args = {"-o", "jasmin"};
  std::string each;
  for (const char *name : {"Lambdas", "Concat", "Circle"}) {
    args.push_back(later + name + ".class");
    vt::Run alone = vt::runVorpex({"-o", "jasmin", args.back()});
    // Keeps the final comparison from passing on empty output: each class must really produce a
    // warning.
    EXPECT_NE(alone.err.find(" cannot be assembled "), std::string::npos);
    each += alone.err;
  }
  vt::Run together = vt::runVorpex(args);
  EXPECT_EQ(together.status, 0);
  // An exact match also requires the warnings to come in the order of the arguments, with nothing
  // added for the run as a whole.
  EXPECT_EQ(together.err, each);
}

// Malformed later-kind input lists like any other malformed operand: no
// crash, no read outside the pool or the table (the sanitizer build checks
// that), exit status 0, and every case visible in the default listing.
TEST(Later, HostileInputListsInAllThreeOutputs) {
  struct Case {
    const char *what;
    std::vector<std::string> expected; // in the default listing
  };
  std::vector<Case> cases = {
      {"bootstrap index past the table",
       {"<InvokeDynamic 5 (past the table):run():void>"}},
      {"method handle naming a Utf8 entry and a bootstrap row naming a "
       "non-handle",
       {"<MethodHandle invokestatic >", "#1 <\"L\">"}},
      {"invokedynamic naming a MethodType, and one outside the pool",
       {"invokedynamic #", " <MethodType (int):int>",
        " <Unknown tag: 0> reserved val: \\x00\\x01"}},
      {"BootstrapMethods shorter than its counts",
       {"<InvokeDynamic 0 (cut off):run():void>",
        "Bootstrap methods:\n     0 to 1: cut off by the attribute's length"}},
      {"BootstrapMethods without room for its count",
       {"<InvokeDynamic 0 (past the table):run():void>",
        "Bootstrap methods:\n  the row count is cut off by the attribute's "
        "length"}},
  };
  // The position in the list above selects the matching branch of the switch, so a case added or
  // moved in one place has to be changed in the other as well.
  for (size_t k = 0; k < cases.size(); k++) {
    cfw::ClassWriter w;
    // Has to stay the first call that adds to the pool. Case 1 uses index 1 as a bootstrap handle
    // and expects the text "L" there.
    w.thisClass = w.cls("L");
    w.superClass = w.cls("java/lang/Object");
    uint16_t boot = w.methodref("B", "boot", "()Ljava/lang/invoke/CallSite;");
    uint16_t handle = w.methodHandle(6, boot);
    uint16_t type = w.methodType("(I)I");
    uint16_t nat = w.nameAndType("run", "()V");
    cfw::Bytes code = {0xB1};
    std::vector<cfw::Bytes> attributes;
    switch (k) {
    case 0: {
      // The table added below has one row, so index 5 lies past it.
      uint16_t site = w.dynamic(cfw::TAG_INVOKE_DYNAMIC, 5, nat);
      code = {0xBA, hi(site), lo(site), 0, 0, 0xB1};
      attributes.push_back(w.bootstrapMethods({{handle, {}}}));
      break;
    }
    case 1: {
      // The handle has a valid kind but refers to plain text, so the kind's word is shown with
      // nothing after it. The same handle is loaded by ldc and listed as an argument of the bad
      // row.
      uint16_t bad = w.methodHandle(6, w.utf8("x"));
      uint16_t site = w.dynamic(cfw::TAG_INVOKE_DYNAMIC, 0, nat);
      code = {0x12, lo(bad), 0x57, 0xBA, hi(site), lo(site), 0, 0, 0xB1};
      attributes.push_back(w.bootstrapMethods({{1, {bad}}}));
      break;
    }
    case 2:
      // Two call sites without any bootstrap table. The first operand is a valid index of the
      // wrong kind. The second, 0xFFF0, is far beyond this small pool, and its last two bytes are
      // 0 and 1 so that the reserved value shows up in the listing.
      code = {0xBA, hi(type), lo(type), 0, 0, 0xBA, 0xFF, 0xF0, 0, 1, 0xB1};
      break;
    case 3:
    case 4: {
      // The code is the same for both cases; only the attribute body differs. In case 3, row 0
      // would need 10 bytes (4 and three arguments) but has 6, so it is already cut off. In case
      // 4, the single byte cannot hold the two-byte count, so there are no rows and index 0 is
      // past the table.
      uint16_t site = w.dynamic(cfw::TAG_INVOKE_DYNAMIC, 0, nat);
      code = {0xBA, hi(site), lo(site), 0, 0, 0xB1};
      // Two rows of three arguments promised in the room of less than one
      // row, or not even in the room of the count.
      cfw::Bytes body = {0, 2, hi(handle), lo(handle), 0, 3, 0, 1};
      if (k == 4)
        body = {0};
      attributes.push_back(
          cfw::ClassWriter::attribute(w.name("BootstrapMethods"), body));
      break;
    }
    }
    w.methods.push_back(
        {0x0009, w.utf8("m"), w.utf8("()V"), {w.code(2, 1, code)}});
    w.attributes = attributes;
    cfw::TempFile file(w.bytes(), "L.class");
    SCOPED_TRACE(cases[k].what);
    vt::Run def = vt::runVorpex({file.path()});
    EXPECT_EQ(def.status, 0);
    EXPECT_EQ(def.err, "");
    for (const std::string &text : cases[k].expected)
      EXPECT_NE(def.out.find(text), std::string::npos) << text << def.out;
    vt::Run jas = vt::runVorpex({"-o", "jasmin", file.path()});
    EXPECT_EQ(jas.status, 0);
    // Each case contains at least one invokedynamic, so the warning and the bare mnemonic are
    // expected whatever else is malformed.
    EXPECT_NE(jas.err.find("cannot be assembled"), std::string::npos);
    EXPECT_NE(jas.out.find("\n    invokedynamic\n"), std::string::npos);
    vt::Run attrs = vt::runVorpex({"-a", file.path()});
    EXPECT_EQ(attrs.status, 0);
    EXPECT_EQ(attrs.err, "");
  }
}

// The real assembler: a later file whose later kinds sit only in its pool
// assembles and runs; one with an invokedynamic is refused with an error
// and leaves no class file behind.
TEST(Later, JasminAssemblerTakesPoolOnlyFilesAndRefusesTheRest) {
  // The shell returns nonzero if either program is absent, and the test is then skipped, not
  // failed.
  if (std::system("command -v jasmin >/dev/null 2>&1 && "
                  "command -v java >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "jasmin or java not installed";
  // Both variants carry the same MethodType, InvokeDynamic and bootstrap entries. They differ only
  // in the five bytes of the invokedynamic instruction, so a different result comes from the code
  // and not from the pool.
  auto build = [](bool indy) {
    cfw::ClassWriter w;
    w.thisClass = w.cls("P");
    w.superClass = w.cls("java/lang/Object");
    uint16_t out =
        w.fieldref("java/lang/System", "out", "Ljava/io/PrintStream;");
    uint16_t println =
        w.methodref("java/io/PrintStream", "println", "(Ljava/lang/String;)V");
    uint16_t hello = w.string("pool only");
    uint16_t type = w.methodType("()V"); // never loaded
    uint16_t site =
        w.dynamic(cfw::TAG_INVOKE_DYNAMIC, 0, w.nameAndType("run", "()V"));
    cfw::Bytes code = {0xB2,      hi(out), lo(out),     0x12,
                       lo(hello), 0xB6,    hi(println), lo(println)};
    if (indy)
      code.insert(code.end(), {0xBA, hi(site), lo(site), 0, 0});
    code.push_back(0xB1);
    w.methods.push_back({0x0009,
                         w.utf8("main"),
                         w.utf8("([Ljava/lang/String;)V"),
                         {w.code(2, 1, code)}});
    uint16_t boot = w.methodref("B", "boot", "()Ljava/lang/invoke/CallSite;");
    uint16_t handle = w.methodHandle(6, boot);
    w.attributes.push_back(w.bootstrapMethods({{handle, {type}}}));
    return w.bytes();
  };
  for (bool indy : {false, true}) {
    SCOPED_TRACE(indy ? "invokedynamic" : "pool only");
    cfw::TempFile file(build(indy), "P.class");
    vt::Run jas = vt::runVorpex({"-o", "jasmin", "P.class"}, "", file.dir());
    ASSERT_EQ(jas.status, 0);
    // Later kinds that no instruction uses must not cause a warning: error output is empty exactly
    // for the variant without the call site.
    EXPECT_EQ(jas.err.empty(), !indy) << jas.err;
    std::string dir = file.dir();
    std::string source = dir + "/P.j", outDir = dir + "/out";
    FILE *f = std::fopen(source.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fwrite(jas.out.data(), 1, jas.out.size(), f);
    std::fclose(f);
    // The semicolons matter. jasmin may fail, and grep -c exits with 1 when it counts zero, yet
    // neither may decide the result. The status is that of the final if: 0 when no class file
    // exists, otherwise java's own, so the program must also end normally.
    std::string cmd = "cd '" + dir + "' && mkdir out && jasmin -d out P.j " +
                      ">asm.log 2>&1; grep -c 'Error' asm.log >errors; "
                      "if [ -e out/P.class ]; then java -cp out P >run.log "
                      "2>&1; fi";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string errors = vt::readFile(dir + "/errors");
    if (indy) {
      // grep -c prints its count with a newline, so "0\n" means that no line of the assembler's
      // log mentions an error.
      EXPECT_NE(errors, "0\n");
      EXPECT_NE(access((outDir + "/P.class").c_str(), F_OK), 0);
    } else {
      EXPECT_EQ(errors, "0\n");
      // The log holds both output streams, so a message from java besides the program's own line
      // would fail the comparison.
      EXPECT_EQ(vt::readFile(dir + "/run.log"), "pool only\n");
    }
    // Removes the files made here beside the class file. A leftover out folder in the same
    // directory would make mkdir fail and stop the chain before jasmin runs.
    std::system(("rm -rf '" + outDir + "' '" + source + "' '" + dir +
                 "/asm.log' '" + dir + "/errors' '" + dir + "/run.log'")
                    .c_str());
  }
}

} // namespace
