; Tamberlock's setup program and uninstaller. Built by scripts/package with makensis:
;   makensis -DVERSION=1.1.0 -DBIN=<folder with the programs> -DOUTFILE=<setup.exe> tamberlock.nsi
; Silent use: setup.exe /S installs or upgrades; uninstall.exe /S removes (add /PURGE to remove
; the settings too).
Unicode true
Target amd64-unicode

!ifndef VERSION
  !define VERSION "1.1.0"
!endif
!ifndef BIN
  !define BIN "..\build\bin"
!endif
!ifndef OUTFILE
  !define OUTFILE "Tamberlock-${VERSION}-setup.exe"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamberlock"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinVer.nsh"
!include "x64.nsh"
!include "Sections.nsh"

Name "Tamberlock"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tamberlock"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
Icon "..\src\app\res\icons\app.ico"
UninstallIcon "..\src\app\res\icons\app.ico"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tamberlock"
VIAddVersionKey "CompanyName" "Tamberlock"
VIAddVersionKey "FileDescription" "Tamberlock setup"
VIAddVersionKey "FileVersion" "${VERSION}.0"
VIAddVersionKey "ProductVersion" "${VERSION}.0"
VIAddVersionKey "LegalCopyright" "Tamberlock"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage components
UninstPage instfiles

; A running Tamberlock holds its files open: it is ended first.
!macro EndRunningProgram
  nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM Tamberlock.exe'
  Pop $0
  Sleep 500
!macroend

Function .onInit
  ${IfNot} ${AtLeastWin7}
    MessageBox MB_ICONSTOP|MB_OK "Tamberlock needs Windows 7 or later." /SD IDOK
    Abort
  ${EndIf}
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "Tamberlock needs a 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_ICONSTOP|MB_OK "Installing Tamberlock in Program Files needs administrator rights. Start the setup program again and allow it to make changes." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Section "Tamberlock"
  !insertmacro EndRunningProgram
  SetOutPath "$INSTDIR"
  File "${BIN}\Tamberlock.exe"
  File "${BIN}\tamberlock-cli.exe"
  File "${BIN}\help.html"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Tamberlock.lnk" "$INSTDIR\Tamberlock.exe" "" "$INSTDIR\Tamberlock.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tamberlock"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tamberlock"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tamberlock.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes one of the program's Explorer verbs, then the keys it leaves empty.
!macro un.RemoveVerb ROOT CLASSKEY
  DeleteRegKey ${ROOT} "${CLASSKEY}\shell\Tamberlock"
  DeleteRegKey /ifempty ${ROOT} "${CLASSKEY}\shell"
  DeleteRegKey /ifempty ${ROOT} "${CLASSKEY}"
!macroend

Section "un.Tamberlock" UNSEC_PROGRAM
  SectionIn RO
  !insertmacro EndRunningProgram
  Delete "$INSTDIR\Tamberlock.exe"
  Delete "$INSTDIR\tamberlock-cli.exe"
  Delete "$INSTDIR\help.html"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\Tamberlock.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; What the program wrote for the user: its start-up value, only when it starts this copy.
  ReadRegStr $0 HKCU "${RUN_KEY}" "Tamberlock"
  StrCpy $1 '"$INSTDIR\Tamberlock.exe"'
  StrLen $2 $1
  StrCpy $3 $0 $2
  ${If} $3 == $1
    DeleteRegValue HKCU "${RUN_KEY}" "Tamberlock"
  ${EndIf}
  !insertmacro un.RemoveVerb HKCU "Software\Classes\*"
  !insertmacro un.RemoveVerb HKCU "Software\Classes\Folder"
  ; Machine-wide verbs of older installations, where the rights allow.
  !insertmacro un.RemoveVerb HKLM "Software\Classes\*"
  !insertmacro un.RemoveVerb HKLM "Software\Classes\Folder"
SectionEnd

Section /o "un.Remove my settings (settings.ini)" UNSEC_SETTINGS
  SetShellVarContext current
  Delete "$LOCALAPPDATA\Tamberlock\settings.ini"
  RMDir "$LOCALAPPDATA\Tamberlock"
SectionEnd

Function un.onInit
  SetRegView 64
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_ICONSTOP|MB_OK "Removing Tamberlock from Program Files needs administrator rights." /SD IDOK
    Abort
  ${EndIf}
  ; /PURGE removes the settings too when silent.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PURGE" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${UNSEC_SETTINGS} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
