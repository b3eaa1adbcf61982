// listing: the context of one listing. Everything reading a class and
// writing its listing needs beyond the model itself lives here and is
// passed down, so that listings can run side by side, one context each:
// the option word, the status of the current step, the output and
// diagnostics sinks, and the scratch tables the reader and the walkers
// keep from one class to the next.
#ifndef VORPEX_LISTING_H
#define VORPEX_LISTING_H

#include "output.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ArenaBlock;            // reclass.cpp
struct ListFrame;             // reclass.cpp
struct JasminCursors;         // shjasmin.cpp
struct AnnotationReadFrame;   // attributes.cpp
struct AnnotationShowFrame;   // shxattr.cpp
struct AnnotationJasminFrame; // shjasmin_attr.cpp

struct Listing {
  int options; // the option word (OPT_*, FORMAT_*)
  int status;  // error code of the current step
  Output out;  // listing text and diagnostics
  // The instruction lines of the last Jasmin listing that the assembler
  // cannot take (invokedynamic, ldc of a later kind); the driver warns.
  unsigned jasmin_unassemblable;
  // The sorted label table of the Jasmin body being listed, in label_room
  // (which grows to the most labels a body has had).
  uint32_t *labels;
  int num_labels;
  uint32_t *label_room;
  size_t label_room_size;
  // The Jasmin walkers' table cursors, made on first use.
  JasminCursors *cursors;
  // Under -x: the last method's text ended with its line.
  bool methods_closed;
  // The reader's scratch: the block kept for the next model, the work list
  // of nested attribute lists, and the buffer a whole input is read into.
  ArenaBlock *spare;
  ListFrame *work;
  size_t work_room;
  uint8_t *in_data;
  size_t in_room;
  // The explicit stacks of the annotation walkers (reader, -x listing,
  // Jasmin directives), grown to the deepest nesting met.
  AnnotationReadFrame *read_frames;
  size_t read_frames_room;
  AnnotationShowFrame *show_frames;
  size_t show_frames_room;
  AnnotationJasminFrame *jasmin_frames;
  size_t jasmin_frames_room;
  size_t jasmin_depth; // rows of jasmin_frames in use
};

// A context with the given option word, writing to fd with diagnostics on
// diag_file; false when there is no memory for it (then nothing is held).
[[nodiscard]] bool listingOpen(Listing *lc, int options, int fd,
                               FILE *diag_file);
// Releases what the context holds; nothing is flushed.
void listingClose(Listing *lc);

#endif
