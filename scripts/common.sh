# Shared by the run and test scripts: where the build lives and how it is configured.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
# Debian source packages that the Windows build compiles, fetched by install-deps.sh --windows.
deb_src="${DELVOX_DEB_SRC:-${XDG_CACHE_HOME:-$HOME/.cache}/delvox/deb-src}"

launcher=()
if command -v ccache > /dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# configure BUILD_DIR [cmake options...]
configure() {
    local dir="$1"
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" > "$dir.configure.log" 2>&1 \
        || { cat "$dir.configure.log"; return 1; }
}
