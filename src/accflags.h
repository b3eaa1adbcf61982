// accflags: the access-flag words of every place of a class file as the
// format names them (ACC_PUBLIC, ACC_BRIDGE, ACC_MANDATED, ...), for the
// extended listing: the word in hex, then each named flag, then each bit no
// flag of that place has, as a bit.
#ifndef VORPEX_ACCFLAGS_H
#define VORPEX_ACCFLAGS_H

#include <cstdint>

struct Listing;

// The places whose flags have names of their own; one table row each.
enum FlagPlace : uint8_t {
  FLAGS_OF_CLASS,
  FLAGS_OF_FIELD,
  FLAGS_OF_METHOD,
  FLAGS_OF_INNER_CLASS,
  FLAGS_OF_PARAMETER,
  FLAGS_OF_MODULE,
  FLAGS_OF_REQUIRES,
  FLAGS_OF_EXPORTS,    // also opens
  FLAGS_OF_RESOLUTION, // ModuleResolution: the JDK's own words
  FLAG_PLACES
};

// "0x0041 ACC_PUBLIC ACC_BRIDGE": the word as "0x%04X", then for each set
// bit in ascending order a blank and its name, or "0x%04X" of the bit
// alone when the place names none.
void showAccFlags(Listing *lc, uint16_t flags, FlagPlace place);

#endif
