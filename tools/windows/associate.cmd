@echo off
rem Makes unzipview.exe an "Open with" choice for ZIP archives and the formats that
rem are ZIP archives under another name, for the current user only (HKCU: no
rem administrator rights; nothing of the system's own choices changes).
rem   associate.cmd [PATH\unzipview.exe]   offer it (default: unzipview.exe beside this script)
rem   associate.cmd /remove                take the offer back
setlocal
set "progid=Quillon.Archive"
set "classes=HKCU\Software\Classes"
set "types=.zip .jar .war .ear .apk .aar .whl .epub .docx .xlsx .pptx .odt .ods .odp .xpi .cbz"

if /i "%~1"=="/remove" goto remove

set "program=%~1"
if "%program%"=="" set "program=%~dp0unzipview.exe"
if not exist "%program%" (
    echo associate: "%program%" is not there; give the path of unzipview.exe. 1>&2
    exit /b 1
)
for %%P in ("%program%") do set "program=%%~fP"

reg add "%classes%\%progid%" /ve /d "ZIP archive" /f >nul
if errorlevel 1 goto failed
reg add "%classes%\%progid%\DefaultIcon" /ve /d "\"%program%\",0" /f >nul
if errorlevel 1 goto failed
reg add "%classes%\%progid%\shell\open\command" /ve /d "\"%program%\" \"%%1\"" /f >nul
if errorlevel 1 goto failed
for %%T in (%types%) do (
    reg add "%classes%\%%T\OpenWithProgids" /v "%progid%" /t REG_NONE /f >nul
    if errorlevel 1 goto failed
)
echo unzipview is offered in "Open with" for %types%
exit /b 0

:remove
reg delete "%classes%\%progid%" /f >nul 2>&1
for %%T in (%types%) do (
    reg delete "%classes%\%%T\OpenWithProgids" /v "%progid%" /f >nul 2>&1
)
echo unzipview is no longer offered in "Open with"
exit /b 0

:failed
echo associate: the registry could not be written. 1>&2
exit /b 1
