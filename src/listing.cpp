// The context of one listing: made and released in one place. Every
// scratch table it holds is a single block from malloc.
#include "listing.h"
#include "output.h"

#include <cstdlib>
#include <cstring>

bool listingOpen(Listing *lc, int options, int fd, FILE *diag_file) {
  memset(static_cast<void *>(lc), 0, sizeof *lc);
  lc->options = options;
  return out_open(&lc->out, fd, diag_file);
}

void listingClose(Listing *lc) {
  out_close(&lc->out);
  free(lc->label_room);
  free(lc->cursors);
  free(lc->spare);
  free(lc->work);
  free(lc->in_data);
  free(lc->entry_data);
  free(lc->read_frames);
  free(lc->show_frames);
  free(lc->jasmin_frames);
  memset(static_cast<void *>(lc), 0, sizeof *lc);
}
