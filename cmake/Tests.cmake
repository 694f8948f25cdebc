# GoogleTest comes as sources (Debian's googletest) so that every compiler,
# the cross compiler included, builds its own.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Test code is most of what each preset compiles, and runs as fast
# unoptimized, its time being the program's: built at -O0, every preset's
# build takes a third less. The address sanitizer watches the program and
# the layers, not the tests' own code, which it would only make slower to
# build; the thread sanitizer must see every access to what threads share.
set(TEST_COMPILE_OPTIONS -O0)
if(SANITIZE)
  list(APPEND TEST_COMPILE_OPTIONS -fno-sanitize=all)
endif()
target_compile_options(gtest PRIVATE ${TEST_COMPILE_OPTIONS})
target_compile_options(gtest_main PRIVATE ${TEST_COMPILE_OPTIONS})
set(TEST_LINK_OPTIONS)
if(WIN32)
  set(TEST_LINK_OPTIONS -static)
endif()

# The thread sanitizer's build runs only what runs on many threads: the
# sweep's own tests and the program end to end. The rest would take it minutes
# to build and run for nothing it could find.
# What the tests include, parsed once a build rather than once a file: the
# end-to-end tests make this header, and every suite of unit tests takes it.
set(TEST_HEADERS <gtest/gtest.h> <algorithm> <filesystem> <fstream> <nlohmann/json.hpp> <regex>
    <sstream> <string> <vector>)

option(THREAD_TESTS_ONLY "Only the tests of code that runs on many threads" OFF)

# Each layer's tests link that layer and those below it alone, so a test
# that reached up would not link either.
set(UNIT_TESTS)
function(add_unit_tests layer)
  if(THREAD_TESTS_ONLY AND NOT layer STREQUAL "image")
    return()
  endif()
  add_executable(${layer}_tests ${ARGN})
  target_link_libraries(${layer}_tests PRIVATE ${layer} GTest::gtest_main)
  target_include_directories(${layer}_tests SYSTEM PRIVATE ${JSON_INCLUDE_DIR})
  target_compile_options(${layer}_tests PRIVATE ${TEST_COMPILE_OPTIONS})
  target_link_options(${layer}_tests PRIVATE ${TEST_LINK_OPTIONS})
  set(UNIT_TESTS ${UNIT_TESTS} ${layer}_tests PARENT_SCOPE)
endfunction()
set(PLATFORM_TESTS
  src/platform/crc32_test.cc
  src/platform/glob_test.cc
  src/platform/path_test.cc
  src/platform/utf8_test.cc
)
if(WIN32)
  list(APPEND PLATFORM_TESTS
    src/platform/platform-win32_test.cc
    src/platform/utf16-win32_test.cc
  )
endif()
add_unit_tests(platform ${PLATFORM_TESTS})
add_unit_tests(catalogue
  src/catalogue/catalogue_bytes_test.cc
  src/catalogue/catalogue_json_test.cc
  src/catalogue/lint_catalogue_test.cc
  src/catalogue/load_rom_configs_test.cc
  src/catalogue/size_text_test.cc
)
add_unit_tests(image
  src/image/budgets_test.cc
  src/image/header_test.cc
  src/image/not_an_image_test.cc
  src/image/sweep_growth_test.cc
  src/image/sweep_queue_test.cc
  src/image/sweep_ring_test.cc
  src/image/sweep_names_test.cc
  src/image/sweep_entry_test.cc
  src/image/sweep_path_test.cc
  src/image/image_list_test.cc
)
add_unit_tests(report
  src/report/html_report_test.cc
  src/report/json_baseline_test.cc
  src/report/json_report_test.cc
  src/report/junit_report_test.cc
  src/report/markdown_report_test.cc
  src/report/name_hex_test.cc
  src/report/sarif_report_test.cc
  src/report/text_report_test.cc
)
add_unit_tests(checking src/options_test.cc src/stages_test.cc)

# The good image that -verify is tested on comes from the boot loader's own
# image maker, so the checksums it holds owe nothing to this program. The
# four characters before DEMO-1 fill the two version fields; a fixed time
# keeps the image the same from build to build.
find_program(MKIMAGE mkimage REQUIRED)
set(FIXTURES_DIR ${CMAKE_BINARY_DIR}/fixtures)
string(REPEAT "ostrel demo firmware " 48 FIXTURE_DATA)
file(WRITE ${FIXTURES_DIR}/data.bin "${FIXTURE_DATA}")
# It runs on the build machine, a Debian one for the Windows build too.
add_custom_command(
  OUTPUT ${FIXTURES_DIR}/demo-1.trx
  COMMAND sh -c "SOURCE_DATE_EPOCH=0 ${MKIMAGE} -A arm -O linux -T kernel -C none \
-a 0x80008000 -e 0x80008000 -n 1234DEMO-1 -d data.bin demo-1.trx >/dev/null"
  WORKING_DIRECTORY ${FIXTURES_DIR}
  DEPENDS ${FIXTURES_DIR}/data.bin
  VERBATIM)
add_custom_target(fixtures DEPENDS ${FIXTURES_DIR}/demo-1.trx)

add_executable(e2e_tests
  tests/e2e_test.cc
  tests/e2e_bad_input_test.cc
  tests/e2e_integrity_test.cc
  tests/e2e_reports_test.cc
  tests/e2e_sarif_test.cc
  tests/fixture.cc
  tests/e2e_${PLATFORM_SIDE}_test.cc
  tests/process-${PLATFORM_SIDE}.cc
)
target_link_libraries(e2e_tests PRIVATE checking GTest::gtest_main)
target_precompile_headers(e2e_tests PRIVATE ${TEST_HEADERS})
foreach(program ${UNIT_TESTS})
  target_precompile_headers(${program} REUSE_FROM e2e_tests)
endforeach()
target_compile_options(e2e_tests PRIVATE ${TEST_COMPILE_OPTIONS})
# The tests skip what a sanitized program cannot do, whatever their own build.
# On the one file that asks, so that every test file can take one header
# made without it.
if(SANITIZE OR SANITIZE_THREAD)
  set_source_files_properties(tests/e2e_posix_test.cc PROPERTIES COMPILE_DEFINITIONS
    PROGRAM_SANITIZED=1)
else()
  set_source_files_properties(tests/e2e_posix_test.cc PROPERTIES COMPILE_DEFINITIONS
    PROGRAM_SANITIZED=0)
endif()
target_include_directories(e2e_tests SYSTEM PRIVATE ${JSON_INCLUDE_DIR})
target_link_options(e2e_tests PRIVATE ${TEST_LINK_OPTIONS})
if(WIN32)
  target_link_libraries(e2e_tests PRIVATE version)
endif()
add_dependencies(e2e_tests rom-size-validator fixtures)

# A failure names its test case, and the cases run in parallel. Under wine
# each case would start wine once more for itself; on the busy 2-core machine
# that took the Windows suite from 57 s to 120 s, so there each program stays
# one test.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  add_test(NAME e2e COMMAND e2e_tests)
  set(GTEST_TESTS e2e)
  foreach(program ${UNIT_TESTS})
    string(REGEX REPLACE "(.*)_tests$" "unit-\\1" name ${program})
    add_test(NAME ${name} COMMAND ${program})
    list(APPEND GTEST_TESTS ${name})
  endforeach()
else()
  # A run that waits on something, a pipe or a console, fails in minutes.
  foreach(program ${UNIT_TESTS} e2e_tests)
    gtest_discover_tests(${program} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
endif()
if(THREAD_TESTS_ONLY)
  return()
endif()
# The JUnit report as a real XML parser reads it.
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME junit-xml
         COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/junit_xml_test.py
                 $<TARGET_FILE:rom-size-validator> ${CMAKE_CROSSCOMPILING_EMULATOR})
# The catalogue's schema against what loading takes, with Debian's
# python3-jsonschema, which only the system's own python3 imports. Loading is
# the same code on every system, and under wine the table took three minutes.
if(NOT WIN32)
  add_test(NAME catalogue-schema
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/catalogue_schema_test.py
                   ${CMAKE_CURRENT_SOURCE_DIR}/examples/products.schema.json
                   ${CMAKE_CURRENT_SOURCE_DIR}/examples/products.json
                   $<TARGET_FILE:rom-size-validator>)
endif()
# The Markdown summary as GitHub's renderer shows it. Names that would break
# it are names Windows does not allow, so it runs on the POSIX build alone.
if(NOT WIN32)
  find_program(CMARK_GFM cmark-gfm REQUIRED)
  add_test(NAME markdown-gfm
           COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/markdown_gfm_test.py
                   $<TARGET_FILE:rom-size-validator> ${CMARK_GFM})
endif()
# The image makers' recipe in the README, run as written; the header it
# makes reads the same on every platform.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME readme-recipe
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/readme_recipe_test.sh
                   ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/readme-recipe
                   $<TARGET_FILE:rom-size-validator>)
  # The CI recipes' shell lines, run as each CI system runs them; PyYAML
  # and jq come from Debian, so the system's python3 runs it.
  find_program(SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  find_program(JQ jq REQUIRED)
  add_test(NAME ci-recipes
           COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/ci_recipes_test.py
                   ${CMAKE_CURRENT_SOURCE_DIR}/docs/ci.md ${CMAKE_CURRENT_SOURCE_DIR}/README.md
                   ${CMAKE_BINARY_DIR}/ci-recipes
                   $<TARGET_FILE:rom-size-validator>
                   ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-example-tree
                   ${CMAKE_CURRENT_SOURCE_DIR}/examples/products.json
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/gh_stand_in.sh)
  # The -html page in a real browser, Debian's headless Chromium driven by
  # python3-selenium, which only the system's own python3 imports; the
  # screenshots it takes stay in the build folder for a person to look at.
  # Once is enough: the page is the same whatever the build.
  if(NOT SANITIZE)
    add_test(NAME html-browser
             COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/html_browser_test.py
                     $<TARGET_FILE:rom-size-validator>
                     ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-example-tree
                     ${CMAKE_CURRENT_SOURCE_DIR}/examples/products.json
                     ${CMAKE_BINARY_DIR}/html-browser)
    set_tests_properties(html-browser PROPERTIES TIMEOUT 300)
  endif()
  add_test(NAME layer-includes
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/layer_includes_test.sh
                   ${CMAKE_CURRENT_SOURCE_DIR}/src ${LAYERS})
  # Each option of the usage text in the manual and the README.
  add_test(NAME documented-options
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/documented_options_test.sh
                   ${CMAKE_CURRENT_SOURCE_DIR}/docs/rom-size-validator.1
                   ${CMAKE_CURRENT_SOURCE_DIR}/README.md $<TARGET_FILE:rom-size-validator>)
  # The Windows ZIP's README.txt, made from the README as the Windows build
  # makes it.
  add_test(NAME readme-txt
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/readme_txt_test.sh
                   ${CMAKE_CURRENT_SOURCE_DIR}/package/readme-txt.awk
                   ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/readme-txt
                   $<TARGET_FILE:rom-size-validator>)
endif()
# The SARIF log as the SARIF Multitool validates it, GitHub's rules beside
# SARIF's. The multitool, a self-contained Linux program, comes from npm into
# the build on the first run; the program it reads is the same on every build.
if(NOT CMAKE_CROSSCOMPILING AND NOT SANITIZE)
  find_program(NPM npm REQUIRED)
  add_test(NAME sarif-validate
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/sarif_validate_test.sh
                   $<TARGET_FILE:rom-size-validator>
                   ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-example-tree
                   ${NPM} ${CMAKE_BINARY_DIR}/npm ${CMAKE_BINARY_DIR}/sarif-validate)
  set_tests_properties(sarif-validate PROPERTIES TIMEOUT 600)
endif()
# Every end-to-end test again with images checked one at a time, which the
# default checks many at once must never differ from.
if(CMAKE_CROSSCOMPILING)
  add_test(NAME e2e-one-thread COMMAND e2e_tests)
  set_tests_properties(e2e-one-thread PROPERTIES ENVIRONMENT RSV_E2E_JOBS=1)
  list(APPEND GTEST_TESTS e2e-one-thread)
else()
  gtest_discover_tests(e2e_tests TEST_PREFIX e2e-one-thread: DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT RSV_E2E_JOBS=1 TIMEOUT 300)
endif()
set_tests_properties(${GTEST_TESTS} junit-xml PROPERTIES TIMEOUT 300)

if(CMAKE_CROSSCOMPILING_EMULATOR)
  # The first start of wine in a new prefix sets the prefix up, which takes a
  # while; done once, as a test of its own, it stays out of the others' time.
  add_test(NAME wine-prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit 0)
  set_tests_properties(wine-prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  # Only a terminal gives the program a console under wine; a POSIX script
  # lends it one.
  add_test(NAME console
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/console_win32_test.sh
                   ${CMAKE_BINARY_DIR}/console-test $<TARGET_FILE:rom-size-validator>
                   ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(${GTEST_TESTS} console junit-xml PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
endif()

if(WIN32)
  # Windows will not start a program whose manifest is not well-formed XML;
  # wine starts it all the same, so the manifest is checked here.
  find_program(XMLLINT xmllint REQUIRED)
  add_test(NAME manifest
           COMMAND ${XMLLINT} --noout
                   ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/rom-size-validator-win32.manifest)
endif()
