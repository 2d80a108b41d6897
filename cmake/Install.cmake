# By default everything goes where a Linux user's own plug-ins and programs live: ~/.vst3, ~/.lv2,
# ~/.local. With DELVOX_SYSTEM_INSTALL the paths are under CMAKE_INSTALL_PREFIX instead.
option(DELVOX_SYSTEM_INSTALL "Install under CMAKE_INSTALL_PREFIX instead of the user's home" OFF)

if(DELVOX_SYSTEM_INSTALL)
    include(GNUInstallDirs)
    set(DELVOX_VST3_DIR "${CMAKE_INSTALL_FULL_LIBDIR}/vst3")
    set(DELVOX_LV2_DIR "${CMAKE_INSTALL_FULL_LIBDIR}/lv2")
    set(DELVOX_BIN_DIR "${CMAKE_INSTALL_FULL_BINDIR}")
    set(DELVOX_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}")
else()
    set(DELVOX_VST3_DIR "$ENV{HOME}/.vst3")
    set(DELVOX_LV2_DIR "$ENV{HOME}/.lv2")
    set(DELVOX_BIN_DIR "$ENV{HOME}/.local/bin")
    set(DELVOX_DATA_DIR "$ENV{HOME}/.local/share")
endif()

if(TARGET Delvox_Standalone)
    install(TARGETS Delvox_Standalone RUNTIME DESTINATION "${DELVOX_BIN_DIR}")
    configure_file(resources/delvox.desktop.in "${CMAKE_CURRENT_BINARY_DIR}/delvox.desktop" @ONLY)
    install(FILES "${CMAKE_CURRENT_BINARY_DIR}/delvox.desktop"
        DESTINATION "${DELVOX_DATA_DIR}/applications")
    install(FILES resources/icon1024.png
        DESTINATION "${DELVOX_DATA_DIR}/icons/hicolor/1024x1024/apps" RENAME delvox.png)
endif()

if(TARGET Delvox_VST3)
    install(DIRECTORY "$<TARGET_PROPERTY:Delvox_VST3,JUCE_PLUGIN_ARTEFACT_FILE>"
        DESTINATION "${DELVOX_VST3_DIR}" USE_SOURCE_PERMISSIONS)
endif()

if(TARGET Delvox_LV2)
    install(DIRECTORY "$<TARGET_PROPERTY:Delvox_LV2,JUCE_PLUGIN_ARTEFACT_FILE>"
        DESTINATION "${DELVOX_LV2_DIR}" USE_SOURCE_PERMISSIONS)
endif()
