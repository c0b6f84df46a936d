#!/usr/bin/env bash
# Installs every Debian package the build and the tests need.
# Idempotent: does nothing when everything is present.
# (The fonts are committed under resources/fonts; no font package is needed.)
set -euo pipefail

packages=(
    cmake ninja-build g++ lld pkg-config
    juce-modules-source libhidapi-dev libxcursor-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils imagemagick openbox xdotool
    nlohmann-json3-dev clang-14 libclang-rt-14-dev
    python3 python3-reportlab poppler-utils curl
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    # without root and without sudo nothing can be installed: say what is missing and stop
    needs_root() {
        echo "These packages are missing and could not be installed here:" >&2
        echo "  ${missing[*]}" >&2
        echo "Installing them needs root: ask an administrator to install them, for example with" >&2
        echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    }
    echo "Installing: ${missing[*]}"
    SUDO=()
    if [ "$(id -u)" != "0" ]; then
        command -v sudo >/dev/null 2>&1 || needs_root
        # no terminal to ask for a password on
        [ -t 0 ] || sudo -n true 2>/dev/null || needs_root
        SUDO=(sudo)
    fi
    "${SUDO[@]}" apt-get update -q || needs_root
    # through env, so that sudo's cleaned environment still gets the setting
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}" || needs_root
fi
