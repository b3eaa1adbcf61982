#!/usr/bin/env bash
# Checks that a vorpex binary lists every class of the benchmark corpus
# exactly as recorded in bench/corpus_listings.sha256: the default listing,
# -o jasmin and -a, one process per class and output.
#
# Usage: bash bench/check_listings.sh [-c CORPUS] [-f HASHES] [-P JOBS] VORPEX
#        bash bench/check_listings.sh --record [-c CORPUS] [-f HASHES] [-P JOBS] VORPEX
#   -c CORPUS  the corpus folder (default build/bench/corpus, built by
#              bench/build_corpus.sh when it has no MANIFEST)
#   -f HASHES  the record (default bench/corpus_listings.sha256)
#   -P JOBS    parallel workers (default 6)
#   --record   write the record from VORPEX instead of checking against it
#
# Every class is listed under the name "SHA256.class" (its content's hash),
# so a listing does not depend on where the class sits in the corpus. In the
# banners the build date (the compiler's __DATE__, "Mmm dd yyyy") becomes
# "DATE" before hashing. The record has comment lines (#) with the totals
# and one line per class:
#   CLASS-SHA256 DEFAULT JASMIN ATTRIBUTES
# where each of the last three is the first 32 hex digits of the sha256 of
# that listing.
#
# Exit status: 0 when every recorded class is in the corpus and lists as
# recorded; 1 when any listing differs, or a listing has a message on
# standard error or a non-zero exit status (every such class is named);
# 3 when no listing differs but the set of classes is not the recorded one
# (another set of jars: the classes found on one side only are counted and
# were not compared); 2 for a usage error.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)

usage() { sed -n '6,12p' "$0" >&2; exit 2; }
record=0
corpus="$top/build/bench/corpus"
hashes="$here/corpus_listings.sha256"
jobs=6
while [ $# -gt 0 ]; do
  case $1 in
  --record) record=1; shift ;;
  -c) [ $# -ge 2 ] || usage; corpus=$2; shift 2 ;;
  -f) [ $# -ge 2 ] || usage; hashes=$2; shift 2 ;;
  -P) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
  -*) usage ;;
  *) break ;;
  esac
done
[ $# -eq 1 ] || usage
[ -x "$1" ] || { echo "check_listings: not an executable: $1" >&2; exit 2; }
vorpex=$(realpath "$1")
if [ "$record" -eq 0 ] && [ ! -f "$hashes" ]; then
  echo "check_listings: no record at $hashes" >&2
  exit 2
fi
if [ ! -f "$corpus/MANIFEST" ]; then
  echo "check_listings: building the corpus in $corpus" >&2
  bash "$here/build_corpus.sh" "$corpus" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorpex-listings.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Each distinct class once, named by its hash.
mkdir "$work/c"
awk -F'\t' '{ print $1 "\t" $2 }' "$corpus/MANIFEST" | sort -t$'\t' -k2,2 -u >"$work/names"
(cd "$corpus" && perl -F'\t' -lane \
  'link($F[0], "'"$work"'/c/$F[1].class") or die "check_listings: link $F[0]: $!\n"' "$work/names")

# The worker: "SHA DEFAULT JASMIN ATTRIBUTES" per class, and one line on
# standard error per listing with a message or a bad exit status.
cat >"$work/worker.pl" <<'EOF'
use strict;
use warnings;
use Digest::SHA qw(sha256_hex);
my ($vorpex, $errfile, @files) = @ARGV;
my @modes = ([], ['-o', 'jasmin'], ['-a']);
my @words = ('default', 'jasmin', 'attributes');
for my $f (@files) {
  my @sums;
  for my $m (0 .. $#modes) {
    my $pid = open(my $out, '-|') // die "fork: $!\n";
    if ($pid == 0) {
      open(STDERR, '>', $errfile) or die "$errfile: $!\n";
      exec($vorpex, @{$modes[$m]}, $f) or die "exec $vorpex: $!\n";
    }
    my $text = do { local $/; <$out> } // '';
    close($out);
    my $status = $?;
    $text =~ s/^(--------- VORPEX \(|; Output created by Vorpex \()[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}\)/$1DATE)/mg;
    push @sums, substr(sha256_hex($text), 0, 32);
    if ($status != 0 || -s $errfile) {
      open(my $e, '<', $errfile);
      my $msg = join(' ', map { chomp; $_ } grep { defined } (<$e>)[0 .. 2]);
      (my $sha = $f) =~ s/\.class$//;
      print STDERR "$sha $words[$m]: exit status " . ($status >> 8) .
        ($status & 127 ? " (signal " . ($status & 127) . ")" : "") . ": $msg\n";
    }
  }
  (my $sha = $f) =~ s/\.class$//;
  print join(' ', $sha, @sums), "\n";
}
EOF
# Each worker writes files of its own: parallel writers to one file could
# split each other's lines.
(cd "$work/c" && ls | xargs -r -n 100 -P "$jobs" sh -c \
  'v=$1; shift; perl "$0" "$v" "'"$work"'/err.$$" "$@" >"'"$work"'/now.$$" 2>"'"$work"'/messages.$$"' \
  "$work/worker.pl" "$vorpex") || true
cat "$work"/now.* | sort >"$work/now"
cat "$work"/messages.* >"$work/messages"
nclasses=$(wc -l <"$work/names")
nlisted=$(wc -l <"$work/now")
if [ "$nlisted" -ne "$nclasses" ]; then
  echo "check_listings: $nlisted of $nclasses classes listed (a worker failed)" >&2
  cat "$work/messages" >&2
  exit 1
fi

# One hash per output over the whole corpus, and one for the set of classes.
totals() { # file
  local k words=(class-set default jasmin attributes)
  echo "# classes $(grep -vc '^#' "$1")"
  for k in 1 2 3 4; do
    echo "# ${words[k - 1]} $(grep -v '^#' "$1" | cut -d' ' -f1,"$k" | sha256sum | cut -c1-64)"
  done
}

if [ "$record" -eq 1 ]; then
  if [ -s "$work/messages" ]; then
    echo "check_listings: not recorded, some listings have messages:" >&2
    cat "$work/messages" >&2
    exit 1
  fi
  {
    echo "# Listings of the classic corpus (bench/check_listings.sh --record):"
    echo "# CLASS-SHA256 DEFAULT JASMIN ATTRIBUTES, 32 hex digits of each listing's sha256."
    totals "$work/now"
    cat "$work/now"
  } >"$hashes"
  echo "recorded $nclasses classes in $hashes"
  totals "$work/now"
  exit 0
fi

grep -v '^#' "$hashes" | sort >"$work/then"
cut -d' ' -f1 "$work/then" >"$work/then.set"
cut -d' ' -f1 "$work/now" >"$work/now.set"
only_now=$(comm -13 "$work/then.set" "$work/now.set" | wc -l)
only_then=$(comm -23 "$work/then.set" "$work/now.set" | wc -l)
join "$work/then" "$work/now" >"$work/both"
ncommon=$(wc -l <"$work/both")

# Every changed listing, named by its jar and path.
awk 'NR == FNR { split($0, f, "\t"); where[f[2]] = f[3] "!/" f[4]; next }
  { for (k = 2; k <= 4; k++) if ($k != $(k + 3)) {
      printf "CHANGED %s %s (%s)\n", (k == 2 ? "default" : k == 3 ? "jasmin" : "attributes"), where[$1], $1
      n++ } }
  END { exit n > 0 }' "$corpus/MANIFEST" "$work/both" >"$work/changed" && changed=0 || changed=1
cat "$work/changed"
awk 'NR == FNR { split($0, f, "\t"); where[f[2]] = f[3] "!/" f[4]; next }
  { sha = $1; $1 = ""; printf "MESSAGE %s%s (%s)\n", where[sha], $0, sha }' "$corpus/MANIFEST" "$work/messages"
echo "compared: $ncommon classes in 3 outputs; changed listings: $(wc -l <"$work/changed");" \
  "listings with a message or a bad exit status: $(wc -l <"$work/messages")"
if [ "$only_now" -ne 0 ] || [ "$only_then" -ne 0 ]; then
  echo "THE SET OF CLASSES DIFFERS from the record (another set of jars under /usr/share/java?):" \
    "$only_then recorded classes are not in $corpus, $only_now classes of it are not recorded;" \
    "those were not compared"
fi
if [ "$changed" -ne 0 ] || [ -s "$work/messages" ]; then
  exit 1
fi
if [ "$only_now" -ne 0 ] || [ "$only_then" -ne 0 ]; then
  exit 3
fi
echo "every listing as recorded"
