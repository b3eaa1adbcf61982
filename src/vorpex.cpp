// The driver: options, the file loop, usage and help texts, banners, and
// the workers of -j.
#include "vorpex.h"
#include "builddiff.h"
#include "outdir.h"
#include "sequencer.h"
#include "walk.h"
#ifdef VORPEX_HAVE_ZLIB
#include "archive.h"
#include "archname.h"
#include "listing.h"
#include "mrjar.h"
#include "nested.h"
#include "output.h"
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <getopt.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static void print_usage() {
  fprintf(stderr, "Compile date: %s\n", build_date);
  fputs("Usage: Vorpex [-afhvx] [-e [+]<logfile>] [[-n <info>]...] "
        "[-o <format>]\n",
        stderr);
  fputs("              [-d <dir>] [-j <n>] [-]|[classfile...]\n", stderr);
  fputs("  Output is to stdout.\n", stderr);
  fputs("  Vorpex -h for more detailed help.\n", stderr);
}

// The help text: on standard error for -h, on standard output (through
// the output buffer) for --help.
static void print_help(Listing *lc, FILE *stream) {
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
      "        -x              Extended: the constant pool and every "
      "attribute decoded\n",
      "        --diff          --diff OLD NEW: compare two builds class by "
      "class\n",
      "        --release <n>   What a JVM of release <n> loads from "
      "multi-release jars\n",
      "        --help          This help screen on stdout\n",
      "        --version       Version and compile date on stdout\n",
      "        --              End of options\n",
  };
  print_info(lc, stream);
  writeBanner(lc, stream, lines, sizeof lines / sizeof lines[0]);
}

static void print_version(Listing *lc) {
  out_str(&lc->out, "vorpex " VORPEX_VERSION "\nCompile date: ");
  out_str(&lc->out, build_date);
  out_char(&lc->out, '\n');
}

static void reportWriteFailure(FILE *stream, int error) {
  fprintf(stream, "Vorpex: Error: %s: %s\n", err_string[ERR_WRITE],
          strerror(error));
}

// ---------------------------------------------------------------------------
// The run. Everything here belongs to the main thread; the workers of -j
// see only their jobs and their own contexts.

// One class to read and list: its bytes, or where an archive holds them.
struct Job {
  const uint8_t *data = nullptr; // the class's bytes, when entry is null
  size_t size = 0;
  std::vector<uint8_t> held; // the bytes data points into, when owned
#ifdef VORPEX_HAVE_ZLIB
  const ArchiveSource *source = nullptr; // the archive of entry
  const ArchiveEntry *entry = nullptr;   // read by the worker, or null
  const std::string *archive = nullptr;  // its name: the entry's label is
                                         // made by the worker
  // The path the entry is listed under, when not its own (--release: the
  // plain path of a versioned entry).
  std::string_view entry_name;
#endif
  std::string label;  // a named file's name, as given (not an entry)
  std::string prefix; // -d: the folder below DIR its file goes in (ends
                      // in '/'), or empty
};

// What a job did, for the account kept in run order.
struct JobResult {
  bool failed = false; // a failure the exit status reports
  bool listed = false; // the class was listed (its header line written)
  // -d with workers: the class's name and the file below DIR the writer
  // is to open for it (fault: the name makes no file name).
  bool to_file = false;
  bool name_fault = false;
  size_t file_notes = 0; // notes made before the file is opened (reading)
  std::string class_name;
  std::string relative;
  std::string label; // -d with workers: the job's label, for messages
};

// What the file loop has done so far.
struct RunState {
  Listing *lc;        // the main thread's context: standard output
  Output *diags;      // where the loop's own messages go (sequencer.h)
  bool failed;        // some file or entry failed: exit status 2
  bool listed_one;    // a listing was written: the next one gets a blank line
  bool output_lost;   // standard output or a -d file failed: the run ends
  bool lost_reported; // a -d file's failure, reported where it happened
};
static RunState run;

// -d DIR: each class into a file of its own below DIR.
static OutDir out_dir;

static void reportNamed(Output *o, bool *failed, const char *text,
                        const std::string &name) {
  diag(o, "Vorpex: Error: %s \"%s\"\n", text, shownText(name, false).c_str());
  *failed = true;
}
static bool *loopFailed();
static void reportNamed(const char *text, const std::string &name) {
  reportNamed(run.diags, loopFailed(), text, name);
}
// A file that cannot be opened: its name, then the system's reason.
static void reportOpenFailure(const std::string &name, int error) {
  diag(run.diags, "Vorpex: Error: %s \"%s\" (%s)\n", err_string[ERR_OPEN],
       shownText(name, false).c_str(), strerror(error));
  *loopFailed() = true;
}

// The name of the class in cf (raw), empty when there is none.
static std::string_view className(const ClassFile *cf) {
  if (const ConstantPoolEntry *c = cp_entry(cf, cf->this_class, CONSTANT_Class))
    if (const ConstantPoolEntry *u = cp_entry(cf, c->name_index, CONSTANT_Utf8))
      return std::string_view(reinterpret_cast<const char *>(u->bytes),
                              u->length);
  return {};
}

static const char *listingSuffix(const Listing *lc) {
  switch (lc->options & OPT_FORMAT) {
  case FORMAT_JASMIN: return ".j";
  case FORMAT_ASM: return ".asm";
  default: return ".txt";
  }
}

// The file of the class named class_name below DIR (relative: its path
// there, or null when the name makes none), created, with its path into
// *path; -1 after a message when the class cannot have one. input names
// where the class came from.
static int openListingFile(std::string_view class_name,
                           const std::string *relative,
                           const std::string &input, std::string *path) {
  const char *fault = nullptr;
  if (relative == nullptr)
    fault = "Class name cannot be made a file name";
  else if (!out_dir.claimed.insert(std::string(class_name)).second)
    fault = "Second class of the same name";
  if (fault != nullptr) {
    diag(&run.lc->out, "Vorpex: Error: %s \"%s\" in \"%s\"\n", fault,
         outdirShownName(class_name).c_str(), input.c_str());
    run.failed = true;
    return -1;
  }
  *path = out_dir.name + "/" + *relative;
  int fd;
  if (int error = outdirCreateFile(out_dir, *relative, &fd); error != 0) {
    diag(&run.lc->out, "Vorpex: Error: Can't create output file \"%s\": %s\n",
         shownText(*path, false).c_str(), strerror(error));
    run.failed = true;
    return -1;
  }
  return fd;
}

// Standard output's buffer handed on, and the listing text going to the
// listing file fd from now on.
static void beginListingFile(int fd) {
  (void)out_flush(&run.lc->out);
  out_init(&run.lc->out, fd);
}

// The rest of a listing file written and the file closed; a failure is
// reported as standard output's would be, and ends the run.
static void closeListingFile(int fd, const std::string &path) {
  Output *o = &run.lc->out;
  int error = out_flush(o) != ERR_NONE ? out_error(o) : 0;
  if (close(fd) != 0 && error == 0)
    error = errno;
  out_init(o, STDOUT_FILENO);
  if (error != 0) {
    diag(o, "Vorpex: Error: %s: %s \"%s\"\n", err_string[ERR_WRITE],
         strerror(error), shownText(path, false).c_str());
    run.failed = true;
    run.output_lost = true;
    run.lost_reported = true;
  }
}

// One class read into cf, listed through lc: the progress note, the blank
// line between listings, the header line naming the job's label (already
// escaped for an archive entry), the listing, the release. Under -d the
// listing goes to the class's own file, as the first listing of a run.
// direct: lc is the main thread's context, listing in run order (the file
// is opened here); otherwise a worker's, whose text the writer hands
// on later (and opens the file for, as *r says).
static void listClass(Listing *lc, ClassFile *cf, const std::string &label,
                      const std::string &progress, bool named, JobResult *r,
                      bool direct, std::string_view prefix = {}) {
  const std::string name = shownText(label, false);
  std::string path;
  int file = -1;
  if (out_dir.fd >= 0) {
    std::string relative;
    std::string file_name(prefix);
    file_name += className(cf);
    bool made = outdirRelativePath(out_dir.name, file_name, listingSuffix(lc),
                                   &relative);
    if (direct) {
      file =
          openListingFile(file_name, made ? &relative : nullptr, name, &path);
      if (file < 0) {
        freeClassFile(lc, cf);
        return;
      }
      beginListingFile(file);
    } else {
      r->to_file = true;
      r->file_notes = lc->out.notes != nullptr ? lc->out.notes->size() : 0;
      r->class_name = std::move(file_name);
      if (!made) {
        r->name_fault = true;
        freeClassFile(lc, cf);
        return;
      }
      path = out_dir.name + "/" + relative;
      r->relative = std::move(relative);
    }
  }
  Output *o = &lc->out;
  if (lc->options & OPT_VERBOSE) {
    diag(o, "Disassembling \"%s\"", shownText(progress, false).c_str());
    if (out_dir.fd >= 0)
      diag(o, " to \"%s\"", shownText(path, false).c_str());
  }
  // (A worker's text gets its blank line when it is handed on.)
  if (direct && run.listed_one && file < 0)
    out_char(o, '\n');
  if (direct)
    run.listed_one = true;
  r->listed = true;
  if (lc->options & FORMAT_JASMIN) // the Jasmin and the assembly listing
    out_char(o, ';');
  out_str(o, ">> ");
  out_bytes(o, name.data(), name.size());
  out_str(o, " <<\n");
  int rc = showClassFile(lc, cf);
  if ((lc->options & OPT_FORMAT) == FORMAT_JASMIN &&
      lc->jasmin_unassemblable != 0)
    diag(o,
         "Vorpex: Warning: %u line%s of \"%s\" cannot be assembled "
         "(invokedynamic, later constant kinds)\n",
         lc->jasmin_unassemblable, lc->jasmin_unassemblable == 1 ? "" : "s",
         name.c_str());
  if (rc != ERR_NONE) {
    if (named)
      diag(o, "\nVorpex: Error: %s \"%s\"\n", err_string[rc], name.c_str());
    else
      diag(o, "\nVorpex: Error: %s\n", err_string[rc]);
    r->failed = true;
  }
  if (lc->options & OPT_VERBOSE)
    diag_char(o, '\n');
  freeClassFile(lc, cf);
  if (!direct)
    return;
  if (file >= 0)
    closeListingFile(file, path);
  // Output that cannot be written ends the run: later listings would be
  // lost too.
  else if (out_error(o) != 0)
    run.output_lost = true;
}

// The most bytes of an entry buffer kept from one entry to the next.
constexpr size_t ENTRY_KEPT = 1u << 20;

// The job's class, read from its bytes and listed through lc.
static void listBytes(Listing *lc, const Job &job, const uint8_t *data,
                      size_t size, const std::string &label, bool named,
                      JobResult *r, bool direct) {
  ClassFile *cf = nullptr;
  int rc = readClassData(lc, data, size, &cf);
  if (rc != ERR_NONE) {
    reportNamed(&lc->out, &r->failed, err_string[rc], label);
    return;
  }
  listClass(lc, cf, label, label, named, r, direct, job.prefix);
  if (r->to_file && !direct)
    r->label = label;
}

// Reads the job's class and lists it through lc (an archive entry's bytes
// into lc's entry buffer).
static void runJob(Listing *lc, const Job &job, JobResult *r, bool direct) {
  const uint8_t *data = job.data;
  size_t size = job.size;
  const std::string *label = &job.label;
  bool named = false; // failure messages name an archive entry
#ifdef VORPEX_HAVE_ZLIB
  std::string entry_label;
  if (job.entry != nullptr) {
    entry_label = archiveEntryLabel(
        *job.archive, job.entry_name.empty() ? std::string_view(job.entry->name)
                                             : job.entry_name);
    label = &entry_label;
    named = true;
    size = static_cast<size_t>(job.entry->size);
    // A worker reads the entry within the memory bound the workers share.
    if (!direct)
      sequencerTakeInput(size);
    int rc = ARC_NONE;
    if (!lc->entry_data.reserve(size))
      rc = ARC_NO_MEMORY;
    if (rc == ARC_NONE)
      rc = readArchiveEntryInto(*job.source, *job.entry, lc->entry_data.data());
    if (rc != ARC_NONE)
      reportNamed(&lc->out, &r->failed, archive_error[rc].text, *label);
    else
      listBytes(lc, job, lc->entry_data.data(), size, *label, true, r, direct);
    // A big entry's buffer is not kept for the next one.
    if (size > ENTRY_KEPT)
      lc->entry_data.release();
    if (!direct)
      sequencerReturnInput(size);
    return;
  }
#endif
  listBytes(lc, job, data, size, *label, named, r, direct);
}

// ---------------------------------------------------------------------------
// -j (sequencer.h): the records of this driver, and its hooks. From the
// first job on, the run's account (RunState but lc's input buffer) belongs
// to the writer thread; the loop marks its own failures in its record and
// learns of a lost output from sequencerLost().

struct Slot : Record {
  Job job;
  JobResult result; // a job's
  // A loop record: a descriptor to close and report once every job
  // reading it is out, and what those jobs read.
  int close_fd = -1;
  std::string close_name;
  std::shared_ptr<void> hold;
};

static std::unique_ptr<Record> makeSlot() { return std::make_unique<Slot>(); }

static void listSlot(Listing *lc, Record *r) {
  Slot *s = static_cast<Slot *>(r);
  runJob(lc, s->job, &s->result, false);
}

// The record's text and notes replayed through standard output's buffer,
// from note `first` on (the notes before it are out already); blank: the
// blank line between listings goes after the notes at its start.
static void replay(const Slot &s, bool blank, size_t first = 0) {
  Output *o = &run.lc->out;
  size_t at = 0;
  size_t n = first;
  for (; n < s.notes.size() && s.notes[n].at == 0; n++)
    diag_text(o, s.notes[n].text);
  if (blank)
    out_char(o, '\n');
  for (; n < s.notes.size(); n++) {
    out_bytes(o, s.text.data() + at, s.notes[n].at - at);
    at = s.notes[n].at;
    diag_text(o, s.notes[n].text);
  }
  out_bytes(o, s.text.data() + at, s.text.size() - at);
}

// One record handed on: what a one-thread run would have done at its
// place.
static void handOn(Slot &s) {
  if (run.output_lost) {
    if (s.close_fd >= 0)
      (void)close(s.close_fd);
    return;
  }
  if (s.direct) {
    JobResult direct;
    runJob(run.lc, s.job, &direct, true);
    if (direct.failed)
      run.failed = true;
    return;
  }
  const JobResult &r = s.result;
  if (r.failed || s.failed)
    run.failed = true;
  if (!s.is_job) {
    replay(s, false);
    if (s.close_fd >= 0 && close(s.close_fd) != 0)
      reportNamed(&run.lc->out, &run.failed, err_string[ERR_CLOSE],
                  s.close_name);
    return;
  }
  if (!r.to_file) {
    replay(s, r.listed && run.listed_one);
    if (r.listed)
      run.listed_one = true;
    if (out_error(&run.lc->out) != 0)
      run.output_lost = true;
    return;
  }
  // -d: the file opened here, in run order, as the one-thread run opens it
  // (after the notes of reading the class).
  for (size_t n = 0; n < r.file_notes && n < s.notes.size(); n++)
    diag_text(&run.lc->out, s.notes[n].text);
  std::string path;
  int file = openListingFile(r.class_name, r.name_fault ? nullptr : &r.relative,
                             shownText(r.label, false), &path);
  if (file < 0)
    return;
  run.listed_one = true;
  beginListingFile(file);
  replay(s, false, r.file_notes);
  closeListingFile(file, path);
}

static bool handOnSlot(Record *r) {
  handOn(*static_cast<Slot *>(r));
  return !run.output_lost;
}

// The loop marks its own failures here: the run's account, or under -j
// its current record.
static bool *loopFailed() {
  Record *r = sequencerRecord();
  return r != nullptr ? &r->failed : &run.failed;
}

// Whether the output is lost, as the loop sees it.
static bool outputLost() {
  return sequencerActive() ? sequencerLost() : run.output_lost;
}

// Lists the job: under -j in its turn, otherwise at once.
static void submit(Job &&job) {
  if (sequencerActive()) {
    size_t bytes = job.size;
#ifdef VORPEX_HAVE_ZLIB
    if (job.entry != nullptr)
      bytes += job.entry->size;
#endif
    auto slot = std::make_unique<Slot>();
    slot->is_job = true;
    slot->held = job.held.size();
    slot->job = std::move(job);
    std::unique_ptr<Record> record = std::move(slot);
    if (sequencerSubmit(&record, bytes))
      return;
    // No threads could be had: the run goes on on one thread.
    run.diags = &run.lc->out;
    job = std::move(static_cast<Slot *>(record.get())->job);
  }
  JobResult r;
  runJob(run.lc, job, &r, true);
  if (r.failed)
    run.failed = true;
}

// Every record handed on; the run's account is the main thread's again.
static void finishSequencer() {
  sequencerFinish();
  run.diags = &run.lc->out;
}

// Runs at the point where the one-thread run closes fd, once every job
// before it is out; hold keeps what those jobs read until then.
[[maybe_unused]] static void closeWhenOut(int fd, const std::string &name,
                                          std::shared_ptr<void> hold,
                                          size_t held = 0) {
  Record *r = sequencerRecord();
  if (r == nullptr) {
    if (close(fd) != 0)
      reportNamed(err_string[ERR_CLOSE], name);
    return;
  }
  Slot *s = static_cast<Slot *>(r);
  s->close_fd = fd;
  s->close_name = name;
  s->hold = std::move(hold);
  sequencerHold(r, held);
}

// ---------------------------------------------------------------------------
// The file loop.

// -r: nested archives' classes listed too; --release N: what a JVM of
// release N loads from a multi-release jar (0: the entries as stored).
static bool list_nested = false;
static unsigned release_view = 0;

static bool endsWith(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

#ifdef VORPEX_HAVE_ZLIB
static void listArchiveFile(const std::string &path, bool whole,
                            const std::string &inside,
                            const std::string &prefix);
#endif

// A named class file: ".class" appended unless the name has it (or append
// is false). A file that is no class file but a zip archive is listed as
// the archive, its classes below prefix under -d.
static void listClassFile(std::string buf, bool append = true,
                          [[maybe_unused]] const std::string &prefix = "") {
  if (append && !endsWith(buf, ".class"))
    buf += ".class";
  int fd = open(buf.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reportOpenFailure(buf, errno);
    return;
  }
  const uint8_t *data;
  size_t size;
  int rc = readFile(run.lc, fd, &data, &size);
  if (rc != ERR_NONE) {
    reportNamed(err_string[rc], buf);
#ifdef VORPEX_HAVE_ZLIB
  } else if (!classMagic(data, size) &&
             archiveEndRecordFound(archiveSourceFromMemory(data, size))) {
    if (close(fd) != 0)
      reportNamed(err_string[ERR_CLOSE], buf);
    listArchiveFile(buf, true, "", prefix);
    return;
#endif
  } else {
    Job job;
    if (!sequencerActive()) {
      job.data = data;
    } else {
      job.held.assign(data, data + size);
      job.data = job.held.data();
    }
    job.size = size;
    job.label = buf;
    submit(std::move(job));
  }
  if (close(fd) != 0)
    reportNamed(err_string[ERR_CLOSE], buf);
}

// Keeps hold until every job before this place is out.
[[maybe_unused]] static void keepWhenOut(std::shared_ptr<void> hold,
                                         size_t bytes) {
  if (Record *r = sequencerRecord()) {
    static_cast<Slot *>(r)->hold = std::move(hold);
    sequencerHold(r, bytes);
  }
}

#ifdef VORPEX_HAVE_ZLIB
// ---------------------------------------------------------------------------
// Archives (archname.h says which arguments name one, and what of it).

// Where an archive's classes are listed from: its name in headers and
// messages, the folder below DIR that its classes go in under -d, and for
// a nested archive its depth and the bytes its chain holds in memory.
struct ArchivePlace {
  const std::string *name; // kept by the archive's hold
  std::string prefix;
  unsigned depth = 0;
  uint64_t held = 0;
};

static void listOpenArchive(Archive *a, const ArchivePlace &place, bool whole,
                            const std::string &path);

static void reportArchive(int rc, const Archive &a, const std::string &name) {
  reportNamed(archive_error[rc].text,
              a.has_fault_name ? archiveEntryLabel(name, a.fault_name) : name);
}

// Entry e of outer, a nested archive: what path selects of it listed.
static void listNested(Archive *outer, const ArchiveEntry &e,
                       const ArchivePlace &place, bool whole,
                       const std::string &path) {
  auto n = std::make_shared<NestedArchive>();
  n->name = archiveEntryLabel(*place.name, e.name);
  int rc = openNestedArchive(outer, e, place.depth + 1, place.held, n.get());
  if (rc != ARC_NONE) {
    reportArchive(rc, n->archive, n->name);
    return;
  }
  ArchivePlace inner{&n->name, place.prefix + e.name + "/", place.depth + 1,
                     place.held + n->bytes.size()};
  listOpenArchive(&n->archive, inner, whole, path);
  closeNestedArchive(outer, *n);
  size_t bytes = n->bytes.size();
  keepWhenOut(std::move(n), bytes);
}

// The archive's manifest says it is a multi-release jar.
static bool multiRelease(Archive *a, const std::string &name) {
  bool multi;
  if (int rc = mrjarReadManifest(a, &multi); rc != ARC_NONE)
    reportNamed(archive_error[rc].text,
                archiveEntryLabel(name, mrjar_manifest));
  return multi;
}

// One entry of an archive as the loop takes it: the entry read and the
// path it is listed under.
struct ArchiveItem {
  size_t entry;
  std::string_view name;
};

// The entries of a in the order they are listed: as stored, or under
// --release what a JVM of that release loads in the place of each class.
static std::vector<ArchiveItem> archiveItems(Archive *a,
                                             const std::string &name) {
  std::vector<ArchiveItem> items;
  if (release_view == 0) {
    for (size_t i = 0; i < a->entries.size(); i++)
      items.push_back({i, a->entries[i].name});
    return items;
  }
  std::vector<ReleasePick> picks =
      mrjarPicks(*a, release_view, multiRelease(a, name));
  size_t next = 0;
  for (size_t i = 0; i < a->entries.size(); i++) {
    const ArchiveEntry &e = a->entries[i];
    if (!archiveEntryIsClass(e)) {
      items.push_back({i, e.name});
      continue;
    }
    // A pick stands where its plain entry (or its first versioned one)
    // does: the class whose path is that entry's.
    std::string_view path = e.name;
    std::string_view versioned;
    if (mrjarVersion(e.name, &versioned) != 0)
      path = versioned;
    if (next < picks.size() && picks[next].name == path)
      items.push_back({picks[next++].entry, path});
  }
  return items;
}

// The folder below DIR of a versioned entry's file: META-INF/versions/N/.
static std::string versionFolder(std::string_view name) {
  std::string_view path;
  if (mrjarVersion(name, &path) == 0)
    return "";
  return std::string(name.substr(0, name.size() - path.size()));
}

// Lists the entries of the archive in src that path selects (all of them
// when whole), headed "NAME!/ENTRY". When nothing matches, NAME!/ and the
// entry or folder path resolved to is reported. The archive (entries and
// all) stays in *a until every job reading it is out.
static void listArchive(const ArchiveSource &src, Archive *a,
                        const ArchivePlace &place, bool whole,
                        const std::string &path) {
  int rc = openArchive(src, a);
  if (rc != ARC_NONE) {
    reportArchive(rc, *a, *place.name);
    return;
  }
  listOpenArchive(a, place, whole, path);
}

static void listOpenArchive(Archive *a, const ArchivePlace &place, bool whole,
                            const std::string &path) {
  const std::string &name = *place.name;
  size_t nested_entry;
  std::string rest;
  if (!whole && nestedPath(*a, path, &nested_entry, &rest)) {
    listNested(a, a->entries[nested_entry], place, rest.empty(), rest);
    return;
  }
  ArchiveSelection sel = whole ? ArchiveSelection{ArchiveSelection::WHOLE, ""}
                               : resolveArchiveSelection(*a, path);
  size_t classes = 0, others = 0, nested = 0, matched = 0;
  for (const ArchiveItem &item : archiveItems(a, name)) {
    const ArchiveEntry &e = a->entries[item.entry];
    // The entry as the selection sees it: by the path it is listed under.
    const ArchiveEntry *seen = &e;
    ArchiveEntry renamed{};
    if (item.name.data() != e.name.data()) {
      renamed.name = std::string(item.name);
      seen = &renamed;
    }
    if (!archiveSelected(sel, *seen)) {
      if (sel.kind == ArchiveSelection::ENTRY ||
          (sel.kind == ArchiveSelection::FOLDER &&
           !archiveEntryInFolder(*seen, sel.path)))
        continue;
      if (isArchiveName(e.name) && list_nested) {
        listNested(a, e, place, true, "");
        if (outputLost())
          return;
      } else if (isArchiveName(e.name)) {
        nested++;
      } else {
        others++;
      }
      continue;
    }
    matched++;
    classes++;
    int rc = claimArchiveEntry(a, e);
    if (rc != ARC_NONE) {
      reportNamed(archive_error[rc].text, archiveEntryLabel(name, item.name));
      if (archive_error[rc].ends_archive)
        break;
      continue;
    }
    Job job;
    job.source = &a->source;
    job.entry = &e;
    job.archive = &name;
    if (item.name.data() != e.name.data())
      job.entry_name = item.name;
    job.prefix = place.prefix;
    if (release_view == 0)
      job.prefix += versionFolder(e.name);
    submit(std::move(job));
    if (outputLost())
      return;
  }
  if (matched == 0 && sel.kind != ArchiveSelection::WHOLE)
    reportNamed(err_string[ERR_OPEN], name + "!/" + sel.path);
  if ((run.lc->options & OPT_VERBOSE) && sel.kind != ArchiveSelection::ENTRY)
    diag(run.diags,
         "Archive \"%s\": %zu class entries, %zu other entries skipped, "
         "%zu nested archives not opened\n",
         shownText(name, false).c_str(), classes, others, nested);
}

// What the jobs of one archive read: its name, the directory, and the
// bytes of an archive that is held whole.
struct ArchiveHold {
  std::string name;
  ArchivePlace place;
  Archive archive;
  std::vector<uint8_t> bytes;
};

// An archive named on the command line (or found by its content), read
// where it lies with pread; a stream that is not a regular file (a pipe, a
// device) is read whole. Its classes go below prefix under -d.
static void listArchiveFile(const std::string &path, bool whole,
                            const std::string &inside,
                            const std::string &prefix) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reportOpenFailure(path, errno);
    return;
  }
  auto hold = std::make_shared<ArchiveHold>();
  hold->name = path;
  hold->place.name = &hold->name;
  hold->place.prefix = prefix;
  ArchiveSource src;
  if (archiveSourceFromFd(fd, &src) == ARC_NONE) {
    listArchive(src, &hold->archive, hold->place, whole, inside);
  } else { // a pipe or a device: held whole
    const uint8_t *data;
    size_t size;
    int rc = readFile(run.lc, fd, &data, &size);
    if (rc != ERR_NONE) {
      reportNamed(err_string[rc], path);
    } else {
      if (sequencerActive()) {
        hold->bytes.assign(data, data + size);
        data = hold->bytes.data();
      }
      listArchive(archiveSourceFromMemory(data, size), &hold->archive,
                  hold->place, whole, inside);
    }
  }
  size_t held = hold->bytes.size();
  closeWhenOut(fd, path, std::move(hold), held);
}

// An archive argument: ARCHIVE, or ARCHIVE!/PATH.
static void listArchiveArgument(const std::string &arg) {
  size_t bang = archiveSplit(arg);
  if (bang == std::string::npos)
    listArchiveFile(arg, true, "", "");
  else
    listArchiveFile(arg.substr(0, bang), false, arg.substr(bang + 2), "");
}

#endif

// What a file argument names.
enum ArgumentKind { ARG_CLASS, ARG_ARCHIVE, ARG_FOLDER };

static ArgumentKind argumentKind(const std::string &arg) {
#ifdef VORPEX_HAVE_ZLIB
  if (archiveSplit(arg) != std::string::npos || isArchiveName(arg))
    return ARG_ARCHIVE;
#endif
  struct stat st;
  if (stat(arg.c_str(), &st) != 0)
    return ARG_CLASS;
  if (S_ISDIR(st.st_mode))
    return ARG_FOLDER;
#ifdef VORPEX_HAVE_ZLIB
  // A name with ".class" is opened as given, and its content decides there.
  if (S_ISREG(st.st_mode) && !endsWith(arg, ".class") && zipByContent(arg))
    return ARG_ARCHIVE;
#endif
  return ARG_CLASS;
}

// A folder: every class file and archive below it in byte order of the
// path, each listed as by name; under -d an archive's classes go below
// the folder of its path below the argument.
static void listFolder(const std::string &root) {
  WalkResult w;
  if (int error = walkFolder(root, &w); error != 0) {
    reportOpenFailure(root, error);
    return;
  }
  for (const auto &fault : w.faults)
    reportOpenFailure(fault.first, fault.second);
  std::string top = root;
  while (top.size() > 1 && top.back() == '/')
    top.pop_back();
  size_t lead = top == "/" ? 1 : top.size() + 1;
  for (const std::string &file : w.files) {
    std::string below = file.substr(lead) + "/";
    if (endsWith(file, ".class")) {
      listClassFile(file, false, below);
#ifdef VORPEX_HAVE_ZLIB
    } else if (isArchiveName(file) || zipByContent(file)) {
      listArchiveFile(file, true, "", below);
#endif
    } else {
      // A class file under another name.
      int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
      uint8_t head[4];
      bool is_class = fd >= 0 && read(fd, head, sizeof head) == 4 &&
                      classMagic(head, sizeof head);
      if (fd >= 0)
        (void)close(fd);
      if (is_class)
        listClassFile(file, false, below);
    }
    if (outputLost())
      return;
  }
}

// Standard input, held whole: an archive when its first bytes say so,
// otherwise a class. Listed on the main thread.
static void listStdin() {
  const uint8_t *data;
  size_t size;
  int rc = readFile(run.lc, STDIN_FILENO, &data, &size);
  if (rc == ERR_NONE) {
#ifdef VORPEX_HAVE_ZLIB
    // An archive by its first bytes, or (bytes in front of it) by its end
    // record when the bytes are no class.
    ArchiveSource src = archiveSourceFromMemory(data, size);
    if (archiveSignature(data, size) ||
        (!classMagic(data, size) && archiveEndRecordFound(src))) {
      Archive a;
      const std::string name = "stdin";
      ArchivePlace place;
      place.name = &name;
      listArchive(src, &a, place, true, "");
      return;
    }
#endif
    ClassFile *cf = nullptr;
    rc = readClassData(run.lc, data, size, &cf);
    if (rc == ERR_NONE) {
      JobResult r;
      listClass(run.lc, cf, "stdin", "-", false, &r, true);
      if (r.failed)
        run.failed = true;
      return;
    }
  }
  diag(run.diags, "Vorpex: Error: %s \"stdin\"\n", err_string[rc]);
  run.failed = true;
}

// Exit statuses: every file listed, a usage error, some file or the output
// failed.
enum { EXIT_LISTED = 0, EXIT_USAGE = 1, EXIT_FAILED = 2 };

// The end of --help and --version: their text written out.
static int finishInfo(Listing *lc) {
  int error = out_flush(&lc->out) != ERR_NONE ? out_error(&lc->out) : 0;
  if (error == 0 && close(STDOUT_FILENO) != 0)
    error = errno;
  if (error == 0)
    return EXIT_LISTED;
  reportWriteFailure(stderr, error);
  return EXIT_FAILED;
}

// Opens the log of one -e; false when it cannot be opened.
static bool openLog(const char *arg, FILE **errfile) {
  // A leading '+' appends to an existing log instead of replacing it.
  bool append = arg[0] == '+';
  const char *name = append ? arg + 1 : arg;
  FILE *log = fopen(name, append ? "a" : "w");
  if (log == nullptr) {
    fprintf(stderr,
            "Warning: Could not open \"%s\" for writing.  Defaulting "
            "to stderr.\n",
            shownText(name, false).c_str());
    *errfile = stderr;
    return false;
  }
  *errfile = log;
  time_t now = time(nullptr);
  fprintf(log, "---\nVorpex log\n%s---\n", asctime(localtime(&now)));
  return true;
}

// The workers of -j without one: the online cores, at most 16; one when
// standard output is a terminal, where each line is to show as it ends
// (a worker's text waits until the loop hands it on).
static unsigned defaultWorkers() {
  if (isatty(STDOUT_FILENO))
    return 1;
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return cores < 1 ? 1 : cores > 16 ? 16 : static_cast<unsigned>(cores);
}

// The value of -j: 1 to 64, or 0 when text is none.
static unsigned parseWorkers(const char *text) {
  unsigned n = 0;
  for (const char *p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9' || n > 64)
      return 0;
    n = 10 * n + static_cast<unsigned>(*p - '0');
  }
  return n <= 64 ? n : 0;
}

// The value of --release: a Java release, 1 to 65535, or 0 when text is
// none.
static unsigned parseRelease(const char *text) {
  unsigned n = 0;
  for (const char *p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9' || n > 65535)
      return 0;
    n = 10 * n + static_cast<unsigned>(*p - '0');
  }
  return n <= 65535 ? n : 0;
}

// An option value the option does not take: one line saying what it
// takes, before the usage text.
static void reportBadValue(char letter, const char *takes, const char *value) {
  fprintf(stderr, "vorpex: -%c takes %s, not \"%s\"\n", letter, takes,
          shownText(value, false).c_str());
}

static int runVorpex(Listing *lc, int argc, char **argv) {
  int bad_options = 0;
  std::vector<const char *> logs; // the -e arguments, in order

  if (argc <= 1) {
    print_usage();
    return EXIT_USAGE;
  }
  lc->options = OPT_LVT | OPT_LNT;
  int &options = lc->options;
  unsigned workers = defaultWorkers();

  // The long options beyond the letters; like -h, each ends the run at
  // once.
  enum { LONG_HELP = 256, LONG_VERSION, LONG_RELEASE, LONG_DIFF };
  static const option long_options[] = {
      {"help", no_argument, nullptr, LONG_HELP},
      {"version", no_argument, nullptr, LONG_VERSION},
      {"release", required_argument, nullptr, LONG_RELEASE},
      {"diff", no_argument, nullptr, LONG_DIFF},
      {nullptr, 0, nullptr, 0}};
  const char *dir = nullptr; // of -d
  bool diff = false;         // --diff OLD NEW

  // '+' stops at the first non-option whatever the environment says.
  int c;
  while ((c = getopt_long(argc, argv, "+ad:e:fhj:rvn:o:x", long_options,
                          nullptr)) != -1) {
    switch (c) {
    case 'a': options |= OPT_ATTRIBUTES; break;
    case 'd': dir = optarg; break;
    case 'f': options |= OPT_FIELDS_ONLY; break;
    case 'h': print_help(lc, stderr); return EXIT_LISTED;
    case 'j':
      workers = parseWorkers(optarg);
      if (workers == 0) {
        reportBadValue('j', "a number from 1 to 64", optarg);
        bad_options++;
      }
      break;
    case 'r': list_nested = true; break;
    case LONG_DIFF: diff = true; break;
    case LONG_RELEASE:
      release_view = parseRelease(optarg);
      if (release_view == 0) {
        fprintf(stderr,
                "vorpex: --release takes a number from 1 to 65535, "
                "not \"%s\"\n",
                shownText(optarg, false).c_str());
        bad_options++;
      }
      break;
    case LONG_HELP: print_help(lc, stdout); return finishInfo(lc);
    case LONG_VERSION: print_version(lc); return finishInfo(lc);
    case 'v': options |= OPT_VERBOSE; break;
    case 'x': options |= OPT_EXTENDED; break;
    case 'n':
      if (strcmp(optarg, "lvt") == 0)
        options &= ~OPT_LVT;
      else if (strcmp(optarg, "lnt") == 0)
        options &= ~OPT_LNT;
      else {
        reportBadValue('n', "lvt or lnt", optarg);
        bad_options++;
      }
      break;
    case 'o':
      if (strcmp(optarg, "jasmin") == 0)
        options = (options & ~OPT_FORMAT) | FORMAT_JASMIN;
      else if (strcmp(optarg, "asm") == 0)
        options = (options & ~OPT_FORMAT) | FORMAT_ASM;
      else if (strcmp(optarg, "javaa") == 0)
        options = (options & ~OPT_FORMAT) | FORMAT_JAVAA;
      else if (strcmp(optarg, "default") == 0)
        options = (options & ~OPT_FORMAT) | FORMAT_DEFAULT;
      else {
        reportBadValue('o', "jasmin, default or javaa", optarg);
        bad_options++;
      }
      break;
    case 'e': logs.push_back(optarg); break;
    default: bad_options++; break;
    }
  }
  // --diff takes two builds and writes no files.
  if (diff && (argc - optind != 2 || dir != nullptr))
    bad_options++;
  // The assembly listing carries every attribute: they are all decoded.
  if ((options & OPT_FORMAT) == FORMAT_ASM)
    options |= OPT_EXTENDED;
  if (bad_options != 0) {
    print_usage();
    return EXIT_USAGE;
  }
  // Only a command line read without fault opens a log: the first -e whose
  // file opens is used, a failed one leaves the next one its turn.
  FILE *errfile = stderr;
  bool log_opened = false;
  for (const char *arg : logs) {
    if (log_opened)
      fputs("Warning: Only first '-e' used\n", stderr);
    else
      log_opened = openLog(arg, &errfile);
  }
  lc->out.diag_file = errfile;
  run.lc = lc;
  run.diags = &lc->out;
  if (dir != nullptr) {
    if (int error = outdirOpen(dir, &out_dir); error != 0) {
      diag(&lc->out, "Vorpex: Error: Can't open output folder \"%s\": %s\n",
           shownText(dir, false).c_str(), strerror(error));
      run.failed = true;
    }
  }

  // Workers for more than one class: not for standard input, nor for a
  // lone class file (--diff has workers of its own).
  bool lone_class =
      diff || (argc - optind == 1 && strcmp(argv[optind], "-") != 0 &&
               argumentKind(argv[optind]) == ARG_CLASS);
  bool from_stdin = optind < argc && strcmp(argv[optind], "-") == 0;
  static const SequencerHooks hooks = {makeSlot, listSlot, handOnSlot};
  if (workers > 1 && !lone_class && !from_stdin &&
      sequencerOpen(workers, options, hooks))
    run.diags = sequencerDiags();

  int diff_status = -1;
  if (diff)
    diff_status = runBuildDiff(lc, {workers, release_view, list_nested},
                               argv[optind], argv[optind + 1]);
  // Without the folder of -d, nothing is listed.
  bool list_files = !diff && (dir == nullptr || out_dir.fd >= 0);
  for (int i = optind; list_files && i < argc; i++) {
    std::string arg = argv[i];
    if (i == optind && arg == "-") {
      listStdin();
      break;
    }
    switch (argumentKind(arg)) {
    case ARG_FOLDER: listFolder(arg); break;
#ifdef VORPEX_HAVE_ZLIB
    case ARG_ARCHIVE: listArchiveArgument(arg); break;
#endif
    default: listClassFile(arg); break;
    }
    if (outputLost())
      break;
  }
  finishSequencer();
  Output *o = &lc->out;
  bool failed = run.failed;
  bool output_lost = run.output_lost;
  // The rest of the buffer, then the descriptor itself: either may be where
  // a full disk or an I/O error shows.
  if (!output_lost && out_flush(o) != ERR_NONE)
    output_lost = true;
  outdirClose(&out_dir);
  if (output_lost && run.lost_reported) {
    failed = true;
  } else if (output_lost) {
    (void)out_flush(o);
    reportWriteFailure(errfile, out_error(o));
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
    lc->out.diag_file = stderr;
    if (lost) {
      reportWriteFailure(stderr, error);
      failed = true;
    }
  }
  if (failed)
    return EXIT_FAILED;
  return diff_status >= 0 ? diff_status : EXIT_LISTED;
}

int main(int argc, char **argv) {
  static Listing main_context;
  if (!listingOpen(&main_context, 0, STDOUT_FILENO, stderr)) {
    fputs("Vorpex: Error: Out of memory\n", stderr);
    return EXIT_FAILED;
  }
  int rc = runVorpex(&main_context, argc, argv);
  listingClose(&main_context);
  return rc;
}
