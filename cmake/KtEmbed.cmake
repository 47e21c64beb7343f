# kt_embed_files(<target> <namespace> <file>...): compiles the bytes of each
# file into <target> as `std::span<const unsigned char> <namespace>::<name>()`,
# where <name> is the file's name with every character that cannot be in a
# C++ name turned into "_" (assets/strip_245.bmp -> strip_245_bmp). The
# declarations are in the generated header "<namespace>_embedded.h".
function(kt_embed_files target namespace)
  set(header "${CMAKE_CURRENT_BINARY_DIR}/embedded/${namespace}_embedded.h")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/embedded/${namespace}_embedded.cpp")
  set(inputs)
  foreach(file IN LISTS ARGN)
    get_filename_component(path "${file}" ABSOLUTE)
    list(APPEND inputs "${path}")
  endforeach()
  add_custom_command(
    OUTPUT "${header}" "${source}"
    COMMAND ${CMAKE_COMMAND} -DNAMESPACE=${namespace} -DHEADER=${header} -DSOURCE=${source}
            "-DINPUTS=${inputs}" -P "${PROJECT_SOURCE_DIR}/cmake/KtEmbedWrite.cmake"
    DEPENDS ${inputs} "${PROJECT_SOURCE_DIR}/cmake/KtEmbedWrite.cmake"
    COMMENT "Embedding ${namespace} files"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}" "${header}")
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/embedded")
endfunction()
