#!/usr/bin/env bash
# Builds the player and the host loader, then lets the host play the demo game.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target ostra-host OstraPlayer
mkdir -p out/demo-app out/demo-storage
./build/Platform/HostLoader/ostra-host out/demo-app out/demo-storage | tee out/demo.log
