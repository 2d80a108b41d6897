# Debian's JUCE is built without its bundled codecs and image libraries: take them from the system.
# For Windows, cmake/Windows.cmake fills the same target.
add_library(delvox_system_libraries INTERFACE)
add_library(delvox::system_libraries ALIAS delvox_system_libraries)

# With DELVOX_STATIC_CODECS=ON (the Debian package and the Linux archive) FLAC, Ogg, Vorbis, PNG,
# JPEG and zlib are linked from the static libraries of Debian's -dev packages, so that the
# programs need none of those shared libraries, whose package names change between releases.
option(DELVOX_STATIC_CODECS "Link the codec and image libraries from their static libraries" OFF)

if(WIN32)
    return()
endif()

set(delvox_codec_modules flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
find_package(PkgConfig REQUIRED)
pkg_check_modules(DELVOX_CODECS REQUIRED IMPORTED_TARGET ${delvox_codec_modules})

if(NOT DELVOX_STATIC_CODECS)
    target_link_libraries(delvox_system_libraries INTERFACE PkgConfig::DELVOX_CODECS)
    return()
endif()

# Debian builds its static libraries as code for executables (PIE), not for shared objects. Two
# things follow for the plug-ins, which are shared objects:
# - The archives' own symbols must not be exported (--exclude-libs): then their references to
#   each other are resolved inside the plug-in and need no run-time relocation. It also keeps a
#   host's own copies of these libraries apart from ours.
# - libpng16.a and libjpeg.a read libc's `stderr` directly, which only an executable can. The copies
#   linked here read `delvox_codec_stderr` instead (renamed by objcopy), a hidden variable set to
#   `stderr` when the program or plug-in is loaded (platform/linux/CodecStderr.cpp).
# -z text turns any relocation left in the code into a link error instead of a writable text segment.
# The toolchain's objcopy (a cross build's reads the target's archives).
if(CMAKE_OBJCOPY)
    set(DELVOX_OBJCOPY "${CMAKE_OBJCOPY}")
else()
    find_program(DELVOX_OBJCOPY NAMES objcopy REQUIRED)
endif()
set(archive_dir "${CMAKE_BINARY_DIR}/static-codecs")
file(MAKE_DIRECTORY "${archive_dir}")

add_library(delvox_codec_stderr STATIC "${CMAKE_SOURCE_DIR}/platform/linux/CodecStderr.cpp")
target_link_libraries(delvox_codec_stderr PRIVATE delvox_warnings)

# delvox_static_codec(NAME ARCHIVE [TARGETS...]): the imported target delvox_static_NAME
# for a renamed copy of Debian's ARCHIVE, which needs TARGETS (linked after it).
set(excluded_archives)
function(delvox_static_codec name archive)
    find_library(DELVOX_STATIC_${name} NAMES "${archive}" HINTS ${DELVOX_CODECS_STATIC_LIBRARY_DIRS} REQUIRED)
    set(copy "${archive_dir}/${archive}")
    if(NOT EXISTS "${copy}" OR "${DELVOX_STATIC_${name}}" IS_NEWER_THAN "${copy}")
        execute_process(
            COMMAND "${DELVOX_OBJCOPY}" --redefine-sym stderr=delvox_codec_stderr "${DELVOX_STATIC_${name}}" "${copy}"
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            file(REMOVE "${copy}")
            message(FATAL_ERROR "objcopy could not copy ${DELVOX_STATIC_${name}}")
        endif()
    endif()
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${DELVOX_STATIC_${name}}")
    add_library(delvox_static_${name} STATIC IMPORTED)
    set_target_properties(delvox_static_${name} PROPERTIES
        IMPORTED_LOCATION "${copy}"
        INTERFACE_LINK_LIBRARIES "${ARGN}")
    set_property(TARGET delvox_static_${name} APPEND PROPERTY INTERFACE_LINK_LIBRARIES delvox_codec_stderr m)
    set(excluded_archives ${excluded_archives} "${archive}" PARENT_SCOPE)
endfunction()

delvox_static_codec(zlib libz.a)
delvox_static_codec(ogg libogg.a)
delvox_static_codec(vorbis libvorbis.a delvox_static_ogg)
delvox_static_codec(vorbisenc libvorbisenc.a delvox_static_vorbis)
delvox_static_codec(vorbisfile libvorbisfile.a delvox_static_vorbis)
delvox_static_codec(flac libFLAC.a delvox_static_ogg)
delvox_static_codec(png libpng16.a delvox_static_zlib)
delvox_static_codec(jpeg libjpeg.a)

list(JOIN excluded_archives ":" excluded_archives)
target_include_directories(delvox_system_libraries SYSTEM INTERFACE ${DELVOX_CODECS_INCLUDE_DIRS})
target_compile_options(delvox_system_libraries INTERFACE ${DELVOX_CODECS_CFLAGS_OTHER})
target_link_libraries(delvox_system_libraries INTERFACE
    delvox_static_flac delvox_static_vorbisenc delvox_static_vorbisfile delvox_static_vorbis
    delvox_static_ogg delvox_static_png delvox_static_jpeg delvox_static_zlib)
# For every target of the build: the plug-in targets that JUCE creates take no link options from
# the libraries they link privately.
add_link_options("LINKER:--exclude-libs,${excluded_archives}" "LINKER:-z,text")

# JUCE's own targets take the static copies too: cmake/DebianJuce.cmake.
