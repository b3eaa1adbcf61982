// The workers and the writer of -j: batches of records in run order, a
// window over them, and the hand-on in order.
#include "sequencer.h"
#include "listing.h"
#include "output.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

struct Batch {
  std::vector<std::unique_ptr<Record>> records;
  size_t jobs = 0;
  size_t bytes = 0;
  bool done = false; // every job listed (guarded by the mutex)
};

struct Sequencer {
  SequencerHooks hooks{};
  unsigned workers = 0; // asked for
  int options = 0;
  bool active = false;
  std::vector<std::thread> threads;
  // The workers' contexts, one each, released once they have ended.
  std::vector<std::unique_ptr<Listing>> contexts;
  std::thread writer;
  std::mutex mutex;
  std::condition_variable work_ready, batch_done, room;
  std::deque<Batch *> queue;                  // batches no worker took yet
  std::deque<std::unique_ptr<Batch>> ordered; // closed, not yet handed on
  bool stop = false;             // no more batches: workers and writer end
  bool cancel = false;           // output lost: jobs not yet listed are not
  std::atomic<bool> lost{false}; // the writer found the output lost
  // Wake-ups only for a thread that waits: workers without a batch, the
  // writer for the front batch, the loop for room in the window.
  unsigned idle = 0;
  bool writer_waiting = false;
  bool loop_waiting = false;
  // The memory bound (sequencer.h): bytes held by records not yet handed
  // on, read by workers, and of the records' texts.
  size_t held = 0, input = 0, text = 0;
  std::condition_variable input_room;
  // The loop's side: the batch taking records, and the context whose
  // output collects the loop's messages until a record takes them.
  std::unique_ptr<Batch> open;
  Listing recorder;
  std::string pending_text;
  std::vector<OutputNote> pending_notes;
};
Sequencer seq;

void workerMain(Listing *lc) {
  for (;;) {
    Batch *batch;
    bool skip;
    {
      std::unique_lock<std::mutex> lock(seq.mutex);
      seq.idle++;
      seq.work_ready.wait(lock, [] { return seq.stop || !seq.queue.empty(); });
      seq.idle--;
      if (seq.queue.empty())
        break;
      batch = seq.queue.front();
      seq.queue.pop_front();
      skip = seq.cancel;
    }
    for (std::unique_ptr<Record> &r : batch->records) {
      if (skip)
        break;
      if (!r->is_job)
        continue;
      size_t room;
      {
        std::lock_guard<std::mutex> lock(seq.mutex);
        // An eighth of what is free, so that the workers listing at once
        // leave room to each other.
        room = std::min(RECORD_LIMIT, (SHARE_TEXT - seq.text) / 8);
        seq.text += room;
      }
      if (room == 0) {
        r->direct = true;
        continue;
      }
      out_to_memory(&lc->out, &r->text, &r->notes);
      lc->out.memory_limit = room;
      seq.hooks.list(lc, r.get());
      (void)out_flush(&lc->out);
      if (lc->out.overflow) {
        r->direct = true;
        std::string().swap(r->text);
        std::vector<OutputNote>().swap(r->notes);
      }
      lc->out.memory_limit = 0;
      out_to_memory(&lc->out, nullptr);
      r->text_charge = std::min(room, r->text.capacity());
      {
        std::lock_guard<std::mutex> lock(seq.mutex);
        seq.text -= room - r->text_charge;
      }
    }
    bool wake;
    {
      std::lock_guard<std::mutex> lock(seq.mutex);
      batch->done = true;
      wake = seq.writer_waiting;
    }
    if (wake)
      seq.batch_done.notify_one();
  }
  listingClose(lc);
}

// The writer: every batch, in order, once its jobs are listed.
void writerMain() {
  bool lost = false;
  for (;;) {
    Batch *b;
    {
      std::unique_lock<std::mutex> lock(seq.mutex);
      seq.writer_waiting = true;
      seq.batch_done.wait(lock, [] {
        return (!seq.ordered.empty() && seq.ordered.front()->done) ||
               (seq.stop && seq.ordered.empty());
      });
      seq.writer_waiting = false;
      if (seq.ordered.empty())
        break;
      b = seq.ordered.front().get();
    }
    for (std::unique_ptr<Record> &r : b->records)
      if (!seq.hooks.hand_on(r.get()))
        lost = true;
    bool wake;
    std::unique_ptr<Batch> gone;
    {
      std::lock_guard<std::mutex> lock(seq.mutex);
      gone = std::move(seq.ordered.front());
      seq.ordered.pop_front();
      for (const std::unique_ptr<Record> &r : gone->records) {
        seq.held -= r->held;
        seq.text -= r->text_charge;
      }
      if (lost) {
        seq.cancel = true;
        seq.lost = true;
      }
      wake = seq.loop_waiting;
    }
    gone.reset(); // the records are freed outside the lock
    if (wake)
      seq.room.notify_one();
  }
}

// The open batch, made when there is none.
Batch *openBatch() {
  if (seq.open == nullptr)
    seq.open = std::make_unique<Batch>();
  return seq.open.get();
}

// The loop's messages so far into a record of the open batch; made only
// when there are some, or when force.
Record *takeMessages(bool force) {
  (void)out_flush(&seq.recorder.out);
  if (!force && seq.pending_text.empty() && seq.pending_notes.empty())
    return nullptr;
  Batch *b = openBatch();
  b->records.push_back(seq.hooks.make_record());
  Record *r = b->records.back().get();
  r->text.swap(seq.pending_text);
  r->notes.swap(seq.pending_notes);
  return r;
}

// The open batch closed: to the workers when it holds a job, and to the
// writer; waits while the window is full.
void closeBatch() {
  (void)takeMessages(false);
  std::unique_ptr<Batch> b = std::move(seq.open);
  if (b == nullptr)
    return;
  Batch *p = b.get();
  bool wake_worker = false, wake_writer = false;
  {
    std::unique_lock<std::mutex> lock(seq.mutex);
    if (p->jobs == 0) {
      p->done = true;
    } else {
      seq.queue.push_back(p);
      wake_worker = seq.idle != 0;
    }
    seq.ordered.push_back(std::move(b));
    wake_writer = p->done && seq.writer_waiting;
  }
  if (wake_worker)
    seq.work_ready.notify_one();
  if (wake_writer)
    seq.batch_done.notify_one();
  std::unique_lock<std::mutex> lock(seq.mutex);
  size_t window = BATCHES_PER_WORKER * seq.threads.size();
  seq.loop_waiting = true;
  seq.room.wait(lock, [window] {
    return seq.ordered.size() < window &&
           (seq.held <= SHARE_HELD || seq.ordered.empty());
  });
  seq.loop_waiting = false;
}

// Ends the workers (and the writer, when started).
void endThreads() {
  {
    std::lock_guard<std::mutex> lock(seq.mutex);
    seq.stop = true;
  }
  seq.work_ready.notify_all();
  seq.batch_done.notify_all();
  if (seq.writer.joinable())
    seq.writer.join();
  for (std::thread &t : seq.threads)
    t.join();
  seq.threads.clear();
  seq.contexts.clear();
}

// Starts the workers and the writer; false when that cannot be done.
bool startThreads() {
  for (unsigned i = 0; i < seq.workers; i++) {
    std::unique_ptr<Listing> lc(new (std::nothrow) Listing);
    if (lc == nullptr || !listingOpen(lc.get(), seq.options, -1, stderr))
      break;
    try {
      seq.contexts.reserve(seq.workers);
      seq.threads.emplace_back(workerMain, lc.get());
    } catch (const std::exception &) {
      listingClose(lc.get());
      break;
    }
    seq.contexts.push_back(std::move(lc));
  }
  if (!seq.threads.empty()) {
    try {
      seq.writer = std::thread(writerMain);
      return true;
    } catch (const std::system_error &) {
    }
  }
  endThreads();
  seq.stop = false;
  return false;
}

// The loop's records so far handed on, on this thread.
void handOnHere() {
  (void)takeMessages(false);
  std::unique_ptr<Batch> b = std::move(seq.open);
  if (b != nullptr)
    for (std::unique_ptr<Record> &r : b->records)
      (void)seq.hooks.hand_on(r.get());
}

} // namespace

bool sequencerOpen(unsigned workers, int options, const SequencerHooks &hooks) {
  if (!listingOpen(&seq.recorder, options, -1, stderr))
    return false;
  seq.hooks = hooks;
  seq.workers = workers;
  seq.options = options;
  seq.active = true;
  out_to_memory(&seq.recorder.out, &seq.pending_text, &seq.pending_notes);
  return true;
}

bool sequencerActive() { return seq.active; }

Record *sequencerRecord() { return seq.active ? takeMessages(true) : nullptr; }

Output *sequencerDiags() { return &seq.recorder.out; }

bool sequencerSubmit(std::unique_ptr<Record> *r, size_t bytes) {
  if (seq.threads.empty() && !startThreads()) {
    handOnHere();
    listingClose(&seq.recorder);
    seq.active = false;
    return false;
  }
  (void)takeMessages(false);
  Batch *b = openBatch();
  b->bytes += bytes;
  b->jobs++;
  bool over;
  {
    std::lock_guard<std::mutex> lock(seq.mutex);
    seq.held += (*r)->held;
    over = seq.held > SHARE_HELD;
  }
  b->records.push_back(std::move(*r));
  if (b->jobs >= BATCH_JOBS || b->bytes >= BATCH_BYTES || over)
    closeBatch();
  return true;
}

bool sequencerLost() { return seq.lost.load(); }

void sequencerTakeInput(size_t bytes) {
  std::unique_lock<std::mutex> lock(seq.mutex);
  seq.input_room.wait(lock, [bytes] {
    return seq.input == 0 ||
           bytes <= SHARE_INPUT - std::min(seq.input, SHARE_INPUT);
  });
  seq.input += bytes;
}

void sequencerReturnInput(size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(seq.mutex);
    seq.input -= bytes;
  }
  seq.input_room.notify_all();
}

void sequencerHold(Record *r, size_t bytes) {
  r->held += bytes;
  std::lock_guard<std::mutex> lock(seq.mutex);
  seq.held += bytes;
}

void sequencerFinish() {
  if (!seq.active)
    return;
  if (seq.threads.empty()) {
    handOnHere();
  } else {
    closeBatch();
    endThreads();
  }
  listingClose(&seq.recorder);
  seq.active = false;
}
