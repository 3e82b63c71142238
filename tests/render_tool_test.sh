#!/usr/bin/env bash
# The frame renderer: frames at the asked instants, and clear refusals of bad arguments.
set -euo pipefail
render=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir data
for n in 0 5 6; do convert -size 120x80 xc:'#c03020' "png:data/Z_Palto$n.dat"; done
for n in 1 2 3 4; do convert -size 60x40 xc:'#20a040' "png:data/Z_Palto$n.dat"; done
convert -size 130x90 xc:'#f0e0d0' png:data/Z_PaltoM.dat
printf '2\r\n' > data/Z_Palto.ini

"$render" --dir data --screen 320x240 --at 500,2000,14500 --out out/f 2>/dev/null && { echo "wrote into a missing directory"; exit 1; }
mkdir out
"$render" --dir data --screen 320x240 --at 500,2000,14500 --out out/f
for ms in 500 2000 14500; do [ -s "out/f-$ms.png" ] || { echo "no frame at $ms"; exit 1; }; done
# Before the first tick the screen is black; at 2000 the centre picture stands complete.
[ "$(convert out/f-500.png -format '%[pixel:p{160,120}]' info:)" = "srgb(0,0,0)" ]
[ "$(convert out/f-2000.png -format '%[pixel:p{160,120}]' info:)" = "srgb(192,48,32)" ]
# The top-left cell at (100, 80), complete 1.5 s after step 5 at 13000.
[ "$(convert out/f-14500.png -format '%[pixel:p{110,90}]' info:)" = "srgb(32,160,64)" ]
"$render" --dir data --screen 320x240 --every 1000 --until 3000 --out out/seq
[ "$(ls out/seq-*.png | wc -l)" -eq 4 ]

bad=(
  "--screen 320x240 --at 1 --out out/x"
  "--dir data --screen 320 --at 1 --out out/x"
  "--dir data --screen 0x240 --at 1 --out out/x"
  "--dir data --screen 320x240 --at 1,x --out out/x"
  "--dir data --screen 320x240 --out out/x"
  "--dir data --screen 320x240 --every 100 --out out/x"
  "--dir missing --screen 320x240 --at 1 --out out/x"
  "--dir data --screen 320x240 --at 1 --out out/x --bogus 1"
  "--dir data --screen 320x240 --at 1 --out"
)
for args in "${bad[@]}"; do
  # shellcheck disable=SC2086
  if "$render" $args 2>err.txt; then echo "accepted: $args"; exit 1; fi
  grep -q "z_palto-render:" err.txt || { echo "no message for: $args"; exit 1; }
done
"$render" --dir data --screen 320x240 --at 1 --out out/c --args /c 2>/dev/null && { echo "configure mode rendered"; exit 1; }
echo "render tool: all cases passed"
