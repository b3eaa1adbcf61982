// The driver: options, the file loop, usage and help texts, banners.
#include "vorpex.h"
#ifdef VORPEX_HAVE_ZLIB
#include "archive.h"
#endif

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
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
  fputs("              [-]|[classfile...]\n", stderr);
  fputs("  Output is to stdout.\n", stderr);
  fputs("  Vorpex -h for more detailed help.\n", stderr);
}

static void print_help() {
  static const char *const lines[] = {
      "Usage: Vorpex [options] ClassFile[.class]...\n",
      "  If the first classfile is '-' then Vorpex will read from stdin.\n",
      "        -a              Only show names of ClassFile and Method "
      "attributes\n",
      "                          (ignored for jasmin output)\n",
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
      "        --              End of options\n",
  };
  print_info(stderr);
  for (const char *line : lines)
    fputs(line, stderr);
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
            name);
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
  bool failed;      // some file or entry failed: exit status 2
  bool listed_one;  // a listing was written: the next one gets a blank line
  bool output_lost; // standard output failed: the run ends
};
static RunState run;

// One class read into cf: the progress note (naming progress), the blank
// line between listings, the header line naming name (already escaped for
// an archive entry), the listing, the release. named says whether a
// listing failure's message names it (archive entries do).
static void listClass(ClassFile *cf, const std::string &name,
                      const std::string &progress, bool named) {
  if (options & OPT_VERBOSE)
    diag("Disassembling \"%s\"", progress.c_str());
  if (run.listed_one)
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
  // Output that cannot be written ends the run: later listings would be
  // lost too.
  if (out_error() != 0)
    run.output_lost = true;
}

static void reportNamed(const char *text, const std::string &name) {
  diag("Vorpex: Error: %s \"%s\"\n", text, name.c_str());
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
// Archives: an argument ending in one of these suffixes is an archive, and
// SUFFIX!/ inside an argument separates an archive from an entry or folder
// in it.
static const char *const archive_suffixes[] = {".jar", ".zip", ".jmod", ".war",
                                               ".ear"};

static bool isArchiveName(std::string_view name) {
  for (const char *suffix : archive_suffixes)
    if (endsWith(name, suffix))
      return true;
  return false;
}

// Where the first "SUFFIX!/" of arg has its '!', or npos.
static size_t archiveSplit(std::string_view arg) {
  size_t best = std::string_view::npos;
  for (const char *suffix : archive_suffixes) {
    std::string mark = std::string(suffix) + "!/";
    size_t at = arg.find(mark);
    if (at != std::string_view::npos &&
        (best == std::string_view::npos || at + mark.size() - 2 < best))
      best = at + mark.size() - 2;
  }
  return best;
}

// What of an archive is listed: every class (whole), the classes under a
// folder, or one entry by its exact name.
struct ArchiveSelection {
  enum { WHOLE, FOLDER, ENTRY } kind;
  std::string path; // the folder (ends in '/') or the entry's name
};

static bool selected(const ArchiveSelection &sel, const ArchiveEntry &e) {
  switch (sel.kind) {
  case ArchiveSelection::WHOLE: return archiveEntryIsClass(e);
  case ArchiveSelection::FOLDER:
    return archiveEntryInFolder(e, sel.path) && archiveEntryIsClass(e);
  case ArchiveSelection::ENTRY: return archiveEntryNameIs(e, sel.path);
  }
  return false;
}

// Lists the selected entries of the archive in src, headed
// "NAME!/ENTRY". shown is the argument as the user wrote it (with ".class"
// appended to a named entry), reported when nothing matches.
static void listArchive(const ArchiveSource &src, const std::string &name,
                        const ArchiveSelection &sel, const std::string &shown) {
  Archive a;
  int rc = openArchive(src, &a);
  if (rc != ARC_NONE) {
    reportNamed(archive_error[rc].text,
                a.has_fault_name ? archiveEntryLabel(name, a.fault_name)
                                 : name);
    return;
  }
  size_t classes = 0, others = 0, nested = 0, matched = 0;
  std::vector<uint8_t> bytes; // one entry's bytes at a time
  for (const ArchiveEntry &e : a.entries) {
    if (!selected(sel, e)) {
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
    reportNamed(err_string[ERR_OPEN], shown);
  if ((options & OPT_VERBOSE) && sel.kind != ArchiveSelection::ENTRY)
    diag("Archive \"%s\": %zu class entries, %zu other entries skipped, "
         "%zu nested archives not opened\n",
         name.c_str(), classes, others, nested);
}

// An archive named on the command line, read where it lies with pread; a
// stream that is not a regular file (a pipe, a device) is read whole.
// False when arg names no archive (it is then a class file).
static bool listArchiveArgument(const std::string &arg) {
  ArchiveSelection sel{ArchiveSelection::WHOLE, ""};
  std::string path = arg;
  std::string shown = arg;
  size_t bang = archiveSplit(arg);
  if (bang != std::string::npos) {
    path = arg.substr(0, bang);
    sel.path = arg.substr(bang + 2);
    if (sel.path.empty() || sel.path.back() == '/') {
      sel.kind = ArchiveSelection::FOLDER;
    } else {
      sel.kind = ArchiveSelection::ENTRY;
      if (!endsWith(sel.path, ".class")) {
        sel.path += ".class";
        shown += ".class";
      }
    }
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
    listArchive(src, path, sel, shown);
  } else { // a pipe or a device: held whole
    const uint8_t *data;
    size_t size;
    int rc = readFile(fd, &data, &size);
    if (rc != ERR_NONE)
      reportNamed(err_string[rc], path);
    else
      listArchive(archiveSourceFromMemory(data, size), path, sel, shown);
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
      listArchive(archiveSourceFromMemory(data, size), "stdin",
                  ArchiveSelection{ArchiveSelection::WHOLE, ""}, "stdin");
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

static int runVorpex(int argc, char **argv) {
  int bad_options = 0;
  std::vector<const char *> logs; // the -e arguments, in order

  if (argc <= 1) {
    print_usage();
    return EXIT_USAGE;
  }
  errfile = stderr;
  options = OPT_LVT | OPT_LNT;

  // '+' stops at the first non-option whatever the environment says.
  int c;
  while ((c = getopt(argc, argv, "+ae:fhvn:o:x")) != -1) {
    switch (c) {
    case 'a': options |= OPT_ATTRIBUTES; break;
    case 'f': options |= OPT_FIELDS_ONLY; break;
    case 'h': print_help(); return EXIT_LISTED;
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

  for (int i = optind; i < argc; i++) {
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
  if (output_lost) {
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
