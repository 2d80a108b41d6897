#!/usr/bin/env bash
# Installs the Debian package and the Linux archive in a minimal Debian 13 (trixie) system that
# debootstrap makes in a folder, from the Debian archive that apt on this machine uses:
# - apt-get installs the package with the dependencies trixie has for its Depends, every program
#   and plug-in in it finds its shared libraries and symbols, the application starts (--version)
#   without a display, delvox-render renders tests/deb/render-case.sh to the bytes given, lv2ls
#   finds the plug-in where hosts look, apt-get purge leaves none of its files behind;
# - a user unpacks the archive and installs it with its install.sh into the home folder, renders the
#   same bytes from ~/.local/bin, lv2ls finds the plug-in in ~/.lv2, Delvox.clap is in ~/.clap,
#   and uninstalling leaves the home folder as it was; root then installs it into /usr/local and
#   uninstalls it.
#   tests/deb/trixie.sh PACKAGE ARCHIVE INPUT_DIR EXPECTED_SUMS
# The system is kept as a tarball in ~/.cache/delvox/debian (DELVOX_DEBIAN_CACHE; made again after
# 30 days). DELVOX_DEBIAN_MIRROR names another mirror. As root: it mounts /proc and chroots.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

[ $# -eq 4 ] || { sed -n '12p' "$0" >&2; exit 2; }
package="$(realpath "$1")" archive="$(realpath "$2")" input="$(realpath "$3")" expected="$(realpath "$4")"
suite=trixie
includes=lilv-utils,xz-utils
uri="${DELVOX_HOME_PAGE:-https://orvanel.example}/plugins/delvox"
fail() { echo "FAIL (Debian 13): $*" >&2; exit 1; }
seconds() { echo "$((SECONDS - $1)) s"; }

# The mirror of Debian's own archive that apt here uses: its main component, not the security one.
mirror="${DELVOX_DEBIAN_MIRROR:-$(apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(LABEL) $(COMPONENT)' \
    | awk '$1 == "deb" && $3 == "Debian" && $4 == "main" { print $2; exit }')}"
[ -n "$mirror" ] || fail "no Debian mirror in the apt sources (set DELVOX_DEBIAN_MIRROR)"

# Removes a folder that may have file systems mounted inside: those are unmounted first, and rm
# never crosses into one that is still there.
remove_tree() {
    local mounts
    [ -d "$1" ] || return 0
    mounts="$(findmnt -rn -o TARGET | grep -F "$(realpath "$1")/" | sort -r || true)"
    [ -z "$mounts" ] || while read -r mount; do umount "$mount" 2> /dev/null || umount -l "$mount"; done <<< "$mounts"
    rm -rf --one-file-system "$1"
}

cache_dir="${DELVOX_DEBIAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/delvox/debian}"
cache="$cache_dir/$suite-minbase-amd64.tar.gz"
key="$suite minbase $includes $mirror $(dpkg-query -W -f='${Version}' debootstrap)"
work="$(mktemp -d)"
rootfs="$work/root"
cleanup() { remove_tree "$work"; }
trap cleanup EXIT
trap "exit 1" INT TERM

started=$SECONDS
if [ -f "$cache" ] && [ "$(cat "$cache.key" 2> /dev/null)" = "$key" ] && [ -z "$(find "$cache" -mtime +30)" ]; then
    mkdir "$rootfs"
    tar -C "$rootfs" -xzf "$cache"
    echo "Debian 13 system: unpacked from $cache in $(seconds "$started")"
else
    echo "Debian 13 system: debootstrap --variant=minbase $suite from $mirror"
    debootstrap --variant=minbase --include="$includes" "$suite" "$rootfs" "$mirror" > "$work/debootstrap.log" 2>&1 \
        || { tail -20 "$work/debootstrap.log"; fail "debootstrap"; }
    rm -f "$rootfs"/var/cache/apt/archives/*.deb
    echo "Debian 13 system: made in $(seconds "$started")"
    # Kept for the next run where the machine keeps a cache; a run without one works the same.
    if mkdir -p "$cache_dir" 2> /dev/null && [ -w "$cache_dir" ]; then
        tar -C "$rootfs" -czf "$cache.partial" . && echo "$key" > "$cache.key" && mv "$cache.partial" "$cache" \
            && echo "Debian 13 system: cached in $cache ($(du -h "$cache" | cut -f1), $(seconds "$started") in all)"
    fi
fi

cp -L /etc/resolv.conf "$rootfs/etc/resolv.conf"
mount -t proc proc "$rootfs/proc"
in_root() {
    chroot "$rootfs" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin \
        HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
echo "Debian 13: $(in_root cat /etc/debian_version), glibc $(in_root getconf GNU_LIBC_VERSION | cut -d' ' -f2)"

# Every path where a package puts files, without apt's and dpkg's own bookkeeping.
list_files() {
    (cd "$rootfs" && find usr etc opt var/lib 2> /dev/null) | sed 's|^|/|' | grep -Ev '^/var/lib/(apt/|dpkg/[^i])' | sort
}
# The ELF files among the paths on standard input, each of whose libraries the dynamic loader of the
# Debian 13 system must find.
check_libraries() {
    local path count=0
    while read -r path; do
        [ -f "$rootfs$path" ] && [ "$(head -c 4 "$rootfs$path" | tr -d '\0')" = $'\x7fELF' ] || continue
        count=$((count + 1))
        in_root ldd -r "$path" > "$work/ldd.txt" 2>&1 || { cat "$work/ldd.txt"; fail "ldd -r $path"; }
        ! grep -Eq 'not found|undefined symbol' "$work/ldd.txt" || { cat "$work/ldd.txt"; fail "$path lacks libraries or symbols"; }
    done
    [ "$count" -ge 4 ] || fail "only $count programs and plug-ins found"
    echo "  $count programs and plug-ins find all their libraries and symbols"
}
check_render() {
    local out="$1"
    shift
    rm -rf "${rootfs:?}$out"
    mkdir -p "$rootfs$out"
    chmod 777 "$rootfs$out"
    "$@" sh /tmp/render-case.sh delvox-render /tmp/input "$out" > "$work/sums" \
        || fail "delvox-render on the test files"
    diff "$expected" "$work/sums" > /dev/null \
        || { diff "$expected" "$work/sums" >&2; fail "delvox-render wrote other bytes than on the build system"; }
    echo "  delvox-render: the same bytes as on the build system ($(cut -c1-12 "$work/sums" | tr '\n' ' '))"
}

cp "$package" "$rootfs/tmp/"
cp -r "$input" "$rootfs/tmp/input"
cp "$root/tests/deb/render-case.sh" "$rootfs/tmp/"
chmod -R a+rX "$rootfs/tmp/input" "$rootfs/tmp/render-case.sh"

echo "apt-get install ./$(basename "$package")"
started=$SECONDS
in_root apt-get update -qq > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get update"; }
list_files > "$work/before"
in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$package")" > "$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; fail "apt-get install"; }
echo "  Depends: $(in_root dpkg-query -W -f='${Depends}' delvox)"
echo "  apt-get installed: $(sed -n '/^The following NEW packages/,/^[0-9]/p' "$work/apt.log" | sed '1d;$d' | xargs)"
in_root apt-get check -qq || fail "broken dependencies after installing"
in_root dpkg -L delvox | sort > "$work/package-files"
check_libraries < "$work/package-files"
[ "$(in_root sh -c 'command -v delvox-render')" = /usr/bin/delvox-render ] || fail "delvox-render is not on the PATH"
version="$(in_root delvox --version)" || fail "delvox --version"
echo "  delvox --version: $version"
check_render /tmp/out-deb in_root
in_root lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
echo "  lv2ls: $uri"
in_root apt-get purge -y delvox > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
list_files > "$work/after"
left="$(comm -12 "$work/package-files" "$work/after" | comm -23 - "$work/before" || true)"
[ -z "$left" ] || fail "left behind by purge: $left"
! grep -q '^/var/lib/dpkg/info/delvox\.' "$work/after" || fail "dpkg still lists files of delvox"
# What is new since is owned by the packages apt pulled in (dpkg's files about them included).
while read -r path; do
    if [[ "$path" == /var/lib/dpkg/info/?*.* ]]; then
        name="$(basename "${path%.*}")"
        in_root dpkg-query -W "${name%:*}" > /dev/null 2>&1 || fail "left behind: $path"
    else
        in_root dpkg -S "$path" > /dev/null 2>&1 || fail "left behind, owned by no package: $path"
    fi
done < <(comm -13 "$work/before" "$work/after")
echo "  apt-get purge delvox: nothing of it left ($(seconds "$started"))"

echo "the archive $(basename "$archive"), for a user"
started=$SECONDS
in_root useradd --create-home --shell /bin/bash tester
user="$(in_root id -u tester):$(in_root id -g tester)"
as_user() {
    chroot --userspec="$user" "$rootfs" /usr/bin/env -i HOME=/home/tester LC_ALL=C.UTF-8 \
        PATH=/home/tester/.local/bin:/usr/local/bin:/usr/bin:/bin "$@"
}
cp "$archive" "$rootfs/home/tester/"
chown "$user" "$rootfs/home/tester/$(basename "$archive")"
as_user sh -c 'cd && tar -xJf "$1"' sh "$(basename "$archive")"
folder="$(basename "$archive" .tar.xz)"
home_files() { (cd "$rootfs/home/tester" && find . | grep -v "^\./$folder" | sort); }
home_files > "$work/home-before"
as_user sh -c 'cd && "./$1/install.sh"' sh "$folder" | sed 's/^/  /' || fail "install.sh"
as_user sh -c 'command -v delvox-render' | grep -qx /home/tester/.local/bin/delvox-render || fail "delvox-render is not in ~/.local/bin"
sed -n 's/^f //p' "$rootfs/home/tester/.local/share/delvox/installed-files" | check_libraries
check_render /tmp/out-user as_user
as_user lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri from ~/.lv2"
echo "  lv2ls: $uri (from ~/.lv2)"
compgen -G "$rootfs/home/tester/.vst3/*.vst3" > /dev/null || fail "no VST3 bundle in ~/.vst3"
[ -f "$rootfs/home/tester/.clap/Delvox.clap" ] || fail "no Delvox.clap in ~/.clap"
for path in .local/share/man/man1/delvox-render.1.gz .local/share/applications/delvox.desktop; do
    [ -e "$rootfs/home/tester/$path" ] || fail "~/$path is missing"
done
grep -qx 'Exec=/home/tester/.local/bin/delvox' "$rootfs/home/tester/.local/share/applications/delvox.desktop" \
    || fail "the desktop entry does not start ~/.local/bin/delvox"
as_user /home/tester/.local/share/delvox/install.sh --uninstall | sed 's/^/  /' || fail "install.sh --uninstall"
home_files > "$work/home-after"
diff "$work/home-before" "$work/home-after" > /dev/null \
    || { diff "$work/home-before" "$work/home-after" >&2; fail "uninstalling left the home folder changed"; }
echo "  uninstalled: the home folder is as before ($(seconds "$started"))"

echo "the archive, for everyone (/usr/local)"
list_files > "$work/before"
in_root sh -c 'cd /home/tester && "./$1/install.sh" --system' sh "$folder" > /dev/null || fail "install.sh --system"
in_root lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri from /usr/local/lib/lv2"
[ -x "$rootfs/usr/local/bin/delvox-render" ] || fail "/usr/local/bin/delvox-render is missing"
[ -f "$rootfs/usr/local/lib/clap/Delvox.clap" ] || fail "/usr/local/lib/clap/Delvox.clap is missing"
in_root /usr/local/share/delvox/install.sh --system --uninstall > /dev/null || fail "install.sh --system --uninstall"
list_files > "$work/after"
diff "$work/before" "$work/after" > /dev/null || { diff "$work/before" "$work/after" >&2; fail "left behind in /usr/local"; }
echo "  installed and uninstalled: /usr/local is as before"
echo "Debian 13: all checks passed"
