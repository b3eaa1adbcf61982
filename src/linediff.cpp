// linediff: the shortest edit script (Myers' O(ND) walk, with the common
// head and tail taken off first) and its unified-diff hunks.
#include "linediff.h"

#include <algorithm>
#include <cstdint>

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
      end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string poolIndexFree(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); i++) {
    out.push_back(line[i]);
    if (line[i] == '#' && i + 1 < line.size() && line[i + 1] >= '0' &&
        line[i + 1] <= '9')
      while (i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9')
        i++;
  }
  return out;
}

namespace {

// One line of the edit script: kept (both sides), deleted (a) or inserted
// (b).
enum Op : uint8_t { KEEP, DEL, INS };

// The edit script of ka[a0, a1) against kb[b0, b1), shortest when it has
// at most max_edits edits; else every line of both deleted and inserted.
void script(const std::vector<std::string> &ka,
            const std::vector<std::string> &kb, size_t a0, size_t a1, size_t b0,
            size_t b1, size_t max_edits, std::vector<Op> *ops) {
  const long n = static_cast<long>(a1 - a0), m = static_cast<long>(b1 - b0);
  const long limit = std::min<long>(n + m, static_cast<long>(max_edits));
  const long off = limit + 1;
  std::vector<long> v(2 * off + 1, 0);
  // Before step d, the furthest x of the diagonals -d-1 to d+1 (all the
  // way back needs): d * d numbers in all.
  std::vector<std::vector<int32_t>> trace;
  long found = -1;
  for (long d = 0; d <= limit && found < 0; d++) {
    trace.emplace_back(v.begin() + (off - d - 1), v.begin() + (off + d + 2));
    for (long k = -d; k <= d; k += 2) {
      long x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1]))
                   ? v[off + k + 1]
                   : v[off + k - 1] + 1;
      long y = x - k;
      while (x < n && y < m && ka[a0 + x] == kb[b0 + y]) {
        x++;
        y++;
      }
      v[off + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) {
    ops->insert(ops->end(), static_cast<size_t>(n), DEL);
    ops->insert(ops->end(), static_cast<size_t>(m), INS);
    return;
  }
  // Back from (n, m) through the trace, collecting the script reversed.
  std::vector<Op> rev;
  long x = n, y = m;
  for (long d = found; d > 0; d--) {
    const std::vector<int32_t> &pv = trace[static_cast<size_t>(d)];
    auto at = [&pv, d](long diagonal) {
      return static_cast<long>(pv[static_cast<size_t>(diagonal + d + 1)]);
    };
    long k = x - y;
    long pk = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
    long px = at(pk), py = px - pk;
    while (x > px && y > py) {
      rev.push_back(KEEP);
      x--;
      y--;
    }
    rev.push_back(pk == k + 1 ? INS : DEL);
    if (pk == k + 1)
      y--;
    else
      x--;
  }
  while (x > 0 && y > 0) {
    rev.push_back(KEEP);
    x--;
    y--;
  }
  ops->insert(ops->end(), rev.rbegin(), rev.rend());
}

void appendRange(std::string *out, size_t start, size_t count) {
  // As diff writes it: a range of no lines names the line before it.
  *out += std::to_string(count == 0 ? start : start + 1);
  if (count != 1) {
    *out += ',';
    *out += std::to_string(count);
  }
}

} // namespace

bool unifiedDiff(const std::vector<std::string_view> &a,
                 const std::vector<std::string_view> &b,
                 const std::vector<std::string> &ka,
                 const std::vector<std::string> &kb, size_t context,
                 std::string *out, size_t max_edits) {
  size_t head = 0;
  while (head < ka.size() && head < kb.size() && ka[head] == kb[head])
    head++;
  if (head == ka.size() && head == kb.size())
    return false;
  size_t tail = 0;
  while (tail < ka.size() - head && tail < kb.size() - head &&
         ka[ka.size() - 1 - tail] == kb[kb.size() - 1 - tail])
    tail++;
  std::vector<Op> ops(head, KEEP);
  script(ka, kb, head, ka.size() - tail, head, kb.size() - tail, max_edits,
         &ops);
  ops.insert(ops.end(), tail, KEEP);
  // Hunks: each change with `context` kept lines around it; changes
  // closer than twice that share a hunk.
  size_t i = 0;
  size_t ai = 0, bi = 0; // the line of a and of b at ops[i]
  while (i < ops.size()) {
    if (ops[i] == KEEP) {
      i++;
      ai++;
      bi++;
      continue;
    }
    size_t lead = std::min(context, ai);
    lead = std::min(lead, bi);
    size_t start = i - lead, sa = ai - lead, sb = bi - lead;
    // The end of the hunk: past the last change whose gap to the next is
    // at most 2 * context kept lines.
    size_t end = i, ea = ai, eb = bi;
    for (;;) {
      while (end < ops.size() && ops[end] != KEEP) {
        if (ops[end] == DEL)
          ea++;
        else
          eb++;
        end++;
      }
      size_t gap = 0;
      while (end + gap < ops.size() && ops[end + gap] == KEEP)
        gap++;
      if (end + gap < ops.size() && gap <= 2 * context) {
        end += gap;
        ea += gap;
        eb += gap;
        continue;
      }
      size_t trail = std::min(gap, context);
      end += trail;
      ea += trail;
      eb += trail;
      break;
    }
    *out += "@@ -";
    appendRange(out, sa, ea - sa);
    *out += " +";
    appendRange(out, sb, eb - sb);
    *out += " @@\n";
    size_t x = sa, y = sb;
    for (size_t j = start; j < end; j++) {
      if (ops[j] == KEEP) {
        *out += ' ';
        out->append(b[y].data(), b[y].size());
        x++;
        y++;
      } else if (ops[j] == DEL) {
        *out += '-';
        out->append(a[x].data(), a[x].size());
        x++;
      } else {
        *out += '+';
        out->append(b[y].data(), b[y].size());
        y++;
      }
      *out += '\n';
    }
    i = end;
    ai = ea;
    bi = eb;
  }
  return true;
}
