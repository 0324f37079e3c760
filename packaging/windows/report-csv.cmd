@echo off
rem Les pages et les fichiers CSV des releves de ce dossier ; en cas
rem d'echec, la fenetre reste ouverte le temps de lire pourquoi.
setlocal
cd /d "%~dp0"
"%~dp0ventrelle-report.exe" --csv
rem Compare comme un nombre : un plantage donne un code negatif.
set status=%errorlevel%
if %status% neq 0 pause
exit /b %status%
