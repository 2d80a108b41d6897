#!/usr/bin/env bash
# Checks that our C++ sources (*.h and *.cpp under app core engine editor platform harness tools
# tests bench web) are formatted as .clang-format says, with clang-format 14 (another version
# formats differently):
# lists the files that are not and fails.
#   scripts/check-format.sh          # check
#   scripts/check-format.sh --fix    # format them in place
set -euo pipefail
source "$(dirname "$0")/common.sh"

fix=""
case "${1:-}" in
    "") ;;
    --fix) fix=1 ;;
    *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

clang_format="${CLANG_FORMAT:-clang-format-14}"
command -v "$clang_format" > /dev/null \
    || { echo "check-format.sh: $clang_format not found (scripts/install-deps.sh installs it)" >&2; exit 2; }

folders=(app core engine editor platform harness tools tests bench web)

# Tracked files and new ones not ignored; build trees are ignored by git or, outside a git work
# tree, left out by name.
cd "$root"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${folders[@]}" \
        | grep -E '\.(h|cpp)$' | sort -u)
else
    mapfile -t files < <(find "${folders[@]}" -path '*/build*' -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print | sort)
fi
existing=()
for file in "${files[@]}"; do
    [ -f "$file" ] && existing+=("$file")
done
files=("${existing[@]}")
[ ${#files[@]} -gt 0 ] || { echo "check-format.sh: no sources found under ${folders[*]}" >&2; exit 2; }

if [ -n "$fix" ]; then
    "$clang_format" -i --style=file "${files[@]}"
    echo "Formatted ${#files[@]} files with $clang_format"
    exit 0
fi

# One clang-format run over all files: each deviation is reported as FILE:LINE:COLUMN: error: ...
status=0
report="$("$clang_format" --style=file --dry-run --Werror "${files[@]}" 2>&1)" || status=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<< "$report" | sort -u)
if [ "$status" -ne 0 ] && [ ${#unformatted[@]} -eq 0 ]; then
    echo "$report" >&2
    echo "check-format.sh: $clang_format failed" >&2
    exit 2
fi

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format says (${#unformatted[@]} of ${#files[@]} files):"
    printf '  %s\n' "${unformatted[@]}"
    echo "Run scripts/check-format.sh --fix to format them."
    exit 1
fi
echo "Formatting: ${#files[@]} files checked"
