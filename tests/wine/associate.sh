# Sourced by run.sh (the wine session running): tools/windows/associate.cmd offers
# unzipview.exe in "Open with" of the ZIP-based types for the current user, as the
# registry shows it, and /remove takes the offer back.
echo "== the optional file association (tools/windows/associate.cmd)"
assoc_query() { "$WINE" reg query "$1" 2>/dev/null | tr -d '\r'; }
"$WINE" cmd /c "$(winpath tools/windows/associate.cmd)" "$(winpath "$bin/unzipview.exe")" >/dev/null 2>&1
command=$(assoc_query 'HKCU\Software\Classes\Quillon.Archive\shell\open\command')
if [[ $command == *"$(winpath "$bin/unzipview.exe")\" \"%1\""* ]]; then
    echo "ok   the open command starts unzipview.exe with the file"
else
    echo "FAIL the open command: $command"
    exit 1
fi
for type in .zip .jar .epub .docx .cbz; do
    if ! assoc_query "HKCU\\Software\\Classes\\$type\\OpenWithProgids" | grep -q Quillon.Archive; then
        echo "FAIL $type does not offer unzipview"
        exit 1
    fi
done
echo "ok   .zip, .jar, .epub, .docx and .cbz offer it in Open with"
"$WINE" cmd /c "$(winpath tools/windows/associate.cmd)" /remove >/dev/null 2>&1
if assoc_query 'HKCU\Software\Classes\Quillon.Archive' | grep -q Quillon || \
   assoc_query 'HKCU\Software\Classes\.zip\OpenWithProgids' | grep -q Quillon.Archive; then
    echo "FAIL /remove left the association"
    exit 1
fi
echo "ok   /remove takes it back"
