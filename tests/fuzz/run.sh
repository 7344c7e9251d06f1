#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) in build-fuzz/ and runs
# each for a bounded time on a copy of its seeds (and the saved crashers), so the
# repository is not modified. Fails on any crash, leak, timeout or memory blow-up.
#   FUZZ_SECONDS          fuzzing time of fuzz_zip (default 60)
#   FUZZ_INFLATE_SECONDS  fuzzing time of fuzz_inflate (default 30)
#   FUZZ_METHODS_SECONDS  fuzzing time of fuzz_methods (default 30)
#   FUZZ_CRYPTO_SECONDS   fuzzing time of fuzz_crypto (default 30)
#   QUILLON_BUILD  build folder prefix (default build): the fuzz build is $QUILLON_BUILD-fuzz
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/ensure-packages.sh
ensure_packages clang libclang-rt-14-dev cmake ninja-build libgtest-dev libbz2-dev liblzma-dev libzstd-dev zstd p7zip-full \
    libssl-dev

build=${QUILLON_BUILD:-build}-fuzz
seconds=${FUZZ_SECONDS:-60}
inflateSeconds=${FUZZ_INFLATE_SECONDS:-30}

CC=clang CXX=clang++ configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIP_FUZZ=ON -DZIP_SANITIZE=
cmake --build "$build" -j2 --target fuzz_zip fuzz_inflate fuzz_methods

work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp tests/fuzz/corpus/* "$work/corpus/"
find tests/data/regress -type f ! -name README.md -exec cp {} "$work/corpus/" \;

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "fuzzing for ${seconds}s; crashers would go to $work/artifacts/"
# An entry declared 1 GiB or more may ask for a Zstandard window of 2 GiB: the
# allocation is allowed (-malloc_limit_mb), the memory touched stays within the
# RSS limit.
if ! "$build/bin/fuzz_zip" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=4096 -timeout=10 \
    -dict=tests/fuzz/zip.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus"; then
    echo "fuzz_zip found a fault; the input is in $work/artifacts/" >&2
    echo "keep it in tests/data/regress/ so that RegressTest replays it" >&2
    exit 1
fi

# fuzz_inflate: inflate's fast paths against the plain decoder. Seeds: zlib streams of
# text and binary at several levels, each after the 4 bytes that shape its entry.
mkdir -p "$work/inflate-corpus"
python3 - "$work/inflate-corpus" <<'PY'
import os, sys, zlib
out = sys.argv[1]
text = b"".join(b"the window of %d bytes and a match %d back\n" % (i, i * 7 % 300) for i in range(900))
binary = bytes((i * 2654435761 >> 13) & 0xFF for i in range(20000)) + bytes(3000)
for name, data in (("text", text), ("binary", binary), ("short", b"hello, hello, hello")):
    for level in (1, 6, 9):
        for mode in (0x00, 0x05, 0x40, 0x83):
            c = zlib.compressobj(level, zlib.DEFLATED, -15)
            stream = c.compress(data) + c.flush()
            with open(os.path.join(out, "%s-%d-%02x" % (name, level, mode)), "wb") as f:
                f.write(bytes([mode, len(data) & 0xFF, len(data) >> 8 & 0xFF, 0x10]) + stream)
PY
echo "fuzzing inflate's fast paths for ${inflateSeconds}s; crashers would go to $work/artifacts/"
if ! "$build/bin/fuzz_inflate" -max_total_time="$inflateSeconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/inflate-corpus"; then
    echo "fuzz_inflate found a difference between inflate's paths; the input is in $work/artifacts/" >&2
    exit 1
fi

# fuzz_methods: deflate64, the library-backed methods and PPMd, each entry's data
# after 4 bytes whose first chooses the method (low 3 bits: deflate64, bzip2, LZMA,
# Zstandard, xz, PPMd; bit 3: LZMA's end marker). Seeds: text and binary compressed by each.
methodsSeconds=${FUZZ_METHODS_SECONDS:-30}
mkdir -p "$work/methods-corpus"
python3 - "$work/methods-corpus" <<'PY'
import bz2, lzma, os, subprocess, sys, tempfile, zipfile
out = sys.argv[1]
text = b"".join(b"entry %d of the archive, %d bytes back\n" % (i, i * 13 % 500) for i in range(700))
binary = bytes((i * 2654435761 >> 11) & 0xFF for i in range(9000)) + bytes(2000)
def seed(name, mode, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([mode, 0, 0, 0]) + data)
filters = [{"id": lzma.FILTER_LZMA1, "preset": 6, "dict_size": 1 << 16}]
props = lzma._encode_filter_properties(filters[0])
for name, data in (("text", text), ("binary", binary)):
    seed("bzip2-" + name, 1, bz2.compress(data, 1))
    seed("lzma-" + name, 2 | 8, bytes([9, 20, 5, 0]) + props + lzma.compress(data, format=lzma.FORMAT_RAW, filters=filters))
    seed("xz-" + name, 4, lzma.compress(data, format=lzma.FORMAT_XZ, preset=1))
    seed("zstd-" + name, 3, subprocess.run(["zstd", "-q", "-c"], input=data, stdout=subprocess.PIPE, check=True).stdout)
    # deflate64 and PPMd (orders 2 and 8, restarting and cutting off) as 7-Zip
    # writes them, the data taken out of its archive
    for seedName, mode, options in (("deflate64", 0, ["-mm=Deflate64"]), ("ppmd-o2", 5, ["-mm=PPMd", "-mo=2"]),
                                    ("ppmd-o8", 5, ["-mm=PPMd", "-mx=9", "-mo=8", "-mmem=1m"])):
        with tempfile.TemporaryDirectory() as stage:
            with open(os.path.join(stage, "f"), "wb") as f:
                f.write(data * 8)  # repeats more than 32 KiB back
            subprocess.run(["7z", "a", "-tzip"] + options + ["a.zip", "f"], cwd=stage, check=True,
                           stdout=subprocess.DEVNULL)
            with open(os.path.join(stage, "a.zip"), "rb") as f:
                archive = f.read()
            info = zipfile.ZipFile(os.path.join(stage, "a.zip")).infolist()[0]
            start = info.header_offset + 30 + int.from_bytes(archive[info.header_offset + 26:info.header_offset + 28], "little") \
                + int.from_bytes(archive[info.header_offset + 28:info.header_offset + 30], "little")
            seed(seedName + "-" + name, mode, archive[start:start + info.compress_size])
PY
echo "fuzzing deflate64, the library-backed methods and PPMd for ${methodsSeconds}s; crashers would go to $work/artifacts/"
if ! "$build/bin/fuzz_methods" -max_total_time="$methodsSeconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/methods-corpus"; then
    echo "fuzz_methods found a fault or a difference between the ways of extracting; the input is in $work/artifacts/" >&2
    exit 1
fi

# fuzz_crypto: archives extracted with the password "fuzz". Seeds: 7-Zip's traditional
# cipher and AES of each strength over deflate, store and bzip2, and Info-ZIP's
# traditional cipher with data descriptors.
cryptoSeconds=${FUZZ_CRYPTO_SECONDS:-30}
mkdir -p "$work/crypto-corpus/src"
seq 1 400 | sed 's/$/ lines of an encrypted entry/' >"$work/crypto-corpus/src/text.txt"
printf 'short' >"$work/crypto-corpus/src/short.txt"
for seed in ZipCrypto:Deflate ZipCrypto:Copy AES128:Deflate AES192:BZip2 AES256:Copy AES256:Deflate; do
    (cd "$work/crypto-corpus/src" &&
        7z a -tzip -pfuzz -mem="${seed%%:*}" -mm="${seed##*:}" "../${seed%%:*}-${seed##*:}.zip" . >/dev/null)
done
(cd "$work/crypto-corpus/src" && zip -q -P fuzz ../infozip.zip text.txt short.txt)
rm -r "$work/crypto-corpus/src"
cmake --build "$build" -j2 --target fuzz_crypto
echo "fuzzing encrypted entries for ${cryptoSeconds}s; crashers would go to $work/artifacts/"
if ! "$build/bin/fuzz_crypto" -max_total_time="$cryptoSeconds" -rss_limit_mb=2048 -timeout=10 \
    -dict=tests/fuzz/zip.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/crypto-corpus"; then
    echo "fuzz_crypto found a fault; the input is in $work/artifacts/" >&2
    exit 1
fi

# fuzz_names: the writer's path rules. Seeds: names that tried to leave the folder.
namesSeconds=${FUZZ_NAMES_SECONDS:-20}
mkdir -p "$work/names-corpus"
printf 'a\\b\\c.txt' >"$work/names-corpus/plain"
printf '..\0\\..\0\\PWNED.txt' >"$work/names-corpus/nul"
printf 'a\\..\\..\\x' >"$work/names-corpus/up"
printf '\\etc\\passwd' >"$work/names-corpus/absolute"
printf 'a/../../x' >"$work/names-corpus/slash"
printf 'sub\\CON\\aux.txt' >"$work/names-corpus/device"
cmake --build "$build" -j2 --target fuzz_names
echo "fuzzing the writer's path rules for ${namesSeconds}s; crashers would go to $work/artifacts/"
if ! "$build/bin/fuzz_names" -max_total_time="$namesSeconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/names-corpus"; then
    echo "fuzz_names found a path that leaves the destination; the input is in $work/artifacts/" >&2
    exit 1
fi
