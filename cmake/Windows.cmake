# The 64-bit Windows build, cross-compiled with mingw-w64 (cmake/toolchains/mingw-w64.cmake).
# Included by the top CMakeLists after the product target exists.

# ---------------------------------------------------------------------------------------------
# No system FLAC or Ogg Vorbis for mingw: the codecs JUCE would otherwise compile against are off.
foreach(property COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(definitions Delvox ${property})
    list(TRANSFORM definitions REPLACE "^(JUCE_USE_FLAC|JUCE_USE_OGGVORBIS)=1$" "\\1=0")
    set_target_properties(Delvox PROPERTIES ${property} "${definitions}")
endforeach()

# ---------------------------------------------------------------------------------------------
# The C and C++ runtimes and winpthreads linked in, so that the programs need only Windows'
# own DLLs.
add_library(delvox_windows_static_runtime INTERFACE)
add_library(delvox::windows_static_runtime ALIAS delvox_windows_static_runtime)
target_link_options(delvox_windows_static_runtime INTERFACE -static -static-libgcc -static-libstdc++)
target_link_libraries(Delvox PUBLIC delvox::windows_static_runtime)

# ---------------------------------------------------------------------------------------------
# JUCE's windows call CreateDXGIFactory at their first showing and use the factory unchecked; where
# the system cannot make one (Wine when its Direct3D gets no OpenGL context) the program crashed on
# a null pointer. Every call goes through platform/windows/DxgiFallback.cpp instead, which hands
# out the system's factory or, failing that, a stand-in.
set(DELVOX_WINDOWS_SOURCES ${CMAKE_SOURCE_DIR}/platform/windows/DxgiFallback.cpp)
target_sources(Delvox PRIVATE ${DELVOX_WINDOWS_SOURCES})
delvox_apply_warnings(SOURCES ${DELVOX_WINDOWS_SOURCES})
target_link_options(Delvox INTERFACE -Wl,--wrap=CreateDXGIFactory)

# ---------------------------------------------------------------------------------------------
# Image libraries. Debian's JUCE has no bundled copies; zlib comes from libz-mingw-w64-dev, while
# libpng and libjpeg-turbo have no mingw package: they are built here as static libraries from
# Debian's source packages, which scripts/install-deps.sh --windows unpacks into
# DELVOX_DEB_SOURCE_DIR. Configuring only reads them; the build trees and the install prefix are
# in the build directory. Configure-time work, done once per build directory.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(deb_source_default "$ENV{XDG_CACHE_HOME}/delvox/deb-src")
else()
    set(deb_source_default "$ENV{HOME}/.cache/delvox/deb-src")
endif()
set(DELVOX_DEB_SOURCE_DIR "${deb_source_default}" CACHE PATH
    "Debian source packages unpacked by scripts/install-deps.sh --windows, one folder per package")
set(DELVOX_WINDOWS_DEPS_DIR "${CMAKE_BINARY_DIR}/deps" CACHE PATH
    "Build trees and install prefix of the static libraries built for Windows")
set(deps_prefix "${DELVOX_WINDOWS_DEPS_DIR}/prefix")

# The unpacked tree of a source package: DELVOX_DEB_SOURCE_DIR/PACKAGE/PACKAGE-VERSION/.
function(delvox_deb_source_tree package result)
    file(GLOB trees LIST_DIRECTORIES true "${DELVOX_DEB_SOURCE_DIR}/${package}/*/CMakeLists.txt")
    if(NOT trees)
        message(FATAL_ERROR "No source of the Debian package ${package} in "
                            "${DELVOX_DEB_SOURCE_DIR}/${package}: run scripts/install-deps.sh --windows")
    endif()
    list(SORT trees)
    list(GET trees -1 tree)
    get_filename_component(tree "${tree}" DIRECTORY)
    set(${result} "${tree}" PARENT_SCOPE)
endfunction()

function(delvox_build_static_library package installed_file)
    if(EXISTS "${deps_prefix}/${installed_file}")
        return()
    endif()
    delvox_deb_source_tree(${package} source_dir)

    message(STATUS "Building ${package} for Windows")
    set(build_dir "${DELVOX_WINDOWS_DEPS_DIR}/build/${package}")
    set(log "${build_dir}.log")
    file(MAKE_DIRECTORY "${build_dir}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${source_dir}" -B "${build_dir}" -G "${CMAKE_GENERATOR}"
                "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
                -DCMAKE_BUILD_TYPE=Release
                "-DCMAKE_INSTALL_PREFIX=${deps_prefix}"
                "-DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}"
                ${ARGN}
        OUTPUT_FILE "${log}" ERROR_FILE "${log}"
        RESULT_VARIABLE result)
    if(result EQUAL 0)
        execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build_dir}" --target install
            OUTPUT_FILE "${log}.build" ERROR_FILE "${log}.build"
            RESULT_VARIABLE result)
    endif()
    if(NOT result EQUAL 0 OR NOT EXISTS "${deps_prefix}/${installed_file}")
        message(FATAL_ERROR "Building ${package} failed, see ${log} and ${log}.build")
    endif()
endfunction()

delvox_build_static_library(libpng1.6 lib/libpng16.a
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF)

delvox_build_static_library(libjpeg-turbo lib/libjpeg.a
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF)

# JUCE reads jpeglib.h with JPEG_INTERNALS inside a namespace of its own: jpegint.h must sit beside
# it, and jconfig.h must declare `boolean` there even when windows.h (rpcndr.h) declared one at
# global scope, or JUCE's `using jpeglibNamespace::boolean` finds nothing.
set(jconfig "${deps_prefix}/include/jconfig.h")
file(READ "${jconfig}" text)
string(REGEX REPLACE "#ifndef __RPCNDR_H__[^\n]*\n(typedef unsigned char boolean;)\n#endif"
                     "\\1" patched "${text}")
if(NOT patched STREQUAL text)
    file(WRITE "${jconfig}" "${patched}")
endif()
if(NOT EXISTS "${deps_prefix}/include/jpegint.h")
    delvox_deb_source_tree(libjpeg-turbo jpeg_source)
    file(COPY "${jpeg_source}/jpegint.h" DESTINATION "${deps_prefix}/include")
endif()

find_library(DELVOX_MINGW_ZLIB NAMES libz.a REQUIRED)

add_library(delvox_windows_zlib STATIC IMPORTED)
set_target_properties(delvox_windows_zlib PROPERTIES IMPORTED_LOCATION "${DELVOX_MINGW_ZLIB}")

add_library(delvox_windows_png STATIC IMPORTED)
set_target_properties(delvox_windows_png PROPERTIES
    IMPORTED_LOCATION "${deps_prefix}/lib/libpng16.a"
    INTERFACE_INCLUDE_DIRECTORIES "${deps_prefix}/include"
    INTERFACE_LINK_LIBRARIES delvox_windows_zlib)

add_library(delvox_windows_jpeg STATIC IMPORTED)
set_target_properties(delvox_windows_jpeg PROPERTIES
    IMPORTED_LOCATION "${deps_prefix}/lib/libjpeg.a"
    INTERFACE_INCLUDE_DIRECTORIES "${deps_prefix}/include")

target_link_libraries(delvox_system_libraries INTERFACE
    delvox_windows_png delvox_windows_jpeg delvox_windows_zlib)

# ---------------------------------------------------------------------------------------------
# JUCE's VST3 post-build step marks the bundle folder with Windows' attrib command. Building on
# Linux, a stand-in that does nothing goes into host-tools/, which must be on PATH while building
# (scripts/build-windows.sh puts it there).
if(CMAKE_HOST_UNIX)
    set(attrib "${CMAKE_BINARY_DIR}/host-tools/attrib")
    file(WRITE "${attrib}" "#!/bin/sh\n# Stands in for Windows' attrib in JUCE's VST3 post-build step.\nexit 0\n")
    file(CHMOD "${attrib}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                       WORLD_READ WORLD_EXECUTE)
endif()

# ---------------------------------------------------------------------------------------------
# Icon and version resource, the same for the application and the VST3 (JUCE 7.0.5 gives the
# plug-in none). The icon is made by resources/windows/make-icon.sh; product name, company and
# version come from the plug-in's settings in the top CMakeLists.
get_target_property(DELVOX_RC_PRODUCT Delvox JUCE_PRODUCT_NAME)
get_target_property(DELVOX_RC_COMPANY Delvox JUCE_COMPANY_NAME)
get_target_property(DELVOX_RC_VERSION Delvox JUCE_VERSION)
string(REGEX MATCHALL "[0-9]+" version_numbers "${DELVOX_RC_VERSION}.0.0.0")
list(SUBLIST version_numbers 0 4 version_numbers)
list(JOIN version_numbers "," DELVOX_RC_VERSION_NUMBERS)
set(DELVOX_RC_ICON "${CMAKE_SOURCE_DIR}/resources/windows/delvox.ico")

function(delvox_add_windows_resources target file_type file_name)
    if(NOT TARGET ${target})
        return()
    endif()
    set(DELVOX_RC_FILE_TYPE ${file_type})
    set(DELVOX_RC_FILE_NAME ${file_name})
    set(rc "${CMAKE_BINARY_DIR}/resources/windows/${target}.rc")
    configure_file("${CMAKE_SOURCE_DIR}/resources/windows/delvox.rc.in" "${rc}" @ONLY)
    set_property(SOURCE "${rc}" APPEND PROPERTY OBJECT_DEPENDS "${DELVOX_RC_ICON}")
    target_sources(${target} PRIVATE "${rc}")
endfunction()

# The application's own resources replace the ones JUCE generates for it; JUCE's RESOURCE list
# (its generated icon) is for Apple bundles and has no install destination here.
if(TARGET Delvox_Standalone)
    get_target_property(sources Delvox_Standalone SOURCES)
    list(FILTER sources EXCLUDE REGEX "/resources\\.rc$")
    set_target_properties(Delvox_Standalone PROPERTIES SOURCES "${sources}" RESOURCE "")
endif()

delvox_add_windows_resources(Delvox_Standalone VFT_APP "${DELVOX_RC_PRODUCT}.exe")
delvox_add_windows_resources(Delvox_VST3 VFT_DLL "${DELVOX_RC_PRODUCT}.vst3")
delvox_add_windows_resources(Delvox_CLAP VFT_DLL "${DELVOX_RC_PRODUCT}.clap")

# ---------------------------------------------------------------------------------------------
# The installer, build-win/<product>-<version>-win64-setup.exe, made by NSIS from
# packaging/windows/delvox.nsi with the settings written here (target delvox_installer, not part
# of the default build; scripts/package-windows.sh builds it).
find_program(DELVOX_MAKENSIS makensis)
if(DELVOX_MAKENSIS AND TARGET Delvox_Standalone AND TARGET Delvox_VST3 AND TARGET Delvox_CLAP)
    set(installer_settings "${CMAKE_BINARY_DIR}/installer/delvox.nsh")
    set(installer "${CMAKE_BINARY_DIR}/${DELVOX_RC_PRODUCT}-${DELVOX_RC_VERSION}-win64-setup.exe")
    file(GENERATE OUTPUT "${installer_settings}" CONTENT
"!define PRODUCT \"${DELVOX_RC_PRODUCT}\"
!define COMPANY \"${DELVOX_RC_COMPANY}\"
!define VERSION \"${DELVOX_RC_VERSION}\"
!define APP_EXE \"$<TARGET_FILE:Delvox_Standalone>\"
!define VST3_BUNDLE \"$<GENEX_EVAL:$<TARGET_PROPERTY:Delvox_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\"
!define CLAP_MODULE \"$<TARGET_FILE:Delvox_CLAP>\"
!define APP_PRESETS \"${DELVOX_PRESET_FILES}/app\"
!define VST3_PRESETS \"${DELVOX_PRESET_FILES}/vst3\"
!define ICON \"${DELVOX_RC_ICON}\"
")
    add_custom_command(OUTPUT "${installer}"
        COMMAND "${DELVOX_MAKENSIS}" -V2 -WX "-DSETTINGS=${installer_settings}" "-DOUTFILE=${installer}"
                "${CMAKE_SOURCE_DIR}/packaging/windows/delvox.nsi"
        DEPENDS Delvox_Standalone Delvox_VST3 Delvox_CLAP "${installer_settings}" "${DELVOX_RC_ICON}" "${DELVOX_PRESET_FILES}/made"
                "${CMAKE_SOURCE_DIR}/packaging/windows/delvox.nsi"
        COMMENT "Making ${installer}"
        VERBATIM)
    add_custom_target(delvox_installer DEPENDS "${installer}")
endif()
