// builddiff: the classes of two builds, paired by name and compared by
// their listings.
#include "builddiff.h"
#include "linediff.h"
#include "output.h"
#include "vorpex.h"
#include "walk.h"
#ifdef VORPEX_HAVE_ZLIB
#include "archive.h"
#include "archname.h"
#include "mrjar.h"
#include "nested.h"
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The most text one listing may have on a worker; a larger one is listed
// again on the main thread, one at a time.
constexpr size_t DIFF_LISTING_LIMIT = 4u << 20;
// The most bytes of entries the workers read at once (one entry of any
// size is read when no other one is), and the entry buffer kept.
constexpr size_t DIFF_INPUT_SHARE = 64u << 20;
constexpr size_t DIFF_ENTRY_KEPT = 1u << 20;
// Pairs compared per worker between two writes of the output.
constexpr size_t DIFF_PAIRS_PER_WORKER = 8;

#ifdef VORPEX_HAVE_ZLIB
struct DiffArchive {
  std::string name;
  int fd = -1;
  std::vector<uint8_t> bytes; // a stream that is not a regular file
  Archive archive;
  ~DiffArchive() {
    if (fd >= 0)
      (void)close(fd);
  }
};
#endif

// One class of a side: a named file, or an archive's entry.
struct DiffClass {
  int archive = -1;  // index in DiffSide::archives, or -1 for a file
  size_t entry = 0;  // in that archive
  std::string path;  // the file
  std::string label; // its name in messages
  std::string key;   // its internal name, with a version's folder first
  std::string version;
  std::string fault; // the message of a class that cannot be read
};

struct DiffSide {
  std::string arg;
#ifdef VORPEX_HAVE_ZLIB
  std::vector<std::unique_ptr<DiffArchive>> archives;
#endif
  std::vector<DiffClass> classes;
};

struct DiffState {
  Listing *lc;
  int options;
  unsigned release = 0; // --release
  bool nested = false;  // -r
  bool trouble = false;
  std::mutex mutex;
  std::condition_variable input_room;
  size_t input = 0;
};

[[maybe_unused]] void report(DiffState *st, const char *text,
                             const std::string &name) {
  diag(&st->lc->out, "Vorpex: Error: %s \"%s\"\n", text,
       shownText(name, false).c_str());
  st->trouble = true;
}

// A file that cannot be opened: its name, then the system's reason.
void reportOpen(DiffState *st, const std::string &name, int error) {
  diag(&st->lc->out, "Vorpex: Error: %s \"%s\" (%s)\n", err_string[ERR_OPEN],
       shownText(name, false).c_str(), strerror(error));
  st->trouble = true;
}

bool endsWith(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void addFile(DiffSide *side, const std::string &path) {
  DiffClass c;
  c.path = path;
  c.label = path;
  side->classes.push_back(std::move(c));
}

#ifdef VORPEX_HAVE_ZLIB
void addEntries(DiffState *st, DiffSide *side, size_t index, bool whole,
                const std::string &inside, unsigned depth, uint64_t held);

// An archive's class entries (those inside selects, every one when whole).
void addArchive(DiffState *st, DiffSide *side, const std::string &path,
                bool whole, const std::string &inside) {
  auto a = std::make_unique<DiffArchive>();
  a->name = path;
  a->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (a->fd < 0) {
    reportOpen(st, path, errno);
    return;
  }
  ArchiveSource src;
  if (archiveSourceFromFd(a->fd, &src) != ARC_NONE) {
    const uint8_t *data;
    size_t size;
    if (int rc = readFile(st->lc, a->fd, &data, &size); rc != ERR_NONE) {
      report(st, err_string[rc], path);
      return;
    }
    a->bytes.assign(data, data + size);
    src = archiveSourceFromMemory(a->bytes.data(), a->bytes.size());
  }
  if (int rc = openArchive(src, &a->archive); rc != ARC_NONE) {
    report(st, archive_error[rc].text,
           a->archive.has_fault_name
               ? archiveEntryLabel(path, a->archive.fault_name)
               : path);
    return;
  }
  side->archives.push_back(std::move(a));
  addEntries(st, side, side->archives.size() - 1, whole, inside, 0, 0);
}

// Entry e of the archive at index, a nested archive (-r): its classes.
void addNested(DiffState *st, DiffSide *side, size_t index,
               const ArchiveEntry &e, unsigned depth, uint64_t held) {
  DiffArchive *outer = side->archives[index].get();
  NestedArchive n;
  n.name = archiveEntryLabel(outer->name, e.name);
  if (int rc = openNestedArchive(&outer->archive, e, depth + 1, held, &n);
      rc != ARC_NONE) {
    report(st, archive_error[rc].text,
           n.archive.has_fault_name
               ? archiveEntryLabel(n.name, n.archive.fault_name)
               : n.name);
    return;
  }
  auto a = std::make_unique<DiffArchive>();
  a->name = n.name;
  a->bytes = std::move(n.bytes); // the buffer the source points into
  a->archive = std::move(n.archive);
  size_t bytes = a->bytes.size();
  side->archives.push_back(std::move(a));
  size_t inner = side->archives.size() - 1;
  addEntries(st, side, inner, true, "", depth + 1, held + bytes);
  n.archive.budget_left = side->archives[inner]->archive.budget_left;
  closeNestedArchive(&side->archives[index]->archive, n);
}

void addEntries(DiffState *st, DiffSide *side, size_t index, bool whole,
                const std::string &inside, unsigned depth, uint64_t held) {
  Archive *archive = &side->archives[index]->archive;
  const std::string path = side->archives[index]->name;
  ArchiveSelection sel = whole ? ArchiveSelection{ArchiveSelection::WHOLE, ""}
                               : resolveArchiveSelection(*archive, inside);
  size_t matched = 0;
  // The entries and the names they are compared under: as stored, or the
  // classes a JVM of the release loads, by their plain names.
  std::vector<ReleasePick> items;
  if (st->release == 0) {
    for (size_t i = 0; i < archive->entries.size(); i++)
      items.push_back({i, archive->entries[i].name});
  } else {
    bool multi;
    if (int rc = mrjarReadManifest(archive, &multi); rc != ARC_NONE)
      report(st, archive_error[rc].text,
             archiveEntryLabel(path, mrjar_manifest));
    items = mrjarPicks(*archive, st->release, multi);
    if (st->nested) // the nested archives stay in the walk
      for (size_t i = 0; i < archive->entries.size(); i++)
        if (isArchiveName(archive->entries[i].name))
          items.push_back({i, archive->entries[i].name});
  }
  for (const ReleasePick &item : items) {
    const size_t i = item.entry;
    const ArchiveEntry &e = archive->entries[i];
    ArchiveEntry seen{};
    seen.name = std::string(item.name);
    if (st->nested && sel.kind != ArchiveSelection::ENTRY &&
        isArchiveName(e.name) &&
        (sel.kind == ArchiveSelection::WHOLE ||
         archiveEntryInFolder(e, sel.path))) {
      addNested(st, side, index, e, depth, held);
      archive = &side->archives[index]->archive;
      continue;
    }
    if (!archiveSelected(sel, seen))
      continue;
    matched++;
    std::string label = archiveEntryLabel(path, item.name);
    if (int rc = claimArchiveEntry(archive, e); rc != ARC_NONE) {
      report(st, archive_error[rc].text, label);
      if (archive_error[rc].ends_archive)
        break;
      continue;
    }
    DiffClass c;
    c.archive = static_cast<int>(index);
    c.entry = i;
    c.label = std::move(label);
    std::string_view plain;
    if (st->release == 0 && mrjarVersion(e.name, &plain) != 0)
      c.version = e.name.substr(0, e.name.size() - plain.size());
    side->classes.push_back(std::move(c));
  }
  if (matched == 0 && !whole)
    report(st, err_string[ERR_OPEN], path + "!/" + sel.path);
}

#endif

// One file found in a folder, or named: a class file or an archive.
void addNamed([[maybe_unused]] DiffState *st, DiffSide *side,
              const std::string &path, bool in_folder) {
#ifdef VORPEX_HAVE_ZLIB
  if (isArchiveName(path) || zipByContent(path)) {
    addArchive(st, side, path, true, "");
    return;
  }
#endif
  if (endsWith(path, ".class")) {
    addFile(side, path);
    return;
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  uint8_t head[4];
  bool is_class =
      fd >= 0 && read(fd, head, sizeof head) == 4 && classMagic(head, 4);
  if (fd >= 0)
    (void)close(fd);
  if (is_class || !in_folder)
    addFile(side, path);
}

void collectSide(DiffState *st, DiffSide *side) {
  const std::string &arg = side->arg;
#ifdef VORPEX_HAVE_ZLIB
  size_t bang = archiveSplit(arg);
  if (bang != std::string::npos) {
    addArchive(st, side, arg.substr(0, bang), false, arg.substr(bang + 2));
    return;
  }
  if (isArchiveName(arg)) {
    addArchive(st, side, arg, true, "");
    return;
  }
#endif
  struct stat sb;
  if (stat(arg.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) {
    WalkResult w;
    if (int error = walkFolder(arg, &w); error != 0) {
      reportOpen(st, arg, error);
      return;
    }
    for (const auto &fault : w.faults)
      reportOpen(st, fault.first, fault.second);
    for (const std::string &file : w.files)
      addNamed(st, side, file, true);
    return;
  }
  if (stat(arg.c_str(), &sb) == 0 && !endsWith(arg, ".class")) {
    addNamed(st, side, arg, false);
    return;
  }
  addFile(side, endsWith(arg, ".class") ? arg : arg + ".class");
}

// The bytes of class c, read through lc; a message into *fault when they
// cannot be had.
bool loadClass(DiffState *st, Listing *lc, const DiffSide &side,
               const DiffClass &c, const uint8_t **data, size_t *size,
               std::string *fault) {
  auto fail = [&](const char *text) {
    *fault = "Vorpex: Error: " + std::string(text) + " \"" +
             shownText(c.label, false) + "\"\n";
    return false;
  };
  if (c.archive < 0) {
    int fd = open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *fault = "Vorpex: Error: " + std::string(err_string[ERR_OPEN]) + " \"" +
               shownText(c.label, false) + "\" (" + strerror(errno) + ")\n";
      return false;
    }
    int rc = readFile(lc, fd, data, size);
    (void)close(fd);
    return rc == ERR_NONE || fail(err_string[rc]);
  }
#ifdef VORPEX_HAVE_ZLIB
  const DiffArchive &a = *side.archives[static_cast<size_t>(c.archive)];
  const ArchiveEntry &e = a.archive.entries[c.entry];
  size_t n = static_cast<size_t>(e.size);
  {
    std::unique_lock<std::mutex> lock(st->mutex);
    st->input_room.wait(lock, [st, n] {
      return st->input == 0 ||
             n <= DIFF_INPUT_SHARE - std::min(st->input, DIFF_INPUT_SHARE);
    });
    st->input += n;
  }
  int rc =
      lc->entry_data.reserve(n)
          ? readArchiveEntryInto(a.archive.source, e, lc->entry_data.data())
          : ARC_NO_MEMORY;
  if (rc != ARC_NONE) {
    fail(archive_error[rc].text);
    return false;
  }
  *data = lc->entry_data.data();
  *size = n;
  return true;
#else
  (void)st;
  (void)side;
  return fail(err_string[ERR_OPEN]);
#endif
}

// The bytes of class c given back.
void unloadClass(DiffState *st, Listing *lc, const DiffSide &side,
                 const DiffClass &c) {
#ifdef VORPEX_HAVE_ZLIB
  if (c.archive < 0)
    return;
  size_t n = static_cast<size_t>(side.archives[static_cast<size_t>(c.archive)]
                                     ->archive.entries[c.entry]
                                     .size);
  if (n > DIFF_ENTRY_KEPT)
    lc->entry_data.release();
  {
    std::lock_guard<std::mutex> lock(st->mutex);
    st->input -= n;
  }
  st->input_room.notify_all();
#else
  (void)st;
  (void)lc;
  (void)side;
  (void)c;
#endif
}

std::string_view classNameOf(const ClassFile *cf) {
  if (const ConstantPoolEntry *c = cp_entry(cf, cf->this_class, CONSTANT_Class))
    if (const ConstantPoolEntry *u = cp_entry(cf, c->name_index, CONSTANT_Utf8))
      return std::string_view(reinterpret_cast<const char *>(u->bytes),
                              u->length);
  return {};
}

// Runs work(lc, i) for i in [0, n) on the workers, each with its context.
template <typename Work>
void onWorkers(std::vector<std::unique_ptr<Listing>> &contexts, size_t n,
               Work work) {
  std::atomic<size_t> next{0};
  auto body = [&](Listing *lc) {
    for (size_t i; (i = next.fetch_add(1)) < n;)
      work(lc, i);
  };
  std::vector<std::thread> threads;
  for (size_t t = 1; t < contexts.size() && t < n; t++) {
    try {
      threads.emplace_back(body, contexts[t].get());
    } catch (const std::exception &) {
      break;
    }
  }
  body(contexts[0].get());
  for (std::thread &t : threads)
    t.join();
}

// The bytes of class c into *bytes; false (with the message in *fault)
// when they cannot be had.
bool classBytes(DiffState *st, Listing *lc, const DiffSide &side,
                const DiffClass &c, std::vector<uint8_t> *bytes,
                std::string *fault) {
  const uint8_t *data;
  size_t size;
  bool ok = loadClass(st, lc, side, c, &data, &size, fault);
  if (ok)
    bytes->assign(data, data + size);
  unloadClass(st, lc, side, c);
  return ok;
}

// The listing of class c without its banner, into *text; false (with the
// message in *fault) when it cannot be read or listed, or (overflow) when
// it outgrows limit.
bool listClass(DiffState *st, Listing *lc, const std::vector<uint8_t> &bytes,
               const DiffClass &c, size_t limit, std::string *text,
               std::string *fault, bool *overflow) {
  const uint8_t *data = bytes.data();
  size_t size = bytes.size();
  ClassFile *cf = nullptr;
  lc->options = st->options;
  int rc = readClassData(lc, data, size, &cf);
  if (rc == ERR_NONE) {
    std::vector<OutputNote> notes;
    out_to_memory(&lc->out, text, &notes);
    lc->out.memory_limit = limit;
    rc = showClassFile(lc, cf);
    (void)out_flush(&lc->out);
    *overflow = lc->out.overflow;
    lc->out.memory_limit = 0;
    out_to_memory(&lc->out, nullptr);
    freeClassFile(lc, cf);
  }
  if (rc != ERR_NONE) {
    *fault = "Vorpex: Error: " + std::string(err_string[rc]) + " \"" +
             shownText(c.label, false) + "\"\n";
    return false;
  }
  if (*overflow)
    return false;
  // The banner: five comment lines in the Jasmin listing, four lines
  // otherwise.
  size_t lines = (st->options & FORMAT_JASMIN) ? 5 : 4, at = 0;
  for (; lines > 0 && at < text->size(); lines--) {
    size_t end = text->find('\n', at);
    at = end == std::string::npos ? text->size() : end + 1;
  }
  text->erase(0, at);
  return true;
}

// One pair compared: the diff's text, or the fault.
struct PairResult {
  std::string text;
  std::string fault;
  bool overflow = false;
  bool differs = false;
};

void comparePair(DiffState *st, Listing *lc, const DiffSide &o,
                 const DiffClass &co, const DiffSide &n, const DiffClass &cn,
                 size_t limit, PairResult *r) {
  // Classes of the same bytes list alike: only classes that differ are
  // listed.
  std::vector<uint8_t> bo, bn;
  if (!classBytes(st, lc, o, co, &bo, &r->fault) ||
      !classBytes(st, lc, n, cn, &bn, &r->fault) || bo == bn)
    return;
  std::string a, b;
  if (!listClass(st, lc, bo, co, limit, &a, &r->fault, &r->overflow) ||
      !listClass(st, lc, bn, cn, limit, &b, &r->fault, &r->overflow))
    return;
  std::vector<std::string_view> la = splitLines(a), lb = splitLines(b);
  std::vector<std::string> ka, kb;
  ka.reserve(la.size());
  kb.reserve(lb.size());
  for (std::string_view l : la)
    ka.push_back(poolIndexFree(l));
  for (std::string_view l : lb)
    kb.push_back(poolIndexFree(l));
  std::string hunks;
  if (!unifiedDiff(la, lb, ka, kb, 3, &hunks))
    return;
  r->differs = true;
  std::string shown = shownText(co.key, true);
  r->text = "--- " + o.arg + "!/" + shown + ".class\n+++ " + n.arg + "!/" +
            shown + ".class\n" + hunks;
}

} // namespace

int runBuildDiff(Listing *lc, const BuildDiffOptions &options,
                 const char *old_side, const char *new_side) {
  const unsigned workers = options.workers;
  DiffState st;
  st.lc = lc;
  st.release = options.release;
  st.nested = options.nested;
  st.options = lc->options;
  DiffSide sides[2];
  sides[0].arg = old_side;
  sides[1].arg = new_side;
  std::vector<std::unique_ptr<Listing>> contexts;
  for (unsigned i = 0; i < (workers < 1 ? 1 : workers); i++) {
    auto c = std::make_unique<Listing>();
    if (!listingOpen(c.get(), st.options, -1, stderr))
      break;
    contexts.push_back(std::move(c));
  }
  if (contexts.empty()) {
    diag(&lc->out, "Vorpex: Error: %s\n", err_string[ERR_NO_MEMORY]);
    return 2;
  }
  for (DiffSide &side : sides)
    collectSide(&st, &side);
  // Every class's name, read on the workers; the faults reported in order.
  for (DiffSide &side : sides) {
    onWorkers(contexts, side.classes.size(), [&](Listing *w, size_t i) {
      DiffClass &c = side.classes[i];
      const uint8_t *data;
      size_t size;
      if (loadClass(&st, w, side, c, &data, &size, &c.fault)) {
        ClassFile *cf = nullptr;
        w->options = st.options;
        int rc = readClassData(w, data, size, &cf);
        if (rc == ERR_NONE) {
          c.key = c.version + std::string(classNameOf(cf));
          freeClassFile(w, cf);
        } else {
          c.fault = "Vorpex: Error: " + std::string(err_string[rc]) + " \"" +
                    shownText(c.label, false) + "\"\n";
        }
      }
      unloadClass(&st, w, side, c);
    });
  }
  // The pairs, by name; the first class of a name on a side is its own.
  std::map<std::string, std::pair<const DiffClass *, const DiffClass *>> by;
  for (int s = 0; s < 2; s++) {
    for (const DiffClass &c : sides[s].classes) {
      if (!c.fault.empty()) {
        diag_text(&lc->out, c.fault);
        st.trouble = true;
        continue;
      }
      auto &slot = by[c.key];
      const DiffClass *&mine = s == 0 ? slot.first : slot.second;
      if (mine == nullptr)
        mine = &c;
    }
  }
  bool differs = false;
  std::vector<std::pair<const DiffClass *, const DiffClass *>> order;
  for (const auto &entry : by)
    order.push_back(entry.second);
  const size_t chunk = contexts.size() * DIFF_PAIRS_PER_WORKER;
  for (size_t from = 0; from < order.size();) {
    // The next run of entries holding at most chunk pairs.
    size_t to = from, pairs = 0;
    while (to < order.size() && pairs < chunk) {
      if (order[to].first != nullptr && order[to].second != nullptr)
        pairs++;
      to++;
    }
    std::vector<PairResult> results(to - from);
    onWorkers(contexts, to - from, [&](Listing *w, size_t i) {
      const auto &p = order[from + i];
      if (p.first != nullptr && p.second != nullptr)
        comparePair(&st, w, sides[0], *p.first, sides[1], *p.second,
                    DIFF_LISTING_LIMIT, &results[i]);
    });
    for (size_t i = from; i < to; i++) {
      const auto &p = order[i];
      PairResult &r = results[i - from];
      if (p.first == nullptr || p.second == nullptr) {
        const DiffClass *c = p.first != nullptr ? p.first : p.second;
        const std::string &arg = sides[p.first != nullptr ? 0 : 1].arg;
        std::string line =
            "Only in " + arg + ": " + shownText(c->key, true) + ".class\n";
        out_bytes(&lc->out, line.data(), line.size());
        differs = true;
        continue;
      }
      if (r.overflow) { // listed again here, without the limit
        r = PairResult{};
        comparePair(&st, contexts[0].get(), sides[0], *p.first, sides[1],
                    *p.second, 0, &r);
      }
      if (!r.fault.empty()) {
        diag_text(&lc->out, r.fault);
        st.trouble = true;
      }
      if (r.differs) {
        out_bytes(&lc->out, r.text.data(), r.text.size());
        differs = true;
      }
    }
    if (out_error(&lc->out) != 0)
      break;
    from = to;
  }
  for (auto &c : contexts)
    listingClose(c.get());
  return st.trouble ? 2 : differs ? 1 : 0;
}
