#!/usr/bin/env bash
# delvox-render --help and its manual page document the same options: every option named in the
# help's option list has an entry in the page's OPTIONS section, and the other way round.
set -euo pipefail
render="$1" page="$2"

# Option names in the entries' first column: "  -p, --param ID=VALUE   text" -> -p --param
help_options="$("$render" --help | sed -n '/^Options:/,/^$/p' | grep -E '^ +-' \
    | sed -E 's/^ +//; s/   .*//' | grep -oE -- '--?[a-z][a-z-]*' | sort -u)"

# The terms of the OPTIONS section, the line after each .TP, without font changes.
page_options="$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' "$page" | sed -n '/^\.TP/{n;p}' \
    | sed -E 's/\\f\[[A-Z]*\]//g; s/\\f[BIRP]//g; s/\\-/-/g' | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' \
    | tr -d ' ,' | sort -u)"

for list in help_options page_options; do
    [ "$(printf '%s\n' "${!list}" | grep -c -- '--help')" -eq 1 ] || { echo "FAIL: no options read for $list"; exit 1; }
done

only_help="$(comm -23 <(echo "$help_options") <(echo "$page_options"))"
only_page="$(comm -13 <(echo "$help_options") <(echo "$page_options"))"
[ -z "$only_help" ] || echo "FAIL: in --help but not in the manual page: $only_help"
[ -z "$only_page" ] || echo "FAIL: in the manual page but not in --help: $only_page"
[ -z "$only_help$only_page" ] || exit 1
echo "$(echo "$help_options" | wc -l) options in both"
