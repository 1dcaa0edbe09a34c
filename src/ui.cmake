# The windows: a thin Qt layer over the core. Every ui/ folder under src/
# joins the static library tessaly_ui; the program Tessaly is its entry.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)

file(GLOB tessaly_ui_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*/ui/*.cpp)
list(REMOVE_ITEM tessaly_ui_sources ${CMAKE_SOURCE_DIR}/src/shell/ui/main.cpp)
add_library(tessaly_ui STATIC ${tessaly_ui_sources} ${CMAKE_SOURCE_DIR}/src/resources/icons.qrc)
set_target_properties(tessaly_ui PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(tessaly_ui PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tessaly_ui PUBLIC tessaly_core tessaly_qt_platform Qt6::Core Qt6::Gui Qt6::Widgets)

add_executable(Tessaly ${CMAKE_SOURCE_DIR}/src/shell/ui/main.cpp)
target_link_libraries(Tessaly PRIVATE tessaly_ui)
# ./run and the whole-process tests expect it here.
set_target_properties(Tessaly PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TESSALY_PROGRAM_DIR_UI})

# Window tests: one program, offscreen platform, every case with a timeout.
file(GLOB tessaly_ui_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/ui/*_test.cpp)
if(tessaly_ui_tests)
  include(GoogleTest)
  add_executable(tests_ui ${tessaly_ui_tests} ${CMAKE_SOURCE_DIR}/tests/ui/ui_test_main.cpp
                          ${CMAKE_SOURCE_DIR}/tests/support/test_root.cpp ${CMAKE_SOURCE_DIR}/tests/support/process.cpp
                          ${CMAKE_SOURCE_DIR}/tests/support/sim_programs.cpp ${CMAKE_SOURCE_DIR}/tests/support/test_certs.cpp)
  target_include_directories(tests_ui PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(tests_ui PRIVATE tessaly_ui tessaly_simcard_lib GTest::gtest GTest::gmock OpenSSL::Crypto)
  # Window tests that run against the simulated card as a separate process.
  target_compile_definitions(tests_ui PRIVATE TESSALY_SIMCARD_BIN="$<TARGET_FILE:tessaly-simcard>"
                             TESSALYCTL_BIN="$<TARGET_FILE:tessalyctl>"
                             TESSALY_SUPPLICANT_SO="$<TARGET_FILE:tessaly_supplicant_so>")
  add_dependencies(tests_ui tessaly-simcard tessalyctl tessaly_supplicant_so)
  gtest_discover_tests(tests_ui PROPERTIES TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen" DISCOVERY_TIMEOUT 30)
endif()

# The whole-process start-up test starts the program.
if(TARGET tests_e2e)
  add_dependencies(tests_e2e Tessaly tessaly_supplicant_so)
endif()

# Draws the security windows for docs/screenshots/ (see its README).
if(tessaly_ui_tests)
  add_executable(render_security_windows ${CMAKE_SOURCE_DIR}/tests/ui/render_security_windows.cpp
                                         ${CMAKE_SOURCE_DIR}/tests/support/test_root.cpp
                                         ${CMAKE_SOURCE_DIR}/tests/support/test_certs.cpp)
  target_include_directories(render_security_windows PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(render_security_windows PRIVATE tessaly_ui OpenSSL::Crypto)
endif()
