# The Debian package, made by CPack from the install rules of a build configured for /usr
# (scripts/package-deb.sh): the documentation Debian asks for, and the control fields. Depends
# comes from dpkg-shlibdeps on the installed binaries.
if(NOT DELVOX_SYSTEM_INSTALL OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(delvox_doc_dir "${DELVOX_DATA_DIR}/doc/delvox")
set(changelog "${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz")
add_custom_command(OUTPUT "${changelog}"
    COMMAND gzip -9 --no-name --stdout "${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb/changelog" > "${changelog}"
    DEPENDS packaging/deb/changelog)
add_custom_target(delvox_deb_changelog ALL DEPENDS "${changelog}")
install(FILES packaging/deb/copyright "${changelog}" DESTINATION "${delvox_doc_dir}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME delvox)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Orvanel)
set(CPACK_PACKAGE_CONTACT "Orvanel <packages@orvanel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "saturation effect with a 16x oversampled tanh stage")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Delvox runs audio through a drive gain of up to +40 dB, a tanh saturator
at sixteen times the sample rate, an output gain that can follow the
drive, high-cut and low-cut filters and a latency-compensated dry/wet mix.
.
This package holds the standalone application, the VST3, LV2 and CLAP
plug-ins and delvox-render, which runs the effect on audio files.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DELVOX_HOME_PAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package is for its target (CPack would name the build machine's architecture).
if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND dpkg-architecture -t "${CMAKE_LIBRARY_ARCHITECTURE}" -q DEB_HOST_ARCH
        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
        message(FATAL_ERROR "dpkg-architecture does not know the target ${CMAKE_LIBRARY_ARCHITECTURE}")
    endif()
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
include(CPack)
