// sequencer: the workers and the writer of -j. The file loop hands every
// class to it as a job record, in run order, and writes its own messages
// into the loop record it keeps between jobs. Workers list the jobs, each
// through a listing context of its own, into the record's text and notes
// (its diagnostics, with the place in the text they follow); a writer
// thread hands the records on strictly in run order. Records go to the
// workers and the writer in batches of consecutive records, so that one
// wake-up and one completion serve many small classes, and at most a
// window of batches is in flight or waiting to be written.
//
// What a job is, how a worker lists it and how a record is handed on are
// the driver's (the hooks); the sequencer only keeps the order.
#ifndef VORPEX_SEQUENCER_H
#define VORPEX_SEQUENCER_H

#include "listing.h"
#include "output.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One record in run order; the driver's records derive from it.
struct Record {
  virtual ~Record() = default;
  bool is_job = false;
  // The job's text outgrew RECORD_LIMIT and was dropped: the writer is to
  // list the job itself, in its turn, straight to the output.
  bool direct = false;
  bool failed = false; // a loop record: the loop failed here
  // Bytes of input the record keeps in memory until it is handed on (a
  // class file's bytes, a nested archive inflated), charged to the loop's
  // share of the memory bound.
  size_t held = 0;
  size_t text_charge = 0; // the workers' text share it holds
  std::string text;
  std::vector<OutputNote> notes;
};

// The most text one job may hold.
constexpr size_t RECORD_LIMIT = 4u << 20;
// A batch is closed at this many jobs or this much input.
constexpr size_t BATCH_JOBS = 16;
constexpr size_t BATCH_BYTES = 64 * 1024;
// The most batches closed and not yet handed on, per worker.
constexpr size_t BATCHES_PER_WORKER = 4;

// The memory bound the workers share, whatever their number. The loop
// waits while the records it made hold more than SHARE_HELD bytes of input
// (one record may take it past); a worker waits before reading an entry
// while the others read more than SHARE_INPUT bytes between them (an entry
// of any size is read when no other one is); the texts the records hold
// take at most SHARE_TEXT bytes, and a job that finds no room for its text
// is written by the writer itself, straight to the output.
constexpr size_t SHARE_HELD = 48u << 20;
constexpr size_t SHARE_INPUT = 64u << 20;
constexpr size_t SHARE_TEXT = 48u << 20;

struct SequencerHooks {
  // A new, empty record of the driver's kind (a loop record).
  std::unique_ptr<Record> (*make_record)();
  // On a worker: lists the job of r through lc, whose output collects
  // r's text and notes.
  void (*list)(Listing *lc, Record *r);
  // On the writer, in run order: what one thread would have done at r's
  // place. Returns false when the output is lost (nothing more is
  // listed; the records still to come are handed on all the same, for
  // what they hold, and may be dropped).
  bool (*hand_on)(Record *r);
};

// Makes ready for a run of `workers` workers whose contexts take the
// option word options; nothing starts before the first job. False when
// there is no memory for it: the run lists on one thread.
[[nodiscard]] bool sequencerOpen(unsigned workers, int options,
                                 const SequencerHooks &hooks);
// True from sequencerOpen until sequencerFinish, unless the threads could
// not be started.
bool sequencerActive();
// The loop's messages go to this output; they are kept in a loop record
// (made only when there is something to keep) at their place between the
// jobs.
Output *sequencerDiags();
// The loop record of this place, made now with the messages so far, to
// mark a failure or attach what is to be done here (null when the
// sequencer is not active). Later messages go to a later record.
Record *sequencerRecord();
// On a worker: room for an entry of `bytes` bytes to be read, waited for;
// and given back once the entry is listed.
void sequencerTakeInput(size_t bytes);
void sequencerReturnInput(size_t bytes);
// Charges r (the record of this place, from sequencerRecord) with `bytes`
// more held bytes.
void sequencerHold(Record *r, size_t bytes);

// Takes the job record *r, of `bytes` bytes of input, starting the threads
// at the first job. False when they cannot be started: every record
// before it has been handed on, the sequencer is no longer active, and *r
// stays the caller's, its job to list.
[[nodiscard]] bool sequencerSubmit(std::unique_ptr<Record> *r, size_t bytes);
// True once the writer found the output lost.
bool sequencerLost();
// Every record handed on, the threads ended.
void sequencerFinish();

#endif
