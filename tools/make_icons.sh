#!/usr/bin/env bash
# Draws Muxsmith's icons into icon/: the 32x32 PNGs of the tool row and of the views' buttons, and
# main.ico (16, 32 and 48 pixels) for the window, and main_256.png for the desktop menu.  Needs ImageMagick's convert.
#
# Every glyph is described in a 32-unit square (48 for the application icon), drawn four times larger
# and box-filtered down, which gives clean anti-aliased edges.  Dates and other metadata are left
# out, so running the script again rewrites identical files.
#
#   bash tools/make_icons.sh [OUTDIR]      (default: icon/ of this repository)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../icon"}
mkdir -p "$out"
command -v convert >/dev/null || { echo "make_icons: ImageMagick's convert is needed" >&2; exit 1; }

# Palette: flat colours that read on light and dark toolbars.
INK='#37474F'      # outlines, dark parts
PAPER='#FFFFFF'
FOLD='#CFD8DC'
BLUE='#1E88E5'
GREEN='#2E9E55'
RED='#E53935'
ORANGE='#FB8C00'
AMBER='#F6C744'
AMBER_DK='#D99A1E'
GREY='#90A4AE'
PINK='#F48FB1'
SKY='#90CAF9'

STRIP=(-strip -define png:exclude-chunks=date,time)

# icon NAME MVG: draw MVG (32-unit coordinates) into OUT/NAME.png.
icon() {
    convert -size 128x128 xc:none -draw "scale 4,4 $2" -scale 32x32 "${STRIP[@]}" "PNG32:$out/$1.png"
}

# A sheet of paper with a folded corner, used by the project icons.
PAGE="fill '$PAPER' stroke '$INK' stroke-width 1.5 stroke-linejoin round
      polygon 6,2.5 18,2.5 24,8.5 24,29 6,29
      fill '$FOLD' polygon 18,2.5 18,8.5 24,8.5
      stroke none fill '$GREY' rectangle 9,13 19,14.2 rectangle 9,17 16,18.2"

# Points of a circular arc for a polyline: centre X,Y, radius R, angles A0 to A1 in degrees
# (screen angles: 0 points right, 90 down).  One continuous polyline joins cleanly with the straight
# parts of a stroke, which separate arc primitives do not.
arc() { # X Y R A0 A1
    awk -v x="$1" -v y="$2" -v r="$3" -v a0="$4" -v a1="$5" 'BEGIN {
        n = 24; pi = atan2(0, -1)
        for (i = 0; i <= n; i++) {
            a = (a0 + (a1 - a0) * i / n) * pi / 180
            printf " %.3f,%.3f", x + r * cos(a), y + r * sin(a)
        }
    }'
}

# Undo arrow: a hook turning back to the left.
undo_arrow() { # colour
    echo "fill none stroke '$1' stroke-width 4 stroke-linejoin round
          polyline 10,12 19,12 $(arc 19 20 8 -90 90) 11,28
          stroke none fill '$1' polygon 2,12 12,3.5 12,20.5"
}

icon new_project "$PAGE
    fill '$GREEN' stroke '$PAPER' stroke-width 1.2 circle 23,23 23,15.5
    stroke none fill '$PAPER' rectangle 21.8,18.5 24.2,27.5 rectangle 18.5,21.8 27.5,24.2"

icon close_project "$PAGE
    fill '$RED' stroke '$PAPER' stroke-width 1.2 circle 23,23 23,15.5
    stroke '$PAPER' stroke-width 2.6 stroke-linecap round line 20,20 26,26 line 26,20 20,26"

icon open_project "
    fill '$AMBER_DK' stroke '$INK' stroke-width 1.2 stroke-linejoin round
    polygon 2.5,6 12,6 14.5,9 27,9 27,27 2.5,27
    fill '$PAPER' stroke none polygon 6,11 24,11 24,16 6,16
    fill '$AMBER' stroke '$INK' stroke-width 1.2 polygon 2.5,27 7,14 31,14 27,27"

icon save_project "
    fill '$BLUE' stroke '$INK' stroke-width 1.2 stroke-linejoin round
    polygon 3.5,3.5 24.5,3.5 28.5,7.5 28.5,28.5 3.5,28.5
    stroke none fill '$FOLD' rectangle 9,3.5 22,12
    fill '$INK' rectangle 17.5,5.5 20.5,10.5
    fill '$PAPER' roundrectangle 7.5,16.5 24.5,28.5 1.5,1.5
    fill '$GREY' rectangle 10,20 22,21.2 rectangle 10,24 22,25.2"

icon undo "$(undo_arrow "$BLUE")"

# Redo: the undo arrow mirrored, turning forward to the right.
icon redo "
    fill none stroke '$BLUE' stroke-width 4 stroke-linejoin round
    polyline 22,12 13,12 $(arc 13 20 8 -90 -270) 21,28
    stroke none fill '$BLUE' polygon 30,12 20,3.5 20,20.5"

# Undo Last: the arrow over the newest rows of the change list.
icon undo_last "
    fill '$ORANGE' rectangle 15,17 30,20.5 rectangle 15,22.5 30,26
    fill '$GREY' rectangle 15,28 30,31
    fill none stroke '$BLUE' stroke-width 3.5 stroke-linejoin round
    polyline 8,9 15,9 $(arc 15 14.5 5.5 -90 90) 11,20
    stroke none fill '$BLUE' polygon 1.5,9 9.5,2.5 9.5,15.5"

# Undo All: a full turn back to the start.
icon undo_all "
    fill none stroke '$RED' stroke-width 4 stroke-linejoin round
    polyline $(arc 16 17 10 -40 -340)
    stroke none fill '$RED' polygon 31,22.5 20.2,18.6 27.8,13.6"

# Pin view filters: a package edge with its pins; routed pins carry a trace.
CHIP="fill '$INK' stroke none roundrectangle 2,4 13,28 1.5,1.5
      fill '$GREY' rectangle 13,6.5 17,9 rectangle 13,11.5 17,14 rectangle 13,18 17,20.5
      rectangle 13,23 17,25.5"

icon route "$CHIP
    fill '$GREEN' rectangle 13,11.5 17,14 rectangle 13,23 17,25.5
    fill none stroke '$GREEN' stroke-width 2.5 stroke-linejoin round
    polyline 17,12.75 22,12.75 22,6 27,6
    polyline 17,24.25 27,24.25
    stroke none fill '$GREEN' circle 27.5,6 27.5,3 circle 27.5,24.25 27.5,21.25"

icon collision "$CHIP
    fill '$RED' rectangle 13,11.5 17,14
    fill none stroke '$BLUE' stroke-width 2.5 line 31,4 21,12
    stroke '$ORANGE' line 31,22 21,14
    stroke none fill '$RED'
    polygon 22,5.5 24,10 29,9 25.5,13 29.5,16.5 24.5,16 23.5,21 21,17 17.5,19.5 18.5,15
            15.5,13 19,11.5 18,7.5 21,9.5
    fill '$PAPER' circle 22,12.9 22,11"

# Function view buttons.
icon clear "
    fill '$GREY' stroke none rectangle 3,28 29,29.6
    fill '$PINK' stroke '$INK' stroke-width 1.2 stroke-linejoin round
    polygon 5,19 17,7 27,17 15,29 10,29
    fill '$SKY' polygon 5,19 10,14 20,24 15,29 10,29"

icon del "
    fill '$INK' stroke none roundrectangle 12,2.5 20,6 1,1
    roundrectangle 5,5.5 27,9 1,1
    fill '$RED' stroke '$INK' stroke-width 1.2 stroke-linejoin round polygon 7,10.5 25,10.5 23,29 9,29
    stroke '$PAPER' stroke-width 1.8 stroke-linecap round
    line 12,14 12.5,25.5 line 16,14 16,25.5 line 20,14 19.5,25.5"

ARROW_UP="polygon 16,6 27,18 20,18 20,28 12,28 12,18 5,18"
ARROW_DOWN="polygon 16,26 27,14 20,14 20,4 12,4 12,14 5,14"

icon move_up "fill '$BLUE' stroke '$INK' stroke-width 1 stroke-linejoin round $ARROW_UP"
icon move_down "fill '$BLUE' stroke '$INK' stroke-width 1 stroke-linejoin round $ARROW_DOWN"
icon go_first "
    fill '$INK' stroke none roundrectangle 5,2 27,5.5 1,1
    fill '$BLUE' stroke '$INK' stroke-width 1 stroke-linejoin round
    polygon 16,8 27,19 20,19 20,29 12,29 12,19 5,19"
icon go_last "
    fill '$INK' stroke none roundrectangle 5,26.5 27,30 1,1
    fill '$BLUE' stroke '$INK' stroke-width 1 stroke-linejoin round
    polygon 16,24 27,13 20,13 20,3 12,3 12,13 5,13"

# Power view: print the domain map (a printer feeding out a sheet with a supply bolt).
icon pmuio_out "
    fill '$PAPER' stroke '$INK' stroke-width 1.2 rectangle 8.5,2.5 23.5,11
    fill '$INK' stroke none roundrectangle 2.5,10 29.5,22 2,2
    fill '$GREEN' circle 25.5,14 25.5,12.6
    fill '$PAPER' stroke '$INK' stroke-width 1.2 rectangle 7.5,17.5 24.5,30
    stroke none fill '$ORANGE' polygon 17.5,18.5 11.5,25 15.5,25 13.5,29.5 20.5,22.5 16.5,22.5 19,18.5"

# Application icon: a package seen from above, pins on four sides, pin-1 mark and die.
app_icon() { # SIZE PINS-PER-SIDE
    local size=$1 n=$2 mvg pitch i p
    pitch=$(awk -v n="$n" 'BEGIN { printf "%.3f", 28 / n }')
    mvg="fill '$GREY' stroke none"
    for ((i = 0; i < n; i++)); do
        p=$(awk -v i="$i" -v s="$pitch" 'BEGIN { printf "%.3f", 10 + s * (i + 0.5) }')
        mvg+=" rectangle $(awk -v p="$p" 'BEGIN { printf "%.3f,3 %.3f,45", p - 2.2, p + 2.2 }')"
        mvg+=" rectangle $(awk -v p="$p" 'BEGIN { printf "3,%.3f 45,%.3f", p - 2.2, p + 2.2 }')"
    done
    mvg+=" fill '$INK' roundrectangle 8,8 40,40 3,3"
    mvg+=" fill '#26A69A' roundrectangle 15,15 33,33 2,2"
    mvg+=" fill '$AMBER' circle 12.5,12.5 12.5,10.5"
    # Drawn at four times 48 units, or four times the size for a bigger icon.
    local canvas=$((size * 4 > 192 ? size * 4 : 192))
    local scale
    scale=$(awk -v c="$canvas" 'BEGIN { printf "%.4f", c / 48 }')
    convert -size "${canvas}x${canvas}" xc:none -draw "scale $scale,$scale $mvg" -filter box -resize "${size}x${size}" \
        "${STRIP[@]}" "PNG32:$tmp/app$size.png"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
app_icon 48 5
app_icon 32 4
app_icon 16 3
convert "$tmp/app16.png" "$tmp/app32.png" "$tmp/app48.png" "${STRIP[@]}" "$out/main.ico"
# The 256-pixel icon of the desktop menu entry (installed by the Debian package).
app_icon 256 5
cp "$tmp/app256.png" "$out/main_256.png"

echo "icons written to $out"
