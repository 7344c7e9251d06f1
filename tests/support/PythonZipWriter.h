// The Python script with which peer tests have zipfile write archives:
// `python3 -c SCRIPT OUT METHOD UNSEEKABLE` archives the current folder (folders
// too, in sorted order) into OUT with compression METHOD (0, 8, 12, 14, ...);
// UNSEEKABLE 1 writes through a file object that cannot seek, which makes
// zipfile set flag bit 3 and write data descriptors.
#pragma once

namespace ziptest {

inline constexpr const char* PythonZipWriter = R"(
import os, sys, zipfile
class Unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
out, method, unseekable = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
target = open(out, "wb")
with zipfile.ZipFile(Unseekable(target) if unseekable else target, "w", method) as z:
    for root, dirs, files in sorted(os.walk(".")):
        dirs.sort()
        for d in dirs:
            z.write(os.path.join(root, d)[2:])
        for f in sorted(files):
            z.write(os.path.join(root, f)[2:])
target.close()
)";

} // namespace ziptest
