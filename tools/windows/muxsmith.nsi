; The Windows installer, built by tools/windows/build.sh with Debian's makensis:
;   makensis -DVERSION=1.0 -DSTAGE=<folder> -DFILES=<files.nsh> -DOUTFILE=<setup.exe> muxsmith.nsi
; STAGE holds the installed tree: bin\ with the programs, share\muxsmith\ with config.json, data\ and icon\.
; That layout is what makes the program an installed one: with no data\ beside the executable but a
; ..\share\muxsmith, it keeps its settings, log and temporary files in the user's folders instead of
; writing beside itself. FILES is generated from STAGE and lists every file twice: macros FILES_INSTALL and
; FILES_REMOVE, so the uninstaller removes exactly what was installed and never a folder's unknown content.
;
; Per machine (Program Files, for every user, needs an administrator) or per user (the user's programs
; folder), chosen on the first page; silently: setup.exe /S [/AllUsers | /CurrentUser].

; A 64-bit installer for a 64-bit program (it also runs where no 32-bit subsystem is installed).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define APP "Muxsmith"
!define PUBLISHER "The Muxsmith developers"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Muxsmith"
!define PROGID "Muxsmith.Project"
!define EXE "bin\muxsmith.exe"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP}"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include "${FILES}"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${APP} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT licence"

!define MUI_ICON "${STAGE}/share/muxsmith/icon/main.ico"
!define MUI_UNICON "${STAGE}/share/muxsmith/icon/main.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"

!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  ; The uninstaller removes the installation it belongs to: the mode is the one whose uninstall entry
  ; names this folder, whatever the command line or the user's rights would choose.
  ReadRegStr $0 HKCU "${UNINST_KEY}" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${ElseIf} $1 == $INSTDIR
    Call un.MultiUser.InstallMode.AllUsers
  ${EndIf}
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  !insertmacro FILES_INSTALL
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  ; .ppr files open in the program, with its icon. SHCTX is HKLM per machine and HKCU per user.
  WriteRegStr SHCTX "Software\Classes\.ppr" "" "${PROGID}"
  WriteRegStr SHCTX "Software\Classes\.ppr" "Content Type" "application/x-muxsmith-project"
  WriteRegStr SHCTX "Software\Classes\.ppr\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "${APP} project"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  WriteRegStr SHCTX "Software\Classes\Applications\muxsmith.exe\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  WriteRegStr SHCTX "Software\Classes\Applications\muxsmith.exe\SupportedTypes" ".ppr" ""

  ; Apps and Features.
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $0 "/AllUsers"
  ${Else}
    StrCpy $0 "/CurrentUser"
  ${EndIf}
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${APP} ${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" $0'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S $0'
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $1

  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'  ; SHCNE_ASSOCCHANGED
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${APP}.lnk"

  ; The extension keeps whatever another program registered for it.
  ReadRegStr $0 SHCTX "Software\Classes\.ppr" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\.ppr" ""
    DeleteRegValue SHCTX "Software\Classes\.ppr" "Content Type"
  ${EndIf}
  DeleteRegValue SHCTX "Software\Classes\.ppr\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.ppr\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.ppr"
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegKey SHCTX "Software\Classes\Applications\muxsmith.exe"
  DeleteRegKey SHCTX "${UNINST_KEY}"

  !insertmacro FILES_REMOVE
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
