// listing: the context of one listing. Everything reading a class and
// writing its listing needs beyond the model itself lives here and is
// passed down, so that listings can run side by side, one context each:
// the option word, the status of the current step, the output and
// diagnostics sinks, and the scratch tables the reader and the walkers
// keep from one class to the next.
#ifndef VORPEX_LISTING_H
#define VORPEX_LISTING_H

#include "buffer.h"
#include "output.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

struct ArenaBlock;            // reclass.cpp
struct ClassFile;             // vorpex.h
struct ListFrame;             // reclass.cpp
struct JasminCursors;         // shjasmin.cpp
struct AnnotationReadFrame;   // attributes.cpp
struct AnnotationShowFrame;   // shxattr.cpp
struct AnnotationJasminFrame; // shjasmin_attr.cpp

// Every table is owned by the context (Buffer, buffer.h) and released with
// it; none is freed by hand.
struct Listing {
  int options = 0; // the option word (OPT_*, FORMAT_*)
  int status = 0;  // error code of the current step
  Output out;      // listing text and diagnostics
  // The instruction lines of the last Jasmin listing that the assembler
  // cannot take (invokedynamic, ldc of a later kind); the driver warns.
  unsigned jasmin_unassemblable = 0;
  // The Jasmin listing wrote a Utf8 byte that is part of no modified-UTF-8
  // form (as \xHH): the assembler cannot write it back.
  bool jasmin_stray_bytes = false;
  // The sorted label table of the Jasmin body being listed: the first
  // num_labels rows of label_room (which grows to the most labels a body
  // has had), or null between bodies.
  uint32_t *labels = nullptr;
  int num_labels = 0;
  Buffer<uint32_t> label_room;
  // The Jasmin walkers' table cursors, made on first use.
  std::unique_ptr<JasminCursors, FreeBlock> cursors;
  // Under -x: the last method's text ended with its line.
  bool methods_closed = false;
  // The reader's scratch: the block kept for the next model, the work list
  // of nested attribute lists, and the buffer a whole input is read into.
  std::unique_ptr<ArenaBlock, FreeBlock> spare;
  Buffer<ListFrame> work;
  Buffer<uint8_t> in_data;
  // An archive entry's bytes, read for the reader (grown to the largest).
  Buffer<uint8_t> entry_data;
  // The reader's fast paths off: every number read and checked one by one
  // (the corpus check compares the models read both ways).
  bool plain_reads = false;
  // The writers' fast paths off: every line of the bytecode, line-number
  // and local-variable listings made piece by piece, every method
  // signature rendered each time it is shown (the corpus check compares
  // the listings made both ways).
  bool plain_text = false;
  // The method signatures of the summary, kept for the method headings of
  // the same listing: the first signatures_kept methods of the model
  // signatures_of (while set), the text of method i ending at
  // signature_ends[i] in signature_text; the others are rendered again.
  const ClassFile *signatures_of = nullptr;
  uint16_t signatures_kept = 0;
  Buffer<char> signature_text;
  Buffer<uint32_t> signature_ends;
  // The explicit stacks of the annotation walkers (reader, -x listing,
  // Jasmin directives), grown to the deepest nesting met.
  Buffer<AnnotationReadFrame> read_frames;
  Buffer<AnnotationShowFrame> show_frames;
  Buffer<AnnotationJasminFrame> jasmin_frames;
  size_t jasmin_depth = 0; // rows of jasmin_frames in use
};

// A context with the given option word, writing to fd with diagnostics on
// diag_file; false when there is no memory for it (then nothing is held).
[[nodiscard]] bool listingOpen(Listing *lc, int options, int fd,
                               FILE *diag_file);
// Releases what the context holds; nothing is flushed.
void listingClose(Listing *lc);

#endif
