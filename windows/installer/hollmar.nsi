; The hollmar installer: per user (no administrator rights), into the user's local
; programs folder, with a Start menu entry and an uninstaller that leaves the player's
; data alone. Built by windows/installer/build-installer, which lists the payload's files
; (UNINSTALL_LIST: Delete and RMDir lines; PAYLOAD_FILES: the list kept in the install
; folder and the check whether a path is in the payload) and runs
;   makensis -DPAYLOAD=<folder of the program files> -DOUTFILE=<setup.exe>
;            -DUNINSTALL_LIST=<file> -DPAYLOAD_FILES=<file> [-DICON=<hollmar.ico>]
;            [-DVERSION=0.3.0] [-DSIGN=<command signing the file %1>] hollmar.nsi
;
; The installed files are listed in $INSTDIR\hollmar.files (UTF-16, one path a line,
; relative to $INSTDIR). An update removes the files of that list that the new payload
; no longer has, and the uninstaller removes what the list names, so nothing a version
; once installed stays behind.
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
!ifndef PAYLOAD_FILES
  !error "PAYLOAD_FILES (the payload's file list and its check) is required"
!endif
; Authenticode: the uninstaller as makensis writes it, then the finished installer, each
; signed by the command (build-installer's sign-file), before anything else signs them.
!ifdef SIGN
  !uninstfinalize '${SIGN}'
  !finalize '${SIGN}'
!endif
!ifndef OUTFILE
  !define OUTFILE "hollmar-${VERSION}-setup.exe"
!endif
!define PRODUCT "hollmar"
!define PUBLISHER "orvane"
!define UNINSTALLER "uninstall.exe"
!define FILE_LIST "${PRODUCT}.files"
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

; WriteFileList and the function InPayload ($R5: a path relative to $INSTDIR; $R6: "1"
; when the payload has that file), written by build-installer.
!include "${PAYLOAD_FILES}"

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

; A line of a file list is used only as a plain path inside $INSTDIR: not empty, not the
; list itself, no "..", no drive or stream colon, not rooted. (Uses $R3, $R4, $R7.)
!macro SafeListedPath result
  StrCpy ${result} 1
  ${If} $R5 == ""
  ${OrIf} $R5 == "${FILE_LIST}"
    StrCpy ${result} 0
  ${EndIf}
  StrCpy $R7 $R5 1
  ${If} $R7 == "\"
  ${OrIf} $R7 == "/"
    StrCpy ${result} 0
  ${EndIf}
  StrLen $R4 $R5
  StrCpy $R3 0
  ${DoWhile} $R3 < $R4
    StrCpy $R7 $R5 2 $R3
    ${If} $R7 == ".."
      StrCpy ${result} 0
    ${EndIf}
    StrCpy $R7 $R5 1 $R3
    ${If} $R7 == ":"
      StrCpy ${result} 0
    ${EndIf}
    IntOp $R3 $R3 + 1
  ${Loop}
!macroend

; Reads the next line of the list open in $R8 into $R5, without its line end; $R1 is 1 at
; the end of the list, else 0. (Testing the error flag clears it, so the flag itself cannot
; carry the end out of here.)
!macro ReadListLine
  ClearErrors
  FileReadUTF16LE $R8 $R5
  ${If} ${Errors}
    StrCpy $R1 1
  ${Else}
    StrCpy $R1 0
    ${For} $R3 1 2
      StrCpy $R7 $R5 1 -1
      ${If} $R7 == "$\n"
      ${OrIf} $R7 == "$\r"
        StrCpy $R5 $R5 -1
      ${EndIf}
    ${Next}
  ${EndIf}
!macroend

; Removes the files of the installed list that the payload being installed lacks, and the
; folders they leave empty.
Function RemoveDroppedFiles
  ClearErrors
  FileOpen $R8 "$INSTDIR\${FILE_LIST}" r
  ${If} ${Errors}
    Return
  ${EndIf}
  ${Do}
    !insertmacro ReadListLine
    ${If} $R1 == 1
      ${Break}
    ${EndIf}
    !insertmacro SafeListedPath $R9
    ${If} $R9 == 1
      Call InPayload
      ${If} $R6 != 1
        DetailPrint "Removing $R5 (no longer part of ${PRODUCT})"
        Delete "$INSTDIR\$R5"
        ${GetParent} "$INSTDIR\$R5" $R7
        ${DoWhile} $R7 != "$INSTDIR"
          ${If} $R7 == ""
            ${Break}
          ${EndIf}
          RMDir $R7
          ${GetParent} $R7 $R7
        ${Loop}
      ${EndIf}
    ${EndIf}
  ${Loop}
  FileClose $R8
FunctionEnd

Section "hollmar" SecMain
  SetShellVarContext current
  Call WaitForTheGameToEnd
  Call RemoveDroppedFiles
  SetOutPath "$INSTDIR"
  ; An update replaces the program files; the player's data lives elsewhere
  ; (%LOCALAPPDATA%\hollmar) and is never touched here.
  File /r "${PAYLOAD}\*.*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  !insertmacro WriteFileList "$INSTDIR\${FILE_LIST}"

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

; $R0: the first installed file that cannot be deleted now ("" when every one can). A
; running game holds its program and its DLLs open; nothing else does.
Function un.FindFileInUse
  StrCpy $R0 ""
  ClearErrors
  FileOpen $R8 "$INSTDIR\${FILE_LIST}" r
  ${If} ${Errors}
    ; Installed by a version that kept no list: the program itself tells.
    ${If} ${FileExists} "$INSTDIR\${PRODUCT}.exe"
      ClearErrors
      FileOpen $R6 "$INSTDIR\${PRODUCT}.exe" a
      ${If} ${Errors}
        StrCpy $R0 "${PRODUCT}.exe"
      ${Else}
        FileClose $R6
      ${EndIf}
    ${EndIf}
    Return
  ${EndIf}
  ${Do}
    !insertmacro ReadListLine
    ${If} $R1 == 1
      ${Break}
    ${EndIf}
    !insertmacro SafeListedPath $R9
    ${If} $R9 == 1
    ${AndIf} ${FileExists} "$INSTDIR\$R5"
      ClearErrors
      FileOpen $R6 "$INSTDIR\$R5" a
      ${If} ${Errors}
        StrCpy $R0 $R5
        ${Break}
      ${EndIf}
      FileClose $R6
    ${EndIf}
  ${Loop}
  FileClose $R8
FunctionEnd

; Windows deletes no file of a running program: removing what can be removed would leave
; the game's files behind with no entry left to remove them. So nothing is removed until
; everything can be: the player is asked to close the game (passive and silent runs wait
; up to 60 s for it to end, as an update does); nothing is ever closed by force.
Function un.WaitUntilNothingIsInUse
  StrCpy $R2 0
  ${Do}
    Call un.FindFileInUse
    ${If} $R0 == ""
      Return
    ${EndIf}
    ${If} $Passive == 0
    ${AndIfNot} ${Silent}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running. Close it, then choose Retry to remove it." IDRETRY retry
      DetailPrint "${PRODUCT} is still running; nothing was removed."
      SetErrorLevel 2
      Abort "${PRODUCT} is still running; nothing was removed."
      retry:
    ${Else}
      ${If} $R2 >= 120
        DetailPrint "${PRODUCT} is still running ($R0 is in use); nothing was removed."
        SetErrorLevel 2
        Abort "${PRODUCT} is still running; nothing was removed."
      ${EndIf}
      IntOp $R2 $R2 + 1
      Sleep 500
    ${EndIf}
  ${Loop}
FunctionEnd

; Removes what the installer put down, file by file, and nothing else: never a whole
; folder (the user may have picked one that holds other things), and never the player's
; data folder (%LOCALAPPDATA%\hollmar), which stays for a later install.
Section "Uninstall"
  SetShellVarContext current
  Call un.WaitUntilNothingIsInUse
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ClearErrors
  FileOpen $R8 "$INSTDIR\${FILE_LIST}" r
  ${If} ${Errors}
    ; Installed by a version that kept no list: this version's files.
    !include "${UNINSTALL_LIST}"
  ${Else}
    ${Do}
      !insertmacro ReadListLine
      ${If} $R1 == 1
        ${Break}
      ${EndIf}
      !insertmacro SafeListedPath $R9
      ${If} $R9 == 1
        Delete "$INSTDIR\$R5"
        ${GetParent} "$INSTDIR\$R5" $R7
        ${DoWhile} $R7 != "$INSTDIR"
          ${If} $R7 == ""
            ${Break}
          ${EndIf}
          RMDir $R7
          ${GetParent} $R7 $R7
        ${Loop}
      ${EndIf}
    ${Loop}
    FileClose $R8
    Delete "$INSTDIR\${FILE_LIST}"
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
