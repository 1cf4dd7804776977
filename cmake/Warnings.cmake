# Applied to our own targets only; system headers stay quiet.
function(zarnick_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # GCC 12's optimiser reports a false overlap (-Wrestrict) inside libstdc++ for a literal
  # joined to a temporary string ("+" + std::to_string(n)); GCC 13 no longer does.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(ZARNICK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(ZARNICK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(ZARNICK_FUZZ)
    # Coverage for libFuzzer everywhere. clang 14 cannot emit coroutines with both the coverage
    # and the function-type check ("cannot represent a difference across sections").
    add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize=function)
  endif()
endif()

# Collects a layer's sources; each layer is one library, one concept per file pair.
function(zarnick_sources out dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT _src)
    # A layer that has no sources yet still exists as a target, so the link graph holds.
    set(_empty "${CMAKE_BINARY_DIR}/empty_layer.cpp")
    if(NOT EXISTS "${_empty}")
      file(WRITE "${_empty}" "// intentionally empty\n")
    endif()
    set(_src "${_empty}")
  endif()
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# Types register themselves by name from static initialisers in their own .cpp files, and
# asset files create them by name only; executables therefore take the layer libraries whole.
function(zarnick_link_layers target)
  foreach(lib IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()
