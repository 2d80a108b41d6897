# By default everything goes where a Linux user's own plug-ins and programs live: ~/.vst3, ~/.lv2,
# ~/.clap, ~/.local/bin and ~/.local/share (the home of whoever configures the build). With
# DELVOX_SYSTEM_INSTALL=ON the paths are relative to the install prefix (`cmake --install build
# --prefix /usr/local`): lib/vst3, lib/lv2, lib/clap, bin, share, and the application is installed
# as bin/delvox, the way commands are named on such systems.
option(DELVOX_SYSTEM_INSTALL "Install under the install prefix instead of the user's home" OFF)

if(DELVOX_SYSTEM_INSTALL)
    set(DELVOX_VST3_DIR "lib/vst3")
    set(DELVOX_LV2_DIR "lib/lv2")
    set(DELVOX_CLAP_DIR "lib/clap")
    set(DELVOX_BIN_DIR "bin")
    set(DELVOX_DATA_DIR "share")
    set(delvox_exec_dir "${CMAKE_INSTALL_PREFIX}/bin")
    set(delvox_exec_name "delvox")
else()
    set(DELVOX_VST3_DIR "$ENV{HOME}/.vst3")
    set(DELVOX_LV2_DIR "$ENV{HOME}/.lv2")
    set(DELVOX_CLAP_DIR "$ENV{HOME}/.clap")
    set(DELVOX_BIN_DIR "$ENV{HOME}/.local/bin")
    set(DELVOX_DATA_DIR "$ENV{HOME}/.local/share")
    set(delvox_exec_dir "${DELVOX_BIN_DIR}")
    set(delvox_exec_name "Delvox")
endif()

if(TARGET Delvox_Standalone)
    install(PROGRAMS "$<TARGET_FILE:Delvox_Standalone>" DESTINATION "${DELVOX_BIN_DIR}" RENAME "${delvox_exec_name}")
    configure_file(resources/delvox.desktop.in "${CMAKE_CURRENT_BINARY_DIR}/delvox.desktop" @ONLY)
    install(FILES "${CMAKE_CURRENT_BINARY_DIR}/delvox.desktop" DESTINATION "${DELVOX_DATA_DIR}/applications")
    foreach(size 16 22 24 32 48 64 128 256 512)
        install(FILES resources/icons/${size}/delvox.png DESTINATION "${DELVOX_DATA_DIR}/icons/hicolor/${size}x${size}/apps")
    endforeach()
    install(FILES resources/icon1024.png
        DESTINATION "${DELVOX_DATA_DIR}/icons/hicolor/1024x1024/apps" RENAME delvox.png)
endif()

foreach(format VST3 LV2)
    if(TARGET Delvox_${format})
        install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Delvox_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION "${DELVOX_${format}_DIR}" USE_SOURCE_PERMISSIONS)
    endif()
endforeach()

# The CLAP module is one file.
if(TARGET Delvox_CLAP)
    install(FILES "$<TARGET_FILE:Delvox_CLAP>" DESTINATION "${DELVOX_CLAP_DIR}"
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
