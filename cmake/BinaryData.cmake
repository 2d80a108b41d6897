# delvox_add_binary_data(TARGET NAMESPACE ns HEADER_NAME name SOURCES files...)
#
# juce_add_binary_data's step (the same generated header, namespace and resource names, e.g.
# background_png) with two differences: the list of inputs is written only when it changes, and
# the sources are generated again when an input file changes. JUCE 7.0.5 rewrites the list at
# every configure and depends on the list alone, so each configure regenerated and recompiled the
# data and relinked everything that embeds it, while an edited picture went unnoticed.
function(delvox_add_binary_data target)
    cmake_parse_arguments(ARG "" "NAMESPACE;HEADER_NAME" "SOURCES" ${ARGN})

    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    set(input_list "${folder}/input_file_list")
    set(inputs)
    set(outputs)
    set(list_text)
    set(index 0)

    foreach(name IN LISTS ARG_SOURCES)
        get_filename_component(path "${name}" ABSOLUTE)
        if(NOT EXISTS "${path}")
            message(FATAL_ERROR "delvox_add_binary_data: no file ${path}")
        endif()
        math(EXPR index "${index} + 1")
        list(APPEND inputs "${path}")
        list(APPEND outputs "${folder}/BinaryData${index}.cpp")
        string(APPEND list_text "${path}\n")
    endforeach()
    list(APPEND outputs "${folder}/${ARG_HEADER_NAME}")

    # file(CONFIGURE) leaves an unchanged file alone, so its time stamp only moves with its content.
    file(CONFIGURE OUTPUT "${input_list}" CONTENT "${list_text}" @ONLY)

    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata "${ARG_NAMESPACE}" "${ARG_HEADER_NAME}" "${folder}" "${input_list}"
        DEPENDS "${input_list}" ${inputs}
        WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        VERBATIM)

    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} INTERFACE "${folder}")
    target_compile_features(${target} PRIVATE cxx_std_17)
    if(ARG_HEADER_NAME STREQUAL "BinaryData.h")
        target_compile_definitions(${target} INTERFACE JUCE_TARGET_HAS_BINARY_DATA=1)
    endif()
endfunction()
