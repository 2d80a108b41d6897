# Strict warnings for our own code only: JUCE's module sources, compiled in the same target,
# keep their default flags.
add_library(delvox_warnings INTERFACE)
add_library(delvox::warnings ALIAS delvox_warnings)
target_link_libraries(delvox_warnings INTERFACE juce::juce_recommended_warning_flags)
if(DELVOX_WERROR AND NOT MSVC)
    target_compile_options(delvox_warnings INTERFACE -Werror)
endif()

# delvox_apply_warnings(SOURCES files... [DIRECTORY dir]): DIRECTORY is the folder whose
# CMakeLists.txt creates the target (default: the top folder).
function(delvox_apply_warnings)
    cmake_parse_arguments(ARG "" "DIRECTORY" "SOURCES" ${ARGN})
    if(NOT ARG_DIRECTORY)
        set(ARG_DIRECTORY ${CMAKE_SOURCE_DIR})
    endif()
    get_target_property(flags juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
    if(DELVOX_WERROR AND NOT MSVC)
        list(APPEND flags -Werror)
    endif()
    set_source_files_properties(${ARG_SOURCES} DIRECTORY ${ARG_DIRECTORY}
        PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()
