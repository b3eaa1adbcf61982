// The banners at the head of a listing, and the build date they and the
// driver's texts carry (the compiler's __DATE__).
#include "listing.h"
#include "output.h"
#include "vorpex.h"

// The build date in the compiler's "Mmm dd yyyy" form.
const char build_date[] = __DATE__;

// A banner on standard output is listing text and goes through the output
// buffer; on any other stream (the help screen) through stdio.
void writeBanner(Listing *lc, FILE *stream, const char *const *parts,
                 size_t n) {
  for (size_t i = 0; i < n; i++) {
    if (stream == stdout)
      out_str(&lc->out, parts[i]);
    else
      fputs(parts[i], stream);
  }
}

void print_info(Listing *lc, FILE *stream) {
  static const char *const parts[] = {
      "--------- VORPEX (",
      build_date,
      ") ---------\n",
      "  Vorpex class-file disassembler, free software\n",
      "  Report bugs through the project's issue tracker\n",
      "----------------------------------------\n"};
  writeBanner(lc, stream, parts, sizeof parts / sizeof parts[0]);
}

void print_info_jasmin(Listing *lc, FILE *stream) {
  static const char *const parts[] = {
      ";\n",
      "; Output created by Vorpex (",
      build_date,
      ")\n",
      "; Report bugs through the project's issue tracker\n",
      "; Vorpex class-file disassembler, free software\n",
      ";\n"};
  writeBanner(lc, stream, parts, sizeof parts / sizeof parts[0]);
}
