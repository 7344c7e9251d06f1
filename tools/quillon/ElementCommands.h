// quillon info and quillon extract: the UnZip element driven through links by
// small console elements, as a program's container drives it.
#pragma once

// Prints the detail line of every entry, then the summary line. Exit status 1
// (and the failure text on standard error) when the archive cannot be listed.
int RunInfo(const char* archive);
// Extracts every entry below folder, with a progress bar on standard error when
// that is a terminal. Exit status 0 only when every entry was written.
int RunExtract(const char* archive, const char* folder);
