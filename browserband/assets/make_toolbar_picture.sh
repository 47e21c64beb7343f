#!/bin/bash
# Makes the toolbar's bitmap (resource 201): five 16 x 15 images side by
# side on the toolbar's light grey (192,192,192), which shows as the
# toolbar's face: 0 the product button, 1 and 2 unused, 3 Options, 4 the
# Show/Hide Phone Numbers check button.
# Run from this folder: bash make_toolbar_picture.sh
set -eu
FONT=DejaVu-Sans
BOLD=DejaVu-Sans-Bold
NAVY='#1F3B73'
STRIP='#F2B632'
convert -size 80x15 'xc:rgb(192,192,192)' \
    -fill "$NAVY" -draw 'roundrectangle 1,0 14,13 3,3' \
    -fill "$STRIP" -draw 'rectangle 3,11 12,12' \
    -fill white -font "$BOLD" -pointsize 11 -annotate +4+10 'T' \
    -fill "$NAVY" -draw 'rectangle 50,3 61,3' -draw 'rectangle 50,7 61,7' -draw 'rectangle 50,11 61,11' \
    -fill "$STRIP" -stroke "$NAVY" -draw 'rectangle 52,1 54,5' -draw 'rectangle 57,5 59,9' -draw 'rectangle 53,9 55,13' \
    -stroke none -fill "$NAVY" -font "$FONT" -pointsize 14 -annotate +65+13 '#' \
    -fill "$STRIP" -draw 'rectangle 65,13 78,14' \
    +dither -colors 256 -type Palette -compress None BMP3:toolbar_201.bmp
