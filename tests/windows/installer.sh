# Sourced by tests/windows/run.sh, after the parts before it; uses its variables and helpers.
echo "windows: the installer under Wine in Xvfb"
# The file packaging made, unchanged since: what is tested is what ships.
installer_sum="$(sha256sum "$installer" | cut -d ' ' -f 1)"
if [ "$installer_sum" = "$packaged_sum" ]; then
    pass "$installer, SHA-256 $installer_sum as scripts/package-windows.sh made it"
else
    fail "$installer: SHA-256 $installer_sum, scripts/package-windows.sh made $packaged_sum"
fi
if file -b "$installer" | grep -q '^PE32+ executable (GUI) x86-64'; then
    pass "$(basename "$installer"): $(file -b "$installer")"
else
    fail "$(basename "$installer") is not an x86-64 program: $(file -b "$installer")"
fi

# The prefix's files but Windows' own folder and the temporary folders, where the uninstaller runs.
prefix_files() {
    (cd "$WINEPREFIX/drive_c" && find . \( -path ./windows -o -path './users/*/Temp' \) -prune -o -print | LC_ALL=C sort)
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Delvox'
# reg_value NAME: the value's data in the 64-bit registry view.
reg_value() {
    wine reg query "$uninstall_key" /v "$1" /reg:64 2> /dev/null | tr -d '\r' \
        | awk -v name="$1" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; exit }'
}

install_dir='C:\Program Files\Orvanel\Delvox'
drive_c="$WINEPREFIX/drive_c"
prefix_files > "$work/files-before"
status=0
timeout 300 wine "$installer" /S > "$work/setup.log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then
    pass "silent install, exit status 0"
else
    cat "$work/setup.log"
    fail "silent install: exit status $status"
fi

installed_exe="$drive_c/Program Files/Orvanel/Delvox/Delvox.exe"
installed_vst3="$drive_c/Program Files/Common Files/VST3/Delvox.vst3"
if cmp -s "$exe" "$installed_exe"; then
    pass "$install_dir\\Delvox.exe"
else
    fail "no $install_dir\\Delvox.exe, or not the build's"
fi
if diff -r "$bundle" "$installed_vst3" > /dev/null 2>&1; then
    pass "C:\\Program Files\\Common Files\\VST3\\Delvox.vst3, the build's bundle"
else
    fail "C:\\Program Files\\Common Files\\VST3\\Delvox.vst3 missing or not the build's bundle"
fi
installed_clap="$drive_c/Program Files/Common Files/CLAP/Delvox.clap"
clap_module="$build/Delvox_artefacts/Release/CLAP/Delvox.clap"
if cmp -s "$clap_module" "$installed_clap"; then
    pass "C:\\Program Files\\Common Files\\CLAP\\Delvox.clap, the build's module"
else
    fail "C:\\Program Files\\Common Files\\CLAP\\Delvox.clap missing or not the build's module"
fi
status=0
timeout 300 wine "$claphost_exe" --list 'C:\Program Files\Common Files\CLAP\Delvox.clap' > "$work/installed-clap.log" 2>&1 || status=$?
if [ "$status" -eq 0 ] && [ "$(grep -c '^PLUGIN ' "$work/installed-clap.log")" -eq 2 ]; then
    pass "the installed Delvox.clap lists both plug-ins in the CLAP host"
else
    sed 's/^/        /' "$work/installed-clap.log"
    fail "the installed Delvox.clap (exit status $status)"
fi
for file in "Program Files/Orvanel/Delvox/Uninstall.exe" "ProgramData/Microsoft/Windows/Start Menu/Programs/Delvox.lnk"; do
    if [ -f "$drive_c/$file" ]; then
        pass "C:\\${file//\//\\}"
    else
        fail "no C:\\${file//\//\\}"
    fi
done

while IFS='|' read -r name expected; do
    value="$(reg_value "$name")"
    if [ "$value" = "$expected" ]; then
        pass "uninstall entry: $name $value"
    else
        fail "uninstall entry: $name is \"$value\", expected \"$expected\""
    fi
done << VALUES
DisplayName|Delvox
DisplayVersion|1.0
Publisher|Orvanel
DisplayIcon|$install_dir\\Delvox.exe,0
UninstallString|"$install_dir\\Uninstall.exe"
QuietUninstallString|"$install_dir\\Uninstall.exe" /S
VALUES

for presets in "app|Program Files/Orvanel/Delvox/Presets" "vst3|ProgramData/VST3 Presets/Orvanel/Delvox"; do
    IFS='|' read -r made installed <<< "$presets"
    if [ -n "$(ls "$main_build/presets/$made")" ] && diff -r "$main_build/presets/$made" "$drive_c/$installed" > /dev/null 2>&1; then
        pass "C:\\${installed//\//\\}: the factory presets ($(ls "$drive_c/$installed" | wc -l) files)"
    else
        fail "C:\\${installed//\//\\} missing or not the factory presets"
    fi
done
status=0
timeout 300 wine "$host_exe" 'C:\Program Files\Common Files\VST3\Delvox.vst3' 'C:\ProgramData\VST3 Presets\Orvanel\Delvox' \
    > "$work/installed-host.log" 2>&1 || status=$?
if [ "$status" -eq 0 ] && grep -q '^vst3 host: all checks passed' "$work/installed-host.log"; then
    pass "the installed VST3 loads the installed presets with the table's values"
else
    cat "$work/installed-host.log"
    fail "the installed VST3 and presets (exit status $status)"
fi

echo "windows: the installed Delvox.exe"
# Without the live part's device set-up, whose ALSA device exists only in its HOME: a device that
# does not open would add its notice to the window that app_check measures.
"$settings_tool" set "$settings" audioSetup ""
app_check "$installed_exe" ""
if grep -qF "name=\"lastStateFile\" val=\"$install_dir\\Presets\"" "$settings"; then
    pass "its state file choosers start in $install_dir\\Presets"
else
    fail "lastStateFile is not $install_dir\\Presets: $(grep lastStateFile "$settings" || echo missing)"
fi

# The uninstaller copies itself into the temporary folder, starts the copy and returns: the
# removal is done when the prefix's last program has ended.
echo "windows: silent uninstall"
status=0
timeout 300 wine "$install_dir\\Uninstall.exe" /S > "$work/uninstall.log" 2>&1 || status=$?
timeout 300 wineserver -w || status=$?
if [ "$status" -eq 0 ]; then
    pass "silent uninstall, exit status 0"
else
    cat "$work/uninstall.log"
    fail "silent uninstall: exit status $status"
fi
prefix_files > "$work/files-after"
if diff "$work/files-before" "$work/files-after" > "$work/files.diff"; then
    pass "no file left behind, none removed but what was installed"
else
    sed 's/^/        /' "$work/files.diff"
    fail "files differ from before the install"
fi
if wine reg query "$uninstall_key" /reg:64 > /dev/null 2>&1; then
    fail "$uninstall_key still there"
else
    pass "uninstall entry removed"
fi
if grep -q 'name="filterState"' "$settings" 2> /dev/null; then
    pass "settings file $appdata\\Delvox\\Delvox.settings kept"
else
    fail "settings file $settings gone"
fi
