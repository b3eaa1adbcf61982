#!/usr/bin/env bash
# The assembler's manual page: renders without a groff warning, fits 80
# columns, and documents every option of the program's usage text.
#
#   manpage_as_check.sh MANPAGE VORPEX_AS
set -u
page=$1 as=$2
command -v groff >/dev/null || { echo "groff is missing"; exit 77; }
warnings=$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
echo "$text" | awk 'length > 80 { print "too wide: " $0; bad = 1 } END { exit bad }' || exit 1
opts=$("$as" --help | sed -nE 's/^        (-[a-z-]+) .*/\1/p')
[ -n "$opts" ] || { echo "no options in the usage text"; exit 1; }
for o in $opts; do
  echo "$text" | grep -q -- "^       $o" || { echo "option $o has no entry"; exit 1; }
done
