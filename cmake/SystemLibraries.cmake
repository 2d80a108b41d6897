# Debian's JUCE is built without its bundled codecs and image libraries: take them from the system.
# For Windows, cmake/Windows.cmake fills the same target.
add_library(delvox_system_libraries INTERFACE)
add_library(delvox::system_libraries ALIAS delvox_system_libraries)

if(NOT WIN32)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(DELVOX_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
    target_link_libraries(delvox_system_libraries INTERFACE PkgConfig::DELVOX_CODECS)
endif()
