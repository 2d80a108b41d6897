# Strict warnings for our own code only, never for JUCE's module sources, which keep their
# default flags; with DELVOX_WERROR (CI) a warning fails the build.
#   delvox::warnings                 for targets that compile only our sources (tests, tools)
#   delvox_apply_warnings(SOURCES)   for our sources in a target that also compiles JUCE's modules
# JUCE's headers, included by our sources, are read as system headers: their warnings are JUCE's.
set(delvox_extra_warning_flags)
if(NOT MSVC)
    list(APPEND delvox_extra_warning_flags "-isystem${JUCE_MODULES_DIR}")
    if(DELVOX_WERROR)
        list(APPEND delvox_extra_warning_flags -Werror)
    endif()
endif()

add_library(delvox_warnings INTERFACE)
add_library(delvox::warnings ALIAS delvox_warnings)
target_link_libraries(delvox_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(delvox_warnings INTERFACE ${delvox_extra_warning_flags})

# delvox_apply_warnings(SOURCES files... [DIRECTORY dir]): DIRECTORY is the folder whose
# CMakeLists.txt creates the target (default: the top folder).
function(delvox_apply_warnings)
    cmake_parse_arguments(ARG "" "DIRECTORY" "SOURCES" ${ARGN})
    if(NOT ARG_DIRECTORY)
        set(ARG_DIRECTORY ${CMAKE_SOURCE_DIR})
    endif()
    get_target_property(flags juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
    list(APPEND flags ${delvox_extra_warning_flags})
    set_source_files_properties(${ARG_SOURCES} DIRECTORY ${ARG_DIRECTORY}
        PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()
