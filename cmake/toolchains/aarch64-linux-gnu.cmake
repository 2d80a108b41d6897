# 64-bit ARM Linux with Debian's cross compiler (crossbuild-essential-arm64) and the arm64
# development packages installed beside the native ones (multiarch). Programs that the build runs
# (the LV2 Turtle writer) and the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(DELVOX_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${DELVOX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DELVOX_CROSS_TRIPLE}-g++)

# Multiarch: the target's libraries are in /usr/lib/aarch64-linux-gnu, its pkg-config files beside
# them, headers shared in /usr/include. Programs (juceaide, objcopy's copy, qemu) are the host's.
set(CMAKE_LIBRARY_ARCHITECTURE ${DELVOX_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${DELVOX_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(PKG_CONFIG_EXECUTABLE ${DELVOX_CROSS_TRIPLE}-pkg-config CACHE FILEPATH "")

# The arm64 binaries run on this machine through qemu's user-mode emulator; multiarch puts the
# arm64 loader where the binaries look for it.
find_program(DELVOX_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${DELVOX_QEMU_AARCH64}")
