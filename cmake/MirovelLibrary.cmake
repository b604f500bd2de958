# mirovel_library(NAME DIRS dir... DEPS target... [EXCLUDE file...])
# One static library from every source below the given folders but the excluded ones (paths
# relative to the source tree: an executable's entry beside its library); folders are include
# roots relative to the source tree, so headers are included as "foundation/CLock.h".
function(mirovel_library NAME)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.c")
    list(APPEND sources ${found})
  endforeach()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${excluded}")
  endforeach()
  if(sources)
    add_library(${NAME} STATIC ${sources})
    target_include_directories(${NAME} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${NAME} PUBLIC ${ARG_DEPS})
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${NAME} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# mirovel_platform_library(STAND_IN DEPS target...): the library mirovel_platform_STAND_IN of the
# stand-in folder platform/STAND_IN, so each stand-in is linked only by what uses it.
function(mirovel_platform_library STAND_IN)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  mirovel_library(mirovel_platform_${STAND_IN} DIRS platform/${STAND_IN} DEPS ${ARG_DEPS})
endfunction()

# mirovel_forbid_links(TARGETS target... PATTERN regex): fails the configuration when one of the
# targets links, directly or through any library it links, a library whose name matches.
function(mirovel_forbid_links)
  cmake_parse_arguments(ARG "" "PATTERN" "TARGETS" ${ARGN})
  foreach(root IN LISTS ARG_TARGETS)
    if(NOT TARGET ${root})
      continue()
    endif()
    set(pending ${root})
    set(seen "")
    while(pending)
      list(POP_FRONT pending item)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item STREQUAL "" OR item IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${item})
      if(NOT item STREQUAL root AND item MATCHES "${ARG_PATTERN}")
        message(FATAL_ERROR "${root} links ${item}, which it must never link")
      endif()
      if(NOT TARGET ${item})
        continue()
      endif()
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(links ${item} ${property})
        if(links)
          list(APPEND pending ${links})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()

# mirovel_test_folder(FOLDER LIBS...): one test executable per folder of tests/.
function(mirovel_test_folder FOLDER)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${FOLDER}/*.cpp")
  if(NOT found)
    return()
  endif()
  string(REPLACE "/" "_" exe "mirovel_tests_${FOLDER}")
  add_executable(${exe} ${found})
  target_include_directories(${exe} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${exe} PRIVATE ${ARGN} mirovel_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  # Test code is compile-bound, not run-bound (the code under test keeps its own optimisation):
  # unoptimised test files halve the suite's build, most of all under the sanitizers.
  target_compile_options(${exe} PRIVATE -O0)
  # Tests find their data files from here, whatever folder they run in.
  target_compile_definitions(${exe} PRIVATE MIROVEL_TESTS_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${exe}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ENVIRONMENT "MIROVEL_RESOURCE_ROOT=${MIROVEL_RESOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# mirovel_embed_rows(TARGET DIR): compiles each DIR/NAME.rows into TARGET as the character array
# kNAMERows, rebuilt when the file changes.
function(mirovel_embed_rows TARGET DIR)
  file(GLOB rows_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${DIR}/*.rows")
  foreach(rows IN LISTS rows_files)
    get_filename_component(stem "${rows}" NAME_WE)
    set(out "${CMAKE_BINARY_DIR}/generated/${DIR}/${stem}Rows.cpp")
    add_custom_command(OUTPUT "${out}"
      COMMAND "${CMAKE_COMMAND}" -DIN=${rows} -DOUT=${out} -DSYMBOL=k${stem}Rows
              -P "${CMAKE_SOURCE_DIR}/cmake/EmbedRows.cmake"
      DEPENDS "${rows}" "${CMAKE_SOURCE_DIR}/cmake/EmbedRows.cmake"
      COMMENT "Embedding ${DIR}/${stem}.rows")
    target_sources(${TARGET} PRIVATE "${out}")
  endforeach()
endfunction()
