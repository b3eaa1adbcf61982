// The context of one listing: made and released in one place. The tables
// it holds release themselves.
#include "listing.h"

#include "output.h"

bool listingOpen(Listing *lc, int options, int fd, FILE *diag_file) {
  *lc = Listing();
  lc->options = options;
  return out_open(&lc->out, fd, diag_file);
}

void listingClose(Listing *lc) {
  out_close(&lc->out);
  *lc = Listing();
}
