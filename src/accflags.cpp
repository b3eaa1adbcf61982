// The access-flag names by place: a table per place, one row per bit.
#include "accflags.h"
#include "listing.h"
#include "output.h"

#include <cstddef>

namespace {

// The names of the sixteen bits of one place, bit 0 first; null for a
// bit the place does not define.
typedef const char *const FlagNames[16];

// The position in the array is the bit number, so the nulls are placeholders: ACC_MODULE at index
// 15 is 0x8000. Dropping one null would move each later name down a bit and still compile, since
// missing trailing elements become null.
constexpr FlagNames class_names = {
    "ACC_PUBLIC",    nullptr,          nullptr,        nullptr,
    "ACC_FINAL",     "ACC_SUPER",      nullptr,        nullptr,
    nullptr,         "ACC_INTERFACE",  "ACC_ABSTRACT", nullptr,
    "ACC_SYNTHETIC", "ACC_ANNOTATION", "ACC_ENUM",     "ACC_MODULE"};
constexpr FlagNames field_names = {
    "ACC_PUBLIC",    "ACC_PRIVATE", "ACC_PROTECTED", "ACC_STATIC",
    "ACC_FINAL",     nullptr,       "ACC_VOLATILE",  "ACC_TRANSIENT",
    nullptr,         nullptr,       nullptr,         nullptr,
    "ACC_SYNTHETIC", nullptr,       "ACC_ENUM",      nullptr};
// Bits 5 to 7 carry other names here than in the field table: 0x0040 is ACC_BRIDGE on a method and
// ACC_VOLATILE on a field.
constexpr FlagNames method_names = {
    "ACC_PUBLIC",    "ACC_PRIVATE",  "ACC_PROTECTED",
    "ACC_STATIC",    "ACC_FINAL",    "ACC_SYNCHRONIZED",
    "ACC_BRIDGE",    "ACC_VARARGS",  "ACC_NATIVE",
    nullptr,         "ACC_ABSTRACT", "ACC_STRICT",
    "ACC_SYNTHETIC", nullptr,        nullptr,
    nullptr};
// Bit 5 is null here, unlike in the class table, so 0x0021 shows as ACC_PUBLIC 0x0020 and not as
// ACC_PUBLIC ACC_SUPER.
constexpr FlagNames inner_class_names = {
    "ACC_PUBLIC",    "ACC_PRIVATE",    "ACC_PROTECTED", "ACC_STATIC",
    "ACC_FINAL",     nullptr,          nullptr,         nullptr,
    nullptr,         "ACC_INTERFACE",  "ACC_ABSTRACT",  nullptr,
    "ACC_SYNTHETIC", "ACC_ANNOTATION", "ACC_ENUM",      nullptr};
constexpr FlagNames parameter_names = {
    nullptr,         nullptr, nullptr, nullptr,       "ACC_FINAL", nullptr,
    nullptr,         nullptr, nullptr, nullptr,       nullptr,     nullptr,
    "ACC_SYNTHETIC", nullptr, nullptr, "ACC_MANDATED"};
constexpr FlagNames module_names = {
    nullptr,         nullptr, nullptr, nullptr,       nullptr, "ACC_OPEN",
    nullptr,         nullptr, nullptr, nullptr,       nullptr, nullptr,
    "ACC_SYNTHETIC", nullptr, nullptr, "ACC_MANDATED"};
constexpr FlagNames requires_names = {nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      "ACC_TRANSITIVE",
                                      "ACC_STATIC_PHASE",
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      "ACC_SYNTHETIC",
                                      nullptr,
                                      nullptr,
                                      "ACC_MANDATED"};
constexpr FlagNames exports_names = {
    nullptr,         nullptr, nullptr, nullptr,       nullptr, nullptr,
    nullptr,         nullptr, nullptr, nullptr,       nullptr, nullptr,
    "ACC_SYNTHETIC", nullptr, nullptr, "ACC_MANDATED"};
// Only bits 0 to 3 are listed; the language fills the other twelve elements with null, so 0x0010
// is shown as a number.
constexpr FlagNames resolution_names = {
    "DO_NOT_RESOLVE_BY_DEFAULT", "WARN_DEPRECATED",
    "WARN_DEPRECATED_FOR_REMOVAL", "WARN_INCUBATING"};

struct PlaceRow {
  FlagPlace place;
  // A pointer to the whole array keeps the length of sixteen in the type.
  const FlagNames *names;
};
// One row per FlagPlace, in its order.
constexpr PlaceRow place_rows[] = {
    {FLAGS_OF_CLASS, &class_names},
    {FLAGS_OF_FIELD, &field_names},
    {FLAGS_OF_METHOD, &method_names},
    {FLAGS_OF_INNER_CLASS, &inner_class_names},
    {FLAGS_OF_PARAMETER, &parameter_names},
    {FLAGS_OF_MODULE, &module_names},
    {FLAGS_OF_REQUIRES, &requires_names},
    {FLAGS_OF_EXPORTS, &exports_names},
    {FLAGS_OF_RESOLUTION, &resolution_names},
};
// The array takes its length from its rows, so a place added before FLAG_PLACES without a row
// stops the build here.
static_assert(sizeof(place_rows) / sizeof(place_rows[0]) == FLAG_PLACES,
              "a row per place");
// Evaluated by the compiler, at no cost at run time; one row out of its place makes it false.
constexpr bool placesInOrder() {
  for (size_t i = 0; i < FLAG_PLACES; i++)
    if (place_rows[i].place != i)
      return false;
  return true;
}
// showAccFlags indexes the rows by place without searching, so two swapped rows would print the
// names of another place.
static_assert(placesInOrder(), "the rows follow FlagPlace");
// Index 4 is the first letter after "ACC_": B and V for bridge and varargs, V and T for volatile
// and transient.
static_assert(method_names[6][4] == 'B' && method_names[7][4] == 'V' &&
                  field_names[6][4] == 'V' && field_names[7][4] == 'T',
              "0x0040 and 0x0080 name the method and field flags apart");

} // namespace

// The place must be below FLAG_PLACES, as it is used as an index unchecked. A word of 0 gives just
// "0x0000".
void showAccFlags(Listing *lc, uint16_t flags, FlagPlace place) {
  out_str(&lc->out, "0x");
  out_hex4(&lc->out, flags);
  const FlagNames &names = *place_rows[place].names;
  for (unsigned bit = 0; bit < 16; bit++) {
    unsigned mask = 1u << bit;
    if (!(flags & mask))
      continue;
    // The blank goes before each item, so none trails the last.
    out_char(&lc->out, ' ');
    if (names[bit] != nullptr) {
      out_str(&lc->out, names[bit]);
    } else {
      // An unnamed bit still appears: 0x0201 on a method gives "0x0201 ACC_PUBLIC 0x0200".
      out_str(&lc->out, "0x");
      out_hex4(&lc->out, mask);
    }
  }
}
