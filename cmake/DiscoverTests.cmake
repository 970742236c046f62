# Registers a test program's GoogleTest suites with CTest, one CTest test per
# suite named as GoogleTest names it ("ALStreamState", "Rates/FirBlock"), so
# that ctest -R picks a suite and a failure names it. Run after each link of
# the program (see tavrel_tests in Tavrel.cmake):
#   cmake -DPROGRAM=<program> -DOUT=<CTest file> -DWORKDIR=<folder>
#         -DLAYERS=<layer variables> -DSOURCE_ROOT=<dir> -DBINARY_ROOT=<dir>
#         -DFOLDER=<folder> -DLIBRARY=<library> -DTIMEOUT=<seconds>
#         [-DBASELINE_FILTER=<filter>] -P DiscoverTests.cmake
# The program holds the tests of the libraries built from FOLDER and its
# subfolders (platform/ holds platform, wave and ui). Each suite is
# labelled with those of them its test files stand on: the ones whose
# headers they include, directly or through shared test code, less any that
# another of them uses (a ui test that includes a core header is a ui test);
# LIBRARY, the folder's own, when they include none of them (a test that
# runs the program and includes no header of it).
# With BASELINE_FILTER, the tests it names run once more as
# <Suite>.baseline_kernels with TAVREL_KERNELS=sse2.
cmake_minimum_required(VERSION 3.25)
include(${LAYERS})  # TAVREL_LAYERS, TAVREL_LAYER_FOLDERS_<lib>, TAVREL_LAYER_USES_<lib>

# Every library a library reaches through its uses, and the libraries
# the program tests.
set(tested)
foreach(lib ${TAVREL_LAYERS})
  set(below_${lib})
  foreach(used ${TAVREL_LAYER_USES_${lib}})
    list(APPEND below_${lib} ${used} ${below_${used}})
  endforeach()
  list(REMOVE_DUPLICATES below_${lib})
  foreach(folder ${TAVREL_LAYER_FOLDERS_${lib}})
    set(owner_${folder} ${lib})
    if(folder STREQUAL FOLDER OR folder MATCHES "^${FOLDER}/")
      list(APPEND tested ${lib})
    endif()
  endforeach()
endforeach()

string(JOIN "|" tested_regex ${tested})

# _libraries_of(<file> <out>): the libraries whose headers <file> includes,
# following our own test code; remembered per file.
function(_libraries_of file out)
  get_property(known GLOBAL PROPERTY libs_of_${file} SET)
  if(known)
    get_property(found GLOBAL PROPERTY libs_of_${file})
    set(${out} ${found} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY libs_of_${file} "")  # two headers may include each other
  set(found)
  set(lines)
  if(EXISTS ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  endif()
  foreach(line ${lines})
    if(NOT line MATCHES "\"(([^\"]+)/[^/\"]+)\"")
      continue()
    endif()
    set(path ${CMAKE_MATCH_1})
    set(dir ${CMAKE_MATCH_2})
    if(DEFINED owner_${dir})
      list(APPEND found ${owner_${dir}})
    elseif((dir MATCHES "/(tests|fuzz)$" OR dir STREQUAL "bench") AND EXISTS ${SOURCE_ROOT}/${path})
      _libraries_of(${SOURCE_ROOT}/${path} more)
      list(APPEND found ${more})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set_property(GLOBAL PROPERTY libs_of_${file} "${found}")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# _labels_of(<files> <out>): the topmost of the program's libraries the files stand on.
function(_labels_of files out)
  set(libs)
  foreach(file ${files})
    _libraries_of(${file} found)
    list(APPEND libs ${found})
  endforeach()
  list(FILTER libs INCLUDE REGEX "^(${tested_regex})$")
  list(REMOVE_DUPLICATES libs)
  set(labels)
  foreach(lib ${libs})
    set(top TRUE)
    foreach(other ${libs})
      if(lib IN_LIST below_${other})
        set(top FALSE)
      endif()
    endforeach()
    if(top)
      list(APPEND labels ${lib})
    endif()
  endforeach()
  if(NOT labels)
    set(labels ${LIBRARY})
  endif()
  set(${out} ${labels} PARENT_SCOPE)
endfunction()

# _list(<filter> <out>): the program's listing (JSON) of the tests <filter> selects.
function(_list filter out)
  set(json ${OUT}.json)
  file(REMOVE ${json})
  execute_process(COMMAND ${PROGRAM} --gtest_list_tests --gtest_filter=${filter} --gtest_output=json:${json}
                  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT EXISTS ${json})
    message(FATAL_ERROR "${PROGRAM} did not list its tests (${result}):\n${output}")
  endif()
  file(READ ${json} listing)
  file(REMOVE ${json})
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

# Names and file paths as CTest's own bracket arguments.
function(_quote value out)
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

_quote(${PROGRAM} program)
_quote(${WORKDIR} workdir)
set(script "# Written by DiscoverTests.cmake from ${PROGRAM} --gtest_list_tests.\n")

# The window layer loads fontconfig's configuration and opens SDL's
# session-bus connection, which those libraries keep for the process and
# partly lose: the leak suppressions (scripts/lsan.supp) name the functions
# that make them, which only a full unwinding of each allocation can show,
# as the libraries keep no frame pointers. Only the suites that stand on
# that layer pay for it; the others keep the fast unwinding.
set(window_layer ui)

# _add(<name> <filter> <labels> [<environment>]): one CTest test.
macro(_add name filter labels)
  _quote("${name}" quoted_name)
  _quote("--gtest_filter=${filter}" quoted_filter)
  string(JOIN ";" label_list ${labels})
  _quote("${label_list}" quoted_labels)
  string(APPEND script "add_test(${quoted_name} ${program} --gtest_brief=1 ${quoted_filter})\n"
         "set_tests_properties(${quoted_name} PROPERTIES WORKING_DIRECTORY ${workdir}"
         " LABELS ${quoted_labels} TIMEOUT ${TIMEOUT}")
  if(NOT "${ARGN}" STREQUAL "")
    _quote("${ARGN}" quoted_environment)
    string(APPEND script " ENVIRONMENT ${quoted_environment}")
  endif()
  set(full_unwind FALSE)
  foreach(label ${labels})
    if(label STREQUAL window_layer OR window_layer IN_LIST below_${label})
      set(full_unwind TRUE)
    endif()
  endforeach()
  if(full_unwind)
    string(APPEND script " ENVIRONMENT_MODIFICATION [==[ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0]==]")
  endif()
  string(APPEND script ")\n")
endmacro()

# _suites(<listing variable> <prefix>): the names of the suites with tests
# listed in <prefix>_names, and per suite <prefix>_tests_<suite> (its tests)
# and <prefix>_files_<suite> (their files). A macro's arguments are pasted
# in as text, so the listing, whose escapes that would undo, comes by name.
macro(_suites listing_var prefix)
  set(${prefix}_names)
  string(JSON suite_count LENGTH "${${listing_var}}" testsuites)
  if(suite_count GREATER 0)
    math(EXPR last_suite "${suite_count} - 1")
    foreach(i RANGE ${last_suite})
      # One suite's text at a time: each query parses all it is given.
      string(JSON suite GET "${${listing_var}}" testsuites ${i})
      string(JSON suite_name GET "${suite}" name)
      string(JSON test_count LENGTH "${suite}" testsuite)
      if(test_count EQUAL 0)  # the filter left none of it
        continue()
      endif()
      list(APPEND ${prefix}_names "${suite_name}")
      set(${prefix}_tests_${suite_name})
      set(${prefix}_files_${suite_name})
      math(EXPR last_test "${test_count} - 1")
      foreach(j RANGE ${last_test})
        string(JSON test GET "${suite}" testsuite ${j})
        string(JSON test_name GET "${test}" name)
        string(JSON test_file GET "${test}" file)
        # Compilers name the file as they were given it: from the top of the build tree.
        get_filename_component(test_file ${test_file} ABSOLUTE BASE_DIR ${BINARY_ROOT})
        list(APPEND ${prefix}_tests_${suite_name} "${test_name}")
        list(APPEND ${prefix}_files_${suite_name} ${test_file})
      endforeach()
      list(REMOVE_DUPLICATES ${prefix}_files_${suite_name})
    endforeach()
  endif()
endmacro()

_list("*" listing)
_suites(listing all)
foreach(suite ${all_names})
  _labels_of("${all_files_${suite}}" labels_${suite})
  _add("${suite}" "${suite}.*" "${labels_${suite}}")
endforeach()

if(BASELINE_FILTER)
  _list("${BASELINE_FILTER}" listing)
  _suites(listing plain)
  foreach(suite ${plain_names})
    # The whole suite, or the tests the filter names in it.
    if("${plain_tests_${suite}}" STREQUAL "${all_tests_${suite}}")
      set(filter "${suite}.*")
    else()
      list(TRANSFORM plain_tests_${suite} PREPEND "${suite}." OUTPUT_VARIABLE filter)
      string(JOIN ":" filter ${filter})
    endif()
    _add("${suite}.baseline_kernels" "${filter}" "${labels_${suite}}" TAVREL_KERNELS=sse2)
  endforeach()
endif()

file(WRITE ${OUT} "${script}")
