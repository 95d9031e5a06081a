#!/usr/bin/env bash
# Plays the demo game with the ARMv7 build under qemu, as run_demo.sh plays it natively (the same
# frame-timed pointer and screenshot; it quits right after the screenshot, as every frame under qemu
# is costly), and checks the end: Game_Main returned 0, no allocation left, and a 1280 x 720
# screenshot with the clear colour at (2, 2). With a native build folder it plays the demo there too
# and compares the two screenshots pixel by pixel. Both plays draw with Mesa's softpipe: the emulated
# llvmpipe draws some pixels wrongly (see the README), softpipe under qemu draws what it draws natively,
# so both screenshots come from the same rasterizer and any difference is the ARM build's. qemu runs
# with the emulator command of the build's tests (Tools/armv7/emulator.sh) and passes the variable on.
#
# Usage: play_demo.sh <ARMv7 build folder> [<native build folder>]   (both already built)
set -euo pipefail
cd "$(dirname "$0")/../.."
arm=$(cd "$1" && pwd)
native=${2:+$(cd "$2" && pwd)}
source Tools/armv7/emulator.sh
armv7_emulator "$arm"
out="$arm/demo"
rm -rf "$out"
mkdir -p "$out"

# The seconds are a hang guard only (the actions count frames); a loaded machine takes half an hour
# under qemu.
limit=${OSTRA_ARMV7_DEMO_LIMIT:-3600}
options=(--headless --centre-mouse-after-frames 50 --screenshot-after-frames 60 --quit-after-frames 62 --quit-after "$limit")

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
play armv7 "$arm" timeout -k 30 $((limit + 300)) env GALLIUM_DRIVER=softpipe "${emulator[@]}" || status=1
for line in "host: Game_Main returned 0" "Memory leak report: no allocation left"; do
  if ! grep -q "$line" "$out/armv7.log"; then
    echo "demo (armv7): the log lacks \"$line\""
    status=1
  fi
done
shots=("$out/armv7-storage/screenshot.png")
if [ -n "$native" ]; then
  play native "$native" env GALLIUM_DRIVER=softpipe || status=1
  shots+=("$out/native-storage/screenshot.png")
fi
# The emulated rasterizer's depth test apart from the engine, as the play ran it: where it fails
# (as llvmpipe's does under qemu), the screenshots cannot match, and this says why.
if arm-linux-gnueabihf-gcc -O1 --sysroot="$sysroot" Tools/armv7/depth_check.c -o "$out/depth_check" \
     -L"$sysroot/usr/lib/arm-linux-gnueabihf" -Wl,-rpath-link,"$sysroot/usr/lib/arm-linux-gnueabihf" -lEGL -lGLESv2; then
  GALLIUM_DRIVER=softpipe "${emulator[@]}" "$out/depth_check" 24 8 || { echo "demo: the emulated rasterizer fails the 24-bit depth test"; status=1; }
fi
python3 Tools/armv7/compare_screenshots.py "${shots[@]}" || status=1
exit $status
