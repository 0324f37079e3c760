@echo off
rem La tache Ventrelle pour le dossier de ce fichier, d'apres Ventrelle.xml a
rem cote. Le dossier passe par l'environnement, ou ni espace, ni accent, ni
rem esperluette ne gene ; Ventrelle.xml est recrit en UTF-16, que schtasks lit
rem quelle que soit la page de code. Textes en ASCII : cmd lit ce fichier dans
rem la page de code de la console.
setlocal
set "VENTRELLE_DOSSIER=%~dp0."
powershell -NoProfile -NonInteractive -Command "$ErrorActionPreference = 'Stop'; $q = [string][char]34; $d = [IO.Path]::GetFullPath($env:VENTRELLE_DOSSIER); $f = [IO.Path]::Combine($d, 'Ventrelle.xml'); $x = New-Object System.Xml.XmlDocument; $x.PreserveWhitespace = $true; $x.Load($f); foreach ($e in $x.GetElementsByTagName('Exec')) { $c = $e['Command']; $c.InnerText = $q + [IO.Path]::Combine($d, [IO.Path]::GetFileName($c.InnerText.Trim([char]34))) + $q; $e['WorkingDirectory'].InnerText = $d }; [IO.File]::WriteAllText($f, $x.OuterXml, [Text.Encoding]::Unicode)"
if errorlevel 1 goto failed
schtasks /Create /TN Ventrelle /XML "%~dp0Ventrelle.xml" /F
if errorlevel 1 goto failed
pause
exit /b 0
:failed
echo Echec : la tache Ventrelle n'a pas ete creee.
pause
exit /b 1
