#!/usr/bin/env bash
# Finds the close button of a window whose title bar JUCE draws itself, in a screenshot of the
# whole screen: the title bar is the band of rows at the window's top in the title bar's colour,
# and the close button is the right-most mark in it. Prints the button's centre in screen
# coordinates and its size: "X Y WIDTH HEIGHT".
#   find-close-button.sh SCREENSHOT WINDOW_X WINDOW_Y WINDOW_WIDTH
# Needs ImageMagick.
set -euo pipefail
shot="$1" left="$2" top="$3" width="$4"
strip=48

convert "$shot" -crop "${width}x${strip}+${left}+${top}" +repage -alpha off -depth 8 txt:- \
    | sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' \
    | awk -v width="$width" -v strip="$strip" -v left="$left" -v top="$top" '
        function far(a, b,    p, q) {
            split(a, p, " "); split(b, q, " ")
            return (p[1] > q[1] ? p[1] - q[1] : q[1] - p[1]) + (p[2] > q[2] ? p[2] - q[2] : q[2] - p[2]) \
                 + (p[3] > q[3] ? p[3] - q[3] : q[3] - p[3]) > 48
        }
        { colour[$1, $2] = $3 " " $4 " " $5 }
        END {
            # Row 0 may be the window border; row 2 is inside the title bar. Its most common
            # colour is the title bar background.
            for (x = 0; x < width; ++x) count[colour[x, 2]]++
            best = 0
            for (c in count) if (count[c] > best) { best = count[c]; background = c }

            # The title bar ends at the first row that is mostly another colour.
            bottom = strip
            for (y = 2; y < strip; ++y) {
                same = 0
                for (x = 0; x < width; ++x) if (colour[x, y] == background) ++same
                if (same < width / 2) { bottom = y; break }
            }

            # Columns of the right half (without the border) that hold a mark.
            for (x = 1; x < width - 1; ++x)
                for (y = 1; y < bottom; ++y)
                    if (far(colour[x, y], background)) { marked[x] = 1; break }

            for (right = width - 2; right > width / 2 && ! marked[right]; --right) {}
            if (right <= width / 2) exit 1
            gap = 0
            for (x = right; x > width / 2; --x) {
                if (marked[x]) { leftmost = x; gap = 0 } else if (++gap > 3) break
            }

            upper = bottom; lower = 0
            for (x = leftmost; x <= right; ++x)
                for (y = 1; y < bottom; ++y)
                    if (far(colour[x, y], background)) { if (y < upper) upper = y; if (y > lower) lower = y }

            printf "%d %d %d %d\n", left + int((leftmost + right) / 2), top + int((upper + lower) / 2),
                   right - leftmost + 1, lower - upper + 1
        }'
