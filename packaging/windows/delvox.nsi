; The Windows installer: Delvox.exe in Program Files\<company>\<product> with the factory presets as
; state files in its Presets folder, the VST3 bundle in Common Files\VST3, Delvox.clap in
; Common Files\CLAP and the presets as
; .vstpreset files in %PROGRAMDATA%\VST3 Presets\<company>\<product>, where VST3 hosts look, a
; Start-menu entry and an uninstaller registered with Windows. The installer is an x86-64 program
; like what it installs, so 64-bit Windows only.
; The Windows build's delvox_installer target (cmake/Windows.cmake) writes the settings below into
; build-win/installer/delvox.nsh and runs
;   makensis -DSETTINGS=build-win/installer/delvox.nsh -DOUTFILE=<setup .exe> delvox.nsi
; Each setting can also be given as -DNAME=VALUE.
; The uninstaller leaves the user's settings (%APPDATA%\<product>) alone.

!ifdef SETTINGS
    !include "${SETTINGS}"
!endif
!macro RequireDefine name
    !ifndef ${name}
        !error "${name} is not defined: pass it with makensis -D${name}=..."
    !endif
!macroend
!insertmacro RequireDefine PRODUCT
!insertmacro RequireDefine COMPANY
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine APP_EXE
!insertmacro RequireDefine VST3_BUNDLE
!insertmacro RequireDefine CLAP_MODULE
!insertmacro RequireDefine APP_PRESETS
!insertmacro RequireDefine VST3_PRESETS
!insertmacro RequireDefine ICON
!insertmacro RequireDefine OUTFILE

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define APP_NAME "${PRODUCT}.exe"
!define UNINSTALLER "Uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define VST3_DIR "$COMMONFILES64\VST3"
!define CLAP_DIR "$COMMONFILES64\CLAP"
; $APPDATA is %PROGRAMDATA% for all users (SetShellVarContext all).
!define VST3_PRESETS_ROOT "$APPDATA\VST3 Presets"
!define VST3_PRESETS_DIR "${VST3_PRESETS_ROOT}\${COMPANY}\${PRODUCT}"
!define APP_PRESETS_DIR "$INSTDIR\Presets"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey ProductName "${PRODUCT}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey CompanyName "${COMPANY}"
VIAddVersionKey FileDescription "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey LegalCopyright "${COMPANY}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File "/oname=${APP_NAME}" "${APP_EXE}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    SetOutPath "${VST3_DIR}"
    File /r "${VST3_BUNDLE}"
    SetOutPath "${CLAP_DIR}"
    File "/oname=${PRODUCT}.clap" "${CLAP_MODULE}"

    SetOutPath "${APP_PRESETS_DIR}"
    File "${APP_PRESETS}\*.state"
    SetOutPath "${VST3_PRESETS_DIR}"
    File "${VST3_PRESETS}\*.vstpreset"

    ; The shortcut starts the application in its own folder.
    SetOutPath "$INSTDIR"
    CreateShortCut "${SHORTCUT}" "$INSTDIR\${APP_NAME}" "" "$INSTDIR\${APP_NAME}" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayName "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" Publisher "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\${APP_NAME},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" UninstallString "$\"$INSTDIR\${UNINSTALLER}$\""
    WriteRegStr HKLM "${UNINSTALL_KEY}" QuietUninstallString "$\"$INSTDIR\${UNINSTALLER}$\" /S"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoModify 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoRepair 1
SectionEnd

; What the installer put there, and the folders it made when they are left empty. The settings
; folder in %APPDATA% is the user's and stays. The preset folders hold only factory presets.
Section Uninstall
    Delete "${SHORTCUT}"
    RMDir /r "${VST3_DIR}\${PRODUCT}.vst3"
    RMDir "${VST3_DIR}"
    Delete "${CLAP_DIR}\${PRODUCT}.clap"
    RMDir "${CLAP_DIR}"
    Delete "${VST3_PRESETS_DIR}\*.vstpreset"
    RMDir "${VST3_PRESETS_DIR}"
    RMDir "${VST3_PRESETS_ROOT}\${COMPANY}"
    RMDir "${VST3_PRESETS_ROOT}"
    Delete "${APP_PRESETS_DIR}\*.state"
    RMDir "${APP_PRESETS_DIR}"
    Delete "$INSTDIR\${APP_NAME}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
