# Sourced by the package tests. is_elf PATH: PATH is an ELF file. check_linked_in PATH [SHOWN]: the
# program or plug-in at PATH (named SHOWN in messages) asks for no codec's shared library (they are
# linked in) and has no relocations in its code; calls the sourcing script's fail otherwise.
# readelf reads either architecture's binaries.
is_elf() { [ -f "$1" ] && [ "$(head -c 4 "$1" | tr -d '\0')" = $'\x7fELF' ]; }

check_linked_in() {
    local shown="${2:-$1}" needed
    needed="$(readelf -d "$1" | awk '/NEEDED/ { print $5 }' | tr -d '[]' | xargs)"
    ! grep -qE '(^| )lib(FLAC|ogg|vorbis|vorbisenc|vorbisfile|png16|jpeg|z)\.so' <<< "$needed" \
        || fail "$shown needs a codec library: $needed"
    ! readelf -d "$1" | grep -q TEXTREL || fail "$shown has relocations in its code"
}
