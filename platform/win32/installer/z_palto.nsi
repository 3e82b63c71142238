; The Windows setup program: a per-user install (no administrator) of Z_PALTO.SCR and its
; pictures, optionally made the user's screen saver, with an uninstaller the system lists.
; makensis -INPUTCHARSET UTF8 -DBIN=<the built program's directory> -DICON=<z_palto.ico>
;          -DOUT=<setup program> z_palto.nsi
; /S installs silently with the defaults; /D=DIR (last on the command line) chooses the
; directory.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT_KEY "Z_Palto"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_KEY}"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATEINIFILE_SENDCHANGE 3

Name "MIRAVEX ﾎﾟﾙｶﾞ"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_KEY}"
BrandingText "MIRAVEX ﾎﾟﾙｶﾞ"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; "setup" in the file's name makes the system treat it as a setup program: so it is.
!pragma warning disable 9000

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The user's own language when it is one of these, else the first.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion 1.0.0.0
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "MIRAVEX ﾎﾟﾙｶﾞ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "1.00"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "1.00"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "MIRAVEX ﾎﾟﾙｶﾞ セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "MIRAVEX"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "MIRAVEX"

LangString SaverSection ${LANG_JAPANESE} "MIRAVEX ﾎﾟﾙｶﾞ"
LangString SaverSection ${LANG_ENGLISH} "MIRAVEX ﾎﾟﾙｶﾞ"
LangString ActiveSection ${LANG_JAPANESE} "スクリーン セーバーに設定する"
LangString ActiveSection ${LANG_ENGLISH} "Set as my screen saver"

Section "!$(SaverSection)" SaverSection
  SectionIn RO
  SetOutPath "$INSTDIR"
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
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The record by which the system lists the program, and by which the saver knows it is
  ; an installed copy.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "MIRAVEX ﾎﾟﾙｶﾞ"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "1.00"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "MIRAVEX"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Z_PALTO.SCR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The desktop runs the saver by the short form of its path: the setting keeps no blanks.
Section "$(ActiveSection)" ActiveSection
  GetFullPathName /SHORT $0 "$INSTDIR\Z_PALTO.SCR"
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$0"
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATEINIFILE_SENDCHANGE})'
SectionEnd

Section "Uninstall"
  ; The screen saver setting goes only if it still names this copy.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  GetFullPathName /SHORT $1 "$INSTDIR\Z_PALTO.SCR"
  ${If} $0 != ""
  ${AndIf} $0 == $1
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}

  Delete "$INSTDIR\Z_PALTO.SCR"
  Delete "$INSTDIR\Z_Palto0.dat"
  Delete "$INSTDIR\Z_Palto1.dat"
  Delete "$INSTDIR\Z_Palto2.dat"
  Delete "$INSTDIR\Z_Palto3.dat"
  Delete "$INSTDIR\Z_Palto4.dat"
  Delete "$INSTDIR\Z_Palto5.dat"
  Delete "$INSTDIR\Z_Palto6.dat"
  Delete "$INSTDIR\Z_PaltoM.dat"
  Delete "$INSTDIR\Z_Palto.ini"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The user's settings of this per-user install; the directory only if nothing else is in it.
  Delete "$APPDATA\${PRODUCT_KEY}\Z_Palto.ini"
  RMDir "$APPDATA\${PRODUCT_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
