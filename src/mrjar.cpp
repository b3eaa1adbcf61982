// mrjar: versioned entries of multi-release jars.
#include "mrjar.h"

#include <string>
#include <unordered_map>

// Finds which class entry of an archive a given release loads. mrjarReadManifest sets the flag
// that mrjarPicks takes as multi, and mrjarPicks runs mrjarVersion over the class entries twice:
// first to gather candidates, then to emit picks in directory order. The plain paths are views
// into the entry names, so the entries must stay in place while picks are in use.
const std::string_view mrjar_versions = "META-INF/versions/";
const std::string_view mrjar_manifest = "META-INF/MANIFEST.MF";

int mrjarReadManifest(Archive *a, bool *multi) {
  static constexpr uint64_t MANIFEST_MAX = 1u << 20;
  *multi = false;
  for (const ArchiveEntry &e : a->entries) {
    if (!archiveEntryNameIs(e, mrjar_manifest))
      continue;
    // Tested before extraction, so an oversized manifest costs no budget and leaves *multi false
    // without an error.
    if (e.size > MANIFEST_MAX)
      return ARC_NONE;
    std::vector<uint8_t> text;
    if (int rc = extractArchiveEntry(a, e, &text); rc != ARC_NONE)
      return rc;
    *multi = mrjarManifestSaysMultiRelease(text.data(), text.size());
    // The first entry with the manifest's name decides; later duplicates are not looked at.
    return ARC_NONE;
  }
  return ARC_NONE;
}

unsigned mrjarVersion(std::string_view name, std::string_view *path) {
  if (name.compare(0, mrjar_versions.size(), mrjar_versions) != 0)
    return 0;
  std::string_view rest = name.substr(mrjar_versions.size());
  unsigned n = 0;
  size_t i = 0;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; i++) {
    if (i == 0 && rest[i] == '0')
      return 0;
    n = 10 * n + static_cast<unsigned>(rest[i] - '0');
    // Checked after each digit, so n never passes 655359 and cannot overflow.
    if (n > 65535)
      return 0;
  }
  // "META-INF/versions/11/a/B.class" gives 11 and "a/B.class"; versions/8/ or an empty PATH gives
  // 0, which mrjarPicks treats as a plain name.
  if (i == 0 || i >= rest.size() || rest[i] != '/' || n < 9 ||
      i + 1 == rest.size())
    return 0;
  *path = rest.substr(i + 1);
  return n;
}

// Folds only ASCII A-Z in text, so lower must already be in lower case.
static bool sameLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size())
    return false;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i])
      return false;
  }
  return true;
}

bool mrjarManifestSaysMultiRelease(const uint8_t *text, size_t size) {
  std::string_view m(reinterpret_cast<const char *>(text), size);
  size_t at = 0;
  while (at < m.size()) {
    size_t end = m.find_first_of("\r\n", at);
    if (end == std::string_view::npos)
      end = m.size();
    std::string_view line = m.substr(at, end - at);
    if (line.empty())
      return false; // the main section ends at the first blank line
    static constexpr std::string_view key = "multi-release:";
    if (line.size() >= key.size() &&
        sameLower(line.substr(0, key.size()), key)) {
      std::string_view value = line.substr(key.size());
      while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
      return sameLower(value, "true");
    }
    // CR, LF and CRLF each end one line; leaving the LF of a CRLF would look like a blank line and
    // end the section early.
    at = end;
    if (at < m.size() && m[at] == '\r')
      at++;
    if (at < m.size() && m[at] == '\n')
      at++;
  }
  return false;
}

std::vector<ReleasePick> mrjarPicks(const Archive &a, unsigned release,
                                    bool multi) {
  // The versioned entry each plain path loads from: the highest version
  // not above release.
  struct Best {
    unsigned version;
    size_t entry;
  };
  std::unordered_map<std::string_view, Best> best;
  std::unordered_map<std::string_view, size_t> plain;
  for (size_t i = 0; i < a.entries.size(); i++) {
    const ArchiveEntry &e = a.entries[i];
    if (!archiveEntryIsClass(e))
      continue;
    std::string_view path;
    unsigned v = mrjarVersion(e.name, &path);
    if (v == 0) {
      plain.emplace(e.name, i);
    } else if (multi && v <= release) {
      auto [it, made] = best.emplace(path, Best{v, i});
      // For release 17 with versions 9, 11 and 21, 21 was skipped above and 11 replaces 9; on a
      // tie the earlier entry stays.
      if (!made && v > it->second.version)
        it->second = Best{v, i};
    }
  }
  std::vector<ReleasePick> picks;
  std::unordered_map<std::string_view, bool> done;
  // A second pass is needed because a plain entry may come after its versioned ones.
  for (size_t i = 0; i < a.entries.size(); i++) {
    const ArchiveEntry &e = a.entries[i];
    if (!archiveEntryIsClass(e))
      continue;
    std::string_view path;
    unsigned v = mrjarVersion(e.name, &path);
    if (v == 0)
      path = e.name;
    else if (!multi || v > release || plain.count(path) != 0)
      continue; // listed at its plain entry's place, or not loaded
    if (!done.emplace(path, true).second)
      continue;
    auto it = best.find(path);
    // The fallback to i serves plain classes without a usable version; a versioned entry that gets
    // here has put its path in best.
    picks.push_back({it != best.end() ? it->second.entry : i, path});
  }
  return picks;
}
