// linediff: a unified diff of two texts, line by line, with a rule that
// says which parts of a line are left out of the comparison (the lines
// are compared by their keys, and written as they stand).
#ifndef VORPEX_LINEDIFF_H
#define VORPEX_LINEDIFF_H

#include <string>
#include <string_view>
#include <vector>

// The lines of text, each without its '\n' (a last line without one
// counts as a line).
std::vector<std::string_view> splitLines(std::string_view text);

// The line with every constant-pool index ("#" and its digits) written as
// "#": the key the listings of two builds are compared by.
std::string poolIndexFree(std::string_view line);

// The hunks of the unified diff of a against b, compared by keys ka and kb
// (one per line), with `context` lines of context, appended to *out as
// "@@ -l,n +l,n @@" and lines of " ", "-" and "+". Appends nothing, and
// returns false, when the keys agree throughout. The edit script is the
// shortest one while it has at most max_edits edits; beyond that, what
// lies between the common head and tail is one change.
bool unifiedDiff(const std::vector<std::string_view> &a,
                 const std::vector<std::string_view> &b,
                 const std::vector<std::string> &ka,
                 const std::vector<std::string> &kb, size_t context,
                 std::string *out, size_t max_edits = 4000);

#endif
