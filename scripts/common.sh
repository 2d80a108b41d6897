# Shared by the run and test scripts: where the build lives and how it is configured.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
# Debian source packages that the Windows build compiles, fetched by install-deps.sh --windows.
deb_src="${DELVOX_DEB_SRC:-${XDG_CACHE_HOME:-$HOME/.cache}/delvox/deb-src}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

# The compiler launcher options: ccache when it is installed.
find_launcher() {
    launcher=()
    if command -v ccache > /dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
}
find_launcher

# The build that run.sh, test.sh and screenshot.sh share, with one set of options, so that none of
# them rebuilds what another has built.
main_build="${DELVOX_BUILD_DIR:-$root/build}"
main_options=(-DDELVOX_WERROR=ON)

# configure_args BUILD_DIR [cmake options...]: configure's cmake arguments, one a line.
configure_args() {
    local dir="$1"
    shift
    find_launcher
    printf '%s\n' -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
}

# configure BUILD_DIR [cmake options...]: configures BUILD_DIR when it is new or was last
# configured with other arguments; otherwise the build tool re-runs CMake by itself when a CMake
# file has changed. ccache is looked for here, after install-deps.sh may have installed it.
configure() {
    local dir="$1" args stamp="$1/delvox-configure-args"
    args="$(configure_args "$@")"
    if [ -f "$dir/build.ninja" ] && [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$stamp" 2> /dev/null)" = "$args" ]; then
        return 0
    fi
    mkdir -p "$dir"
    rm -f "$stamp"
    local argv
    mapfile -t argv <<< "$args"
    cmake "${argv[@]}" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
    echo "$args" > "$stamp"
}

configure_main() {
    configure "$main_build" "${main_options[@]}"
}

# The release build that the Debian package and the Linux archive are both made from: configured
# for /usr, the codec libraries linked statically, stripped at link time (CPack strips only what
# install(TARGETS) installs), with full RELRO. The arm64 build (scripts/build-arm64.sh) is
# configured with the same options.
package_options=(-DDELVOX_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr -DDELVOX_STATIC_CODECS=ON
    "-DCMAKE_EXE_LINKER_FLAGS=-s -Wl,-z,relro,-z,now"
    "-DCMAKE_SHARED_LINKER_FLAGS=-s -Wl,-z,relro,-z,now"
    "-DCMAKE_MODULE_LINKER_FLAGS=-s -Wl,-z,relro,-z,now")
package_build="${DELVOX_PACKAGE_BUILD_DIR:-$root/build-deb}"
arm64_build="${DELVOX_ARM64_BUILD_DIR:-$root/build-arm64}"
configure_package() {
    configure "$package_build" "${package_options[@]}" -DDELVOX_BUILD_TESTS=OFF -DDELVOX_BUILD_BENCHMARKS=OFF "$@"
}

# build_package [cmake options...]: installs what is missing, then configures and builds it.
build_package() {
    "$root/scripts/install-deps.sh"
    configure_package "$@"
    cmake --build "$package_build" -j "$jobs"
}

# pack_deb BUILD_DIR: packs the build's Debian package with CPack (Depends from dpkg-shlibdeps),
# checks it with lintian and prints its path.
pack_deb() {
    local build="$1" package
    rm -f "$build"/delvox_*.deb
    (cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log"; return 1; }
    package="$(ls "$build"/delvox_*.deb)"
    # Kept warnings and why: see docs/packaging.md.
    lintian --fail-on error --suppress-tags-from-file "$root/packaging/deb/lintian-kept" "$package" >&2
    echo "$package"
}
