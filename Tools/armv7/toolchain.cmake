# The TV's processor: 32-bit ARMv7-A with NEON and hard float, Debian's arm-linux-gnueabihf cross
# compiler, the libraries from the armhf sysroot Tools/armv7/make_sysroot.sh unpacks (OSTRA_ARMV7_SYSROOT,
# by default build-armv7/sysroot of the source tree). Programs built here run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

if(NOT OSTRA_ARMV7_SYSROOT)
  get_filename_component(OSTRA_ARMV7_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../../build-armv7/sysroot" ABSOLUTE)
endif()
set(OSTRA_ARMV7_SYSROOT "${OSTRA_ARMV7_SYSROOT}" CACHE PATH "The armhf sysroot (Tools/armv7/make_sysroot.sh)")
# The try-compile projects see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OSTRA_ARMV7_SYSROOT)
set(root "${OSTRA_ARMV7_SYSROOT}")

# The cross compiler keeps its own C library; the sysroot's headers come after the compiler's, so
# that they add the libraries' headers and never replace the C or C++ library's.
# -Wno-psabi: the notes on an argument-passing change of GCC 10 concern code built by older compilers.
set(arch_flags "-march=armv7-a -mfpu=neon -mfloat-abi=hard -Wno-psabi")
set(include_flags "-idirafter ${root}/usr/include/arm-linux-gnueabihf -idirafter ${root}/usr/include")
set(CMAKE_C_FLAGS_INIT "${arch_flags} ${include_flags}")
set(CMAKE_CXX_FLAGS_INIT "${arch_flags} ${include_flags}")
set(link_flags "")
foreach(dir lib/arm-linux-gnueabihf usr/lib/arm-linux-gnueabihf usr/lib)
  string(APPEND link_flags " -L${root}/${dir} -Wl,-rpath-link,${root}/${dir}")
endforeach()
# SDL's sound library finds its private part through its own run path, which the linker does not
# take inside the sysroot.
string(APPEND link_flags " -Wl,-rpath-link,${root}/usr/lib/arm-linux-gnueabihf/pulseaudio")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")

# Libraries and headers from the sysroot only; programs (flex, bison, mcs, python3) from the machine.
set(CMAKE_FIND_ROOT_PATH "${root}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${root}")
set(ENV{PKG_CONFIG_LIBDIR} "${root}/usr/lib/arm-linux-gnueabihf/pkgconfig:${root}/usr/lib/pkgconfig:${root}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Test programs, and the build's own runs of them, go through qemu with the sysroot as the loader's root.
# Under qemu they draw with Mesa's softpipe, not llvmpipe: the emulated llvmpipe's JIT-ed code gets
# depth tests, depth textures, skies, grabs, point lights and shadows wrong (Tools/armv7/depth_check.c;
# see the README), softpipe under qemu draws what softpipe draws natively. Only the emulated runs set
# this; Tools/armv7/emulator.sh reads it from the build's cache for the scripts.
find_program(OSTRA_QEMU_ARM qemu-arm-static REQUIRED)
set(OSTRA_QEMU_GUEST_ENV "GALLIUM_DRIVER=softpipe" CACHE INTERNAL "Environment of every program run under qemu")
set(CMAKE_CROSSCOMPILING_EMULATOR "${OSTRA_QEMU_ARM};-E;${OSTRA_QEMU_GUEST_ENV};-L;${root}")
