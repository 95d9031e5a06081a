#!/usr/bin/env bash
# Plays the demo game with the ARMv7 build under qemu, as run_demo.sh plays it natively (the same
# frame-timed pointer and screenshot; it quits right after the screenshot, as every frame under qemu
# is costly), and checks the end: Game_Main returned 0, no allocation left, and a 1280 x 720
# screenshot with the clear colour at (2, 2). With a native build folder it plays the demo there too
# and compares the two screenshots pixel by pixel, unless the emulated rasterizer fails the depth
# check below.
#
# Usage: play_demo.sh <ARMv7 build folder> [<native build folder>]   (both already built)
set -euo pipefail
cd "$(dirname "$0")/../.."
arm=$(cd "$1" && pwd)
native=${2:+$(cd "$2" && pwd)}
sysroot=$(sed -n 's/^OSTRA_ARMV7_SYSROOT:PATH=//p' "$arm/CMakeCache.txt")
out="$arm/demo"
rm -rf "$out"
mkdir -p "$out"

options=(--headless --centre-mouse-after-frames 50 --screenshot-after-frames 60 --quit-after-frames 62 --quit-after 1800)

# play <name> <build folder> <runner...>: writes the demo's folder with that build's tool and plays it.
play() {
  local name=$1 build=$2; shift 2
  mkdir -p "$out/$name-storage"
  "$@" "$build/Tools/DemoGame/ostra-demo-data" "$out/$name-app" > /dev/null
  cp "$build/Managed/OstraEngine.dll" "$out/$name-app/resources/Data/Managed/"
  set +e
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  LD_LIBRARY_PATH="$build/Platform/TvService/gamepad${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$@" "$build/Platform/HostLoader/ostra-host" "${options[@]}" "$out/$name-app" "$out/$name-storage" > "$out/$name.log" 2>&1
  local code=$?
  set -e
  echo "demo ($name): exit code $code, log $out/$name.log"
  return $code
}

status=0
# A hang guard only: a play that never ends must fail the run rather than hold it; the frames
# themselves are counted by the player.
play armv7 "$arm" timeout -k 30 "${OSTRA_ARMV7_DEMO_LIMIT:-3600}" qemu-arm-static -L "$sysroot" || status=1
for line in "host: Game_Main returned 0" "Memory leak report: no allocation left"; do
  if ! grep -q "$line" "$out/armv7.log"; then
    echo "demo (armv7): the log lacks \"$line\""
    status=1
  fi
done
shots=("$out/armv7-storage/screenshot.png")
if [ -n "$native" ]; then
  play native "$native" env || status=1
  shots+=("$out/native-storage/screenshot.png")
fi
# Under qemu, armhf llvmpipe's 24-bit depth test (the depth the player asks for) lets a farther draw
# cover a nearer one, outside the engine: a small GL program shows it. Where it does, the
# screenshots cannot match (the ground covers the sphere, the sky the inset's objects, shadows
# vanish), so the comparison is printed but only the clear colour and size decide.
depth_ok=1
if arm-linux-gnueabihf-gcc -O1 --sysroot="$sysroot" Tools/armv7/depth_check.c -o "$out/depth_check" \
     -L"$sysroot/usr/lib/arm-linux-gnueabihf" -Wl,-rpath-link,"$sysroot/usr/lib/arm-linux-gnueabihf" -lEGL -lGLESv2; then
  qemu-arm-static -L "$sysroot" "$out/depth_check" 24 8 || depth_ok=0
fi
if [ -n "$native" ] && [ $depth_ok = 0 ]; then
  echo "demo: the emulated rasterizer fails the 24-bit depth test; the screenshots are compared for the record only"
  python3 Tools/armv7/compare_screenshots.py "${shots[@]}" || true
  python3 Tools/armv7/compare_screenshots.py "${shots[0]}" || status=1
else
  python3 Tools/armv7/compare_screenshots.py "${shots[@]}" || status=1
fi
exit $status
