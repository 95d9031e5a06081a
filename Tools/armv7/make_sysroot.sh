#!/usr/bin/env bash
# Makes the ARMv7 (armhf) sysroot the TV build links against and qemu runs in: Debian 12's own armhf
# packages of every library the build links, with their run-time dependencies, fetched with
# apt-get download and unpacked with dpkg-deb -x. Nothing is installed on the machine, so the amd64
# development packages stay (the armhf -dev packages of Mono and SDL cannot be installed beside them).
# Does nothing when the sysroot already holds the packages' current versions.
#
# Usage: make_sysroot.sh <sysroot folder>
set -euo pipefail

sysroot=${1:?usage: make_sysroot.sh <sysroot folder>}
mkdir -p "$sysroot"
sysroot=$(cd "$sysroot" && pwd)
debs="$sysroot.debs"
stamp="$sysroot/.packages"

if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  echo "make_sysroot: the armhf architecture is not enabled (setup.sh enables it)" >&2
  exit 1
fi

# What the build links or the tests load (Mesa's software rasteriser, and the class libraries' native
# part, libmono-native, among them).
wanted=(
  libc6 libstdc++6 libgcc-s1
  libmonoboehm-2.0-dev libmono-2.0-dev libmonoboehm-2.0-1 mono-runtime-common
  libsdl1.2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libpng-dev libjpeg62-turbo-dev zlib1g-dev liblz4-dev liblzma-dev libfreetype-dev
  libcurl4-openssl-dev libenet-dev libssl-dev libtinyxml-dev libxxhash-dev libglu1-mesa-dev
  libsndfile1-dev libvorbis-dev libmpg123-dev libopenmpt-dev
  libbullet-dev
  libgtest-dev libgmock-dev
)
# Dependencies that are programs (the runtime's binutils among them) or the C library's development
# files: the cross compiler brings its own C library headers and link scripts (those of libc6-dev name
# absolute paths).
unwanted='^(binutils.*|libbinutils|libctf.*|libgprofng0|libjansson4|dpkg|install-info|tar|pkg-config|pkgconf|pkgconf-bin|python3.*|libpython3.*|libglib2\.0-bin|libglib2\.0-dev-bin|libc-dev-bin|libc6-dev|libcrypt-dev|linux-libc-dev|rpcsvc-proto|libnsl-dev|libtirpc-dev)$'

args=()
for p in "${wanted[@]}"; do args+=("$p:armhf"); done
mapfile -t packages < <(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
                          --no-breaks --no-replaces --no-enhances "${args[@]}" |
                        grep -v '^ ' | grep ':armhf$' | sed 's/:armhf$//' | grep -Ev "$unwanted" | sort -u)

# One line per package file (name_version_armhf.deb): the sysroot is current when the list is the same.
mapfile -t uris < <(cd /tmp && apt-get download --print-uris "${packages[@]/%/:armhf}" | sort)
list=$(printf '%s\n' "${uris[@]}" | awk '{print $2}')
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$list" ]; then
  exit 0
fi

echo "make_sysroot: fetching ${#packages[@]} armhf packages into $sysroot"
mkdir -p "$debs"
(cd "$debs" && for line in "${uris[@]}"; do
   file=$(echo "$line" | awk '{print $2}')
   [ -f "$file" ] || echo "$line"
 done | awk '{print $2}' | sed 's/_.*//' | sed 's/$/:armhf/' | xargs -r apt-get download -q 2>&1 |
   grep -v "^W: Download is performed unsandboxed" || true)

rm -rf "$sysroot"
mkdir -p "$sysroot"
while read -r file; do
  dpkg-deb -x "$debs/$file" "$sysroot"
done <<< "$list"

# Symbolic links that name absolute paths would leave the sysroot for the build machine's own files.
find "$sysroot" -type l -lname '/*' | while read -r link; do
  target=$(readlink "$link")
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
done
echo "$list" > "$stamp"
echo "make_sysroot: done"
