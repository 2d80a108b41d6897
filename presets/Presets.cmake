# The factory presets (core/FactoryPresets.h), made at build time by the processor itself:
# state files for the application and .vstpreset files (the LV2 bundle's, port values, come with
# its other Turtle files from lv2/).
#
# A cross build cannot run the program that makes them: it takes the files made by a native build
# of the same sources, from DELVOX_PRESET_FILES (scripts/build-windows.sh passes the main build's).
if(CMAKE_CROSSCOMPILING)
    set(DELVOX_PRESET_FILES "" CACHE PATH "Preset files made by a native build (its presets folder)")
    if(NOT EXISTS "${DELVOX_PRESET_FILES}/vst3")
        message(FATAL_ERROR "A cross build needs DELVOX_PRESET_FILES: the presets folder of a native build")
    endif()
    set(DELVOX_PRESET_FILES_DIR "${DELVOX_PRESET_FILES}")
    add_custom_target(delvox_presets)
else()
    set(DELVOX_PRESET_FILES_DIR "${CMAKE_BINARY_DIR}/presets")
    set(delvox_presets_stamp "${DELVOX_PRESET_FILES_DIR}/made")
    add_executable(delvox-make-presets "${CMAKE_CURRENT_LIST_DIR}/MakePresets.cpp")
    target_link_libraries(delvox-make-presets PRIVATE delvox::harness delvox::warnings)
    add_custom_command(OUTPUT "${delvox_presets_stamp}"
        COMMAND delvox-make-presets "${DELVOX_PRESET_FILES_DIR}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${delvox_presets_stamp}"
        DEPENDS delvox-make-presets
        VERBATIM)
    add_custom_target(delvox_presets ALL DEPENDS "${delvox_presets_stamp}")
endif()

# Where VST3 hosts look for a maker's presets, and the application's own folder (which it opens
# "Load a saved state..." in; app/StandaloneApp.cpp finds it beside its bin folder).
if(DELVOX_SYSTEM_INSTALL)
    set(delvox_vst3_presets_dir "${DELVOX_DATA_DIR}/vst3/presets/Orvanel/Delvox")
else()
    set(delvox_vst3_presets_dir "$ENV{HOME}/.vst3/presets/Orvanel/Delvox")
endif()
if(TARGET Delvox_VST3 AND NOT WIN32)
    install(DIRECTORY "${DELVOX_PRESET_FILES_DIR}/vst3/" DESTINATION "${delvox_vst3_presets_dir}")
endif()
if(TARGET Delvox_Standalone AND NOT WIN32)
    install(DIRECTORY "${DELVOX_PRESET_FILES_DIR}/app/" DESTINATION "${DELVOX_DATA_DIR}/delvox/presets")
endif()
