// The driver: options, the file loop, usage and help texts, banners.
#include "vorpex.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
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
  fputs("Usage: Vorpex [-afhv] [-e [+]<logfile>] [[-n <info>]...] "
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
      "        --              End of options\n",
  };
  print_info(stderr);
  for (const char *line : lines)
    fputs(line, stderr);
}

static bool endsWithClass(const std::string &name) {
  static const char suffix[] = ".class";
  size_t n = sizeof suffix - 1;
  return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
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

// Exit statuses: every file listed, a usage error, some file or the output
// failed.
enum { EXIT_LISTED = 0, EXIT_USAGE = 1, EXIT_FAILED = 2 };

static int runVorpex(int argc, char **argv) {
  int bad_options = 0;
  std::vector<const char *> logs; // the -e arguments, in order
  std::string buf;                // the current file name, of any length

  if (argc <= 1) {
    print_usage();
    return EXIT_USAGE;
  }
  errfile = stderr;
  options = OPT_LVT | OPT_LNT;

  // '+' stops at the first non-option whatever the environment says.
  int c;
  while ((c = getopt(argc, argv, "+ae:fhvn:o:")) != -1) {
    switch (c) {
    case 'a': options |= OPT_ATTRIBUTES; break;
    case 'f': options |= OPT_FIELDS_ONLY; break;
    case 'h': print_help(); return EXIT_LISTED;
    case 'v': options |= OPT_VERBOSE; break;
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

  bool failed = false;
  bool output_lost = false;
  bool listed_one = false;
  for (int i = optind; i < argc; i++) {
    buf = argv[i];
    bool from_stdin = i == optind && buf == "-";
    FILE *in = stdin;
    if (!from_stdin) {
      if (!endsWithClass(buf))
        buf += ".class";
      in = fopen(buf.c_str(), "rb");
      if (in != nullptr) {
        // One file is open at a time, so one input buffer serves them all.
        static char in_buffer[1 << 16];
        setvbuf(in, in_buffer, _IOFBF, sizeof in_buffer);
      }
      if (in == nullptr) {
        diag("Vorpex: Error: %s \"%s\"\n", err_string[ERR_OPEN], buf.c_str());
        failed = true;
        continue;
      }
    }
    ClassFile *cf = nullptr;
    int rc = readClassFile(in, &cf);
    if (rc != ERR_NONE) {
      diag("Vorpex: Error: %s\n", err_string[rc]);
      failed = true;
      if (from_stdin)
        break;
      if (fclose(in) != 0)
        diag("Vorpex: Error: %s \"%s\"\n", err_string[ERR_CLOSE], buf.c_str());
      continue;
    }
    if (options & OPT_VERBOSE)
      diag("Disassembling \"%s\"", buf.c_str());
    if (listed_one)
      out_char('\n');
    listed_one = true;
    if (options & FORMAT_JASMIN)
      out_char(';');
    out_str(">> ");
    if (from_stdin)
      out_str("stdin");
    else
      out_bytes(buf.data(), buf.size());
    out_str(" <<\n");
    rc = showClassFile(cf);
    if ((options & FORMAT_JASMIN) && jasmin_unassemblable != 0)
      diag("Vorpex: Warning: %u line%s of \"%s\" cannot be assembled "
           "(invokedynamic, later constant kinds)\n",
           jasmin_unassemblable, jasmin_unassemblable == 1 ? "" : "s",
           from_stdin ? "stdin" : buf.c_str());
    if (rc != ERR_NONE) {
      diag("\nVorpex: Error: %s\n", err_string[rc]);
      failed = true;
    }
    if (options & OPT_VERBOSE)
      diag_char('\n');
    freeClassFile(cf);
    if (!from_stdin && fclose(in) != 0) {
      diag("Vorpex: Error: %s \"%s\"\n", err_string[ERR_CLOSE], buf.c_str());
      failed = true;
    }
    // Output that cannot be written ends the run: later listings would be
    // lost too.
    if (out_error() != 0) {
      output_lost = true;
      break;
    }
    if (from_stdin)
      break;
  }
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
