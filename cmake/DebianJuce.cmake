# Where Debian's JUCE (juce-modules-source, JUCE 7.0.5) needs more than JUCE's own CMake gives, in
# one place: each workaround names the JUCE version it was written for. Included by the top
# CMakeLists after cmake/SystemLibraries.cmake. (The 64-bit Windows cross build's own workarounds,
# for mingw-w64 and Wine, are in cmake/Windows.cmake.)
set(delvox_juce_workarounds_version 7.0.5)
if(NOT JUCE_VERSION VERSION_EQUAL delvox_juce_workarounds_version)
    message(WARNING "JUCE ${JUCE_VERSION}: the workarounds in cmake/DebianJuce.cmake were written for "
                    "${delvox_juce_workarounds_version}; check that each is still needed and still right")
endif()

# JUCE 7.0.5, Linux: JUCE loads libjack at run time (the application starts without it) and needs
# only its headers here. The setting matters only to the audio-devices module's source, so it is
# given to that file alone and every other module compiles (and is cached) as before.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules(DELVOX_JACK REQUIRED IMPORTED_TARGET jack)
    get_target_property(delvox_juce_devices_sources juce::juce_audio_devices INTERFACE_SOURCES)
    list(FILTER delvox_juce_devices_sources INCLUDE REGEX "juce_audio_devices\\.cpp$")
    set_source_files_properties(${delvox_juce_devices_sources} PROPERTIES
        COMPILE_DEFINITIONS "JUCE_JACK=1;JUCE_JACK_CLIENT_NAME=\"Delvox\""
        INCLUDE_DIRECTORIES "${DELVOX_JACK_INCLUDE_DIRS}")
endif()

# JUCE 7.0.5 as Debian builds it, with DELVOX_STATIC_CODECS=ON: its targets link zlib (juce_core)
# and libpng and libjpeg (every JUCE target, through pkgconfig_JUCE_IMG_LINUX_DEPS) as shared
# libraries; those links take the static copies of cmake/SystemLibraries.cmake instead.
if(DELVOX_STATIC_CODECS AND NOT WIN32)
    get_target_property(juce_core_links juce_core INTERFACE_LINK_LIBRARIES)
    list(TRANSFORM juce_core_links REPLACE "^z$" delvox_static_zlib)
    set_target_properties(juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "${juce_core_links}")
    set_target_properties(pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTIES INTERFACE_LINK_LIBRARIES "delvox_static_png;delvox_static_jpeg")
endif()
