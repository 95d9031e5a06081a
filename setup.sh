#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Does nothing when they are all present; runs apt-get update only when something is missing (or the
# armhf architecture was just added).
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libssl-dev liblz4-dev liblzma-dev
  clang libclang-rt-14-dev ccache lld
  libmonoboehm-2.0-dev libmono-2.0-dev mono-mcs mono-runtime-boehm
  libsdl1.2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri xvfb xauth
  libpng-dev libjpeg62-turbo-dev libstb-dev libtinyxml-dev rapidjson-dev libcurl4-openssl-dev libenet-dev lzma-dev openssl curl
  flex bison libxxhash-dev libglu1-mesa-dev
  valgrind
  libsndfile1-dev libvorbis-dev libmpg123-dev libopenmpt-dev
  libmp3lame-dev
  libfreetype-dev fonts-dejavu-core
  libbox2d-dev
  libbullet-dev
  librecast-dev
  g++-arm-linux-gnueabihf qemu-user-static
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# The TV build's sysroot is made of Debian's armhf packages (Tools/armv7/make_sysroot.sh fetches them
# without installing them): apt must know the architecture's package lists.
update=0
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  echo "setup: adding the armhf architecture"
  $SUDO dpkg --add-architecture armhf
  update=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ $update -eq 1 ]; then
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
