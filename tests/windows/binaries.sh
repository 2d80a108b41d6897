# Sourced by tests/windows/run.sh, after the parts before it; uses its variables and helpers.
echo "windows: binaries"

# The DLLs every Windows installation has; the C runtime and winpthreads are linked in.
system_dlls=(advapi32 comctl32 comdlg32 crypt32 d2d1 dwmapi dwrite dxgi gdi32 imm32 kernel32 msvcrt ole32
    oleaut32 opengl32 rpcrt4 setupapi shcore shell32 shlwapi user32 uxtheme version winhttp wininet winmm
    ws2_32 wsock32)

check_imports() {
    local file="$1" name dlls foreign=()
    dlls="$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')"
    [ -n "$dlls" ] || { fail "$(basename "$file"): no imports found"; return; }
    for name in $dlls; do
        [[ " ${system_dlls[*]} " == *" ${name%.dll} "* ]] || foreign+=("$name")
    done
    if [ ${#foreign[@]} -eq 0 ]; then
        pass "$(basename "$file") imports only system DLLs: $(echo $dlls)"
    else
        fail "$(basename "$file") imports ${foreign[*]}"
    fi
}

# Prints "WIDTH HEIGHT BITS FORMAT" for each image of an .ico file (FORMAT: png or bmp).
ico_entries() {
    local ico="$1" count i base width height bits offset magic
    count=$(od -An -tu2 -j4 -N2 "$ico" | tr -d ' ')
    for ((i = 0; i < count; ++i)); do
        base=$((6 + 16 * i))
        width=$(od -An -tu1 -j"$base" -N1 "$ico" | tr -d ' ')
        height=$(od -An -tu1 -j$((base + 1)) -N1 "$ico" | tr -d ' ')
        bits=$(od -An -tu2 -j$((base + 6)) -N2 "$ico" | tr -d ' ')
        offset=$(od -An -tu4 -j$((base + 12)) -N4 "$ico" | tr -d ' ')
        magic=$(od -An -tx1 -j"$offset" -N4 "$ico" | tr -d ' ')
        [ "$magic" = 89504e47 ] && magic=png || magic=bmp
        echo "$(( width == 0 ? 256 : width )) $(( height == 0 ? 256 : height )) $bits $magic"
    done
}

check_resources() {
    local file="$1" label ico entries version
    label="$(basename "$file")"
    ico="$work/$label.ico"
    if wrestool -x --type=14 "$file" > "$ico" 2> /dev/null && [ -s "$ico" ]; then
        entries="$(ico_entries "$ico" | sort -n | tr '\n' ',')"
        if [ "$entries" = "16 16 32 bmp,32 32 32 bmp,48 48 32 bmp,256 256 32 png," ]; then
            pass "$label icon: 16, 32, 48 px 32-bit, 256 px PNG"
        else
            fail "$label icon entries: $entries"
        fi
    else
        fail "$label has no icon resource"
    fi

    # The version resource's strings, UTF-16, one per line: each key is followed by its value.
    version="$(wrestool -x --raw --type=16 "$file" 2> /dev/null | x86_64-w64-mingw32-strings -el -n 3)"
    local key expected value
    for key in FileVersion=1.0 ProductVersion=1.0 ProductName=Delvox FileDescription=Delvox CompanyName=Orvanel; do
        expected="${key#*=}"
        key="${key%%=*}"
        value="$(awk -v key="$key" 'found { print; exit } $0 == key { found = 1 }' <<< "$version")"
        if [ "$value" = "$expected" ]; then
            pass "$label version resource: $key \"$value\""
        else
            fail "$label version resource: $key is \"$value\", expected \"$expected\""
        fi
    done
}

for file in "$exe" "$vst3" "$clap"; do
    check_imports "$file"
    check_resources "$file"
done
