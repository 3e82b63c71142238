; The Windows setup program: a per-user install (no administrator) of Z_PALTO.SCR and its
; pictures, optionally made the user's screen saver, listed by the system for removal.
; makensis -INPUTCHARSET UTF8 -DBIN=<the built programs' directory> -DICON=<z_palto.ico>
;          -DLICENSE=<LICENSE> -DOUT=<setup program> z_palto.nsi
;
; Setup:        /S silently; /D=DIR (last, unquoted) another directory; /SAVER=0 leaves the
;               user's screen saver as it is. An upgrade goes where the last install went.
; Exit status:  0 done, 1 cancelled, 2 a file could not be written, 3 a running copy would
;               not end (nothing was changed).
; Uninstall.exe is a program of its own (uninstall.cpp).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; A file that cannot be replaced stops the setup: it never goes on with some files new.
AllowSkipFiles off

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define PRODUCT_KEY "Z_Palto"
!define VERSION "1.00"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_KEY}"
; This user's installed copies (value: the directory, data: the version), and what the
; screen-saver setting was before setup changed it.
!define COPIES_KEY "Software\${PRODUCT_KEY}\Copies"
!define STATE_KEY "Software\${PRODUCT_KEY}"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATEINIFILE_SENDCHANGE 3
!define STATUS_BUSY 3
!define DIALOG_TITLE "MIRAVEX ﾎﾟﾙｶﾞ  設定"

Name "MIRAVEX ﾎﾟﾙｶﾞ"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_KEY}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "MIRAVEX ﾎﾟﾙｶﾞ"
ShowInstDetails nevershow
; "setup" in the file's name makes the system treat it as a setup program: so it is.
!pragma warning disable 9000

!define MUI_ICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The user's own language when it is one of these, else the first.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion 1.0.0.0
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "MIRAVEX ﾎﾟﾙｶﾞ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "MIRAVEX ﾎﾟﾙｶﾞ セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "MIRAVEX"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "MIRAVEX"

LangString SaverSection ${LANG_JAPANESE} "MIRAVEX ﾎﾟﾙｶﾞ"
LangString SaverSection ${LANG_ENGLISH} "MIRAVEX ﾎﾟﾙｶﾞ"
LangString ActiveSection ${LANG_JAPANESE} "スクリーン セーバーに設定する"
LangString ActiveSection ${LANG_ENGLISH} "Set as my screen saver"
LangString BusyInstall ${LANG_JAPANESE} "MIRAVEX ﾎﾟﾙｶﾞ が実行中のため、$INSTDIR のファイルを置き換えられません。スクリーン セーバーの設定画面を閉じてから、もう一度お試しください。何も変更していません。"
LangString BusyInstall ${LANG_ENGLISH} "MIRAVEX ﾎﾟﾙｶﾞ is running (the screen-saver settings may be showing its preview), so its files in $INSTDIR cannot be replaced. Close the screen-saver settings and try again. Nothing was changed."

; ---- running copies ----

; Asks every running copy to end: the saver windows and the settings dialog are closed as
; the window system closes them, and every copy (a preview too) ends on the event it
; watches. $0 is 1 once no window is left and $INSTDIR\Z_PALTO.SCR can be written (or is
; not there), 0 if a copy still holds it after five seconds.
Function EndRunningCopies
  System::Call 'kernel32::CreateEventW(p 0, i 1, i 0, w "Local\Z_Palto.end") p .r8'
  System::Call 'kernel32::SetEvent(p r8)'
  StrCpy $9 0
  ${Do}
    FindWindow $1 "Z_PaltoSaver"
    ${If} $1 <> 0
      SendMessage $1 ${WM_CLOSE} 0 0 /TIMEOUT=1000
    ${EndIf}
    FindWindow $2 "#32770" "${DIALOG_TITLE}"
    ${If} $2 <> 0
      SendMessage $2 ${WM_CLOSE} 0 0 /TIMEOUT=1000
    ${EndIf}
    StrCpy $0 1
    ${If} ${FileExists} "$INSTDIR\Z_PALTO.SCR"
      ; GENERIC_WRITE, no sharing, OPEN_EXISTING: refused while a copy runs from the file.
      System::Call 'kernel32::CreateFileW(w "$INSTDIR\Z_PALTO.SCR", i 0x40000000, i 0, p 0, i 3, i 0, p 0) i .r3'
      ${If} $3 = -1
        StrCpy $0 0
      ${Else}
        System::Call 'kernel32::CloseHandle(i r3)'
      ${EndIf}
    ${EndIf}
    ${If} $1 = 0
    ${AndIf} $2 = 0
    ${AndIf} $0 = 1
      ${Break}
    ${EndIf}
    StrCpy $0 0
    IntOp $9 $9 + 1
    ${IfThen} $9 >= 25 ${|} ${Break} ${|}
    Sleep 200
  ${Loop}
  System::Call 'kernel32::ResetEvent(p r8)'
  System::Call 'kernel32::CloseHandle(p r8)'
FunctionEnd

; Ends the running copies or, if one stays, says so (interactively, with a chance to retry)
; and quits with STATUS_BUSY before anything is changed. $R0 holds the message.
Function EndRunningCopiesOrQuit
  ${Do}
    Call EndRunningCopies
    ${IfThen} $0 = 1 ${|} ${Break} ${|}
    ${If} ${Silent}
      SetErrorLevel ${STATUS_BUSY}
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$R0" IDRETRY +3
    SetErrorLevel ${STATUS_BUSY}
    Quit
  ${Loop}
FunctionEnd

; ---- the screen-saver setting ----

; $0: whether SCRNSAVE.EXE names some copy of this saver (its file name is the same in the
; short form and the long).
Function CurrentSaverIsOurs
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  StrCpy $2 $1 "" -11
  StrCpy $0 0
  ${IfThen} $2 == "Z_PALTO.SCR" ${|} StrCpy $0 1 ${|}
FunctionEnd

; ---- install ----


Section "!$(SaverSection)" SaverSection
  SectionIn RO
  StrCpy $R0 "$(BusyInstall)"
  Call EndRunningCopiesOrQuit
  SetOutPath "$INSTDIR"
  ; The saver first: if it cannot be replaced, nothing else has been.
  File "${BIN}/Z_PALTO.SCR"
  File "${BIN}/Z_Palto0.dat"
  File "${BIN}/Z_Palto1.dat"
  File "${BIN}/Z_Palto2.dat"
  File "${BIN}/Z_Palto3.dat"
  File "${BIN}/Z_Palto4.dat"
  File "${BIN}/Z_Palto5.dat"
  File "${BIN}/Z_Palto6.dat"
  File "${BIN}/Z_PaltoM.dat"
  ; The installed default; the user's own choice goes to %APPDATA%\Z_Palto.
  File "${BIN}/Z_Palto.ini"
  File "/oname=LICENSE.txt" "${LICENSE}"
  ; The uninstaller (uninstall.cpp) returns when it is done, so a script can rely on its
  ; exit status.
  File "${BIN}/Uninstall.exe"

  ; The record by which the system lists the program, and by which the saver knows it is
  ; an installed copy; the list of this user's copies, so that removing one leaves the
  ; others and their settings.
  WriteRegStr HKCU "${COPIES_KEY}" "$INSTDIR" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "MIRAVEX ﾎﾟﾙｶﾞ"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "MIRAVEX"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Z_PALTO.SCR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The desktop runs the saver by the short form of its path: the setting keeps no blanks.
; The setting it replaces is kept, to come back when this copy goes.
Section "$(ActiveSection)" ActiveSection
  Call CurrentSaverIsOurs
  ${If} $0 = 0
    ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ReadRegStr $2 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    WriteRegStr HKCU "${STATE_KEY}" "PreviousScreenSaver" "$1"
    WriteRegStr HKCU "${STATE_KEY}" "PreviousScreenSaveActive" "$2"
  ${EndIf}
  GetFullPathName /SHORT $0 "$INSTDIR\Z_PALTO.SCR"
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$0"
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATEINIFILE_SENDCHANGE})'
SectionEnd

; /SAVER=0 leaves the screen saver as it is.
Function .onInit
  ${GetParameters} $R1
  ClearErrors
  ${GetOptions} $R1 "/SAVER=" $R2
  ${IfNot} ${Errors}
  ${AndIf} $R2 == "0"
    !insertmacro UnselectSection ${ActiveSection}
  ${EndIf}
FunctionEnd
