// The driver end to end: the built binary is run in a temporary directory and
// its standard output, standard error and exit status are compared byte for
// byte. Covers the usage and help texts, bad options, the option word, the
// -e log, file names, standard input (a file and a real pipe), the per-file
// header, the blank line between listings, -v progress, every read-failure
// message and the exit statuses. The build date is matched by pattern; the
// banner's two free lines (notice, contact) only by shape.
#include "../fuzz/unescape.h"
#include "classfile_writer.h"
#include "listing.h"
#include "output.h"
#include "test_support.h"
#include "vorpex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cfw::Bytes;
using cfw::ClassWriter;
using Args = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Helpers.

// A fresh directory for one test, removed with everything in it.
class TempDir {
public:
  // Each test builds its own TempDir, so several tests can use the same file names, such as
  // A.class or log, without seeing one another's files.
  TempDir() { dir_ = cfw::makeTempDir("vorpex_e2e"); }
  ~TempDir() {
    // The error_code overload of remove_all reports failure through ec instead of throwing. A
    // destructor is noexcept, so an exception here would end the whole test program, even while a
    // failed put is already unwinding the stack.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Two copies would hold the same path, and the first one destroyed would delete the directory
  // under the other, so copying is ruled out at compile time.
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return dir_; }
  // The name is joined with a plain slash, so it may itself contain directories, as in
  // sub/dir/A.class. Nothing checks that the file exists: tests also use the result to look for
  // files that must be absent.
  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  // Stores data byte for byte and throws when that fails, so a test stops at once instead of
  // comparing the tool's output for an input that was not written. An existing file of that name
  // is replaced.
  void put(const std::string &name, const std::string &data) const {
    // The joined path has a directory part, so create_directories runs for plain names too. It
    // accepts directories that already exist, which lets a name with subdirectories and one
    // without take the same route.
    fs::path p = path(name);
    if (p.has_parent_path())
      fs::create_directories(p.parent_path());
    FILE *f = std::fopen(p.c_str(), "wb");
    // A short count means the write was cut off. With empty data both sides are 0, so an empty
    // file is created without error, which the "empty file" case of EveryReadFailureMessage needs.
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size())
      throw std::runtime_error("cannot write " + p.string());
    std::fclose(f);
  }
  // The iterator range carries the length along, so zero bytes, which class files are full of,
  // survive the conversion.
  void put(const std::string &name, const Bytes &data) const {
    put(name, std::string(data.begin(), data.end()));
  }
  // The copy keeps the fixture's own file name because the tool repeats that name in its header
  // line and messages.
  void putFixture(const std::string &name) const {
    put(name, vt::readFile(vt::fixture(name)));
  }
  bool exists(const std::string &name) const { return fs::exists(path(name)); }
  std::string read(const std::string &name) const {
    return vt::readFile(path(name));
  }

  // The tool starts with this directory as its working directory, so tests can name files without
  // a path and expect exactly those short names back in headers and messages. The text of in
  // becomes standard input; an empty one gives an immediate end of file.
  vt::Run run(const Args &args, const std::string &in = "") const {
    return vt::runVorpex(args, in, dir_);
  }

private:
  std::string dir_;
};

// Built from iterators and not from a C string, which would stop at the first zero byte.
std::string str(const Bytes &b) { return std::string(b.begin(), b.end()); }

// Runs the tool with standard input the read end of a real pipe (which
// cannot seek), written by this process while the tool reads.
vt::Run runPiped(const Args &args, const std::string &data,
                 const std::string &cwd) {
  // fds[0] is the read end and fds[1] the write end. The fork has to come before any writing: a
  // pipe holds a limited amount, so a larger class file can be written only while the child is
  // reading.
  int fds[2];
  if (pipe(fds) != 0)
    throw std::runtime_error("pipe failed");
  // The tool's output goes to temporary files and not to pipes. This process is busy writing the
  // input, so a child blocked on a full output pipe would stop reading and both would wait for
  // ever.
  FILE *out = tmpfile(), *err = tmpfile();
  // Buffered output is copied into the child by fork and could then be written twice, so every
  // stream is emptied first.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // After the read end becomes descriptor 0, the child closes both original descriptors. Keeping
    // its copy of the write end open would mean that the tool never sees end of file on its own
    // input.
    dup2(fds[0], 0);
    close(fds[0]);
    close(fds[1]);
    // Parent and child share the offset of these files, which is why the parent has to rewind them
    // before it reads what the tool wrote.
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    vt::execTool(args, cwd.empty() ? "." : cwd);
  }
  // With the parent's read end closed, the child holds the last one. If the tool exits early,
  // write then fails instead of filling the pipe and blocking.
  close(fds[0]);
  // Ignoring the signal turns a write to a closed pipe into a return of -1, which ends the loop
  // below; the default action would kill the test program. The child was forked earlier, so its
  // own handling of the signal is unchanged.
  void (*saved)(int) = signal(SIGPIPE, SIG_IGN); // the tool may stop early
  size_t done = 0;
  while (done < data.size()) {
    // write may accept only part of the data, so done moves on by the amount really taken and the
    // rest is offered again.
    ssize_t n = write(fds[1], data.data() + done, data.size() - done);
    // A failed write is not reported here. A tool that stops reading early may be quite right to
    // do so, and the caller judges it by status and output.
    if (n <= 0)
      break;
    done += size_t(n);
  }
  // Closing the last write end is what gives the tool its end of file. It must happen before
  // waitpid, or the tool would wait for more input while this process waits for the tool.
  close(fds[1]);
  signal(SIGPIPE, saved);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  vt::Run r;
  // An exit status lies between 0 and 255, so -1 for a tool ended by a signal differs from every
  // status that a test expects.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  rewind(out);
  rewind(err);
  // The duplicate shares the offset that rewind has just set to 0, while the stream keeps its own
  // descriptor for the fclose below.
  r.out = vt::drainFd(dup(fileno(out)));
  r.err = vt::drainFd(dup(fileno(err)));
  fclose(out);
  fclose(err);
  return r;
}

// Splits text so that each piece keeps its newline and joining the pieces gives the text back.
// "a\nb" gives "a\n" and "b", "a\n" gives one piece, and an empty text gives none. The tests use
// the number of pieces to count messages.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    // Text after the last newline still counts as a line, so a message cut off before its newline
    // shows up in the count.
    if (nl == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, nl - start + 1));
    start = nl + 1;
  }
  return out;
}

// The size test has to come first: with a text shorter than end, the unsigned subtraction would
// wrap round to a huge position and compare would throw.
bool endsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The search resumes one character after each match, so overlapping matches count as well: "aa"
// occurs twice in "aaa".
size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos;
       p = text.find(what, p + 1))
    n++;
  return n;
}

// The day is two characters wide with a space in place of a leading zero, so the fifth of a month
// follows two spaces. This fixed width of 11 characters is what gives the banner's first line its
// fixed length.
const char kDatePattern[] = "[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}";

// The build date as the tool shows it, taken from the usage text.
const std::string &buildDate() {
  // The static is set on the first call and the tool is run once for it; later calls return the
  // stored text. Every expected text that shows the date therefore uses the same one.
  static const std::string date = [] {
    vt::Run r = vt::runVorpex({});
    std::smatch m;
    // The group captures the date without its label, and the newline in the pattern rejects
    // anything that follows the date on that line.
    std::regex re(std::string("^Compile date: (") + kDatePattern + ")\n");
    // The placeholder does not match kDatePattern, so a missing date makes NoArgumentsPrintsUsage
    // fail with a readable text instead of an exception.
    if (!std::regex_search(r.err, m, re))
      return std::string("(no date found)");
    return m[1].str();
  }();
  return date;
}

// The date in the expected text comes from the tool's own output, so comparing with this text
// cannot show that the date is well formed. NoArgumentsPrintsUsage checks that separately against
// kDatePattern.
std::string usageText() {
  return "Compile date: " + buildDate() +
         "\n"
         "Usage: Vorpex [-afhvx] [-e [+]<logfile>] [[-n <info>]...] "
         "[-o <format>]\n"
         "              [-d <dir>] [-j <n>] [-]|[classfile...]\n"
         "  Output is to stdout.\n"
         "  Vorpex -h for more detailed help.\n";
}

// The lines of the help text after the banner.
const char *const kHelpLines[] = {
    "Usage: Vorpex [options] ClassFile[.class]...\n",
    "  If the first classfile is '-' then Vorpex will read from stdin.\n",
    "        -a              Only show names of ClassFile and Method "
    "attributes\n",
    "                          (ignored for jasmin output)\n",
    "        -d <dir>        Write each class to its own file under <dir>\n",
    "                          (<dir>/com/example/Foo.txt, .j for jasmin)\n",
    "        -e [+]<logfile> Redirect stderr to <logfile>\n",
    "                          (a '+' as the first character appends)\n",
    "        -f              Fields only, don't display method bodies\n",
    "                          (ignored for jasmin output)\n",
    "        -h              This help screen\n",
    "        -j <n>          List with <n> workers, 1 to 64 (default: the\n",
    "                          cores, at most 16); the output is the same\n",
    "        -n <info>       Don't output debugging info,\n",
    "                        where <info> can be one of:\n",
    "                            * lvt - local variable table\n",
    "                            * lnt - line number table\n",
    "        -o <format>     Output in a specific format,\n",
    "                        where <format> can be one of:\n",
    "                            * jasmin\n",
    "                            * asm (every byte, for vorpex-as)\n",
    "                            * default (automatic if '-o' is not "
    "specified)\n",
    "        -r              Also list the classes of nested archives\n",
    "        -v              Verbose\n",
    "        -x              Extended: the constant pool and every attribute "
    "decoded\n",
    "        --diff          --diff OLD NEW: compare two builds class by "
    "class\n",
    "        --release <n>   What a JVM of release <n> loads from "
    "multi-release jars\n",
    "        --help          This help screen on stdout\n",
    "        --version       Version and compile date on stdout\n",
    "        --              End of options\n",
};
// Counts array elements as lines, so each element of kHelpLines must end in its one newline. A
// comma lost between two elements would join them and lower the count; HelpScreen compares this
// number with the lines of the assembled text.
constexpr size_t kHelpSize = 4 + std::size(kHelpLines); // banner and text

// Takes the banner as a parameter because its two middle lines are known only from the tool's
// output, while the lines after it are fixed above.
std::string helpText(const std::string &banner) {
  std::string text = banner;
  for (const char *line : kHelpLines)
    text += line;
  return text;
}

// The four-line banner, taken from the help screen after checking its
// shape: lines 1 and 4 exactly, lines 2 and 3 the implementer's own text.
const std::string &banner() {
  // Like the build date, the banner is read from one run and kept. lines leaves the newlines in
  // place, so the four pieces joined are the banner exactly as printed.
  static const std::string text = [] {
    vt::Run r = vt::runVorpex({"-h"});
    std::vector<std::string> l = lines(r.err);
    // Guards the four index operations below. The placeholder is one line long, so BannerShape
    // fails on its line count.
    if (l.size() < 4)
      return std::string("(no banner)");
    return l[0] + l[1] + l[2] + l[3];
  }();
  return text;
}

// The header of an -e log: "---", "Vorpex log", the asctime text, "---".
const std::regex
    kLogHeader("^---\nVorpex log\n"
               "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
               "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] "
               "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n---\n");

// The log without its header; "(no header)" when it does not start with one.
std::string logBody(const std::string &log) {
  // Removes one header. A log that was appended to holds one header for each run, so its reader
  // calls this again on the text after the first run's messages, as PlusAppendsPlainTruncates
  // does.
  std::smatch m;
  // The prefix makes the caller's comparison fail and puts the whole log into the failure message.
  if (!std::regex_search(log, m, kLogHeader))
    return "(no header) " + log;
  return log.substr(size_t(m.length(0)));
}

// A class named name with a SourceFile attribute and two methods whose
// Code attributes are 29 and 37 bytes long, as in the documented sample
// summary.
Bytes sampleClass(const std::string &name = "A") {
  // Pool entries are added as they are asked for, and each call returns the index of its entry.
  // Those indexes are what the class, method and attribute structures hold. The name also decides
  // the SourceFile text: "Foo" gives "Foo.java".
  ClassWriter w;
  w.thisClass = w.cls(name);
  w.superClass = w.cls("java/lang/Object");
  uint16_t init = w.methodref("java/lang/Object", "<init>", "()V");
  // aload_0, then invokespecial with its pool index, high byte first. These 4 bytes, 12 nops and
  // the final return make 17. A Code attribute adds 12 of its own: 2 each for max_stack and
  // max_locals, 4 for the code length, and 2 each for the exception and attribute counts.
  Bytes initCode = {0x2A, 0xB7, uint8_t(init >> 8), uint8_t(init)};
  initCode.insert(initCode.end(), 12, 0x00);
  initCode.push_back(0xB1); // 17 bytes: attribute_length 12 + 17 = 29
  Bytes mainCode(24, 0x00);
  mainCode.push_back(0xB1); // 25 bytes: 37
  w.methods.push_back(
      {0x0001, w.utf8("<init>"), w.utf8("()V"), {w.code(1, 1, initCode)}});
  // The flags 0x0009 are public and static, and 0x0001 above is public. After the flags come the
  // name index, the descriptor index and the attributes.
  w.methods.push_back({0x0009,
                       w.utf8("main"),
                       w.utf8("([Ljava/lang/String;)V"),
                       {w.code(0, 1, mainCode)}});
  // A SourceFile attribute holds a single pool index, which is why the summary shows its length as
  // 2 whatever the name is.
  w.attributes.push_back(w.sourceFile(w.utf8(name + ".java")));
  return w.bytes();
}

// Tied to sampleClass: padding its code differently changes the 29 and 37 here. The lengths are
// the attribute_length fields, which leave out the 6 bytes of name index and length in front of
// the contents.
const char kSampleSummary[] = "\n"
                              "ClassFile attributes:\n"
                              "---------------------\n"
                              "SourceFile    length = 2\n"
                              "\n"
                              "Method attributes:\n"
                              "------------------\n"
                              "Method <init>:\n"
                              "    Code    length = 29\n"
                              "Method main:\n"
                              "    Code    length = 37\n";

// An independent reading of a class file's attribute names and lengths,
// written out as the -a summary (after the banner) should be.
std::string summaryOf(const std::string &data) {
  // Starts behind the magic number (4 bytes) and the minor and major version (2 bytes each), at
  // the constant pool count.
  size_t p = 8;
  // at() checks the position, so reading past the end of data throws and fails the test instead of
  // reading stray memory.
  auto u1 = [&] { return uint8_t(data.at(p++)); };
  // The high byte is read in a statement of its own. C++ does not fix which operand of | is
  // evaluated first, and both calls move p, so one expression could swap the bytes.
  auto u2 = [&] {
    uint32_t hi = u1();
    return uint16_t((hi << 8) | u1());
  };
  // Two u2 reads, kept in separate statements for the same reason. hi is 32 bits wide, so the
  // shift by 16 loses nothing.
  auto u4 = [&] {
    uint32_t hi = u2();
    return (hi << 16) | u2();
  };
  // The count is one more than the highest index, and index 0 is not an entry, so the loop starts
  // at 1 and stops before poolCount. The vector has a slot for index 0 as well, so indexes from
  // the file can be used unchanged.
  uint16_t poolCount = u2();
  std::vector<std::string> utf8(poolCount);
  for (uint32_t i = 1; i < poolCount; i++) {
    uint8_t tag = u1();
    switch (tag) {
    // Texts are the only entries kept. The slots of other kinds stay empty strings, so an
    // attribute whose name index points at an Integer is shown with an empty name.
    case 1: {
      uint16_t n = u2();
      utf8[i] = data.substr(p, n);
      p += n;
      break;
    }
    case 3:
    case 4: p += 4; break;
    // Long and Double take 8 bytes and also two pool indexes. The extra i++ skips the second one;
    // without it, every later text would be stored one index too low.
    case 5:
    case 6:
      p += 8;
      i++;
      break;
    // Class and String hold one 2-byte index. The default of 4 bytes fits entries made of two
    // indexes, such as Fieldref, NameAndType and InvokeDynamic.
    case 7:
    case 8: p += 2; break;
    default: p += 4; break;
    }
  }
  // Skips access_flags, this_class and super_class, 2 bytes each.
  p += 6;
  // Since C++17 the right side of += is evaluated first, so the step u2 makes over the count is
  // already in p when the product is added. With p at 100 and 3 interfaces, u2 moves p to 102 and
  // the result is 108.
  p += 2 * size_t(u2());
  // Reads one attribute table and leaves p just behind it, whether or not anything is listed. A
  // null out means skip only, which is used for the fields.
  auto attributes = [&](std::string *out, const char *indent) {
    uint16_t n = u2();
    for (uint16_t k = 0; k < n; k++) {
      uint16_t name = u2();
      uint32_t length = u4();
      // Jumps over the contents by their stated length. Attributes nested inside Code are
      // therefore passed over and do not appear in the summary.
      p += length;
      if (out)
        *out += indent + utf8.at(name) +
                "    length = " + std::to_string(length) + "\n";
    }
  };
  // u2 runs once, in the loop's first part, to fetch the field count. Each field has 6 bytes of
  // flags, name and descriptor before its attributes; the table must still be walked, since its
  // size is known only from the lengths inside it.
  for (uint16_t f = u2(); f > 0; f--) {
    p += 6;
    attributes(nullptr, "");
  }
  std::string methods;
  for (uint16_t m = u2(); m > 0; m--) {
    // Skips the flags, takes the name index, then skips the descriptor index. The heading is
    // written even for a method without attributes.
    p += 2;
    methods += "Method " + utf8.at(u2()) + ":\n";
    p += 2;
    attributes(&methods, "    ");
  }
  // Class attributes come last in the file but first in the summary, so the method part is
  // collected in its own string and joined afterwards.
  std::string classAttributes;
  attributes(&classAttributes, "");
  return "\nClassFile attributes:\n---------------------\n" + classAttributes +
         "\nMethod attributes:\n------------------\n" + methods;
}

// Filled during static initialisation, before a test runs. An empty list would let the loops over
// it succeed without testing anything, so AttributeSummaryOfEveryFixture requires at least 12
// names.
const std::vector<std::string> kFixtures = vt::fixtureNames();

// The message of a file that cannot be opened: its name and the reason.
std::string openError(const std::string &name,
                      const std::string &reason = "No such file or directory") {
  // The name must be the one the tool tried to open, with ".class" already added:
  // openError("missing.class") for the argument missing. The default reason is the system's text
  // for a file that does not exist.
  return "Vorpex: Error: Can't open file \"" + name + "\" (" + reason + ")\n";
}
// The message of a file (or "stdin") that cannot be read, naming it.
std::string readError(int code, const std::string &name) {
  // code indexes the tool's own err_string table, so it has to be one of the ERR_ values below
  // ERR_COUNT. The wording of the table itself is checked in ErrString.EveryMessage, not here.
  return std::string("Vorpex: Error: ") + err_string[code] + " \"" + name +
         "\"\n";
}

// The listing of one file on its own: stdout of a clean run.
std::string listing(const TempDir &dir, Args args) {
  // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
  // function that returns a string. The output comes back even after a failed check, and the
  // caller goes on with it.
  vt::Run r = dir.run(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out, "");
  return r.out;
}

// ---------------------------------------------------------------------------
// The error table.

TEST(ErrString, EveryMessage) {
  // The array has exactly ERR_COUNT slots. More texts than codes do not compile, and with fewer
  // the remaining slots are null pointers, which EXPECT_STREQ reports as a mismatch.
  const char *const expected[ERR_COUNT] = {
      "No error",
      "Usage error",
      "Can't open file",
      "Can't close file",
      "Unexpected EOF",
      "File is not a java class file",
      "Constant pool count is zero",
      "Undefined constant in constant pool",
      "Invalid constant pool index",
      "Code length cannot be zero",
      "Cannot read file",
      "Could not allocate enough memory",
      "Undefined field type",
      "Undefined opcode",
      "Cannot write output",
  };
  for (int i = 0; i < ERR_COUNT; i++)
    EXPECT_STREQ(err_string[i], expected[i]) << "code " << i;
}

// ---------------------------------------------------------------------------
// Usage and help.

TEST(Driver, NoArgumentsPrintsUsage) {
  TempDir dir;
  // Has to hold before the comparison below means anything, because usageText contains whatever
  // buildDate found.
  ASSERT_TRUE(std::regex_match(buildDate(), std::regex(kDatePattern)))
      << buildDate();
  vt::Run r = dir.run({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, usageText());
}

TEST(Driver, BannerShape) {
  std::vector<std::string> l = lines(banner());
  ASSERT_EQ(l.size(), 4u) << banner();
  EXPECT_EQ(l[0], "--------- VORPEX (" + buildDate() + ") ---------\n");
  // 18 characters up to and including the opening bracket, 11 for the date and 11 from the closing
  // bracket on make 40, the width of the row of dashes in the last line.
  EXPECT_EQ(l[0].size(), 41u) << "40 characters and the newline";
  // A size of 1 would be just the newline, so more than 1 means that the line has some text.
  EXPECT_GT(l[1].size(), 1u) << "the maker's notice";
  EXPECT_GT(l[2].size(), 1u) << "the contact address";
  EXPECT_NE(l[1], l[2]);
  EXPECT_EQ(l[3], std::string(40, '-') + "\n");
}

TEST(Driver, HelpScreen) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  const std::string help = helpText(banner());
  ASSERT_EQ(lines(help).size(), kHelpSize);
  struct Case {
    Args args;
    // The number of lines expected in front of the help text, whether they come from getopt or
    // from the tool's own check of an option value.
    int getoptMessages;
  };
  const Case cases[] = {
      {{"-h"}, 0},
      {{"-h", "A"}, 0}, // no file is read
      {{"-v", "-a", "-h", "missing"}, 0},
      {{"-h", "-q"}, 0},        // -h exits before -q is seen
      {{"-n", "foo", "-h"}, 1}, // a bad value before -h: -h still wins
      {{"-q", "-h", "A"}, 1},   // getopt's message for -q, then help
      {{"-vh"}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    vt::Run r = dir.run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    if (c.getoptMessages == 0) {
      EXPECT_EQ(r.err, help);
    } else {
      // The size is checked first because the subtraction below is unsigned. After that the help
      // must be the tail of the output, and the line count shows how many messages stand before
      // it.
      ASSERT_GE(r.err.size(), help.size());
      EXPECT_EQ(r.err.substr(r.err.size() - help.size()), help);
      EXPECT_EQ(lines(r.err).size(), kHelpSize + size_t(c.getoptMessages));
    }
  }
}

// --help and --version: on standard output, status 0, at once like -h;
// abbreviations as getopt_long takes them.
TEST(Driver, LongHelpAndVersion) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  const std::string help = helpText(banner());
  const std::string version = std::string("vorpex ") + VORPEX_VERSION +
                              "\nCompile date: " + buildDate() + "\n";
  struct Case {
    Args args;
    // A reference to one of the two texts above, which outlive the table, so a row names the
    // expected text without copying it.
    const std::string &out;
    bool getoptMessage;
  };
  // An abbreviation counts when just one long option starts with it. The help text lists diff,
  // release, help and version, so --he and --v are each clear. The text goes to standard output,
  // which leaves standard error free for getopt's message about -q.
  const Case cases[] = {
      {{"--help"}, help, false},
      {{"-v", "--help", "A"}, help, false}, // no file is read
      {{"--he"}, help, false},
      {{"-q", "--help"}, help, true}, // getopt's message, then help
      {{"--version"}, version, false},
      {{"--version", "-h"}, version, false},
      {{"--v"}, version, false},
      {{"-a", "--version", "A"}, version, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    vt::Run r = dir.run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(lines(r.err).size(), c.getoptMessage ? 1u : 0u) << r.err;
  }
  // Unknown long options and arguments to these two are bad options.
  for (const Args &args : {Args{"--verbose", "A"}, Args{"--help=x"},
                           Args{"--version=1"}, Args{"--helpme"}}) {
    // getopt_long turns down --help=x and --version=1 because these options take no argument, and
    // --helpme because it is longer than the name, not an abbreviation of it. Its message comes
    // before the usage text, hence find and not an exact comparison.
    vt::Run r = dir.run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(usageText()), std::string::npos);
  }
}

TEST(Driver, BadOptions) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  struct Case {
    Args args;
    // getopt's own diagnostics and the lines naming a bad value, before
    // the usage text
    int getoptMessages;
    const char *letter; // named in the last of them
  };
  // Unlike -h, a bad option does not stop the parsing: the rest of the options are still read, and
  // the usage text follows once at the end. In the row with -q, -n foo and -o, that gives three
  // lines: the unknown letter, the bad value and the missing argument.
  const Case cases[] = {
      {{"-q", "A", "missing"}, 1, "q"},
      {{"-v", "-q", "A"}, 1, "q"},
      {{"-aq", "A"}, 1, "q"},
      {{"-q", "-y", "A"}, 2, "y"},
      {{"-n", "foo", "A", "missing"}, 1, "-n"},
      {{"-n", "LVT", "A"}, 1, "-n"},
      {{"-n", "lvt2", "A"}, 1, "-n"},
      {{"-n", "", "A"}, 1, "-n"},
      {{"-o", "JASMIN", "A", "missing"}, 1, "-o"},
      {{"-o", "jasmin2", "A"}, 1, "-o"},
      {{"-o", "jasmi", "A"}, 1, "-o"},
      {{"-o", "Default", "A"}, 1, "-o"},
      {{"-o", "", "A"}, 1, "-o"},
      {{"-ojasmin2", "A"}, 1, "-o"},
      {{"-j", "0", "A"}, 1, "-j"},
      {{"-n", "foo", "-o", "bar", "-n", "baz", "A"}, 3, "-n"}, // usage once
      {{"-o"}, 1, "o"}, // missing argument
      {{"-v", "-n"}, 1, "n"},
      {{"-a", "-e"}, 1, "e"},
      {{"-q", "-n", "foo", "-o"}, 3, "o"},
      {{"-a", "-d"}, 1, "d"},
  };
  const std::string usage = usageText();
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    vt::Run r = dir.run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "") << "no file is read";
    // Without this check, a short error text would make the subtraction below wrap round and
    // before would hold the whole text.
    ASSERT_GE(r.err.size(), usage.size());
    std::string before = r.err.substr(0, r.err.size() - usage.size());
    EXPECT_EQ(r.err.substr(before.size()), usage);
    EXPECT_EQ(count(r.err, "Usage: Vorpex"), 1u) << "usage written once";
    EXPECT_EQ(lines(before).size(), size_t(c.getoptMessages)) << before;
    // The lines about options must not use the prefix of the file errors, so its absence also
    // shows that the file named missing was not tried.
    EXPECT_EQ(before.find("Vorpex: Error"), std::string::npos);
    if (c.getoptMessages != 0) {
      EXPECT_NE(lines(before).back().find(c.letter), std::string::npos)
          << before;
    }
  }
}

// A value an option does not take gets one line naming the option, what
// it takes and the value as given (control bytes as \xHH).
TEST(Driver, BadOptionValuesAreNamed) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  // In the last row the escape byte ends at the bracket, which is not a hex digit. The expected
  // line holds a backslash, an x and two digits as ordinary characters, so a terminal does not act
  // on a bad value when it is shown.
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"-j", "0"}, "vorpex: -j takes a number from 1 to 64, not \"0\""},
      {{"-j", "65"}, "vorpex: -j takes a number from 1 to 64, not \"65\""},
      {{"-j", "4x"}, "vorpex: -j takes a number from 1 to 64, not \"4x\""},
      {{"-j", ""}, "vorpex: -j takes a number from 1 to 64, not \"\""},
      {{"-o", "JASMIN"},
       "vorpex: -o takes jasmin, default or javaa, not \"JASMIN\""},
      {{"-n", "foo"}, "vorpex: -n takes lvt or lnt, not \"foo\""},
      {{"-n", "a\x1B[2J"}, "vorpex: -n takes lvt or lnt, not \"a\\x1B[2J\""},
  };
  for (const auto &[args, line] : cases) {
    Args all = args;
    // A.class exists and would be listed, so the empty standard output below shows that the bad
    // value alone stopped the run.
    all.push_back("A");
    vt::Run r = dir.run(all);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, line + "\n" + usageText()) << line;
  }
}

TEST(Driver, AcceptedOptions) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  // Covers the ways getopt lets options be written: a value as the next argument, a value attached
  // as in -nlvt, letters combined as in -afn where the last one takes the next argument, and
  // repeated options.
  const Args good[] = {
      {"-a", "A"},
      {"-f", "A"},
      {"-n", "lvt", "A"},
      {"-n", "lnt", "A"},
      {"-n", "lvt", "-n", "lnt", "-n", "lvt", "A"},
      {"-nlvt", "-ojasmin", "A"},
      {"-o", "default", "A"},
      {"-o", "javaa", "A"},
      {"-o", "jasmin", "A"},
      {"-afn", "lnt", "A"},
      {"--", "A"},
  };
  for (const Args &args : good) {
    SCOPED_TRACE(::testing::PrintToString(args));
    vt::Run r = dir.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out, "");
  }
}

// ---------------------------------------------------------------------------
// The format field and -a.

TEST(Driver, JavaaListsLikeDefault) {
  TempDir dir;
  dir.putFixture("Hello.class");
  dir.put("A.class", sampleClass());
  for (const char *name : {"Hello", "A"}) {
    SCOPED_TRACE(name);
    const std::string plain = listing(dir, {name});
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with the pattern. The other tests use the same form for their prefix checks.
    EXPECT_EQ(plain.rfind(">> " + std::string(name) + ".class <<\n", 0), 0u);
    EXPECT_EQ(listing(dir, {"-o", "javaa", name}), plain);
    EXPECT_EQ(listing(dir, {"-o", "default", name}), plain);
    // A later -o overrides an earlier one.
    EXPECT_EQ(listing(dir, {"-o", "jasmin", "-o", "default", name}), plain);
    EXPECT_EQ(listing(dir, {"-o", "jasmin", "-o", "javaa", name}), plain);
    const std::string summary = listing(dir, {"-a", name});
    EXPECT_EQ(listing(dir, {"-o", "javaa", "-a", name}), summary);
    const std::string jasmin = listing(dir, {"-o", "jasmin", name});
    // If both formats gave the same text, the checks above that the last -o wins would prove
    // nothing.
    EXPECT_NE(jasmin, plain);
    EXPECT_EQ(listing(dir, {"-o", "default", "-o", "jasmin", name}), jasmin);
  }
}

TEST(Driver, AttributesFlagIsIgnoredForJasmin) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  const std::string jasmin = listing(dir, {"-o", "jasmin", "A"});
  EXPECT_EQ(listing(dir, {"-a", "-o", "jasmin", "A"}), jasmin);
  EXPECT_EQ(listing(dir, {"-o", "jasmin", "-a", "A"}), jasmin);
  EXPECT_EQ(jasmin.find("ClassFile attributes:"), std::string::npos);
  // The header is a Jasmin comment, followed by the comment header.
  const std::string head =
      ";>> A.class <<\n;\n; Output created by Vorpex (" + buildDate() + ")\n";
  // Stops here on a mismatch, so the indexes below are used on output whose first three lines are
  // known.
  ASSERT_EQ(jasmin.rfind(head, 0), 0u) << jasmin;
  std::vector<std::string> l = lines(jasmin);
  ASSERT_GE(l.size(), 6u);
  EXPECT_EQ(l[3].rfind("; ", 0), 0u);
  EXPECT_EQ(l[4].rfind("; ", 0), 0u);
  EXPECT_EQ(l[5], ";\n");
}

TEST(Driver, AttributeSummaryOfTheSampleClass) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  vt::Run r = dir.run({"-a", "A"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, ">> A.class <<\n" + banner() + kSampleSummary);
  // Checks summaryOf against text written by hand. AttributeSummaryOfEveryFixture relies on
  // summaryOf alone, so an error in it has to be found here.
  EXPECT_EQ(summaryOf(str(sampleClass())), kSampleSummary) << "the oracle";
}

TEST(Driver, AttributeSummaryListsOnlyClassAndMethodAttributes) {
  ClassWriter w;
  w.thisClass = w.cls("B");
  w.superClass = w.cls("java/lang/Object");
  // The index of an Integer entry, used twice: properly, as the value of the constant field X, and
  // below as an attribute's name index, where the tool must show an empty name.
  uint16_t seven = w.integer(7);
  uint16_t ioe = w.cls("java/io/IOException");
  // The %s would be expanded if the name were ever passed to printf as a format. The quote must
  // come out unchanged and the byte 0x01 as the octal \001.
  uint16_t odd = w.utf8("We\"ird%s\x01");
  // Field attributes and attributes nested in Code are not listed.
  w.fields.push_back(
      {0x0019, w.utf8("X"), w.utf8("I"), {w.constantValue(seven)}});
  // The flags 0x0401 are public and abstract, so there is no Code attribute and the heading for
  // this method has no line under it.
  w.methods.push_back({0x0401, w.utf8("none"), w.utf8("()V"), {}});
  // Exceptions holds a count and one class index, 4 bytes. Code has 12 fixed bytes and 1 of
  // bytecode, and its line number table takes 6 bytes of header, 2 of count and 4 for one entry:
  // 25 in all. The nested table appears only in that sum.
  w.methods.push_back(
      {0x0001,
       w.utf8("two"),
       w.utf8("()V"),
       {w.exceptions({ioe}),
        w.code(0, 1, {0xB1}, {}, {w.lineNumberTable({{0, 1}})})}});
  w.attributes.push_back(ClassWriter::attribute(odd, {1, 2, 3}));
  w.attributes.push_back(ClassWriter::attribute(seven, {})); // not a Utf8
  w.attributes.push_back(w.sourceFile(w.utf8("B.java")));
  TempDir dir;
  dir.put("B.class", w.bytes());
  vt::Run r = dir.run({"-a", "B"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, ">> B.class <<\n" + banner() +
                       "\n"
                       "ClassFile attributes:\n"
                       "---------------------\n"
                       "We\"ird%s\\001    length = 3\n"
                       "    length = 0\n"
                       "SourceFile    length = 2\n"
                       "\n"
                       "Method attributes:\n"
                       "------------------\n"
                       "Method none:\n"
                       "Method two:\n"
                       "    Exceptions    length = 4\n"
                       "    Code    length = 25\n");
}

TEST(Driver, AttributeSummaryOfEveryFixture) {
  ASSERT_GE(kFixtures.size(), 12u) << "the fixture classes are missing";
  TempDir dir;
  for (const std::string &name : kFixtures) {
    SCOPED_TRACE(name);
    dir.putFixture(name);
    vt::Run r = dir.run({"-a", name});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, ">> " + std::string(name) + " <<\n" + banner() +
                         summaryOf(vt::readFile(vt::fixture(name))));
  }
  // javac's StackMapTable and InnerClasses are there to be skipped.
  vt::Run hello = dir.run({"-a", "Hello"});
  EXPECT_NE(hello.out.find("\nInnerClasses    length = "), std::string::npos);
  // With -v the tool notes on standard error which attributes it skips, and this shows that the
  // fixture really contains a StackMapTable.
  vt::Run switches = dir.run({"-a", "-v", "Switches"});
  EXPECT_NE(switches.err.find("Ignoring attribute \"StackMapTable\"\n"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// The -e log.

TEST(Driver, OnlyTheFirstLogIsUsed) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  const std::string plain = listing(dir, {"A"});
  // The second and third -e each bring one warning, and both appear on standard error although
  // first.log is in use. The message about the missing file goes to the log, and it alone makes
  // the status 2.
  vt::Run r = dir.run(
      {"-e", "first.log", "-e", "second.log", "-e", "+third", "A", "missing"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, plain);
  EXPECT_EQ(r.err, "Warning: Only first '-e' used\n"
                   "Warning: Only first '-e' used\n");
  EXPECT_FALSE(dir.exists("second.log"));
  EXPECT_FALSE(dir.exists("third"));
  EXPECT_FALSE(dir.exists("+third"));
  EXPECT_EQ(logBody(dir.read("first.log")), openError("missing.class"));
}

TEST(Driver, UnopenableLogThenAGoodOne) {
  TempDir dir;
  // An -e whose file cannot be opened does not count as the first one, so the next is tried, until
  // good.log opens. Only other.log after it gets the "Only first" warning. The plus sign is not
  // part of the name in the second warning.
  vt::Run r = dir.run({"-e", "nodir/x.log", "-e", "+nodir/y.log", "-e",
                       "good.log", "-e", "other.log", "missing"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Warning: Could not open \"nodir/x.log\" for writing.  "
                   "Defaulting to stderr.\n"
                   "Warning: Could not open \"nodir/y.log\" for writing.  "
                   "Defaulting to stderr.\n"
                   "Warning: Only first '-e' used\n");
  EXPECT_EQ(logBody(dir.read("good.log")), openError("missing.class"));
  EXPECT_FALSE(dir.exists("other.log"));
}

TEST(Driver, UnopenableLogFallsBackToStandardError) {
  TempDir dir;
  vt::Run r = dir.run({"-e", "nodir/x.log", "missing"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Warning: Could not open \"nodir/x.log\" for writing.  "
                   "Defaulting to stderr.\n" +
                       openError("missing.class"));
}

TEST(Driver, PlusAppendsPlainTruncates) {
  TempDir dir;
  // These 8 bytes are what substr(8) cuts off below, before logBody looks for the header.
  dir.put("log", "earlier\n");
  vt::Run r = dir.run({"-e", "+log", "missing"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "");
  std::string log = dir.read("log");
  ASSERT_EQ(log.rfind("earlier\n", 0), 0u) << log;
  EXPECT_EQ(logBody(log.substr(8)), openError("missing.class"));
  EXPECT_FALSE(dir.exists("+log"));

  // A second append keeps both runs.
  r = dir.run({"-e", "+log", "again"});
  log = dir.read("log");
  ASSERT_EQ(log.rfind("earlier\n", 0), 0u);
  // By now the file holds the earlier line, a header, the message for missing, a second header and
  // the message for again. Each check peels off one part, so a lost or repeated part is noticed.
  std::string rest = logBody(log.substr(8));
  ASSERT_EQ(rest.rfind(openError("missing.class"), 0), 0u) << rest;
  EXPECT_EQ(logBody(rest.substr(openError("missing.class").size())),
            openError("again.class"));

  // A plain name truncates.
  r = dir.run({"-e", "log", "third"});
  EXPECT_EQ(logBody(dir.read("log")), openError("third.class"));

  // '+' on a new name creates it.
  r = dir.run({"-e", "+fresh", "fourth"});
  EXPECT_EQ(logBody(dir.read("fresh")), openError("fourth.class"));
}

TEST(Driver, LogHeaderAndDiagnostics) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  dir.put("Bad.class", "not a class");
  // One good file, one that is not a class and one that does not exist. The log must have their
  // lines in command-line order, and standard output must hold just the one listing, as if -v and
  // the failures were not there.
  vt::Run r = dir.run({"-v", "-e", "run.log", "A", "Bad", "missing"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "") << "diagnostics go to the log";
  std::string log = dir.read("run.log");
  EXPECT_TRUE(std::regex_search(log, kLogHeader)) << log;
  EXPECT_EQ(logBody(log), "Disassembling \"A.class\"..\n" +
                              readError(ERR_NOT_CLASS, "Bad.class") +
                              openError("missing.class"));
  EXPECT_EQ(r.out, listing(dir, {"A"}));
}

TEST(Driver, OptionsButNoFiles) {
  TempDir dir;
  // Options without files are a successful run that does nothing, status 0. A command line with no
  // arguments at all is different: it prints the usage text and gives status 1, as
  // NoArgumentsPrintsUsage checks.
  const Args cases[] = {{"-v"}, {"-a", "-o", "jasmin"}, {"--"}, {"-f", "--"}};
  for (const Args &args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    vt::Run r = dir.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  vt::Run r = dir.run({"-e", "only.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(dir.exists("only.log")) << "the log is still created";
  // The log consists of its header alone. logBody would put "(no header)" in front if even that
  // were missing.
  EXPECT_EQ(logBody(dir.read("only.log")), "");

  // The help and usage texts go to standard error, and neither run opens
  // the log it names.
  r = dir.run({"-e", "help.log", "-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, helpText(banner()));
  EXPECT_FALSE(dir.exists("help.log"));
  for (const char *info : {"--help", "--version"}) {
    r = dir.run({"-e", "info.log", info});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(dir.exists("info.log")) << info;
  }
  // The bad option comes after -e here, so this holds only if the log is opened once the whole
  // command line has been accepted.
  r = dir.run({"-e", "usage.log", "-q"});
  EXPECT_EQ(r.status, 1);
  ASSERT_GE(r.err.size(), usageText().size());
  EXPECT_EQ(r.err.substr(r.err.size() - usageText().size()), usageText());
  EXPECT_FALSE(dir.exists("usage.log"));
}

// ---------------------------------------------------------------------------
// File names.

TEST(Driver, ClassSuffixRule) {
  TempDir dir;
  const Bytes a = sampleClass();
  struct Case {
    std::string arg;
    std::string opened; // the name put in the directory and expected
  };
  // The rule: ".class" is added unless the name already ends in exactly those characters, in lower
  // case. So Foo.CLASS becomes Foo.CLASS.class, while z.class.class stays as it is.
  const Case cases[] = {
      {"Foo", "Foo.class"},
      {"Foo.class", "Foo.class"},
      {"Foo.CLASS", "Foo.CLASS.class"},
      {"a", "a.class"},
      {".class", ".class"},     // exactly the six characters
      {"class", "class.class"}, // shorter than six
      {"x.clas", "x.clas.class"},
      {"y.classX", "y.classX.class"},
      {"z.class.class", "z.class.class"},
      {"sub/dir/A", "sub/dir/A.class"},
      {"with space \"q\"", "with space \"q\".class"},
  };
  // The files are written before the first run, so a wrongly built name can also hit another row's
  // file; the header check below then shows which file was really opened.
  for (const Case &c : cases)
    dir.put(c.opened, a);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arg);
    vt::Run r = dir.run({c.arg});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(">> " + c.opened + " <<\n", 0), 0u) << r.out;
  }
  // The exact name given is never tried on its own when ".class" is added.
  dir.put("Only.CLASS", a);
  // Plain and Only.CLASS hold valid classes under exactly the names given, yet both runs must
  // fail, since the tool looks for the name with the suffix added.
  dir.put("Plain", a);
  vt::Run r = dir.run({"Only.CLASS", "Plain"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, openError("Only.CLASS.class") + openError("Plain.class"));
  // An absolute name.
  r = vt::runVorpex({dir.path("sub/dir/A")});
  EXPECT_EQ(r.out.rfind(">> " + dir.path("sub/dir/A.class") + " <<\n", 0), 0u);
}

TEST(Driver, LongFileNamesAreHeldWhole) {
  TempDir dir;
  // Six directories of 200 letters and a slash make 1206 characters, and 150 more give 1356. The
  // length is spread over several directories because file systems commonly limit one name to 255
  // bytes.
  std::string name;
  for (int k = 0; k < 6; k++)
    name += std::string(200, char('a' + k)) + "/";
  name += std::string(150, 'Z'); // 1356 characters before ".class"
  ASSERT_GT(name.size(), 1024u);
  dir.put(name + ".class", sampleClass());
  vt::Run r = dir.run({name});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind(">> " + name + ".class <<\n", 0), 0u);
  vt::Run v = dir.run({"-v", name + ".class"});
  EXPECT_EQ(v.err, "Disassembling \"" + name + ".class\"..\n");
  // A missing long name is reported whole.
  std::string missing = name + "Q";
  r = dir.run({missing});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, openError(missing + ".class"));
  // Exactly 1024 characters with ".class", and one more.
  const std::string prefix = name.substr(0, 4 * 201); // four directories
  for (size_t total : {size_t(1024), size_t(1025)}) {
    std::string n = prefix + std::string(total - prefix.size() - 6, 'k');
    ASSERT_EQ(n.size() + 6, total);
    dir.put(n + ".class", sampleClass());
    r = dir.run({n});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(">> " + n + ".class <<\n", 0), 0u);
  }
}

// Options end at the first argument that is not an option, whatever the
// environment says.
TEST(Driver, OptionsEndAtTheFirstFile) {
  TempDir dir;
  dir.put("Foo.class", sampleClass("Foo"));
  const std::string plain = listing(dir, {"Foo"});
  for (bool posixly : {false, true}) {
    SCOPED_TRACE(posixly ? "POSIXLY_CORRECT set" : "POSIXLY_CORRECT unset");
    const char *saved = std::getenv("POSIXLY_CORRECT");
    // The value is copied before the environment changes, because setenv may invalidate the
    // pointer that getenv returned. After that, saved only tells whether the variable was set at
    // all.
    std::string savedValue = saved ? saved : "";
    if (posixly)
      setenv("POSIXLY_CORRECT", "1", 1);
    else
      unsetenv("POSIXLY_CORRECT");
    // These runs must stay between the change of the environment and its restoration, since the
    // tool inherits this process's environment. The checks come after the restoration, so later
    // tests start from the original setting.
    vt::Run r = dir.run({"Foo", "-v"});
    vt::Run x = dir.run({"Foo", "-x", "-o", "jasmin"});
    vt::Run dd = dir.run({"--", "-v", "Foo"});
    if (saved)
      setenv("POSIXLY_CORRECT", savedValue.c_str(), 1);
    else
      unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, plain);
    EXPECT_EQ(r.err, openError("-v.class")) << "no progress line: -v is a file";
    EXPECT_EQ(x.status, 2);
    EXPECT_EQ(x.out, plain);
    // Everything after Foo is a file name, so even jasmin, which would otherwise be the value of
    // -o, is looked for as jasmin.class.
    EXPECT_EQ(x.err, openError("-x.class") + openError("-o.class") +
                         openError("jasmin.class"));
    EXPECT_EQ(dd.status, 2);
    EXPECT_EQ(dd.err, openError("-v.class"));
    EXPECT_EQ(dd.out, plain) << "the first listed file gets no blank line";
  }
  // With a file named -v.class there, it is listed.
  dir.put("-v.class", sampleClass("V"));
  vt::Run r = dir.run({"Foo", "-v"});
  EXPECT_EQ(r.err, "");
  // The -- in the second listing is needed because here -v stands first and would otherwise be
  // taken as the option.
  EXPECT_EQ(r.out, plain + "\n" + listing(dir, {"--", "-v"}));
}

// ---------------------------------------------------------------------------
// Standard input.

TEST(Driver, StandardInputFirst) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  const std::string fromFile = listing(dir, {"A"});
  // Cuts off the header line, the one place where the listing of a file differs from that of
  // standard input.
  const std::string body = fromFile.substr(fromFile.find('\n') + 1);
  const std::string a = str(sampleClass());

  vt::Run r = dir.run({"-"}, a);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, ">> stdin <<\n" + body);

  // Further arguments are ignored, even missing ones.
  r = dir.run({"-", "missing", "A", "-"}, a);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, ">> stdin <<\n" + body);

  // "-" right after "--" is still the first file argument.
  r = dir.run({"--", "-"}, a);
  EXPECT_EQ(r.out, ">> stdin <<\n" + body);

  // -v names "-".
  r = dir.run({"-v", "-"}, a);
  EXPECT_EQ(r.err, "Disassembling \"-\"..\n");

  // Jasmin header.
  r = dir.run({"-o", "jasmin", "-"}, a);
  EXPECT_EQ(r.out.rfind(";>> stdin <<\n;\n", 0), 0u);

  // A failed read of standard input ends the run: nothing more is read.
  r = dir.run({"-", "A", "missing"}, "garbage!");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, readError(ERR_NOT_CLASS, "stdin"));
  r = dir.run({"-", "A"}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, readError(ERR_EOF, "stdin"));
}

TEST(Driver, DashLaterIsAFileName) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  const std::string a = listing(dir, {"A"});
  // A valid class waits on standard input, so a tool that gave "-" its special meaning in second
  // place would list it instead of reporting -.class.
  vt::Run r = dir.run({"A", "-"}, str(sampleClass()));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, a);
  EXPECT_EQ(r.err, openError("-.class"));
  r = dir.run({"missing", "-"}, str(sampleClass()));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, openError("missing.class") + openError("-.class"))
      << "a failed first file does not make \"-\" the first file argument";
  dir.put("-.class", sampleClass());
  r = dir.run({"A", "-"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, a + "\n>> -.class <<\n" + a.substr(a.find('\n') + 1));
}

// A real pipe cannot seek: the javac classes' StackMapTable and
// InnerClasses attributes must still be skipped (cat X.class | vorpex -).
TEST(Driver, StandardInputFromAPipe) {
  TempDir dir;
  for (const std::string &name : kFixtures) {
    SCOPED_TRACE(name);
    const std::string data = vt::readFile(vt::fixture(name));
    for (const Args &opts :
         {Args{}, Args{"-a"}, Args{"-o", "jasmin"}, Args{"-v", "-a"}}) {
      SCOPED_TRACE(::testing::PrintToString(opts));
      Args args = opts;
      args.push_back("-");
      vt::Run piped = runPiped(args, data, dir.path());
      // The same bytes through the ordinary runner serve as the reference: a pipe must change
      // neither the listing nor the notes.
      vt::Run seekable = dir.run(args, data);
      EXPECT_EQ(piped.status, 0);
      EXPECT_EQ(piped.out, seekable.out);
      EXPECT_EQ(piped.err, seekable.err);
      EXPECT_EQ(piped.out.find("Vorpex: Error"), std::string::npos);
      // The sets with -v write notes and progress to standard error, and -o jasmin and -a are
      // covered by the comparison above, so an empty standard error is required only without
      // options.
      if (opts.empty()) {
        EXPECT_EQ(piped.err, "");
      }
    }
  }
  const std::string hello = vt::readFile(vt::fixture("Hello.class"));
  vt::Run r = runPiped({"-v", "-a", "-"}, hello, dir.path());
  EXPECT_EQ(r.out, ">> stdin <<\n" + banner() + summaryOf(hello));
  EXPECT_NE(r.err.find("Ignoring attribute \"StackMapTable\"\n"),
            std::string::npos);
  EXPECT_NE(r.err.find("Ignoring attribute \"InnerClasses\"\n"),
            std::string::npos);
  EXPECT_TRUE(endsWith(r.err, "\nDisassembling \"-\"\n")) << r.err;
  // Cut short in a pipe: the read failure, nothing listed.
  r = runPiped({"-"}, hello.substr(0, hello.size() - 30), dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // The cut may fall inside a count or inside the contents of an attribute.
  // EveryReadFailureMessage shows that these give different codes, so either one is accepted here.
  EXPECT_TRUE(r.err == readError(ERR_EOF, "stdin") ||
              r.err == readError(ERR_READ, "stdin"))
      << r.err;
}

// ---------------------------------------------------------------------------
// Several files.

TEST(Driver, BlankLineBetweenListings) {
  TempDir dir;
  dir.put("A.class", sampleClass("A"));
  dir.put("B.class", sampleClass("B"));
  // The four bytes of a correct magic number and nothing more: the file passes as a class file and
  // then ends, so the message is the one for an early end.
  dir.put("Bad.class", "\xCA\xFE\xBA\xBE");
  const std::string a = listing(dir, {"A"});
  const std::string b = listing(dir, {"B"});

  vt::Run r = dir.run({"A", "B"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, a + "\n" + b);

  r = dir.run({"Bad", "A"});
  EXPECT_EQ(r.out, a) << "no blank line before the first listed file";
  EXPECT_EQ(r.err, readError(ERR_EOF, "Bad.class"));

  // The blank line belongs to the second and later listings, not to the arguments: the failures
  // before A, and those between A and B, add nothing to standard output.
  r = dir.run({"missing", "Bad", "A", "Bad", "missing", "B"});
  EXPECT_EQ(r.out, a + "\n" + b);
  EXPECT_EQ(r.err,
            openError("missing.class") + readError(ERR_EOF, "Bad.class") +
                readError(ERR_EOF, "Bad.class") + openError("missing.class"));

  r = dir.run({"A", "A", "A"});
  EXPECT_EQ(r.out, a + "\n" + a + "\n" + a);

  r = dir.run({"A", "Bad"});
  EXPECT_EQ(r.out, a) << "nothing after the last listing";
}

// With both streams on one file (2>&1), each message stands after the
// listing text written before it.
TEST(Driver, MessagesFollowTheListingOnOneStream) {
  TempDir dir;
  dir.put("A.class", sampleClass("A"));
  const std::string a = listing(dir, {"A"});
  std::string both;
  // The path is in single quotes for the shell, and VORPEX_BINARY is a string literal that the
  // compiler joins with its neighbours. With 2>&1 both streams share one pipe, so the order of
  // arrival can be compared.
  std::string command =
      "cd '" + dir.path() + "' && '" VORPEX_BINARY "' A nope A 2>&1";
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char chunk[4096];
  size_t n;
  // fread returns 0 at the end of the stream, once the command has closed its output; pclose then
  // collects the status.
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0)
    both.append(chunk, n);
  // pclose returns a wait status, not an exit code. The code sits in the second byte, so 2 becomes
  // 512.
  EXPECT_EQ(pclose(p), 2 << 8); // exit status 2
  // The message stands directly behind the first listing and the blank line comes after it,
  // because that line is written when the second listing starts.
  EXPECT_EQ(both, a + openError("nope.class") + "\n" + a);
}

TEST(Driver, JasminHeaderLines) {
  TempDir dir;
  dir.put("A.class", sampleClass("A"));
  dir.put("B.class", sampleClass("B"));
  const std::string a = listing(dir, {"-o", "jasmin", "A"});
  const std::string b = listing(dir, {"-o", "jasmin", "B"});
  EXPECT_EQ(a.rfind(";>> A.class <<\n", 0), 0u);
  EXPECT_EQ(b.rfind(";>> B.class <<\n", 0), 0u);
  vt::Run r = dir.run({"-o", "jasmin", "missing", "A", "B"});
  EXPECT_EQ(r.out, a + "\n" + b);
  EXPECT_EQ(r.err, openError("missing.class"));
  // The default listing's header has no ';'.
  EXPECT_EQ(listing(dir, {"A"}).rfind(">> A.class <<\n", 0), 0u);
  EXPECT_EQ(listing(dir, {"-a", "A"}).rfind(">> A.class <<\n", 0), 0u);
}

// ---------------------------------------------------------------------------
// -v.

TEST(Driver, VerboseProgress) {
  TempDir dir;
  dir.put("A.class", sampleClass("A"));
  {
    // A class with a single method and a class attribute that the reader skips, which gives one
    // dot and one "Ignoring" note.
    ClassWriter w;
    w.thisClass = w.cls("S");
    w.superClass = w.cls("java/lang/Object");
    w.methods.push_back(
        {0x0009, w.utf8("m"), w.utf8("()V"), {w.code(0, 0, {0xB1})}});
    w.attributes.push_back(ClassWriter::attribute(w.utf8("Synthetic"), {}));
    dir.put("S.class", w.bytes());
  }
  // Ten bytes: the magic number, minor version 0, major version 0x32 and a constant pool count of
  // 0.
  dir.put("Bad.class", Bytes{0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 0x32, 0, 0});
  struct Case {
    Args args;
    std::string err;
  };
  // The dots follow the methods listed: two for A, one for S and none with -a. The note about
  // Synthetic comes before the progress line although that attribute stands at the end of the
  // file, so a class is read to its end before its listing starts.
  const Case cases[] = {
      {{"-v", "A"}, "Disassembling \"A.class\"..\n"},
      {{"-v", "-o", "jasmin", "A"}, "Disassembling \"A.class\"..\n"},
      {{"-v", "-a", "A"}, "Disassembling \"A.class\"\n"},
      {{"-v", "S"},
       "Ignoring attribute \"Synthetic\"\n"
       "Disassembling \"S.class\".\n"},
      {{"-v", "Bad", "A", "missing", "A.class"},
       readError(ERR_CP_COUNT_ZERO, "Bad.class") +
           "Disassembling \"A.class\"..\n" + openError("missing.class") +
           "Disassembling \"A.class\"..\n"},
      {{"A"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    vt::Run r = dir.run(c.args);
    bool bad = std::count(c.args.begin(), c.args.end(), "Bad") != 0;
    EXPECT_EQ(r.status, bad ? 2 : 0);
    EXPECT_EQ(r.err, c.err);
  }
  // -v changes nothing on standard output.
  EXPECT_EQ(dir.run({"-v", "A", "S"}).out, dir.run({"A", "S"}).out);
  EXPECT_EQ(dir.run({"-v", "-o", "jasmin", "A"}).out,
            dir.run({"-o", "jasmin", "A"}).out);
}

// ---------------------------------------------------------------------------
// Read failures: the message, nothing on standard output, status 2.

// base for broken files: #1 "T", #2 Class T.
ClassWriter brokenBase() {
  ClassWriter w;
  w.thisClass = w.cls("T");
  return w;
}

TEST(Driver, EveryReadFailureMessage) {
  struct Case {
    const char *what;
    std::string data;
    int code;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", "", ERR_EOF});
  cases.push_back({"three bytes", "\xCA\xFE\xBA", ERR_EOF});
  cases.push_back({"bad magic", str({0xCA, 0xFE, 0xBA, 0xBF, 0, 0, 0, 0x32}),
                   ERR_NOT_CLASS});
  cases.push_back({"text file", "public class A {}\n", ERR_NOT_CLASS});
  {
    ClassWriter w = brokenBase();
    // Overrides the count that is written while the entries stay in the file, so the count alone
    // is wrong.
    w.constantPoolCount = 0;
    cases.push_back({"pool count 0", str(w.bytes()), ERR_CP_COUNT_ZERO});
  }
  {
    ClassWriter w = brokenBase();
    w.rawEntry({13, 1, 0, 1}); // between the classic and the later kinds
    cases.push_back({"tag 13", str(w.bytes()), ERR_UNDEFINED_CONSTANT});
  }
  {
    ClassWriter w = brokenBase();
    w.rawEntry({2, 0, 1});
    cases.push_back({"tag 2", str(w.bytes()), ERR_UNDEFINED_CONSTANT});
  }
  {
    ClassWriter w = brokenBase();
    // A Class entry whose name index is 9, while the pool ends at 3 with this very entry.
    w.rawEntry({7, 0, 9});
    cases.push_back(
        {"class index out of range", str(w.bytes()), ERR_BAD_CP_INDEX});
  }
  {
    ClassWriter w = brokenBase();
    // The values are flags, name index and descriptor index. The name is valid, so the reader must
    // reject the descriptor: index 0 is not an entry.
    w.fields.push_back({0, 1, 0, {}});
    cases.push_back({"field descriptor 0", str(w.bytes()), ERR_BAD_CP_INDEX});
  }
  {
    ClassWriter w = brokenBase();
    w.methods.push_back({0, 1, 1, {w.code(0, 0, {})}});
    cases.push_back({"code length 0", str(w.bytes()), ERR_CODE_LENGTH_ZERO});
  }
  {
    ClassWriter w = brokenBase();
    // The exception table entry gives start 0, end 1, handler 0 and catch type 99; only the last
    // points outside the pool.
    w.methods.push_back({0, 1, 1, {w.code(0, 0, {0xB1}, {{0, 1, 0, 99}})}});
    cases.push_back(
        {"catch_type out of range", str(w.bytes()), ERR_BAD_CP_INDEX});
  }
  {
    ClassWriter w = brokenBase();
    w.utf8("abcdef");
    std::string b = str(w.bytes());
    // 10 bytes lead up to the pool, the Utf8 "T" takes 4 and its Class entry 3. The next 3 are the
    // tag and length of "abcdef", and 3 more are half of its characters. The file thus ends inside
    // a block of text, which gives ERR_READ and not ERR_EOF.
    cases.push_back(
        {"cut inside a Utf8", b.substr(0, 10 + 3 + 4 + 3 + 3), ERR_READ});
  }
  {
    ClassWriter w = brokenBase();
    // The attribute states a length of 50 but carries 2 bytes, so the file ends while its contents
    // are being skipped.
    w.attributes.push_back(ClassWriter::attribute(w.utf8("Foo"), {1, 2}, 50));
    cases.push_back(
        {"unrecognised attribute cut off", str(w.bytes()), ERR_READ});
  }
  {
    ClassWriter w = brokenBase();
    w.methods.push_back({0, 1, 1, {w.code(0, 0, {0xB1})}});
    std::string b = str(w.bytes());
    // Dropping one byte leaves half of the count of class attributes, the last two bytes of the
    // file.
    cases.push_back({"cut in the last attributes_count",
                     b.substr(0, b.size() - 1), ERR_EOF});
  }

  TempDir dir;
  dir.put("Good.class", sampleClass("Good"));
  const std::string good = listing(dir, {"Good"});
  Args all;
  std::string allErr;
  for (size_t i = 0; i < cases.size(); i++) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.what);
    std::string name = "F" + std::to_string(i);
    dir.put(name + ".class", c.data);
    // The names and their messages are gathered in step, so the two runs after the loop can check
    // the order over all the files at once.
    all.push_back(name);
    allErr += readError(c.code, name + ".class");
    vt::Run r = dir.run({name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, readError(c.code, name + ".class"));
    r = dir.run({"-"}, c.data);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, readError(c.code, "stdin")) << "from standard input";
    // A log name without a plus sign truncates, so each round finds only its own message in the
    // same file.
    r = dir.run({"-e", "log", name});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(logBody(dir.read("log")), readError(c.code, name + ".class"));
  }
  // Every file fails: status 2, all messages in order.
  vt::Run r = dir.run(all);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, allErr);
  // A good file after them all is listed as if alone.
  all.push_back("Good");
  r = dir.run(all);
  EXPECT_EQ(r.out, good);
  EXPECT_EQ(r.err, allErr);
}

TEST(Driver, OpenFailures) {
  TempDir dir;
  fs::create_directories(dir.path("Dir.class"));
  // The empty argument is shorter than the suffix and becomes ".class". Dir.class is a directory:
  // opening it for reading succeeds and the first read fails, hence ERR_READ and not the message
  // for opening.
  vt::Run r = dir.run({"missing", "nodir/A", "", "Dir"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  // A directory opens but cannot be read.
  EXPECT_EQ(r.err, openError("missing.class") + openError("nodir/A.class") +
                       openError(".class") + readError(ERR_READ, "Dir.class"));
}

// ---------------------------------------------------------------------------
// Exit statuses, write failures, the descriptor limit.

// Runs a bash command line in dir, with $V the built tool; the line sends
// the tool's streams where it wants them. Returns the exit status.
int shell(const TempDir &dir, const std::string &line) {
  pid_t pid = fork();
  if (pid == 0) {
    // The child leaves with _exit, because exit would run the test program's cleanup and flush its
    // buffers a second time. 127 is also the shell's own code for a command not found, and it
    // differs from the statuses expected here.
    if (chdir(dir.path().c_str()) != 0)
      _exit(127);
    // Set in the child only, so the test program's environment stays as it was. Passing the tool's
    // path as a variable lets the command lines quote it as "$V" without escaping.
    setenv("V", VORPEX_BINARY, 1);
    // bash is named explicitly because one of the command lines reads PIPESTATUS, which a plain sh
    // need not have.
    execl("/bin/bash", "bash", "-c", line.c_str(),
          static_cast<char *>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// Linux's /dev/full refuses every write with the "no space" error, so the tests get a full disk
// without filling one.
const char kFullDisk[] = "Vorpex: Error: Cannot write output: No space left "
                         "on device\n";

TEST(ExitStatus, EveryKindOfFailure) {
  TempDir dir;
  const std::string a = str(sampleClass());
  dir.put("A.class", a);
  dir.put("Trunc.class", a.substr(0, a.size() / 2));
  // Changes the last byte of the magic number and keeps the rest of a valid class, so the failure
  // can come from the magic number alone.
  dir.put("Bad.class", "\xCA\xFE\xBA\xBF" + a.substr(4));
  struct Case {
    Args args;
    std::string in;
    int status;
  };
  const Case cases[] = {
      {{"A"}, "", 0},
      {{"-o", "jasmin", "A", "A.class"}, "", 0},
      {{"-"}, a, 0},
      {{"missing"}, "", 2},
      {{"Trunc"}, "", 2},
      {{"Bad"}, "", 2},
      {{"-"}, "", 2},
      {{"-"}, a.substr(0, 40), 2},
      {{"A", "missing", "A"}, "", 2}, // the loop goes on after the failure
      {{"-q", "A"}, "", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    vt::Run r = dir.run(c.args, c.in);
    EXPECT_EQ(r.status, c.status);
  }
  vt::Run r = dir.run({"A", "missing", "A"});
  // The failed file in the middle leaves no trace on standard output: the result equals a run with
  // A twice.
  EXPECT_EQ(r.out, listing(dir, {"A", "A"}));
  // Standard input that cannot be read at all: a directory.
  EXPECT_EQ(shell(dir, "\"$V\" - < . > out 2> err"), 2);
  EXPECT_EQ(dir.read("err"), readError(ERR_READ, "stdin"));
}

TEST(ExitStatus, OutputThatCannotBeWritten) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  // These outputs can fit into a buffer, in which case the failure shows only when the buffer is
  // written at the end. The run must still give status 2. The message is checked as the end of the
  // text because the third row first reports the missing file.
  for (const char *line : {"\"$V\" A > /dev/full 2> err",
                           "\"$V\" -o jasmin A A > /dev/full 2> err",
                           "\"$V\" -a A missing > /dev/full 2> err",
                           "\"$V\" --help > /dev/full 2> err",
                           "\"$V\" --version > /dev/full 2> err"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(shell(dir, line), 2);
    std::string err = dir.read("err");
    EXPECT_TRUE(endsWith(err, kFullDisk)) << err;
  }
  // More than the buffer holds: the first failed write ends the run, with
  // one message and no listing after it.
  std::string many;
  // 400 arguments give far more output than one buffer holds, so a write fails in the middle of
  // the run. Run to its end, -v would write a progress line for each file, so fewer than 400 lines
  // below show that the loop stopped.
  for (int i = 0; i < 400; i++)
    many += " A";
  EXPECT_EQ(shell(dir, "\"$V\" -v" + many + " missing > /dev/full 2> err"), 2);
  std::string err = dir.read("err");
  EXPECT_TRUE(endsWith(err, "\n" + std::string(kFullDisk))) << err;
  // The first and last occurrence are the same, so the message appears once; the check above has
  // already shown that it is there.
  EXPECT_EQ(err.find("Cannot write"), err.rfind("Cannot write"));
  EXPECT_EQ(err.find("missing"), std::string::npos) << "listing went on";
  EXPECT_LT(std::count(err.begin(), err.end(), '\n'), 400);
  // With -e the message goes to the log.
  EXPECT_EQ(shell(dir, "\"$V\" -e run.log A > /dev/full 2> err"), 2);
  EXPECT_EQ(dir.read("err"), "");
  EXPECT_TRUE(endsWith(dir.read("run.log"), kFullDisk));
  // A closed pipe ends the run as pipes do.
  EXPECT_EQ(shell(dir, "\"$V\"" + many +
                           " | head -c 10 > /dev/null; "
                           "[ \"${PIPESTATUS[0]}\" -ne 0 ]"),
            0);
}

TEST(ExitStatus, LogThatCannotBeWritten) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  // The listing itself can be written and must be complete. The lost log still makes the status 2,
  // and its message goes to standard error, since the log cannot take it.
  EXPECT_EQ(shell(dir, "\"$V\" -e /dev/full A > out 2> err"), 2);
  EXPECT_EQ(dir.read("out"), listing(dir, {"A"}));
  EXPECT_EQ(dir.read("err"), kFullDisk);
}

TEST(ExitStatus, BadCommandLineLeavesNoLog) {
  TempDir dir;
  dir.put("A.class", sampleClass());
  // In each row the error follows a usable -e. The last row also has a second -e, whose warning
  // must be absent, so neither the files nor the warnings are dealt with until the command line is
  // known to be good.
  const Args cases[] = {{"-e", "x.log", "--verbose"},
                        {"-e", "x.log", "-q", "A"},
                        {"-e", "x.log", "-o", "nope", "A"},
                        {"-e", "x.log", "-e", "y.log", "-n"}};
  for (const Args &args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    vt::Run r = dir.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("x.log"));
    EXPECT_FALSE(dir.exists("y.log"));
  }
}

TEST(ExitStatus, MoreBadFilesThanDescriptors) {
  TempDir dir;
  const std::string a = str(sampleClass());
  dir.put("A.class", a);
  std::string names;
  // Each file is the sample class cut to between 20 and 69 bytes. With 32 descriptors and 200
  // failing files, a descriptor kept open after each failure would run out long before the end.
  for (int i = 0; i < 200; i++) {
    std::string name = "T" + std::to_string(i) + ".class";
    dir.put(name, a.substr(0, 20 + i % 50));
    names += " " + name;
  }
  EXPECT_EQ(shell(dir, "ulimit -n 32; \"$V\"" + names + " A > out 2> err"), 2);
  EXPECT_EQ(dir.read("out"), listing(dir, {"A"}));
  std::string err = dir.read("err");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 200);
  // "open" occurs in the message for a file that cannot be opened, which is what the tool would
  // print once its descriptors were used up. The 200 lines counted above are thus all of another
  // kind.
  EXPECT_EQ(err.find("open"), std::string::npos) << err;
}

// ---------------------------------------------------------------------------
// No control byte from a class file reaches the output.

uint8_t hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
// Together with hi this splits a pool index for bytecode, high byte first: 0x0123 gives 0x01 and
// 0x23.
uint8_t lo(uint16_t v) { return static_cast<uint8_t>(v); }

// The control bytes that had no escape of their own: 0x01-0x07, 0x0B,
// 0x0E-0x1F and 0x7F.
std::string bareControlBytes() {
  // The condition leaves out 0x08, 0x09, 0x0A, 0x0C and 0x0D, which have short escapes. The order,
  // rising and then 0x7F, must match escapedControls, since tests compare the escaped text as one
  // run. Zero is not included.
  std::string text;
  for (int c = 0x01; c <= 0x1F; c++)
    if (c < 0x08 || c == 0x0B || c > 0x0D)
      text += static_cast<char>(c);
  return text + '\x7F';
}

// Every byte 0x01-0x1F and 0x7F as the default listing (octal) or the
// Jasmin listing (\uXXXX) writes it inside a text.
std::string escapedControls(bool jasmin, bool all) {
  // Indexed by the byte minus 8. The null entry is 0x0B, which has no short form in either listing
  // and is written as a number.
  static const char *const named[] = {"\\b",   "\\t", "\\n",
                                      nullptr, "\\f", "\\r"};
  std::string text;
  char buf[8];
  // The last round, 0x20, stands for 0x7F, so a single loop yields both ranges in the order in
  // which the class stores them.
  for (int c = 0x01; c <= 0x20; c++) {
    int b = c == 0x20 ? 0x7F : c;
    bool own = b >= 0x08 && b <= 0x0D && named[b - 8] != nullptr;
    // With all false, the bytes with a short escape are left out, and the result is the escaped
    // form of bareControlBytes.
    if (own && !all)
      continue;
    if (own)
      text += named[b - 8];
    else {
      snprintf(buf, sizeof buf, jasmin ? "\\u%04X" : "\\%03o", b);
      text += buf;
    }
  }
  return text;
}

bool printable(const std::string &text) {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    // As an unsigned value, a byte of 0x80 or more compares as 128 to 255 and is rejected; newline
    // is the one control byte let through.
    unsigned char c = static_cast<unsigned char>(ch);
    return c == '\n' || (c >= 0x20 && c < 0x7F);
  });
}

// A class with the bare control bytes in its name, a field name and
// descriptor, a method name and descriptor, a local variable, the
// source-file name and an unknown attribute's name, and every control byte
// in a string constant.
Bytes controlByteClass() {
  const std::string ctl = bareControlBytes();
  std::string every;
  for (int c = 0x01; c <= 0x1F; c++)
    every += static_cast<char>(c);
  every += '\x7F';
  ClassWriter w;
  // The same control bytes go into the class name and into the descriptor type, and the field
  // reference below uses both, so one getstatic line of the listing shows three escaped names.
  const std::string self = "p/C" + ctl, type = "Lq/D" + ctl + ";";
  w.thisClass = w.cls(self);
  w.superClass = w.cls("java/lang/Object");
  // Names leave out the bytes with short escapes, but the string constant has all 32 values, so it
  // also exercises \b, \t, \n, \f and \r.
  uint16_t text = w.string(every);
  uint16_t field = w.fieldref(self, "f" + ctl, type);
  w.fields.push_back({0x0008, w.utf8("f" + ctl), w.utf8(type), {}});
  // The flags 0x0018 are static and final, and the ConstantValue points at the string, so the text
  // appears both in the field's declaration and in the ldc instruction.
  w.fields.push_back({0x0018,
                      w.utf8("s"),
                      w.utf8("Ljava/lang/String;"),
                      {w.constantValue(text)}});
  uint16_t local = w.utf8("a" + ctl), localType = w.utf8(type);
  // The short ldc has a one-byte operand. An index of 256 or more would lose its high byte in lo
  // and load another entry.
  EXPECT_LT(text, 256); // for ldc
  // ldc of the string, pop, getstatic of the field, pop and return: 8 bytes that keep at most one
  // value on the stack, in line with the max_stack of 1 below.
  Bytes code = {0x12, lo(text), 0x57, 0xB2, hi(field), lo(field), 0x57, 0xB1};
  w.methods.push_back(
      {0x0009,
       w.utf8("m" + ctl),
       w.utf8("(" + type + ")V"),
       {w.code(1, 1, code, {},
               {w.localVariableTable(
                   {{0, uint16_t(code.size()), local, localType, 0}})})}});
  w.attributes.push_back(w.sourceFile(w.utf8("S" + ctl + ".java")));
  w.attributes.push_back(ClassWriter::attribute(w.utf8("X" + ctl), {1}));
  return w.bytes();
}

TEST(Escapes, NoControlByteFromAClassReachesAnyListing) {
  TempDir dir;
  dir.put("C.class", controlByteClass());
  const std::vector<Args> runs = {
      {"C"},
      {"-f", "C"},
      {"-n", "lvt", "C"},
      {"-o", "jasmin", "C"},
      {"-a", "C"},
      {"-v", "C"},
      {"-v", "-o", "jasmin", "C"},
  };
  for (const Args &args : runs) {
    SCOPED_TRACE(args.front());
    vt::Run r = dir.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(printable(r.out)) << r.out;
    EXPECT_TRUE(printable(r.err)) << r.err;
  }
  // names is for identifiers, which hold only the bare bytes; octal is for the string constant,
  // which holds the bytes with short escapes as well.
  const std::string names = escapedControls(false, false);
  const std::string octal = escapedControls(false, true);
  vt::Run def = dir.run({"C"});
  // Each text runs across the escaped part into what follows it, so a byte that was dropped,
  // doubled or moved breaks the match, which printable alone would not notice.
  for (const std::string &text :
       {"Compiled from S" + names + ".java", "class p.C" + names + " extends",
        "static q.D" + names + " f" + names + ";",
        "static final String s = \"" + octal + "\";",
        "public static void m" + names + "(q.D" + names + ")",
        "<String \"" + octal + "\">",
        "<Field p.C" + names + ".f" + names + ":q.D" + names + ">",
        "a" + names + ":q.D" + names})
    EXPECT_NE(def.out.find(text), std::string::npos) << text << def.out;

  const std::string u = escapedControls(true, false);
  const std::string jstring = escapedControls(true, true);
  vt::Run jas = dir.run({"-o", "jasmin", "C"});
  for (const std::string &text :
       {".source S" + u + ".java\n", ".class  public p/C" + u + "\n",
        ".field static f" + u + " Lq/D" + u + ";\n",
        ".field static final s Ljava/lang/String; = \"" + jstring + "\"\n",
        ".method public static m" + u + "(Lq/D" + u + ";)V\n",
        "    ldc \"" + jstring + "\"\n",
        "    getstatic p/C" + u + "/f" + u + " Lq/D" + u + ";\n",
        ".var 0 is a" + u + " Lq/D" + u + "; from"})
    EXPECT_NE(jas.out.find(text), std::string::npos) << text << jas.out;

  vt::Run sum = dir.run({"-a", "C"});
  EXPECT_NE(sum.out.find("\nX" + names + "    length = 1\n"), std::string::npos)
      << sum.out;
  EXPECT_NE(sum.out.find("\nMethod m" + names + ":\n"), std::string::npos)
      << sum.out;
  vt::Run verbose = dir.run({"-v", "C"});
  std::string hex;
  // The notes of -v use \xHH, unlike the octal form in the listings, so a third expected text is
  // built here.
  for (char c : bareControlBytes()) {
    char buf[8];
    snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
    hex += buf;
  }
  EXPECT_NE(verbose.err.find("Ignoring attribute \"X" + hex + "\"\n"),
            std::string::npos)
      << verbose.err;
}

// A byte that is part of no modified-UTF-8 form is written \xHH in every
// listing, never dropped: the pool rows of -x, unescaped, give back every
// entry's bytes. A name of an attribute the reader skips reaches the -v
// note escaped the same way, control bytes of 0x80 and above included.
TEST(Escapes, NoUtf8ByteIsLost) {
  // The first literal is split because a hex escape takes every hex digit that follows, and E and
  // D are hex digits. The third one states its length of 4 because it contains a zero byte, at
  // which a plain C string would end.
  const std::vector<std::string> texts = {
      "p/R\xFF"
      "ED",
      "a\x80z",
      std::string("s\xF0\0x", 4),
      "o\xC1\xBFv\xE0\x80\x80",
      "cut\xC3",
  };
  ClassWriter w;
  w.thisClass = w.cls(texts[0]);
  w.superClass = w.cls("java/lang/Object");
  w.fields.push_back({0x0008, w.utf8(texts[1]), w.utf8("I"), {}});
  uint16_t text = w.string(texts[2]);
  w.methods.push_back({0x0009,
                       w.utf8(texts[3]),
                       w.utf8("()V"),
                       {w.code(1, 0, {0x12, uint8_t(text), 0x57, 0xB1})}});
  w.attributes.push_back(ClassWriter::attribute(w.utf8(texts[4]), {}));
  w.attributes.push_back(ClassWriter::attribute(w.utf8("X\x9B"), {}));
  // These two bytes form a valid character, yet the note of -v still writes them as \xC3\xA9, as
  // the last check of this test expects.
  w.attributes.push_back(ClassWriter::attribute(w.utf8("caf\xC3\xA9"), {}));
  TempDir dir;
  dir.put("R.class", w.bytes());

  struct Case {
    Args args;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {{"R"},
       {"class p.R\\xFFED extends", "static int a\\x80z;",
        "<String \"s\\xF0\\x00x\">", "void o\\xC1\\xBFv\\xE0\\x80\\x80()"}},
      {{"-a", "R"},
       {"\ncut\\xC3    length = 0\n", "\nX\\x9B    length",
        "Method o\\xC1\\xBFv\\xE0\\x80\\x80:\n"}},
      {{"-x", "R"}, {"<\"cut\\xC3\">\n", "\ncut\\xC3: 0 bytes\n"}},
      {{"-o", "jasmin", "R"},
       {".class  public p/R\\xFFED\n", "    ldc \"s\\xF0\\x00x\"\n",
        "\n; Text above holds bytes that are part of no modified-UTF-8 form,\n"
        "; written \\xHH: the assembler cannot write them back.\n"}},
  };
  for (const Case &c : cases) {
    vt::Run r = dir.run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(printable(r.out)) << r.out;
    for (const std::string &want : c.shown)
      EXPECT_NE(r.out.find(want), std::string::npos)
          << c.args.front() << ": " << want << "\n"
          << r.out;
  }
  // Every Utf8 row of the pool, unescaped, is one of the stored texts.
  vt::Run x = dir.run({"-x", "R"});
  std::vector<std::string> back;
  // The lookahead leaves the final newline unread, because the next row's pattern begins with it.
  // If it were consumed, every second one of two adjacent rows would be missed.
  std::regex row("\n +#[0-9]+ Utf8 +<\"(.*)\">(?=\n)");
  for (auto m = std::sregex_iterator(x.out.begin(), x.out.end(), row);
       m != std::sregex_iterator(); ++m) {
    std::string bytes;
    EXPECT_TRUE(unescapeListingText((*m)[1].str(), &bytes)) << (*m)[1];
    back.push_back(bytes);
  }
  // The rows also include names such as Code and java/lang/Object, so each stored text is looked
  // up among them instead of comparing the two lists.
  for (const std::string &t : texts)
    EXPECT_NE(std::find(back.begin(), back.end(), t), back.end()) << t;
  vt::Run v = dir.run({"-v", "R"});
  for (const char *note :
       {"Ignoring attribute \"cut\\xC3\"\n", "Ignoring attribute \"X\\x9B\"\n",
        "Ignoring attribute \"caf\\xC3\\xA9\"\n"})
    EXPECT_NE(v.err.find(note), std::string::npos) << note << v.err;
  EXPECT_TRUE(printable(v.err)) << v.err;
}

// The assembler reads the \uXXXX escapes back, in quoted strings and bare
// words: the reassembled class lists as the original does.
TEST(Escapes, JasminReadsTheEscapesBack) {
  // The round trip needs the external assembler; where the shell cannot find it, the test is
  // skipped and not failed.
  if (std::system("command -v jasmin >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "jasmin not installed";
  TempDir dir;
  dir.put("C.class", controlByteClass());
  vt::Run jas = dir.run({"-o", "jasmin", "C"});
  ASSERT_EQ(jas.status, 0);
  dir.put("C.j", jas.out);
  // The log is searched for "rror", which matches both Error and error, so a complaint fails the
  // step even when the assembler's exit status is 0. The class file's name contains the control
  // bytes, so a wildcard finds it, and it is renamed to something easy to pass on.
  ASSERT_EQ(shell(dir, "mkdir out && jasmin -d out C.j > asm.log 2>&1 && "
                       "! grep -q rror asm.log && "
                       "mv out/p/C*.class again.class"),
            0)
      << dir.read("asm.log");
  // The version and the pool order are the assembler's own; the rest of
  // the listing (past the banner) must be the same.
  auto body = [](const std::string &text) {
    // Cuts the header and banner, since the header names again.class in one listing and C.class in
    // the other. If the marker is missing, the whole text is kept and the comparison shows it.
    size_t at = text.find("\nCompiled from");
    std::string rest = at == std::string::npos ? text : text.substr(at);
    rest = std::regex_replace(rest, std::regex("M(aj|in)or version: [0-9]+"),
                              "M$1or version:");
    // Pool indexes such as "#12 " become "# ", so two listings that differ only in pool order
    // compare equal.
    return std::regex_replace(rest, std::regex("#[0-9]+ "), "# ");
  };
  vt::Run after = dir.run({"again"});
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(body(after.out), body(dir.run({"C"}).out));
}

// Names from the command line are the user's own: printed as given except
// that control bytes become \xHH, in the header line and in messages.
TEST(Escapes, ControlBytesInFileNames) {
  TempDir dir;
  const std::string a = str(sampleClass());
  dir.put("c\x1b[31m.class", a);
  dir.put("caf\xc3\xa9.class", a);
  vt::Run r = dir.run({"-v", "c\x1b[31m", "caf\xc3\xa9", "n\a\x7fo"});
  // The third name holds a bell and a delete character and has no file, so it tests the error
  // message while the other two test the header and progress lines. The accented name must come
  // through unchanged: only control bytes are escaped.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.rfind(">> c\\x1B[31m.class <<\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n>> caf\xc3\xa9.class <<\n"), std::string::npos);
  EXPECT_NE(r.err.find("Disassembling \"c\\x1B[31m.class\""), std::string::npos)
      << r.err;
  EXPECT_NE(
      r.err.find("Vorpex: Error: Can't open file \"n\\x07\\x7Fo.class\" ("),
      std::string::npos)
      << r.err;
  vt::Run jas = dir.run({"-o", "jasmin", "c\x1b[31m"});
  EXPECT_EQ(jas.out.rfind(";>> c\\x1B[31m.class <<\n", 0), 0u) << jas.out;
  // The log name has a tab, which is written as \x09 here and not as \t. The class itself can be
  // listed, so the warning is all that appears on standard error.
  vt::Run log = dir.run({"-e", "no/such\tdir/x.log", "c\x1b[31m"});
  EXPECT_EQ(log.err, "Warning: Could not open \"no/such\\x09dir/x.log\" for "
                     "writing.  Defaulting to stderr.\n");
}

} // namespace
