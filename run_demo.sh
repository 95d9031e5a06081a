#!/usr/bin/env bash
# Builds the player, the host loader and the demo-data tool, writes the demo game's data folder,
# lets the host play it headless (after the 4.5 s splash), centres the mouse pointer at frame 50
# (so the software cursor shows in the middle of the screenshot at frame 60), presses the remote's
# OK key at frame 70 and holds its left key for 60 frames from frame 80 (the demo script logs
# both), clicks the immediate-mode button "Press" at (120, 48) at frame 90 (DemoGUI logs it),
# quits through Quit() from a host thread at frame 150, and says how it ended and where the log
# and the screenshot are. Everything comes at frames the game played, so a slow or loaded machine
# shows the same picture; the 600 s quit only guards against a hang.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "${OSTRA_JOBS:-$(nproc)}" --target ostra-host OstraPlayer ostra-demo-data OstraEngineAssembly OstraGamepadClient
rm -rf out/demo-app out/demo-storage
mkdir -p out/demo-storage
# OSTRA_DEMO_SHADOWS=0 writes the demo with its quality level's shadows off.
OSTRA_DEMO_SHADOWS="${OSTRA_DEMO_SHADOWS:-1}" ./build/Tools/DemoGame/ostra-demo-data out/demo-app
# The game ships the engine's managed assembly beside its own scripts.
cp build/Managed/OstraEngine.dll out/demo-app/resources/Data/Managed/
# The sound goes to SDL's disk writer unless a driver is chosen: the file holds the 440 Hz tone
# (0.25 s), then, 0.5 s after its onset, the 880 Hz one at half its level.
if [ -z "${SDL_AUDIODRIVER:-}" ]; then
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$PWD/out/demo-storage/demo-audio.raw" SDL_DISKAUDIODELAY=20
fi
set +e
# The stand-in of the TV's gamepad library is found where the TV's own would be: on the library path.
LD_LIBRARY_PATH="$PWD/build/Platform/TvService/gamepad${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  ./build/Platform/HostLoader/ostra-host --headless --centre-mouse-after-frames 50 --screenshot-after-frames 60 \
    --key-after-frames 70 354 --hold-key-after-frames 80 349 60 --click-after-frames 90 120 48 --quit-after-frames 150 --quit-after 600 "$PWD/out/demo-app" "$PWD/out/demo-storage" \
  2>&1 | tee out/demo.log
code=${PIPESTATUS[0]}
set -e
echo "demo: Game_Main's exit code (as the process reports it): $code"
echo "demo: log: out/demo.log"
echo "demo: screenshot (when the graphics device took one): out/demo-storage/screenshot.png"
if [ "${SDL_AUDIODRIVER:-}" = disk ]; then
  echo "demo: sound (16-bit stereo at 48000 Hz): out/demo-storage/demo-audio.raw"
fi
