# Fails when a file in engine/ includes a JUCE header or a header of ours from outside engine/:
# the engine is plain C++ at the bottom of the layers (docs/design.md). Run as
#   cmake -DENGINE_DIR=<source>/engine -P EngineIncludesTest.cmake
file(GLOB engine_files "${ENGINE_DIR}/*.h" "${ENGINE_DIR}/*.cpp")
list(LENGTH engine_files count)
if(count EQUAL 0)
    message(FATAL_ERROR "no files in ${ENGINE_DIR}")
endif()

set(offences)
foreach(file IN LISTS engine_files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
        if(line MATCHES "#[ \t]*include[ \t]*<[ \t]*[Jj][Uu][Cc][Ee]"
           OR (line MATCHES "#[ \t]*include[ \t]*\"" AND NOT line MATCHES "#[ \t]*include[ \t]*\"engine/[^\"/]+\""))
            get_filename_component(name "${file}" NAME)
            list(APPEND offences "engine/${name}: ${line}")
        endif()
    endforeach()
endforeach()

if(offences)
    list(JOIN offences "\n  " text)
    message(FATAL_ERROR "engine/ includes what it must not:\n  ${text}")
endif()
message(STATUS "${count} engine files include only the standard library and engine/")
