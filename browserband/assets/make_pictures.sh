#!/bin/bash
# Makes the pictures of the PIN and call set-up dialogs (8-bit palettised
# BMP files): the window's shape as the union of the rectangles of its
# "RGN" resource (the same rectangles as in ZoralPluginResources.cpp), the
# logo tab, the sentence and the labels beside the edits.
# Run from this folder: bash make_pictures.sh
set -eu
FONT=DejaVu-Sans
BOLD=DejaVu-Sans-Bold
NAVY='#1F3B73'
PANEL='#E8EEF7'
STRIP='#F2B632'

# The logo tab and the body down to row 204, which both outlines share.
TAB_AND_BODY=(
    -draw 'rectangle 18,0 109,2'
    -draw 'rectangle 17,3 110,5'
    -draw 'rectangle 16,6 111,8'
    -draw 'rectangle 15,9 112,11'
    -draw 'rectangle 14,12 113,14'
    -draw 'rectangle 13,15 114,17'
    -draw 'rectangle 12,18 115,20'
    -draw 'rectangle 11,21 116,22'
    -draw 'rectangle 10,23 117,24'
    -draw 'rectangle 10,25 349,25'
    -draw 'rectangle 8,26 351,26'
    -draw 'rectangle 6,27 353,27'
    -draw 'rectangle 5,28 354,28'
    -draw 'rectangle 4,29 355,29'
    -draw 'rectangle 3,30 356,30'
    -draw 'rectangle 2,31 357,32'
    -draw 'rectangle 1,33 358,36'
    -draw 'rectangle 0,37 359,197'
    -draw 'rectangle 1,198 358,199'
    -draw 'rectangle 2,200 357,200'
    -draw 'rectangle 3,201 356,201'
    -draw 'rectangle 4,202 355,202'
    -draw 'rectangle 5,203 354,203'
    -draw 'rectangle 6,204 353,204'
)

# Bitmap 224 (360 x 238) of the call set-up dialog; outline of region 235.
convert -size 360x238 xc:white -fill "$NAVY" \
    "${TAB_AND_BODY[@]}" \
    -draw 'rectangle 8,205 351,205' \
    -draw 'rectangle 10,206 349,206' \
    -draw 'rectangle 12,207 345,207' \
    -draw 'rectangle 14,208 341,208' \
    -draw 'rectangle 16,209 337,209' \
    -draw 'rectangle 17,210 333,210' \
    -draw 'rectangle 17,211 329,211' \
    -draw 'rectangle 18,212 326,212' \
    -draw 'rectangle 18,213 324,213' \
    -draw 'rectangle 18,214 323,222' \
    -draw 'rectangle 19,223 322,223' \
    -draw 'rectangle 20,224 321,224' \
    -draw 'rectangle 21,225 320,225' \
    -draw 'rectangle 22,226 319,226' \
    -draw 'rectangle 23,227 318,227' \
    -draw 'rectangle 24,228 317,228' \
    -draw 'rectangle 25,229 316,229' \
    -draw 'rectangle 26,230 315,230' \
    -draw 'rectangle 27,231 314,231' \
    -draw 'rectangle 29,232 312,232' \
    -draw 'rectangle 31,233 310,233' \
    -draw 'rectangle 33,234 308,234' \
    -draw 'rectangle 36,235 305,235' \
    -draw 'rectangle 40,236 301,236' \
    -fill "$PANEL" -draw 'roundrectangle 8,40 351,195 8,8' \
    -fill "$STRIP" -draw 'rectangle 22,216 320,233' \
    -fill white -font "$BOLD" -pointsize 13 -annotate +22+18 'Zentrimax' \
    -fill "$NAVY" -font "$FONT" -pointsize 12 -annotate +20+68 'You are about to initiate a Zentrimax call:' \
    -gravity NorthEast -font "$BOLD" -pointsize 12 -annotate +236+94 'Your #:' -annotate +236+126 'Dial #:' \
    -gravity NorthWest -fill black -font "$FONT" -pointsize 11 -annotate +58+217 "Don't Show Again" \
    -colors 256 -type Palette -compress None BMP3:dialog_224.bmp

# Bitmap 262 (360 x 214) of the PIN dialog; outline of region 261.
convert -size 360x214 xc:white -fill "$NAVY" \
    "${TAB_AND_BODY[@]}" \
    -draw 'rectangle 7,205 352,205' \
    -draw 'rectangle 8,206 351,206' \
    -draw 'rectangle 10,207 349,207' \
    -draw 'rectangle 12,208 347,208' \
    -draw 'rectangle 14,209 345,209' \
    -draw 'rectangle 17,210 342,210' \
    -draw 'rectangle 20,211 339,211' \
    -draw 'rectangle 24,212 335,212' \
    -fill "$PANEL" -draw 'roundrectangle 8,40 351,195 8,8' \
    -fill white -font "$BOLD" -pointsize 13 -annotate +22+18 'Zentrimax' \
    -fill "$NAVY" -font "$FONT" -pointsize 12 -annotate +20+68 'Please enter your PIN number:' \
    -gravity NorthEast -font "$BOLD" -pointsize 12 -annotate +212+94 'PIN #:' -annotate +212+126 'Confirm PIN #:' \
    -colors 256 -type Palette -compress None BMP3:dialog_262.bmp
