# Configures the project afresh with HOLLMAR_EXTRA_CA_FILE set, as in a folder once used for
# testing against a local service, and checks that only hollmar-local can see that CA: no
# file of the configured folder but its own header holds the certificate's text (not the
# settings header every program compiles, a generated source, a compile definition in the
# compile commands or the build rules), and no compile command but its main()'s includes
# the folder of that header.
#   cmake -DSOURCE=<repository> -DWORK=<scratch folder> -P extra_ca_setting_test.cmake
if(NOT SOURCE OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<repository> -DWORK=<folder> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(marker "bG9jYWwtdGVzdGluZy1jYS1vbmx5")
file(WRITE "${WORK}/ca.pem" "-----BEGIN CERTIFICATE-----\n${marker}\n-----END CERTIFICATE-----\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/build" -G Ninja
          -DCMAKE_BUILD_TYPE=Release -DHOLLMAR_BUILD_TESTS=OFF
          "-DHOLLMAR_EXTRA_CA_FILE=${WORK}/ca.pem"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring failed:\n${output}")
endif()

set(local_header "${WORK}/build/shell/local/local_ca.h")
# Every file the configuration wrote (generated headers and sources, the build rules, the
# compile commands with their definitions), so a copy of the certificate anywhere but in
# hollmar-local's own header is found whatever its form.
file(GLOB_RECURSE generated LIST_DIRECTORIES false "${WORK}/build/*")
list(LENGTH generated searched)
if(searched LESS 10 OR NOT EXISTS "${WORK}/build/compile_commands.json")
  message(FATAL_ERROR "the configured folder ${WORK}/build holds ${searched} files and no compile commands")
endif()
set(found_local FALSE)
foreach(file IN LISTS generated)
  file(STRINGS "${file}" lines REGEX "${marker}")
  if(NOT lines)
    continue()
  endif()
  if(file STREQUAL local_header)
    set(found_local TRUE)
  else()
    message(SEND_ERROR "the extra CA is in ${file}, which is not hollmar-local's own header")
  endif()
endforeach()
if(NOT found_local)
  message(SEND_ERROR "hollmar-local's header ${local_header} does not hold the extra CA")
endif()

file(READ "${WORK}/build/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(local_mains 0)
foreach(i RANGE ${last})
  string(JSON command GET "${commands}" ${i} command)
  string(JSON source GET "${commands}" ${i} file)
  string(FIND "${command}" "${WORK}/build/shell/local" at)
  if(at EQUAL -1)
    continue()
  endif()
  if(source MATCHES "/shell/local_main\\.cpp$")
    math(EXPR local_mains "${local_mains} + 1")
  else()
    message(SEND_ERROR "${source} is compiled with hollmar-local's CA folder")
  endif()
endforeach()
if(NOT local_mains EQUAL 1)
  message(SEND_ERROR "hollmar-local's main() is compiled ${local_mains} times with its CA folder")
endif()
file(REMOVE_RECURSE "${WORK}")
