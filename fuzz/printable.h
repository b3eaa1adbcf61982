// What any input may make the tool write: every byte of a listing or of a
// diagnostic is printable ASCII or a newline, so no input can send a
// terminal a control sequence.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

inline void requirePrintable(const char *text, size_t n) {
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '\n' && (c < 0x20 || c > 0x7E))
      __builtin_trap();
  }
}

inline void requirePrintable(const std::string &text) {
  requirePrintable(text.data(), text.size());
}

// The diagnostics stream of a fuzz body: held in memory, checked and emptied
// after each input.
struct DiagnosticSink {
  char *text = nullptr;
  size_t size = 0;
  FILE *stream = nullptr;

  FILE *open() {
    if (stream == nullptr)
      stream = open_memstream(&text, &size);
    return stream;
  }
  void check() {
    if (stream == nullptr)
      return;
    fflush(stream);
    requirePrintable(text, size);
    rewind(stream);
  }
};
