// floattext: the text of a Float or Double constant. The "%f" text when it
// reads back as the same value (-0.0 is -0.000000, the infinities inf and
// -inf), otherwise the shortest digits that read back exactly, laid out as
// Java writes floating values (3.141592653589793, 6.673E-11, 1.0E-45).
// Every NaN is "NaN". buf holds FLOAT_TEXT_SIZE bytes; returns buf.
#ifndef VORPEX_FLOATTEXT_H
#define VORPEX_FLOATTEXT_H

#include <cstddef>

constexpr size_t FLOAT_TEXT_SIZE = 330; // "%f" of -DBL_MAX and the NUL fit
char *formatDouble(double value, char *buf);
char *formatFloat(float value, char *buf); // read back as a float

#endif
