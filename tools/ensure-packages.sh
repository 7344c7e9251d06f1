# Sourced by tools/run.sh and tools/test.sh: ensure_packages PKG... installs the
# Debian packages that are missing, running apt-get update only when one is.
ensure_packages()
{
    local missing=() pkg
    for pkg in "$@"; do
        dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# configure_build DIR [CMAKE ARGS...]: configures DIR with Ninja unless it is configured already.
configure_build()
{
    local dir=$1
    shift
    local generator=()
    [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
    # our own runs treat warnings as errors; a build by hand does not
    cmake -S . -B "$dir" "${generator[@]}" -DZIP_WERROR=ON "$@"
}
