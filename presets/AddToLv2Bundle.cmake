# Run after JUCE's helper has written the LV2 bundle's manifest.ttl: copies the factory presets'
# presets.ttl into the bundle and lists its presets in the manifest.
#   cmake -DBUNDLE=<Delvox.lv2> -DPRESETS=<folder with presets.ttl and manifest.ttl> -DPLUGIN_URI=<uri> -P AddToLv2Bundle.cmake
#
# JUCE lists one preset per program, which selects that program. With the single unnamed program
# it is a nameless entry in a host's preset menu that changes nothing, so it is taken out.
file(COPY "${PRESETS}/presets.ttl" DESTINATION "${BUNDLE}")
file(READ "${BUNDLE}/manifest.ttl" manifest)

string(FIND "${manifest}" "<${PLUGIN_URI}:preset1>" start)
if(start GREATER_EQUAL 0)
    string(SUBSTRING "${manifest}" ${start} -1 rest)
    string(FIND "${rest}" "] .\n" length)
    if(length LESS 0)
        message(FATAL_ERROR "${BUNDLE}/manifest.ttl: the program preset has no end")
    endif()
    math(EXPR end "${start} + ${length} + 4")
    string(SUBSTRING "${manifest}" 0 ${start} before)
    string(SUBSTRING "${manifest}" ${end} -1 after)
    string(STRIP "${after}" after)
    set(manifest "${before}${after}")
endif()

if(NOT manifest MATCHES "<presets\\.ttl>")
    file(READ "${PRESETS}/manifest.ttl" entries)
    string(STRIP "${manifest}" manifest)
    set(manifest "${manifest}\n${entries}")
endif()
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
