# A process's peak resident memory, read from /proc (no accessibility client needed).


def peak_kib(process):
    """The process's peak resident memory so far (VmHWM), in KiB."""
    with open("/proc/%d/status" % process.pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0
