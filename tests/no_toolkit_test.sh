#!/usr/bin/env bash
# A build without Qt (ZP_QT=OFF): every program it made runs without the toolkit, and the
# pictures it drew are there. Each program that loads a Qt library is named.
set -uo pipefail
bin=$1
failed=0
programs=0
for file in "$bin"/*; do
  [ -f "$file" ] && [ -x "$file" ] || continue
  head -c 4 "$file" | grep -q $'\x7fELF' || continue
  programs=$((programs + 1))
  if libraries=$(ldd "$file" 2>&1 | grep -i 'libQt'); then
    echo "loads Qt: $file"; echo "$libraries"; failed=1
  fi
done
[ "$programs" -ge 3 ] || { echo "only $programs programs in $bin"; failed=1; }
for n in 0 1 2 3 4 5 6 M; do
  [ -s "$bin/Z_Palto$n.dat" ] || { echo "no picture Z_Palto$n.dat"; failed=1; }
done
[ "$failed" = 0 ] && echo "no toolkit: $programs programs, none loads Qt"
exit "$failed"
