# The layer table, cmake/layers.txt: for each library the folders it is
# built from and the libraries it uses (scripts/check-layers reads it too).
# Each library gets an include root of its own in the build tree,
# include/<name>, holding links to the headers of its folders under their
# usual paths ("platform/wave/wave.h"); a library's include folders are its
# own root and those of the libraries it uses, so a file that includes a
# header of a layer it does not stand on fails to compile.
set(TAVREL_LAYERS_FILE ${CMAKE_CURRENT_LIST_DIR}/layers.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAVREL_LAYERS_FILE})
set(TAVREL_LAYERS)
file(STRINGS ${TAVREL_LAYERS_FILE} tavrel_layer_lines)
foreach(line IN LISTS tavrel_layer_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([^|]*)[|]([^|]*)[|]([^|]*)$")
    message(FATAL_ERROR "cmake/layers.txt: expected library | folders | uses: ${line}")
  endif()
  string(STRIP "${CMAKE_MATCH_1}" name)
  separate_arguments(folders UNIX_COMMAND "${CMAKE_MATCH_2}")
  separate_arguments(uses UNIX_COMMAND "${CMAKE_MATCH_3}")
  foreach(used ${uses})
    if(NOT used IN_LIST TAVREL_LAYERS)
      message(FATAL_ERROR "cmake/layers.txt: ${name} uses ${used}, which no line above lists")
    endif()
  endforeach()
  list(APPEND TAVREL_LAYERS ${name})
  set(TAVREL_LAYER_FOLDERS_${name} ${folders})
  set(TAVREL_LAYER_USES_${name} ${uses})
endforeach()

# tavrel_link_tree(<root> <path>...)
# Makes <root> hold a link to each source path (relative to the source root)
# under the same path, and nothing else.
function(tavrel_link_tree root)
  foreach(path ${ARGN})
    set(link ${root}/${path})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} target)
      if(target STREQUAL ${PROJECT_SOURCE_DIR}/${path})
        continue()
      endif()
      file(REMOVE ${link})
    endif()
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${link} SYMBOLIC)
  endforeach()
  # Links to files since removed or moved. The search lists a link to a
  # folder without entering it, and only links are ever removed.
  file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  foreach(path ${present})
    if(IS_SYMLINK ${root}/${path} AND NOT path IN_LIST ARGN)
      file(REMOVE ${root}/${path})
    endif()
  endforeach()
endfunction()

# tavrel_library(<name> [EXACT_FP] [EXCLUDE file...] [APART file...] [DEPS lib...])
# One static library, tavrel_<name>, of every .cpp in its folders in the
# layer table but the excluded files (relative to the current source
# folder), linked with the libraries the table says it uses and the outside
# libraries in DEPS. A library with headers only so far is an interface
# library. With TAVREL_UNITY its files are compiled eight to a translation
# unit, so the names in their anonymous namespaces must differ from file to
# file; the APART files are compiled alone: those that define a class their
# header declares with a member whose type is in their anonymous namespace,
# which GCC warns of (-Wsubobject-linkage) once the file is not the main one.
# EXACT_FP: its results must not depend on whether the machine fuses
# multiply-adds, so the compiler fuses none (-ffp-contract=off). With
# TAVREL_PCH its files start from the tree's precompiled standard headers
# (tavrel_library_pch).
function(tavrel_library name)
  cmake_parse_arguments(ARG "EXACT_FP" "" "EXCLUDE;APART;DEPS" ${ARGN})
  if(NOT name IN_LIST TAVREL_LAYERS)
    message(FATAL_ERROR "tavrel_${name} is not in cmake/layers.txt")
  endif()
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^tavrel_")
      message(FATAL_ERROR "tavrel_${name}: name ${dep} among its uses in cmake/layers.txt, not in DEPS")
    endif()
  endforeach()
  set(sources)
  set(headers)
  foreach(folder ${TAVREL_LAYER_FOLDERS_${name}})
    file(GLOB more CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${more})
    file(GLOB more LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.hpp ${PROJECT_SOURCE_DIR}/${folder}/*.inc)
    list(APPEND headers ${more})
  endforeach()
  foreach(file ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  tavrel_link_tree(${root} ${headers})
  set(uses ${TAVREL_LAYER_USES_${name}})
  list(TRANSFORM uses PREPEND tavrel_)
  if(sources)
    add_library(tavrel_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()  # headers only so far
    add_library(tavrel_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(tavrel_${name} ${scope} ${root})
  if(sources AND TAVREL_UNITY)
    set_target_properties(tavrel_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(file ${ARG_APART})
      set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  target_link_libraries(tavrel_${name} ${scope} ${uses} ${ARG_DEPS})
  if(sources)
    set(options -pthread)
    if(ARG_EXACT_FP)
      list(APPEND options -ffp-contract=off)
    endif()
    target_compile_options(tavrel_${name} PRIVATE ${options})
    if(TAVREL_PCH)
      tavrel_library_pch(owner ${options})
      target_precompile_headers(tavrel_${name} REUSE_FROM ${owner})
    endif()
  endif()
endfunction()

# tavrel_library_pch(<owner-var> <option>...)
# The precompiled standard headers (those most library files include) for
# the libraries compiled with these options, made once by a library of its
# own, whose name goes to <owner-var>. A header is made with the options of
# the files that use it: some libraries get -pthread from what they link,
# and GCC compiles the functions with a target attribute (the vector
# kernels) with the header's -ffp-contract, not the file's.
function(tavrel_library_pch owner_var)
  set(owner tavrel_library_pch)
  if("-ffp-contract=off" IN_LIST ARGN)
    set(owner tavrel_library_pch_exact_fp)
  endif()
  set(${owner_var} ${owner} PARENT_SCOPE)
  if(TARGET ${owner})
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/${owner}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled header is made here.\n")
  add_library(${owner} STATIC ${source})
  target_compile_options(${owner} PRIVATE ${ARGN})
  target_precompile_headers(${owner} PRIVATE <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef>
                            <cstdint> <cstdio> <cstring> <functional> <limits> <memory> <mutex> <optional> <span>
                            <string> <string_view> <utility> <vector>)
endfunction()

# Test, fuzz and benchmark programs see, beside the libraries they link,
# the shared code of every folder's tests/ and fuzz/ and of bench/
# ("platform/tests/wait_until.h"), through tavrel_test_support.
set(tavrel_test_code bench)
foreach(name ${TAVREL_LAYERS})
  foreach(folder ${TAVREL_LAYER_FOLDERS_${name}})
    foreach(sub tests fuzz)
      if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/${sub})
        list(APPEND tavrel_test_code ${folder}/${sub})
      endif()
    endforeach()
  endforeach()
endforeach()
tavrel_link_tree(${PROJECT_BINARY_DIR}/include/tests ${tavrel_test_code})
add_library(tavrel_test_support INTERFACE)
target_include_directories(tavrel_test_support INTERFACE ${PROJECT_BINARY_DIR}/include/tests)

# The layer table as variables, for the scripts that run at build time.
set(TAVREL_LAYERS_CMAKE ${PROJECT_BINARY_DIR}/tavrel_layers.cmake)
set(layers_script "set(TAVREL_LAYERS ${TAVREL_LAYERS})\n")
foreach(name ${TAVREL_LAYERS})
  string(APPEND layers_script "set(TAVREL_LAYER_FOLDERS_${name} ${TAVREL_LAYER_FOLDERS_${name}})\n"
         "set(TAVREL_LAYER_USES_${name} ${TAVREL_LAYER_USES_${name}})\n")
endforeach()
file(CONFIGURE OUTPUT ${TAVREL_LAYERS_CMAKE} CONTENT "${layers_script}" @ONLY)
set(TAVREL_DISCOVER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DiscoverTests.cmake)

# tavrel_test_program_flags(<target>)
# What every test program is compiled with, and so the program that makes
# their shared precompiled header too: a header made with other macros or
# code generation flags is refused.
function(tavrel_test_program_flags target)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
  if(TAVREL_FULL_SWEEPS)
    target_compile_definitions(${target} PRIVATE TAVREL_FULL_SWEEPS=1)
  else()
    target_compile_definitions(${target} PRIVATE TAVREL_FULL_SWEEPS=0)
  endif()
  # The header must be made with the options of the files that use it (see
  # tavrel_library_pch): some programs get -pthread from the libraries they
  # test, and the tests of exact results need the multiply-adds unfused, as
  # their libraries do; no test is the worse for either.
  target_compile_options(${target} PRIVATE -pthread -ffp-contract=off)
  # The code under test keeps the tree's -O3; the tests' own code needs no
  # more than -O2, where GCC's warnings see it as well, at three quarters of
  # the compile time.
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O2)
  endif()
endfunction()

# tavrel_test_pch()
# The precompiled header every test program of the tree uses: the test
# framework and the standard headers most test files include, made once
# (not once a program) by an empty program of its own.
function(tavrel_test_pch)
  if(TARGET tavrel_test_pch)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/tavrel_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
  add_executable(tavrel_test_pch ${source})
  tavrel_test_program_flags(tavrel_test_pch)
  target_precompile_headers(tavrel_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array> <atomic>
                            <chrono> <cmath> <cstdint> <cstring> <filesystem> <functional> <limits> <map>
                            <memory> <mutex> <optional> <random> <set> <string> <thread> <vector>)
endfunction()

# tavrel_tests(<folder> [THREADED] [APART file...] [DEPS lib...])
# One GoogleTest binary per folder from <folder>/tests/*.cpp. Each time it is
# linked it lists its suites, and each suite becomes a CTest test of that
# name (ctest -R ALStreamState; one test alone: audio/audio_tests
# --gtest_filter=...), labelled with the library its files test (ctest -L
# wave): one process per suite, not per test, since each process starts the
# modules, the sanitizers and the test framework anew, which cost more than
# most tests themselves. Only the folders named in TAVREL_TEST_FOLDERS are
# built when it is set, and under ThreadSanitizer only the suites marked
# THREADED. Every test program joins tavrel_check, the target a test pass
# builds. With TAVREL_PCH the programs share one precompiled header of
# the test framework and the standard library; with TAVREL_UNITY its files are compiled
# eight to a translation unit, as a library's are, so the names at namespace
# scope must differ from file to file of a folder's tests. The APART files
# are compiled alone: those that include the X11 or SDL headers, whose
# macros (None, Status, Bool) would break the files after them.
# TAVREL_FULL_SWEEPS (on in Release) tells
# the tests to run their whole parameter sweeps; other builds keep one
# representative case per path.
function(tavrel_tests folder)
  if(NOT TAVREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "THREADED" "" "APART;DEPS" ${ARGN})
  if(TAVREL_SANITIZE MATCHES "thread" AND NOT ARG_THREADED)
    return()
  endif()
  if(TAVREL_TEST_FOLDERS AND NOT folder IN_LIST TAVREL_TEST_FOLDERS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  set(target ${folder}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE tavrel_${folder} tavrel_test_support ${ARG_DEPS})
  tavrel_test_program_flags(${target})
  if(TAVREL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(file ${ARG_APART})
      set_source_files_properties(tests/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  if(TAVREL_PCH)
    tavrel_test_pch()
    target_precompile_headers(${target} REUSE_FROM tavrel_test_pch)
  endif()
  add_dependencies(tavrel_check ${target})
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(RELATIVE_PATH source_folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${suites}
            -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR} -DLAYERS=${TAVREL_LAYERS_CMAKE}
            -DSOURCE_ROOT=${PROJECT_SOURCE_DIR} -DBINARY_ROOT=${PROJECT_BINARY_DIR}
            -DFOLDER=${source_folder} -DLIBRARY=${folder}
            -DTIMEOUT=1200 -DBASELINE_FILTER=$<TARGET_PROPERTY:${target},TAVREL_BASELINE_KERNELS_FILTER>
            -P ${TAVREL_DISCOVER_SCRIPT}
    BYPRODUCTS ${suites}
    COMMENT "Listing the suites of ${target}"
    VERBATIM)
  # A change to the listing's code or to the layers lists the suites again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TAVREL_DISCOVER_SCRIPT} ${TAVREL_LAYERS_CMAKE})
  # A program not built yet (or that failed to list its suites) shows as one
  # failing test rather than as no tests at all.
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(CONFIGURE OUTPUT ${include} CONTENT [=[
if(EXISTS "@suites@")
  include("@suites@")
else()
  add_test(@target@_NOT_BUILT @target@_NOT_BUILT)
endif()
]=] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# tavrel_baseline_kernels_test(<folder> <filter>)
# The tests of <folder> that <filter> names (a GoogleTest filter) once more
# with TAVREL_KERNELS=sse2, under which every dispatching kernel takes what a
# processor with nothing beyond x86-64's baseline runs: its plain variant,
# or its SSE2 one (math/processor.h): one CTest test per suite,
# <Suite>.baseline_kernels.
function(tavrel_baseline_kernels_test folder filter)
  if(NOT TARGET ${folder}_tests)
    return()
  endif()
  set_property(TARGET ${folder}_tests PROPERTY TAVREL_BASELINE_KERNELS_FILTER ${filter})
endfunction()

# tavrel_names_alsa_mixer(<target>)
# <target> writes the tests' own ALSA configuration, which names the tests'
# control plugin (a card with capture lines) by its path: it is built first
# and its path compiled in, where the plugin is built at all.
function(tavrel_names_alsa_mixer target)
  if(TARGET ${target} AND TARGET tavrel_alsa_mixer)
    add_dependencies(${target} tavrel_alsa_mixer)
    target_compile_definitions(${target} PRIVATE TAVREL_ALSA_MIXER_PLUGIN="$<TARGET_FILE:tavrel_alsa_mixer>")
  endif()
endfunction()

# tavrel_test_helper(<folder> <target> <source>... [DEPS lib...])
# A program the tests of <folder> run as a child process, written beside
# their test program and built with it.
function(tavrel_test_helper folder target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE tavrel_test_support ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${folder})
  if(TARGET ${folder}_tests)
    add_dependencies(${folder}_tests ${target})
  endif()
endfunction()

# tavrel_foreign_library(<target>)
# A test library that stands in for an outside vendor's: it declares the
# vendor's types itself, as the vendor's own header would. Clang's
# function-type check would take those look-alike types, met through
# GetProcAddress, for a mismatch, so it is off in such a library; the
# program calling it keeps every check.
function(tavrel_foreign_library target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND TAVREL_SANITIZE MATCHES "undefined")
    target_compile_options(${target} PRIVATE -fno-sanitize=function)
  endif()
endfunction()

# tavrel_fuzz(<name> <source>... [DEPS lib...])
# The libFuzzer target fuzz_<name>, built with -DTAVREL_FUZZ=ON only. Its
# hand-kept seeds live in fuzz/corpus/<name> of the folder, grown corpora in
# the build tree (README, "For developers").
function(tavrel_fuzz name)
  if(NOT TAVREL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(fuzz_${name} PRIVATE tavrel_test_support ${ARG_DEPS})
endfunction()

# Every executable named fuzz_* under `dir` links libFuzzer's main and
# joins tavrel_fuzz, however its folder made it.
function(tavrel_join_fuzz_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND target MATCHES "^fuzz_")
      set_property(TARGET ${target} APPEND PROPERTY LINK_OPTIONS -fsanitize=fuzzer)
      add_dependencies(tavrel_fuzz ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tavrel_join_fuzz_targets(${sub})
  endforeach()
endfunction()

# tavrel_resources(<target> <function> {<type> <name> <file>}...)
# Compiles files into <target> as program resources (platform/ui/resources.h):
# a generated source defines std::span<const TResource> <function>() listing
# them, which a module start-up registers with HInstance(). <type> is
# BITMAP (a BMP file), CURSOR (a .cur file) or RCDATA (any bytes); a <name>
# of digits only makes a numbered resource; files are relative to the
# current source folder. No resource compiler: EmbedResources.cmake writes
# the bytes out as arrays whenever a file changes.
set(TAVREL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake)
function(tavrel_resources target function)
  set(args ${ARGN})
  list(LENGTH args count)
  math(EXPR odd "${count} % 3")
  if(count EQUAL 0 OR NOT odd EQUAL 0)
    message(FATAL_ERROR "tavrel_resources(${function}): give a type, a name and a file for each resource")
  endif()
  set(listing "")
  set(files)
  while(args)
    list(POP_FRONT args type name file)
    if(NOT type MATCHES "^(BITMAP|CURSOR|RCDATA)$")
      message(FATAL_ERROR "tavrel_resources(${function}): unknown resource type ${type}")
    endif()
    if(NOT name MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "tavrel_resources(${function}): resource name ${name} is not an identifier or a number")
    endif()
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(APPEND listing "${type} ${name} ${path}\n")
    list(APPEND files ${path})
  endwhile()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/resources)
  set(listing_file ${dir}/${function}.txt)
  # Written only when it changes, so that the sources are not made again for nothing.
  set(old "")
  if(EXISTS ${listing_file})
    file(READ ${listing_file} old)
  endif()
  if(NOT old STREQUAL listing)
    file(WRITE ${listing_file} "${listing}")
  endif()
  set(source ${dir}/${function}.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DLISTING=${listing_file} -DFUNCTION=${function} -DOUT=${source}
            -P ${TAVREL_EMBED_SCRIPT}
    DEPENDS ${listing_file} ${files} ${TAVREL_EMBED_SCRIPT}
    COMMENT "Embedding the resources of ${function}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
