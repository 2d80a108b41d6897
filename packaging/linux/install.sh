#!/bin/sh
# Installs Delvox from this folder for you or for everyone, and removes it again.
#   ./install.sh                              for you: ~/.local/bin, ~/.vst3, ~/.lv2, ~/.clap,
#                                             ~/.local/share
#   ./install.sh --uninstall                  removes what the install for you put in place
#   sudo ./install.sh --system [--prefix DIR] for everyone: DIR/bin, DIR/lib/vst3, DIR/lib/lv2,
#                                             DIR/lib/clap, DIR/share (DIR is /usr/local unless given)
#   sudo ./install.sh --system --uninstall [--prefix DIR]
# Each install lists the files and folders it made in SHARE/delvox/installed-files; uninstalling
# removes those and nothing else (folders only when empty). A new install first removes the old.
set -eu

# The oldest GNU C library these programs run with (filled in when the archive is made).
glibc_floor="@GLIBC_FLOOR@"

usage() { sed -n '2,10s/^# \{0,1\}//p' "$0"; }

scope=user
prefix=/usr/local
action=install
while [ $# -gt 0 ]; do
    case "$1" in
        --user) scope=user ;;
        --system) scope=system ;;
        --prefix) [ $# -ge 2 ] || { usage >&2; exit 2; }; prefix="$2"; shift ;;
        --prefix=*) prefix="${1#--prefix=}" ;;
        --uninstall) action=uninstall ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift
done

if [ "$scope" = user ]; then
    [ -n "${HOME:-}" ] && [ -d "$HOME" ] || { echo "install.sh: HOME is not a folder" >&2; exit 1; }
    bin="$HOME/.local/bin" share="$HOME/.local/share" vst3="$HOME/.vst3" lv2="$HOME/.lv2" clap="$HOME/.clap"
    vst3_presets="$HOME/.vst3/presets"
else
    case "$prefix" in /*) ;; *) echo "install.sh: --prefix needs an absolute path" >&2; exit 2 ;; esac
    prefix="${prefix%/}"
    bin="$prefix/bin" share="$prefix/share" vst3="$prefix/lib/vst3" lv2="$prefix/lib/lv2" clap="$prefix/lib/clap"
    vst3_presets="$prefix/share/vst3/presets"
fi
manifest="$share/delvox/installed-files"

# Where a file of this folder's bin/, lib/ and share/ goes.
destination() {
    case "$1" in
        bin/*) echo "$bin/${1#bin/}" ;;
        lib/vst3/*) echo "$vst3/${1#lib/vst3/}" ;;
        lib/lv2/*) echo "$lv2/${1#lib/lv2/}" ;;
        lib/clap/*) echo "$clap/${1#lib/clap/}" ;;
        share/vst3/presets/*) echo "$vst3_presets/${1#share/vst3/presets/}" ;;
        share/*) echo "$share/${1#share/}" ;;
        *) return 1 ;;
    esac
}

uninstall() {
    [ -f "$manifest" ] || return 0
    # Files (the list among them) first, then the folders the install made, deepest first.
    list="$(mktemp)"
    cp "$manifest" "$list"
    sed -n 's/^f //p' "$list" | while IFS= read -r path; do
        rm -f "$path"
    done
    sed -n 's/^d //p' "$list" | sort -r | while IFS= read -r path; do
        rmdir "$path" 2> /dev/null || true
    done
    rm -f "$list"
}

# make_folder DIR: makes DIR and the parents it lacks, listing each made one in the manifest.
make_folder() {
    [ -d "$1" ] && return 0
    make_folder "$(dirname "$1")"
    mkdir "$1"
    echo "d $1" >> "$pending"
}

if [ "$action" = uninstall ]; then
    [ -f "$manifest" ] || { echo "install.sh: Delvox is not installed there (no $manifest)"; exit 0; }
    uninstall
    echo "Delvox removed."
    exit 0
fi

here="$(cd "$(dirname "$0")" && pwd)"
[ -d "$here/bin" ] && [ -d "$here/lib" ] && [ -d "$here/share" ] || {
    echo "install.sh: run the install.sh of an unpacked Delvox archive" >&2
    exit 1
}

# glibc reports its version to getconf; other C libraries are not known to work.
glibc="$(getconf GNU_LIBC_VERSION 2> /dev/null | sed -n 's/^glibc //p')"
if [ -z "$glibc" ]; then
    echo "install.sh: Delvox needs the GNU C library $glibc_floor or newer; this system has none" >&2
    exit 1
fi
if [ "$(printf '%s\n%s\n' "$glibc_floor" "$glibc" | sort -V | head -1)" != "$glibc_floor" ]; then
    echo "install.sh: Delvox needs the GNU C library $glibc_floor or newer; this system has $glibc" >&2
    exit 1
fi

uninstall
# The list is written as the install goes, so that a broken install can be uninstalled too.
pending="$(mktemp)"
make_folder "$share/delvox"
cat "$pending" > "$manifest"
rm -f "$pending"
pending="$manifest"
chmod 644 "$manifest"
echo "f $manifest" >> "$manifest"
(cd "$here" && find bin lib share \( -type f -o -type l \) | LC_ALL=C sort) | while IFS= read -r file; do
    target="$(destination "$file")"
    make_folder "$(dirname "$target")"
    rm -f "$target"
    echo "f $target" >> "$manifest"
    case "$file" in
        # The desktop entry starts the program where it is now.
        share/applications/*.desktop) sed "s|^Exec=.*/|Exec=$bin/|" "$here/$file" > "$target" ;;
        *) cp -P "$here/$file" "$target" ;;
    esac
done
# This script stays beside the list, to uninstall without the archive.
echo "f $share/delvox/install.sh" >> "$manifest"
cp "$here/install.sh" "$share/delvox/install.sh"

remove="$share/delvox/install.sh --uninstall"
[ "$scope" = user ] || remove="$share/delvox/install.sh --system --prefix $prefix --uninstall"
echo "Delvox installed: $bin/delvox, $bin/delvox-render, the plug-ins in $vst3, $lv2 and $clap."
echo "To remove it: $remove"
if [ "$scope" = user ]; then
    case ":${PATH:-}:" in
        *":$bin:"*) ;;
        *) echo "Note: $bin is not on your PATH." ;;
    esac
fi
