; The Windows installer: the programs into Program Files, a Start menu
; folder with their shortcuts, an uninstaller and its entry in the list of
; installed programs. scripts/cross-win32.sh builds it with makensis from
; the installed tree, passing
;   INSTALLER  the build's installer.nsh (version, shortcuts; made by CMake)
;   FILES      the list of the tree's files (SECTORIX_FILES and
;              SECTORIX_REMOVE_FILES; made by the script)
;   ICON       the program icon
;   OUTFILE    the installer to write
; A 64-bit installer for the 64-bit programs: 32-bit Windows refuses it as
; it would refuse them.
Target amd64-unicode
!include "MUI2.nsh"
!include "${INSTALLER}"
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sectorix"

Name "Sectorix ${SECTORIX_VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Sectorix"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${SECTORIX_VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Sectorix"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${SECTORIX_COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Sectorix ${SECTORIX_VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${SECTORIX_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${SECTORIX_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright ${SECTORIX_COMPANY}"

Section "Sectorix"
  SetOutPath "$INSTDIR"
  !insertmacro SECTORIX_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; For every user of the PC, as the programs are.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\Sectorix"
  !insertmacro SECTORIX_SHORTCUTS
  CreateShortCut "$SMPROGRAMS\Sectorix\Uninstall Sectorix.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Sectorix ${SECTORIX_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${SECTORIX_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${SECTORIX_COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sectorix-wizard.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: a folder the user chose may hold more.
; The users' settings in the registry stay.
Section "Uninstall"
  SetShellVarContext all
  !insertmacro SECTORIX_REMOVE_SHORTCUTS
  Delete "$SMPROGRAMS\Sectorix\Uninstall Sectorix.lnk"
  RMDir "$SMPROGRAMS\Sectorix"
  !insertmacro SECTORIX_REMOVE_FILES
  Delete "$INSTDIR\uninstall.exe"
  ; kestre's settings, which it keeps beside itself when it may write there
  ; (its formatter's in the folder it was started in, which may be this one).
  ; The wizard's per-user registry keys stay, as a user's own.
  Delete "$INSTDIR\Kestre Win.ini"
  Delete "$INSTDIR\FormatParms.ini"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
