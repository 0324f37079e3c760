@echo off
rem Les pages et les fichiers CSV des releves de ce dossier ; en cas
rem d'echec, la fenetre reste ouverte le temps de lire pourquoi.
cd /d "%~dp0"
"%~dp0ventrelle-report.exe" --csv
if errorlevel 1 (
  pause
  exit /b 1
)
