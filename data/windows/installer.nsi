; The Windows installer: both programs, the icon, the README and the licence in
; Program Files\dodoraz for every user of the machine, a Start-menu entry for the window and an
; uninstaller in the system's list of programs. The uninstaller removes what it installed and no
; settings: neither the users' own copies in %APPDATA%\zavezudoz nor a zavezudoz.INI beside the
; programs, which holds an administrator's defaults (its folder then stays).
;
; makensis -DVERSION=1.0.0 -DSTAGE=FOLDER -DOUTFILE=SETUP.exe installer.nsi
;   STAGE holds the files to install, as `cmake --install` put them; zavezudoz.exe, the window,
;   is optional so that the companion alone can be packaged.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include FileFunc.nsh
!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "dodoraz"
!define PUBLISHER "The dodoraz developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\dodoraz"
!if /FileExists "${STAGE}\zavezudoz.exe"
    !define WITH_WINDOW
!endif

Name "${PRODUCT} ${VERSION}"
Caption "${PRODUCT} ${VERSION} Setup"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
Icon "${STAGE}\dodoraz.ico"
UninstallIcon "${STAGE}\dodoraz.ico"
LicenseData "${STAGE}\LICENSE.txt"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "${PRODUCT}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey LegalCopyright "Copyright 2026 ${PUBLISHER}; MIT License"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows."
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"
!ifdef WITH_WINDOW
    File "${STAGE}\zavezudoz.exe"
!endif
    File "${STAGE}\dodoraz.exe"
    File "${STAGE}\dodoraz.ico"
    File "${STAGE}\README.txt"
    File "${STAGE}\LICENSE.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

!ifdef WITH_WINDOW
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\zavezudoz.exe" "" \
        "$INSTDIR\zavezudoz.exe" 0 SW_SHOWNORMAL "" "Configures the zerlan MIDI controller"
!endif

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dodoraz.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; In kilobytes, as the list of programs shows it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
!ifdef WITH_WINDOW
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\zavezudoz.exe"
!endif
    Delete "$INSTDIR\dodoraz.exe"
    Delete "$INSTDIR\dodoraz.ico"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: a zavezudoz.INI left beside the programs keeps its folder.
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
