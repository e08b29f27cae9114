; The hollmar installer: per user (no administrator rights), into the user's local
; programs folder, with a Start menu entry and an uninstaller that leaves the player's
; data alone. Built by windows/installer/build-installer, which lists the payload's files
; for the uninstaller (UNINSTALL_LIST) and runs
;   makensis -DPAYLOAD=<folder of the program files> -DOUTFILE=<setup.exe>
;            -DUNINSTALL_LIST=<file> [-DICON=<hollmar.ico>] [-DVERSION=0.3.0] hollmar.nsi
;
; Command line:
;   /P       passive: the progress is shown, nothing is asked, the window closes itself
;   /UPDATE  replaces the installed copy where it is: waits for a running hollmar to end
;            (it closes nothing by force) and starts the game again when done
;   /S       NSIS's own silent mode (nothing shown)
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifndef VERSION
  !define VERSION "0.3.0"
!endif
!ifndef PAYLOAD
  !error "PAYLOAD (the folder of the program files) is required"
!endif
!ifndef UNINSTALL_LIST
  !error "UNINSTALL_LIST (Delete and RMDir lines for the payload) is required"
!endif
!ifndef OUTFILE
  !define OUTFILE "hollmar-${VERSION}-setup.exe"
!endif
!define PRODUCT "hollmar"
!define PUBLISHER "orvane"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; The local programs folder of the user (%LOCALAPPDATA%\Programs); an update goes where
; the installed copy is.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
!ifdef ICON
  Icon "${ICON}"
  UninstallIcon "${ICON}"
!endif

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

Var Passive
Var Update

Page directory SkipWhenPassive
Page instfiles
UninstPage uninstConfirm un.SkipWhenPassive
UninstPage instfiles

Function .onInit
  SetShellVarContext current
  ${GetParameters} $R0
  StrCpy $Passive 0
  StrCpy $Update 0
  ClearErrors
  ${GetOptions} $R0 "/P" $R1
  ${IfNot} ${Errors}
    StrCpy $Passive 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/UPDATE" $R1
  ${IfNot} ${Errors}
    StrCpy $Update 1
    StrCpy $Passive 1
  ${EndIf}
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
FunctionEnd

Function SkipWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

; The running game holds its program file open. An update waits up to 60 s for it to
; end on its own; the game ends by itself right after starting the installer.
Function WaitForTheGameToEnd
  StrCpy $R2 0
  ${DoWhile} ${FileExists} "$INSTDIR\${PRODUCT}.exe"
    ClearErrors
    FileOpen $R3 "$INSTDIR\${PRODUCT}.exe" a
    ${IfNot} ${Errors}
      FileClose $R3
      Return
    ${EndIf}
    ${If} $R2 >= 120
      DetailPrint "${PRODUCT} is still running; nothing was changed."
      SetErrorLevel 2
      Abort "${PRODUCT} is still running."
    ${EndIf}
    IntOp $R2 $R2 + 1
    Sleep 500
  ${Loop}
FunctionEnd

Section "hollmar" SecMain
  SetShellVarContext current
  Call WaitForTheGameToEnd
  SetOutPath "$INSTDIR"
  ; An update replaces the program files; the player's data lives elsewhere
  ; (%LOCALAPPDATA%\hollmar) and is never touched here.
  File /r "${PAYLOAD}\*.*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe" "" "$INSTDIR\${PRODUCT}.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $R0

  ${If} $Update == 1
  ${AndIf} ${FileExists} "$INSTDIR\${PRODUCT}.exe"
    Exec '"$INSTDIR\${PRODUCT}.exe"'
  ${EndIf}
SectionEnd

Function un.onInit
  SetShellVarContext current
  ${GetParameters} $R0
  StrCpy $Passive 0
  ClearErrors
  ${GetOptions} $R0 "/P" $R1
  ${IfNot} ${Errors}
    StrCpy $Passive 1
    SetAutoClose true
  ${EndIf}
FunctionEnd

Function un.SkipWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

; Removes what the installer put down, file by file, and nothing else: never a whole
; folder (the user may have picked one that holds other things), and never the player's
; data folder (%LOCALAPPDATA%\hollmar), which stays for a later install.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
