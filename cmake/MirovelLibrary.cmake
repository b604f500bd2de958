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

# mirovel_reached_links(OUT root...): the roots and every item they link, directly or through the
# targets they link (with a link's LINK_ONLY and LINK_LIBRARY wrappings taken off).
function(mirovel_reached_links OUT)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$" "\\1" item "${item}")
    if(item STREQUAL "" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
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
  set(${OUT} ${seen} PARENT_SCOPE)
endfunction()

# mirovel_forbid_links(TARGETS target... PATTERN regex): fails the configuration when one of the
# targets links, directly or through any library it links, a library whose name matches.
function(mirovel_forbid_links)
  cmake_parse_arguments(ARG "" "PATTERN" "TARGETS" ${ARGN})
  foreach(root IN LISTS ARG_TARGETS)
    if(NOT TARGET ${root})
      continue()
    endif()
    mirovel_reached_links(reached ${root})
    list(REMOVE_ITEM reached ${root})
    foreach(item IN LISTS reached)
      if(item MATCHES "${ARG_PATTERN}")
        message(FATAL_ERROR "${root} links ${item}, which it must never link")
      endif()
    endforeach()
  endforeach()
endfunction()

# mirovel_test_folder(FOLDER LIBS...): one test executable per folder of tests/. Its tests are
# compiled into a library of their own (NAME_code), linked whole after the libraries under test:
# the test files are unoptimised, and a copy of an inline function (a string's append, a map's
# insert) that they and the code under test both emit is then taken from the code under test, so
# that this code runs as the product compiles it instead of at the test files' level.
#
# FIRST: its tests are started before the rest of a parallel run that has no recorded times yet
# (a fresh build), where they would otherwise be its last and longest (the suites that render the
# factory library or start the app).
function(mirovel_test_folder FOLDER)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "FIRST" "" "")
  set(libs ${ARG_UNPARSED_ARGUMENTS})
  set(cost 0)
  if(ARG_FIRST)
    set(cost 100)
  endif()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${FOLDER}/*.cpp")
  if(NOT found)
    return()
  endif()
  string(REPLACE "/" "_" exe "mirovel_tests_${FOLDER}")
  add_library(${exe}_code STATIC ${found})
  target_include_directories(${exe}_code PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${exe}_code PRIVATE ${libs} mirovel_testsupport GTest::gtest GTest::gmock)
  # Test code is compile-bound, not run-bound (the code under test keeps its own optimisation):
  # unoptimised test files halve the suite's build, most of all under the sanitizers.
  target_compile_options(${exe}_code PRIVATE -O0)
  set(main "${CMAKE_BINARY_DIR}/tests/TestProgram.cpp")
  if(NOT EXISTS "${main}")
    file(WRITE "${main}" "// A test program is its tests' library, linked whole, and the test framework's main.\n")
  endif()
  add_executable(${exe} "${main}")
  target_link_libraries(${exe} PRIVATE ${libs} mirovel_testsupport GTest::gtest GTest::gtest_main GTest::gmock
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,${exe}_code>")
  # A hung test fails after twenty minutes instead of holding the whole run (the slowest test
  # takes a few minutes under the sanitizers on two cores).
  gtest_discover_tests(${exe}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ENVIRONMENT "MIROVEL_RESOURCE_ROOT=${MIROVEL_RESOURCE_DIR}" COST ${cost} TIMEOUT 1200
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

# mirovel_unity_build(): with MIROVEL_UNITY, compiles the C++ sources of every target below this
# folder in batches of MIROVEL_UNITY_BATCH, each batch one source that includes its files by
# their path below the source tree. The batch files are the same in every clone of the checkout,
# so a compiler cache with a base folder serves them to another clone. A file that must compile
# alone (its own compile options, or names of its own that another file of the target uses
# again) is marked with the source property MIROVEL_UNITY_ALONE or SKIP_UNITY_BUILD_INCLUSION; a
# target whose files all share such names, with the target property MIROVEL_UNITY_ALONE.
function(mirovel_unity_build)
  if(NOT MIROVEL_UNITY)
    return()
  endif()
  set(dirs "${CMAKE_SOURCE_DIR}")
  set(targets "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${found})
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(target_alone ${target} MIROVEL_UNITY_ALONE)
    if(target_alone)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(batchable "")
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      if(IS_ABSOLUTE "${source}")
        set(path "${source}")
      else()
        set(path "${source_dir}/${source}")
      endif()
      file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
      if(relative MATCHES "^\\.\\./")
        continue()
      endif()
      get_source_file_property(alone "${path}" TARGET_DIRECTORY ${target} MIROVEL_UNITY_ALONE)
      get_source_file_property(skip "${path}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(options "${path}" TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
      get_source_file_property(definitions "${path}" TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
      if(alone OR skip OR options OR definitions)
        continue()
      endif()
      list(APPEND batchable "${relative}")
    endforeach()
    list(LENGTH batchable count)
    if(count LESS 2)
      continue()
    endif()
    list(SORT batchable)
    # A test fixture in an anonymous namespace is fine in its own file; included into a batch it
    # is no longer in the main file, and GCC would warn about every test derived from it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    set(index 0)
    set(content "")
    set(in_batch 0)
    foreach(relative IN LISTS batchable)
      string(APPEND content "#include \"${relative}\"\n")
      set_source_files_properties("${CMAKE_SOURCE_DIR}/${relative}" TARGET_DIRECTORY ${target}
        PROPERTIES HEADER_FILE_ONLY ON)
      math(EXPR in_batch "${in_batch} + 1")
      if(in_batch EQUAL MIROVEL_UNITY_BATCH)
        set(out "${CMAKE_BINARY_DIR}/unity/${target}_${index}.cpp")
        file(CONFIGURE OUTPUT "${out}" CONTENT "${content}" @ONLY)
        target_sources(${target} PRIVATE "${out}")
        math(EXPR index "${index} + 1")
        set(content "")
        set(in_batch 0)
      endif()
    endforeach()
    if(in_batch GREATER 0)
      set(out "${CMAKE_BINARY_DIR}/unity/${target}_${index}.cpp")
      file(CONFIGURE OUTPUT "${out}" CONTENT "${content}" @ONLY)
      target_sources(${target} PRIVATE "${out}")
    endif()
  endforeach()
endfunction()

# mirovel_link_resources(SOURCE FOLDER): FOLDER holds a link to each entry of the checkout's
# resource folder SOURCE, next to which the build writes the resources it generates; an entry
# added to SOURCE is linked at the next configuration.
function(mirovel_link_resources SOURCE FOLDER)
  file(MAKE_DIRECTORY "${FOLDER}")
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE "${SOURCE}" "${SOURCE}/*")
  foreach(entry IN LISTS entries)
    # Folders the build used to write into the checkout are no resources of the checkout.
    if(entry MATCHES "^(Images|FactoryWaveforms)$")
      continue()
    endif()
    set(path "${FOLDER}/${entry}")
    # Made again each time: the checkout may have moved.
    if(IS_SYMLINK "${path}")
      file(REMOVE "${path}")
    elseif(NOT entry STREQUAL "OtherResources")
      file(REMOVE_RECURSE "${path}")
    endif()
    if(entry STREQUAL "OtherResources")
      # The build writes the factory waves in here beside the checkout's files: a folder of the
      # build's own, with those linked in one by one.
      mirovel_link_resources("${SOURCE}/${entry}" "${path}")
    else()
      file(CREATE_LINK "${SOURCE}/${entry}" "${path}" SYMBOLIC)
    endif()
  endforeach()
endfunction()

# mirovel_instrumented_copies(SUFFIX suffix ROOTS target... OPTIONS option... [SHARED regex]): for
# each of the project's libraries the roots link, directly or through the libraries they link, a
# copy NAME${SUFFIX} of the same sources, compile flags and source properties, compiled with the
# options as well and linking the copies of the project's libraries where the original links the
# originals; a program that links a root's copy thus has every project library it reaches
# compiled with the options, and none of the originals. A source whose path below the checkout
# matches SHARED (one compiled alone, with options of its own) is not compiled again: the copy
# takes the original's object. Called from the top folder, after every library is defined: a copy
# of a library of another folder is made there, its sources by their full paths.
function(mirovel_instrumented_copies)
  cmake_parse_arguments(ARG "" "SUFFIX;SHARED" "ROOTS;OPTIONS" ${ARGN})
  # The project's libraries the roots reach.
  mirovel_reached_links(reached ${ARG_ROOTS})
  set(copied "")
  foreach(item IN LISTS reached)
    if(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      get_target_property(type ${item} TYPE)
      if(NOT imported AND type MATCHES "^(STATIC_LIBRARY|INTERFACE_LIBRARY)$")
        list(APPEND copied ${item})
      endif()
    endif()
  endforeach()

  foreach(original IN LISTS copied)
    set(copy ${original}${ARG_SUFFIX})
    get_target_property(type ${original} TYPE)
    # The links, with the copies in place of the originals (the marks of the folder a link was
    # made from are left out: every name here is a global one).
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${original} ${property})
      set(mapped_${property} "")
      foreach(link IN LISTS links)
        if(link MATCHES "^::@" OR link MATCHES "-NOTFOUND$")
          continue()
        endif()
        foreach(name IN LISTS copied)
          string(REGEX REPLACE "(^|[:,])${name}(>*)$" "\\1${name}${ARG_SUFFIX}\\2" link "${link}")
        endforeach()
        list(APPEND mapped_${property} "${link}")
      endforeach()
    endforeach()
    if(type STREQUAL "INTERFACE_LIBRARY")
      add_library(${copy} INTERFACE)
    else()
      get_target_property(sources ${original} SOURCES)
      get_target_property(source_dir ${original} SOURCE_DIR)
      set(full_sources "")
      set(shared_objects "")
      foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE "${source}")
          set(source "${source_dir}/${source}")
        endif()
        file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${source}")
        if(ARG_SHARED AND relative MATCHES "${ARG_SHARED}")
          get_source_file_property(own_options "${source}" DIRECTORY "${source_dir}" COMPILE_OPTIONS)
          if(NOT own_options)
            message(FATAL_ERROR "${relative} has no options of its own, so a batch may compile it: "
              "the copy of ${original} cannot take its object")
          endif()
          string(REPLACE "." "\\." object "/${relative}.o")
          list(APPEND shared_objects "${object}$")
          continue()
        endif()
        list(APPEND full_sources "${source}")
        # The properties a source was given in the original's folder, given again here.
        if(NOT source_dir STREQUAL CMAKE_SOURCE_DIR)
          foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES MIROVEL_UNITY_ALONE
                  SKIP_UNITY_BUILD_INCLUSION)
            get_source_file_property(value "${source}" DIRECTORY "${source_dir}" ${property})
            if(value)
              set_source_files_properties("${source}" PROPERTIES ${property} "${value}")
            endif()
          endforeach()
        endif()
      endforeach()
      if(shared_objects)
        list(JOIN shared_objects "|" shared_objects)
        list(APPEND full_sources "$<FILTER:$<TARGET_OBJECTS:${original}>,INCLUDE,${shared_objects}>")
      endif()
      add_library(${copy} STATIC ${full_sources})
      foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES INCLUDE_DIRECTORIES MIROVEL_UNITY_ALONE)
        get_target_property(value ${original} ${property})
        if(value)
          set_property(TARGET ${copy} PROPERTY ${property} "${value}")
        else()
          set_property(TARGET ${copy} PROPERTY ${property} "")
        endif()
      endforeach()
      target_compile_options(${copy} PRIVATE ${ARG_OPTIONS})
      set_property(TARGET ${copy} PROPERTY LINK_LIBRARIES "${mapped_LINK_LIBRARIES}")
    endif()
    foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES
            INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES INTERFACE_LINK_OPTIONS)
      get_target_property(value ${original} ${property})
      if(value)
        set_property(TARGET ${copy} PROPERTY ${property} "${value}")
      endif()
    endforeach()
    set_property(TARGET ${copy} PROPERTY INTERFACE_LINK_LIBRARIES "${mapped_INTERFACE_LINK_LIBRARIES}")
    # What the original waits for before it compiles (generated sources, the art) the copy waits for too.
    get_target_property(waits ${original} MANUALLY_ADDED_DEPENDENCIES)
    if(waits)
      add_dependencies(${copy} ${waits})
    endif()
  endforeach()
endfunction()
