# Sourced by run.sh (which sets WINE, bin, work and winpath): quillon.exe reads
# archives that 7z (AES-256) and zip (the traditional cipher) encrypt, with the
# password from -P and from a file (CNG's primitives for AES), and a wrong
# password fails with exit code 1 and its message.
echo "== quillon.exe: encrypted entries"
crypt=$work/encryption
rm -rf "$crypt"
mkdir -p "$crypt/src/sub"
seq 1 3000 | sed 's/$/ lines of a secret text/' >"$crypt/src/text.txt"
head -c 20000 /dev/urandom >"$crypt/src/sub/noise.bin"
(cd "$crypt/src" && 7z a -tzip -p'pass word' -mem=AES256 ../aes256.zip . >/dev/null &&
    zip -q -r -P 'pass word' ../zipcrypto.zip .)
printf 'pass word\r\n' >"$crypt/password.txt"
for archive in aes256 zipcrypto; do
    echo "-- $archive.zip"
    timeout 120 "$WINE" "$bin/quillon.exe" test -P 'pass word' "$(winpath "$crypt/$archive.zip")"
    rm -rf "$crypt/out"
    timeout 120 "$WINE" "$bin/quillon.exe" extract -q --password-file "$(winpath "$crypt/password.txt")" \
        "$(winpath "$crypt/$archive.zip")" "$(winpath "$crypt/out")"
    cmp "$crypt/src/text.txt" "$crypt/out/text.txt"
    cmp "$crypt/src/sub/noise.bin" "$crypt/out/sub/noise.bin"
    status=0
    errors=$(timeout 120 "$WINE" "$bin/quillon.exe" test -q -P wrong "$(winpath "$crypt/$archive.zip")" 2>&1) ||
        status=$?
    # the traditional check is one byte: one wrong password in 256 passes it
    if [ "$status" != 1 ] || ! grep -q 'text.txt: wrong password' <<<"$errors"; then
        echo "a wrong password for $archive.zip gave exit code $status and: $errors" >&2
        exit 1
    fi
done
