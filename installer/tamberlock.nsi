; Tamberlock's setup program and uninstaller. Built by the build's "setup" target and by
; scripts/package with makensis, which pass the version set in CMakeLists.txt:
;   makensis -DVERSION=<x.y.z> -DBIN=<folder with the programs> -DOUTFILE=<setup.exe> tamberlock.nsi
; Silent use: setup.exe /S installs or upgrades; uninstall.exe /S removes (add /PURGE to remove
; the settings too).
; A running Tamberlock is asked to end first. Exit codes: 0 done; 1 cancelled by the user;
; 2 failed; 3 Tamberlock was still running CLOSE_WAIT_SECONDS after it was asked to end, and
; nothing was installed or removed.
Unicode true
Target amd64-unicode

!ifndef VERSION
  !error "VERSION is not defined: build the setup program through the build, which passes -DVERSION"
!endif
!ifndef CLOSE_WAIT_SECONDS
  !define CLOSE_WAIT_SECONDS 30
!endif
!ifndef BIN
  !define BIN "..\build\bin"
!endif
!ifndef OUTFILE
  !define OUTFILE "Tamberlock-${VERSION}-setup.exe"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamberlock"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUNONCE_KEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"
; The RunOnce value of a job for the next sign-in starts with this (19 characters).
!define PENDING_VALUE_PREFIX "Tamberlock pending "
; The program's main window class, and the message that asks it to end (both as the program
; defines them).
!define MAIN_WINDOW_CLASS "Varnholt.SingleInstDemo.1"
!define END_REQUEST_MESSAGE "Tamberlock.EndRequest"
!define EXIT_STILL_RUNNING 3
!define /math CLOSE_WAIT_QUARTERS ${CLOSE_WAIT_SECONDS} * 4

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

; A running Tamberlock holds its files open. It is asked to end, never killed: a job it is
; running stops as its Cancel button stops it (a free-space wipe removes its fillers, a shred
; job leaves what it has not reached untouched), it saves its settings as Exit does and ends.
; Its process is waited for, since it still holds its files after its windows have gone. A
; copy that is still starting listens on a message-only window until its main window exists.
; Leaves 1 on the stack when no copy runs any more, 0 when one still ran after
; CLOSE_WAIT_SECONDS.
!macro DefineEndRunningProgram UN
Function ${UN}EndRunningProgram
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  System::Call 'user32::RegisterWindowMessageW(w "${END_REQUEST_MESSAGE}") i .r1'
  StrCpy $2 0  ; quarter seconds waited
  StrCpy $3 0  ; the main window asked last
  StrCpy $5 0  ; its process, until it has ended
  ${Do}
    FindWindow $0 "${MAIN_WINDOW_CLASS}"
    ${If} $0 != 0
    ${AndIf} $0 != $3
      ${If} $5 != 0
        System::Call 'kernel32::CloseHandle(p r5)'
      ${EndIf}
      System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r4)'
      System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r4) p .r5'  ; SYNCHRONIZE
      DetailPrint "Asking the running Tamberlock to end..."
      System::Call 'user32::PostMessageW(p r0, i r1, p 0, p 0)'
      StrCpy $3 $0
    ${EndIf}
    ${If} $0 == 0
      System::Call 'user32::FindWindowExW(p -3, p 0, w "${MAIN_WINDOW_CLASS}", p 0) p .r0'
    ${EndIf}
    ${If} $5 != 0
      System::Call 'kernel32::WaitForSingleObject(p r5, i 250) i .r4'
      ${If} $4 == 0  ; it has ended: look again
        System::Call 'kernel32::CloseHandle(p r5)'
        StrCpy $5 0
        ${Continue}
      ${EndIf}
    ${ElseIf} $0 == 0
      StrCpy $0 1
      ${Break}
    ${Else}
      Sleep 250
    ${EndIf}
    IntOp $2 $2 + 1
    ${If} $2 >= ${CLOSE_WAIT_QUARTERS}
      StrCpy $0 0
      ${Break}
    ${EndIf}
  ${Loop}
  ${If} $5 != 0
    System::Call 'kernel32::CloseHandle(p r5)'
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro DefineEndRunningProgram ""
!insertmacro DefineEndRunningProgram "un."

; Ends a running Tamberlock or gives up: a silent run fails with EXIT_STILL_RUNNING before it
; has changed anything; an interactive one may try again.
!macro EndRunningProgramOrFail UN
  ${Do}
    Call ${UN}EndRunningProgram
    Pop $0
    ${If} $0 == 1
      ${Break}
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_ICONEXCLAMATION|MB_RETRYCANCEL "Tamberlock is still running and did not end when asked. Let its job finish or cancel it, end Tamberlock with File > Exit, then choose Retry." /SD IDCANCEL IDRETRY`
      ${Continue}
    ${EndIf}
    DetailPrint "Tamberlock is still running and did not end when asked: nothing was changed."
    SetErrorLevel ${EXIT_STILL_RUNNING}
    Abort "Tamberlock is still running."
  ${Loop}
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
  !insertmacro EndRunningProgramOrFail ""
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
  !insertmacro EndRunningProgramOrFail "un."
  ; Jobs waiting for the next sign-in would start a program that is gone: the console program
  ; cancels them while it is still here (their job files name paths, so it overwrites them);
  ; whatever it leaves is removed below.
  ExecWait '"$INSTDIR\tamberlock-cli.exe" cancel-pending all --quiet'
  StrCpy $0 0
  ${Do}
    EnumRegValue $1 HKCU "${RUNONCE_KEY}" $0
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    StrCpy $2 $1 19
    ${If} $2 == "${PENDING_VALUE_PREFIX}"
      DeleteRegValue HKCU "${RUNONCE_KEY}" $1
    ${Else}
      IntOp $0 $0 + 1
    ${EndIf}
  ${Loop}
  SetShellVarContext current
  Delete "$LOCALAPPDATA\Tamberlock\pending\*.job"
  Delete "$LOCALAPPDATA\Tamberlock\pending\*.report"
  Delete "$LOCALAPPDATA\Tamberlock\pending\*.new"
  RMDir "$LOCALAPPDATA\Tamberlock\pending"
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
  ; "Wipe free space with Tamberlock" on drives and "Shred Recycle Bin with Tamberlock".
  !insertmacro un.RemoveVerb HKCU "Software\Classes\Drive"
  !insertmacro un.RemoveVerb HKCU "Software\Classes\CLSID\{645FF040-5081-101B-9F08-00AA002F954E}"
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
