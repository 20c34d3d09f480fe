#!/usr/bin/env bash
# Installs the Debian packages Quendrix needs to build and test, when missing.
set -euo pipefail

# file: CPack finds the programs whose libraries make the package's
# dependencies with it; git: the formatting check lists the sources with it;
# curl: the transfer benchmark times it as a plain client; flac, vorbis-tools:
# the media tests make their FLAC and Ogg files with them.
packages=(g++ cmake make pkg-config qt6-base-dev libgtest-dev libgmock-dev
          libbenchmark-dev libsodium-dev libtag1-dev lame flac vorbis-tools xvfb xauth curl
          clang libclang-rt-14-dev
          dpkg-dev file desktop-file-utils appstream clang-format clang-tidy git lintian)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
