#!/usr/bin/env bash
# Builds the player, the host loader and the demo-data tool, writes the demo game's data folder,
# lets the host play it headless for a few seconds (past the 4.5 s splash), presses the remote's OK
# key once and holds its right key for half a second (the demo script logs both), centres the mouse
# pointer before the screenshot (so the software cursor shows in the middle), quits through
# Quit() from a host thread, and says how it ended and where the log and the screenshot are.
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
set +e
# The stand-in of the TV's gamepad library is found where the TV's own would be: on the library path.
LD_LIBRARY_PATH="$PWD/build/Platform/TvService/gamepad${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  ./build/Platform/HostLoader/ostra-host --headless --centre-mouse-after 5 --screenshot-after 5.5 --key-after 6 354 --hold-key-after 6.2 349 0.5 --quit-after 7 "$PWD/out/demo-app" "$PWD/out/demo-storage" \
  2>&1 | tee out/demo.log
code=${PIPESTATUS[0]}
set -e
echo "demo: Game_Main's exit code (as the process reports it): $code"
echo "demo: log: out/demo.log"
echo "demo: screenshot (when the graphics device took one): out/demo-storage/screenshot.png"
