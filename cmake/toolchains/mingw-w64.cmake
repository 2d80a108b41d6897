# 64-bit Windows with Debian's mingw-w64. The posix-threads compilers: std::thread, std::mutex
# and std::condition_variable need them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DELVOX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DELVOX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DELVOX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DELVOX_MINGW_TRIPLE}-windres)

# Headers, libraries and packages of the target only; programs (juceaide, windres) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${DELVOX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# JUCE's module units hold more sections than plain COFF allows.
set(CMAKE_C_FLAGS_INIT "-Wa,-mbig-obj")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")
