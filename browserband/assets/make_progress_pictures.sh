#!/bin/sh
# Makes the call-progress dialog's pictures (8-bit palettised BMP files):
# the background 254, the banners 259 and 260, and the bottom strips 250,
# 251, 266, 267, 268 and 255. Run from this folder; the files are kept in
# the repository, so the build does not need ImageMagick.
set -eu
font=DejaVu-Sans
bold=DejaVu-Sans-Bold
out() { convert "$@" -colors 64 -type Palette -compress None "BMP3:$last"; }

# A bottom strip 360x24: its text and 0 to 3 green dots after it.
strip() {
  id=$1 text=$2 dots=$3
  draw=""
  i=0
  while [ "$i" -lt "$dots" ]; do
    x=$((300 + i * 14))
    draw="$draw circle $x,12 $((x + 4)),12"
    i=$((i + 1))
  done
  last=progress_$id.bmp
  if [ -n "$draw" ]; then
    out -size 360x24 xc:'#20304a' -font "$font" -pointsize 12 -fill white -gravity west \
      -annotate +12+0 "$text" -gravity northwest -fill '#3cc83c' -draw "$draw"
  else
    out -size 360x24 xc:'#20304a' -font "$font" -pointsize 12 -fill white -gravity west \
      -annotate +12+0 "$text"
  fi
}

# A banner 360x33 over the "Calling:" label.
banner() {
  last=progress_$1.bmp
  out -size 360x33 xc:'#b02020' -font "$bold" -pointsize 15 -fill white -gravity center \
    -annotate +0+0 "$2"
}

# The background 360x238: the logo tab, "Calling:" above the number box, the
# bottom strip with its first dot.
last=progress_254.bmp
out -size 360x238 xc:'#e8eef6' \
  -fill '#20304a' -draw "roundrectangle 0,0 150,40 10,10" \
  -font "$bold" -pointsize 16 -fill white -annotate +14+27 "Tessaroval" \
  -font "$font" -pointsize 13 -fill '#20304a' -annotate +123+80 "Calling:" \
  -fill '#20304a' -draw "rectangle 0,214 359,237" \
  -font "$font" -pointsize 12 -fill white -annotate +12+230 "Waiting for your answer..." \
  -fill '#3cc83c' -draw "circle 300,226 304,226"

banner 259 "Call Initiation Failed"
banner 260 "Your Call Could Not Be Completed"
strip 250 "Waiting for your answer..." 1
strip 251 "Waiting for your answer..." 2
strip 266 "Your call is being connected..." 1
strip 267 "Your call is being connected..." 2
strip 268 "Your call is being connected..." 3
strip 255 "Please Try Your Call Again" 0
