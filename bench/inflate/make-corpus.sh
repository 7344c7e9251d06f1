#!/usr/bin/env bash
# Builds the two archives the inflate benchmark reads, with `zip -6`, in a build
# folder (never commit them):
#   text.zip    text-heavy: headers, Python/Perl modules and unpacked man pages from
#               this machine, plus generated dictionary-like text, repeated (hard
#               links) until TEXT_MB of text (default 400 MB, about 125 MB zipped)
#   binary.zip  binary-heavy: executables and shared libraries from /usr/bin and
#               /usr/lib until BIN_MB (default 320 MB, about 110 MB zipped)
# Usage: bench/inflate/make-corpus.sh [OUTDIR]   (default build-inflate/corpus)
set -euo pipefail

out=${1:-build-inflate/corpus}
mkdir -p "$out"
out=$(cd "$out" && pwd)
text_bytes=$(( ${TEXT_MB:-400} * 1000000 ))
bin_bytes=$(( ${BIN_MB:-320} * 1000000 ))

if [ ! -s "$out/text.zip" ]; then
    stage=$out/text-stage
    rm -rf "$stage"
    mkdir -p "$stage/0/man"
    find /usr/include /usr/lib/python3* /usr/share/perl* -type f \
        \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.py' -o -name '*.pm' -o -name '*.pl' \
           -o -name '*.txt' -o -name '*.c' \) -size -4M -print0 2>/dev/null |
        xargs -0 cp --parents -t "$stage/0" 2>/dev/null || true
    find /usr/share/man -name '*.gz' -type f -print0 2>/dev/null |
        while IFS= read -r -d '' f; do
            zcat "$f" > "$stage/0/man/$(basename "$f" .gz)" 2>/dev/null || true
        done
    # Dictionary-like text: generated words in lines of varying length.
    awk 'BEGIN {
        srand(1);
        split("ka lo mi ne ru sa te vo ba di fe gu hi jo ku la ma no pe qu ri so tu va we xi yo zu", syl, " ");
        for (line = 0; line < 400000; ++line) {
            n = 3 + int(rand() * 12); s = "";
            for (w = 0; w < n; ++w) {
                k = 1 + int(rand() * 3); word = "";
                for (j = 0; j < k; ++j) word = word syl[1 + int(rand() * 29)];
                s = s (w ? " " : "") word;
            }
            print s;
        }
    }' > "$stage/0/words.txt"
    size=$(du -sb "$stage/0" | cut -f1)
    copies=$(( (text_bytes + size - 1) / size ))
    for (( i = 1; i < copies; ++i )); do
        cp -al "$stage/0" "$stage/$i"
    done
    (cd "$stage" && zip -6 -q -r "$out/text.zip" .)
    rm -rf "$stage"
fi

if [ ! -s "$out/binary.zip" ]; then
    list=$out/binary.list
    : > "$list"
    total=0
    while IFS= read -r -d '' f; do
        s=$(stat -c %s "$f")
        echo "$f" >> "$list"
        total=$(( total + s ))
        [ "$total" -ge "$bin_bytes" ] && break
    done < <(find /usr/bin /usr/lib/x86_64-linux-gnu /usr/lib -maxdepth 1 -type f -size +16k -print0 2>/dev/null |
             sort -z)
    zip -6 -q "$out/binary.zip" -@ < "$list"
    rm -f "$list"
fi

ls -l "$out"/text.zip "$out"/binary.zip
