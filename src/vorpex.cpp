// The driver: options, the file loop, usage and help texts, banners.
#include "vorpex.h"
#include "outdir.h"
#ifdef VORPEX_HAVE_ZLIB
#include "archive.h"
#include "archname.h"
#endif

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <getopt.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

int options;
int status;
FILE *errfile = stderr;

// The build date in the compiler's "Mmm dd yyyy" form.
static const char build_date[] = __DATE__;

// A banner on standard output is listing text and goes through the output
// buffer; on any other stream (the help screen) through stdio.
static void writeBanner(FILE *stream, const char *const *parts, size_t n) {
  for (size_t i = 0; i < n; i++) {
    if (stream == stdout)
      out_str(parts[i]);
    else
      fputs(parts[i], stream);
  }
}

void print_info(FILE *stream) {
  static const char *const parts[] = {
      "--------- VORPEX (",
      build_date,
      ") ---------\n",
      "  Vorpex class-file disassembler, free software\n",
      "  Report bugs through the project's issue tracker\n",
      "----------------------------------------\n"};
  writeBanner(stream, parts, sizeof parts / sizeof parts[0]);
}

void print_info_jasmin(FILE *stream) {
  static const char *const parts[] = {
      ";\n",
      "; Output created by Vorpex (",
      build_date,
      ")\n",
      "; Report bugs through the project's issue tracker\n",
      "; Vorpex class-file disassembler, free software\n",
      ";\n"};
  writeBanner(stream, parts, sizeof parts / sizeof parts[0]);
}

// Everything below is the program itself; without it (VORPEX_NO_MAIN) the
// module gives the tests and the fuzzer the process-wide values and banners.
#ifndef VORPEX_NO_MAIN
static void print_usage() {
  fprintf(stderr, "Compile date: %s\n", build_date);
  fputs("Usage: Vorpex [-afhvx] [-e [+]<logfile>] [[-n <info>]...] "
        "[-o <format>]\n",
        stderr);
  fputs("              [-d <dir>] [-]|[classfile...]\n", stderr);
  fputs("  Output is to stdout.\n", stderr);
  fputs("  Vorpex -h for more detailed help.\n", stderr);
}

// The help text: on standard error for -h, on standard output (through
// the output buffer) for --help.
static void print_help(FILE *stream) {
  static const char *const lines[] = {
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
      "        -n <info>       Don't output debugging info,\n",
      "                        where <info> can be one of:\n",
      "                            * lvt - local variable table\n",
      "                            * lnt - line number table\n",
      "        -o <format>     Output in a specific format,\n",
      "                        where <format> can be one of:\n",
      "                            * jasmin\n",
      "                            * default (automatic if '-o' is not "
      "specified)\n",
      "        -v              Verbose\n",
      "        -x              Extended: the constant pool and every "
      "attribute decoded\n",
      "        --help          This help screen on stdout\n",
      "        --version       Version and compile date on stdout\n",
      "        --              End of options\n",
  };
  print_info(stream);
  writeBanner(stream, lines, sizeof lines / sizeof lines[0]);
}

static void print_version() {
  out_str("vorpex " VORPEX_VERSION "\nCompile date: ");
  out_str(build_date);
  out_char('\n');
}

// Opens the log of one -e; false when it cannot be opened.
static bool openLog(const char *arg) {
  // A leading '+' appends to an existing log instead of replacing it.
  bool append = arg[0] == '+';
  const char *name = append ? arg + 1 : arg;
  FILE *log = fopen(name, append ? "a" : "w");
  if (log == nullptr) {
    fprintf(stderr,
            "Warning: Could not open \"%s\" for writing.  Defaulting "
            "to stderr.\n",
            shownText(name, false).c_str());
    errfile = stderr;
    return false;
  }
  errfile = log;
  time_t now = time(nullptr);
  fprintf(errfile, "---\nVorpex log\n%s---\n", asctime(localtime(&now)));
  return true;
}

static void reportWriteFailure(FILE *stream, int error) {
  fprintf(stream, "Vorpex: Error: %s: %s\n", err_string[ERR_WRITE],
          strerror(error));
}

// What the file loop has done so far.
struct RunState {
  bool failed;        // some file or entry failed: exit status 2
  bool listed_one;    // a listing was written: the next one gets a blank line
  bool output_lost;   // standard output or a -d file failed: the run ends
  bool lost_reported; // a -d file's failure, reported where it happened
};
static RunState run;

// -d DIR: each class into a file of its own below DIR.
static OutDir out_dir;

// The file of the class in cf below DIR, created, with its path into
// *path; -1 after a message when the class cannot have one. input names
// where the class came from.
static int openListingFile(const ClassFile *cf, const std::string &input,
                           std::string *path) {
  std::string_view class_name;
  if (const ConstantPoolEntry *c = cp_entry(cf, cf->this_class, CONSTANT_Class))
    if (const ConstantPoolEntry *u = cp_entry(cf, c->name_index, CONSTANT_Utf8))
      class_name =
          std::string_view(reinterpret_cast<const char *>(u->bytes), u->length);
  const char *suffix = (options & FORMAT_JASMIN) ? ".j" : ".txt";
  std::string relative;
  const char *fault = nullptr;
  if (!outdirRelativePath(out_dir.name, class_name, suffix, &relative))
    fault = "Class name cannot be made a file name";
  else if (!out_dir.claimed.insert(std::string(class_name)).second)
    fault = "Second class of the same name";
  if (fault != nullptr) {
    diag("Vorpex: Error: %s \"%s\" in \"%s\"\n", fault,
         outdirShownName(class_name).c_str(), input.c_str());
    run.failed = true;
    return -1;
  }
  *path = out_dir.name + "/" + relative;
  int fd;
  if (int error = outdirCreateFile(out_dir, relative, &fd); error != 0) {
    diag("Vorpex: Error: Can't create output file \"%s\": %s\n",
         shownText(*path, false).c_str(), strerror(error));
    run.failed = true;
    return -1;
  }
  return fd;
}

// The rest of a listing file written and the file closed; a failure is
// reported as standard output's would be, and ends the run.
static void closeListingFile(int fd, const std::string &path) {
  int error = out_flush() != ERR_NONE ? out_error() : 0;
  if (close(fd) != 0 && error == 0)
    error = errno;
  out_init(STDOUT_FILENO);
  if (error != 0) {
    diag("Vorpex: Error: %s: %s \"%s\"\n", err_string[ERR_WRITE],
         strerror(error), shownText(path, false).c_str());
    run.failed = true;
    run.output_lost = true;
    run.lost_reported = true;
  }
}

// One class read into cf: the progress note (naming progress), the blank
// line between listings, the header line naming name (already escaped for
// an archive entry), the listing, the release. named says whether a
// listing failure's message names it (archive entries do). Both names are
// shown with their control bytes escaped. Under -d the listing goes to the
// class's own file, as the first listing of a run.
static void listClass(ClassFile *cf, const std::string &given,
                      const std::string &progress, bool named) {
  const std::string name = shownText(given, false);
  std::string path;
  int file = -1;
  if (out_dir.fd >= 0) {
    file = openListingFile(cf, name, &path);
    if (file < 0) {
      freeClassFile(cf);
      return;
    }
    (void)out_flush();
    out_init(file);
  }
  if (options & OPT_VERBOSE) {
    diag("Disassembling \"%s\"", shownText(progress, false).c_str());
    if (file >= 0)
      diag(" to \"%s\"", shownText(path, false).c_str());
  }
  if (run.listed_one && file < 0)
    out_char('\n');
  run.listed_one = true;
  if (options & FORMAT_JASMIN)
    out_char(';');
  out_str(">> ");
  out_bytes(name.data(), name.size());
  out_str(" <<\n");
  int rc = showClassFile(cf);
  if ((options & FORMAT_JASMIN) && jasmin_unassemblable != 0)
    diag("Vorpex: Warning: %u line%s of \"%s\" cannot be assembled "
         "(invokedynamic, later constant kinds)\n",
         jasmin_unassemblable, jasmin_unassemblable == 1 ? "" : "s",
         name.c_str());
  if (rc != ERR_NONE) {
    if (named)
      diag("\nVorpex: Error: %s \"%s\"\n", err_string[rc], name.c_str());
    else
      diag("\nVorpex: Error: %s\n", err_string[rc]);
    run.failed = true;
  }
  if (options & OPT_VERBOSE)
    diag_char('\n');
  freeClassFile(cf);
  if (file >= 0)
    closeListingFile(file, path);
  // Output that cannot be written ends the run: later listings would be
  // lost too.
  else if (out_error() != 0)
    run.output_lost = true;
}

static void reportNamed(const char *text, const std::string &name) {
  diag("Vorpex: Error: %s \"%s\"\n", text, shownText(name, false).c_str());
  run.failed = true;
}

static bool endsWith(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A named class file: ".class" appended unless the name has it.
static void listClassFile(std::string buf) {
  if (!endsWith(buf, ".class"))
    buf += ".class";
  int fd = open(buf.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reportNamed(err_string[ERR_OPEN], buf);
    return;
  }
  const uint8_t *data;
  size_t size;
  ClassFile *cf = nullptr;
  int rc = readFile(fd, &data, &size);
  if (rc == ERR_NONE)
    rc = readClassData(data, size, &cf);
  if (rc != ERR_NONE) {
    diag("Vorpex: Error: %s\n", err_string[rc]);
    run.failed = true;
  } else {
    listClass(cf, buf, buf, false);
  }
  if (close(fd) != 0)
    reportNamed(err_string[ERR_CLOSE], buf);
}

#ifdef VORPEX_HAVE_ZLIB
// ---------------------------------------------------------------------------
// Archives (archname.h says which arguments name one, and what of it).
// Lists the entries of the archive in src that path selects (all of them
// when whole), headed "NAME!/ENTRY". When nothing matches, NAME!/ and the
// entry or folder path resolved to is reported.
static void listArchive(const ArchiveSource &src, const std::string &name,
                        bool whole, const std::string &path) {
  Archive a;
  int rc = openArchive(src, &a);
  if (rc != ARC_NONE) {
    reportNamed(archive_error[rc].text,
                a.has_fault_name ? archiveEntryLabel(name, a.fault_name)
                                 : name);
    return;
  }
  ArchiveSelection sel = whole ? ArchiveSelection{ArchiveSelection::WHOLE, ""}
                               : resolveArchiveSelection(a, path);
  size_t classes = 0, others = 0, nested = 0, matched = 0;
  std::vector<uint8_t> bytes; // one entry's bytes at a time
  for (const ArchiveEntry &e : a.entries) {
    if (!archiveSelected(sel, e)) {
      if (sel.kind == ArchiveSelection::ENTRY ||
          (sel.kind == ArchiveSelection::FOLDER &&
           !archiveEntryInFolder(e, sel.path)))
        continue;
      if (isArchiveName(e.name))
        nested++;
      else
        others++;
      continue;
    }
    matched++;
    classes++;
    std::string label = archiveEntryLabel(name, e.name);
    rc = extractArchiveEntry(&a, e, &bytes);
    if (rc != ARC_NONE) {
      reportNamed(archive_error[rc].text, label);
      if (archive_error[rc].ends_archive)
        break;
      continue;
    }
    ClassFile *cf = nullptr;
    rc = readClassData(bytes.data(), bytes.size(), &cf);
    if (rc != ERR_NONE) {
      reportNamed(err_string[rc], label);
      continue;
    }
    listClass(cf, label, label, true);
    if (run.output_lost)
      return;
  }
  if (matched == 0 && sel.kind != ArchiveSelection::WHOLE)
    reportNamed(err_string[ERR_OPEN], name + "!/" + sel.path);
  if ((options & OPT_VERBOSE) && sel.kind != ArchiveSelection::ENTRY)
    diag("Archive \"%s\": %zu class entries, %zu other entries skipped, "
         "%zu nested archives not opened\n",
         shownText(name, false).c_str(), classes, others, nested);
}

// An archive named on the command line, read where it lies with pread; a
// stream that is not a regular file (a pipe, a device) is read whole.
// False when arg names no archive (it is then a class file).
static bool listArchiveArgument(const std::string &arg) {
  std::string path = arg;
  std::string inside; // what follows "!/"
  size_t bang = archiveSplit(arg);
  bool whole = bang == std::string::npos;
  if (!whole) {
    path = arg.substr(0, bang);
    inside = arg.substr(bang + 2);
  } else if (!isArchiveName(arg)) {
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reportNamed(err_string[ERR_OPEN], path);
    return true;
  }
  ArchiveSource src;
  if (archiveSourceFromFd(fd, &src) == ARC_NONE) {
    listArchive(src, path, whole, inside);
  } else { // a pipe or a device: held whole
    const uint8_t *data;
    size_t size;
    int rc = readFile(fd, &data, &size);
    if (rc != ERR_NONE)
      reportNamed(err_string[rc], path);
    else
      listArchive(archiveSourceFromMemory(data, size), path, whole, inside);
  }
  if (close(fd) != 0)
    reportNamed(err_string[ERR_CLOSE], path);
  return true;
}
#endif

// Standard input, held whole: an archive when its first bytes say so,
// otherwise a class.
static void listStdin() {
  const uint8_t *data;
  size_t size;
  int rc = readFile(STDIN_FILENO, &data, &size);
  if (rc == ERR_NONE) {
#ifdef VORPEX_HAVE_ZLIB
    if (archiveSignature(data, size)) {
      listArchive(archiveSourceFromMemory(data, size), "stdin", true, "");
      return;
    }
#endif
    ClassFile *cf = nullptr;
    rc = readClassData(data, size, &cf);
    if (rc == ERR_NONE) {
      listClass(cf, "stdin", "-", false);
      return;
    }
  }
  diag("Vorpex: Error: %s\n", err_string[rc]);
  run.failed = true;
}

// Exit statuses: every file listed, a usage error, some file or the output
// failed.
enum { EXIT_LISTED = 0, EXIT_USAGE = 1, EXIT_FAILED = 2 };

// The end of --help and --version: their text written out.
static int finishInfo() {
  int error = out_flush() != ERR_NONE ? out_error() : 0;
  if (error == 0 && close(STDOUT_FILENO) != 0)
    error = errno;
  if (error == 0)
    return EXIT_LISTED;
  reportWriteFailure(stderr, error);
  return EXIT_FAILED;
}

static int runVorpex(int argc, char **argv) {
  int bad_options = 0;
  std::vector<const char *> logs; // the -e arguments, in order

  if (argc <= 1) {
    print_usage();
    return EXIT_USAGE;
  }
  errfile = stderr;
  options = OPT_LVT | OPT_LNT;

  // The long options beyond the letters; like -h, each ends the run at
  // once.
  enum { LONG_HELP = 256, LONG_VERSION };
  static const option long_options[] = {
      {"help", no_argument, nullptr, LONG_HELP},
      {"version", no_argument, nullptr, LONG_VERSION},
      {nullptr, 0, nullptr, 0}};
  const char *dir = nullptr; // of -d

  // '+' stops at the first non-option whatever the environment says.
  int c;
  while ((c = getopt_long(argc, argv, "+ad:e:fhvn:o:x", long_options,
                          nullptr)) != -1) {
    switch (c) {
    case 'a': options |= OPT_ATTRIBUTES; break;
    case 'd': dir = optarg; break;
    case 'f': options |= OPT_FIELDS_ONLY; break;
    case 'h': print_help(stderr); return EXIT_LISTED;
    case LONG_HELP: print_help(stdout); return finishInfo();
    case LONG_VERSION: print_version(); return finishInfo();
    case 'v': options |= OPT_VERBOSE; break;
    case 'x': options |= OPT_EXTENDED; break;
    case 'n':
      if (strcmp(optarg, "lvt") == 0)
        options &= ~OPT_LVT;
      else if (strcmp(optarg, "lnt") == 0)
        options &= ~OPT_LNT;
      else
        bad_options++;
      break;
    case 'o':
      if (strcmp(optarg, "jasmin") == 0)
        options = (options & ~OPT_FORMAT) | FORMAT_JASMIN;
      else if (strcmp(optarg, "javaa") == 0)
        options = (options & ~OPT_FORMAT) | FORMAT_JAVAA;
      else if (strcmp(optarg, "default") == 0)
        options = (options & ~OPT_FORMAT) | FORMAT_DEFAULT;
      else
        bad_options++;
      break;
    case 'e': logs.push_back(optarg); break;
    default: bad_options++; break;
    }
  }
  if (bad_options != 0) {
    print_usage();
    return EXIT_USAGE;
  }
  // Only a command line read without fault opens a log: the first -e whose
  // file opens is used, a failed one leaves the next one its turn.
  bool log_opened = false;
  for (const char *arg : logs) {
    if (log_opened)
      fputs("Warning: Only first '-e' used\n", stderr);
    else
      log_opened = openLog(arg);
  }
  if (dir != nullptr) {
    if (int error = outdirOpen(dir, &out_dir); error != 0) {
      diag("Vorpex: Error: Can't open output folder \"%s\": %s\n",
           shownText(dir, false).c_str(), strerror(error));
      run.failed = true;
    }
  }

  // Without the folder of -d, nothing is listed.
  bool list_files = dir == nullptr || out_dir.fd >= 0;
  for (int i = optind; list_files && i < argc; i++) {
    std::string arg = argv[i];
    if (i == optind && arg == "-") {
      listStdin();
      break;
    }
#ifdef VORPEX_HAVE_ZLIB
    if (listArchiveArgument(arg)) {
      if (run.output_lost)
        break;
      continue;
    }
#endif
    listClassFile(arg);
    if (run.output_lost)
      break;
  }
  bool failed = run.failed;
  bool output_lost = run.output_lost;
  // The rest of the buffer, then the descriptor itself: either may be where
  // a full disk or an I/O error shows.
  if (!output_lost && out_flush() != ERR_NONE)
    output_lost = true;
  outdirClose(&out_dir);
  if (output_lost && run.lost_reported) {
    failed = true;
  } else if (output_lost) {
    (void)out_flush();
    reportWriteFailure(errfile, out_error());
    failed = true;
  } else if (close(STDOUT_FILENO) != 0) {
    reportWriteFailure(errfile, errno);
    failed = true;
  }
  if (errfile != stderr) {
    bool lost = ferror(errfile) != 0;
    int error = EIO; // a write that failed earlier left no reason behind
    if (fflush(errfile) != 0) {
      lost = true;
      error = errno;
    }
    if (fclose(errfile) != 0 && !lost) {
      lost = true;
      error = errno;
    }
    errfile = stderr;
    if (lost) {
      reportWriteFailure(stderr, error);
      failed = true;
    }
  }
  return failed ? EXIT_FAILED : EXIT_LISTED;
}

int main(int argc, char **argv) {
  out_init(STDOUT_FILENO);
  return runVorpex(argc, argv);
}
#endif
