# Tests of what is installed (label install): the installed tree and the
# Debian package run with the build and source trees out of reach, the
# desktop entries, the manual pages and the shell completion.
set(install_tests ${CMAKE_SOURCE_DIR}/tests/install)
set(tree_args ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})

add_test(NAME install_tree_runs_without_build_tree
         COMMAND ${install_tests}/installed_tree_test.sh ${CMAKE_COMMAND} ${tree_args})
add_test(NAME install_package_contents_and_programs
         COMMAND ${install_tests}/package_test.sh ${CMAKE_CPACK_COMMAND} ${tree_args})
add_test(NAME install_desktop_entries_validate
         COMMAND ${install_tests}/desktop_entries_test.sh ${CMAKE_SOURCE_DIR}/packaging)
add_test(NAME install_man_pages_render
         COMMAND ${install_tests}/man_pages_test.sh ${CMAKE_BINARY_DIR}/man $<TARGET_FILE:tessalyctl>
                 $<TARGET_FILE:tessaly-simcard> ${TESSALY_MAN_PAGES})
add_test(NAME install_completion_offers_commands
         COMMAND ${install_tests}/completion_test.sh ${CMAKE_SOURCE_DIR}/packaging/tessalyctl.bash
                 $<TARGET_FILE:tessalyctl>)
add_test(NAME install_service_unit_verifies
         COMMAND ${install_tests}/service_unit_test.sh "${CMAKE_SOURCE_DIR}/packaging/systemd/tessaly-wifid@.service"
                 $<TARGET_FILE:tessaly-wifid>)
add_test(NAME install_postinst_restarts_bridges_on_upgrade
         COMMAND ${install_tests}/maintainer_scripts_test.sh "${CMAKE_SOURCE_DIR}/packaging/debian/postinst")
set_tests_properties(install_desktop_entries_validate install_man_pages_render install_completion_offers_commands
                     install_service_unit_verifies install_postinst_restarts_bridges_on_upgrade
                     PROPERTIES LABELS install TIMEOUT 60)
set_tests_properties(install_service_unit_verifies install_postinst_restarts_bridges_on_upgrade
                     PROPERTIES SKIP_RETURN_CODE 77)
# Installing and packing read the whole build tree and write its install
# manifest: one at a time. They start the programs, as e2e tests do (so the
# sanitizer run leaves them out). A test that cannot hide the trees skips (77).
set_tests_properties(install_tree_runs_without_build_tree install_package_contents_and_programs PROPERTIES
                     LABELS "install;e2e" TIMEOUT 300 RESOURCE_LOCK tessaly_install SKIP_RETURN_CODE 77)
