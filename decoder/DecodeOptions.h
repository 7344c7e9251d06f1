// How an extraction decodes: choices that never change a result, passed with
// each extraction (never set for the whole process), so that tests can compare
// the fast loops with the plain decoder on any thread at any time.
#pragma once

struct TDecodeOptions {
    // Inflate's fast loops: the wide bit buffer, stored bytes moved in one piece
    // and ZipExtractEntryInMemory's memory loop. Off leaves the plain decoder alone.
    bool FastLoops = true;
    // The memory loop may use the processor's BMI/BMI2 instructions where it has
    // them; off keeps it to the portable loop that other processors run.
    bool Bmi2 = true;
};
