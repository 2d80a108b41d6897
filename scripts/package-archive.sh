#!/usr/bin/env bash
# Makes the Linux archive build-deb/delvox-VERSION-linux-x86_64.tar.xz from the package build (the
# programs of the Debian package, codecs linked in): bin/ (delvox, delvox-render), lib/vst3,
# lib/lv2, lib/clap, share/ (manual pages, presets, desktop entry, icons), install.sh and README. The oldest
# glibc and libstdc++ it needs are read from the symbol versions its programs ask for.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build_package "$@"
build="$package_build"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="delvox-$version-linux-x86_64"
stage="$build/archive"
rm -rf "$stage"
mkdir -p "$stage"
cmake --install "$build" --prefix "$stage/$name" > "$build/archive-install.log"
rm -f "$stage/$name/share/doc/delvox/changelog.Debian.gz"

mapfile -t programs < <(find "$stage/$name" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' sh {} \; -print | sort)
[ "${#programs[@]}" -ge 4 ] || { echo "package-archive.sh: only ${#programs[@]} programs and plug-ins staged" >&2; exit 1; }
# The highest version of symbol set NAME (GLIBC, GLIBCXX) that the programs ask for.
floor() { objdump -T "${programs[@]}" | grep -o "($1_[0-9.]*)" | tr -d '()' | sed "s/^$1_//" | sort -uV | tail -1; }
glibc="$(floor GLIBC)"
glibcxx="$(floor GLIBCXX)"
libraries="$(objdump -p "${programs[@]}" | awk '$1 == "NEEDED" { print $2 }' | sort -u | xargs)"

sed "s/@GLIBC_FLOOR@/$glibc/" "$root/packaging/linux/install.sh" > "$stage/$name/install.sh"
chmod 755 "$stage/$name/install.sh"
sed -e "s/@VERSION@/$version/g" -e "s/@GLIBC_FLOOR@/$glibc/g" -e "s/@GLIBCXX_FLOOR@/$glibcxx/g" \
    -e "s/@LIBRARIES@/$libraries/g" "$root/packaging/linux/README.in" > "$stage/$name/README"

archive="$build/$name.tar.xz"
# -9: its 64 MiB window spans all four programs, which share the product's code (5 MB; 14 with -6).
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -cf - "$name" | xz -T "$jobs" -9 > "$archive.partial"
mv "$archive.partial" "$archive"
echo "glibc $glibc, GLIBCXX_$glibcxx, needs $libraries" > "$build/archive-floor.txt"
echo "$archive"
