# Sourced by the ARMv7 scripts: armv7_emulator <ARMv7 build folder> sets the array `emulator` to the
# command the build's tests run programs by (qemu-arm-static with the guest environment and the
# sysroot the build's cache names, as Tools/armv7/toolchain.cmake sets them), and `sysroot`.
armv7_emulator() {
  local cache="$1/CMakeCache.txt" guest_env
  sysroot=$(sed -n 's/^OSTRA_ARMV7_SYSROOT:PATH=//p' "$cache")
  guest_env=$(sed -n 's/^OSTRA_QEMU_GUEST_ENV:INTERNAL=//p' "$cache")
  emulator=(qemu-arm-static ${guest_env:+-E "$guest_env"} -L "$sysroot")
}
