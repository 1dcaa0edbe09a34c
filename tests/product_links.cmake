# Checks that the shipped programs and the supplicant library link nothing
# under sim/: once all targets
# exist, every target in each program's link closure is written down with
# its folder, and a test reads that list and the programs' symbols.
set(TESSALY_PRODUCT_LINKS_FILE ${CMAKE_BINARY_DIR}/product_links.txt)
# Read by the deferred call, which runs in the top folder's scope.
set_property(GLOBAL PROPERTY TESSALY_PRODUCT_TARGETS Tessaly tessalyctl tessaly-wifid tessaly_supplicant_so tessaly_core)
set_property(GLOBAL PROPERTY TESSALY_PRODUCT_LINKS_FILE ${TESSALY_PRODUCT_LINKS_FILE})

# Every target `target` links, directly or through others.
function(tessaly_link_closure target out)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(tessaly_write_product_links)
  get_property(products GLOBAL PROPERTY TESSALY_PRODUCT_TARGETS)
  get_property(file GLOBAL PROPERTY TESSALY_PRODUCT_LINKS_FILE)
  set(content "")
  foreach(product IN LISTS products)
    if(NOT TARGET ${product})
      continue()
    endif()
    tessaly_link_closure(${product} closure)
    foreach(linked IN LISTS closure)
      get_target_property(imported ${linked} IMPORTED)
      if(imported)
        continue()
      endif()
      get_target_property(folder ${linked} SOURCE_DIR)
      string(APPEND content "${product} ${linked} ${folder}\n")
    endforeach()
  endforeach()
  file(WRITE ${file} "${content}")
endfunction()

# Tessaly is added after the tests: wait for the whole tree.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tessaly_write_product_links)

add_test(NAME product_programs_link_nothing_simulated
  COMMAND ${CMAKE_COMMAND} -DLINKS_FILE=${TESSALY_PRODUCT_LINKS_FILE}
          "-DREQUIRED=tessalyctl tessaly-wifid tessaly_supplicant_so" -DSIM_DIR=${CMAKE_SOURCE_DIR}/sim
          -DNM=${CMAKE_NM} -DCLI=$<TARGET_FILE:tessalyctl> -DWIFID=$<TARGET_FILE:tessaly-wifid>
          -DSUPPLICANT=$<TARGET_FILE:tessaly_supplicant_so>
          -DUTILITY=$<$<TARGET_EXISTS:Tessaly>:$<TARGET_FILE:Tessaly>>
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_product_links.cmake)
set_tests_properties(product_programs_link_nothing_simulated PROPERTIES TIMEOUT 60)

# libcrypto is loaded the first time a secret or certificate is handled
# (platform/crypto_library.h): no shipped file names it.
add_test(NAME shipped_programs_need_no_libcrypto
  COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DFORBIDDEN=libcrypto\\.so
          "-DFILES=$<TARGET_FILE:tessalyctl>;$<TARGET_FILE:tessaly-wifid>;$<TARGET_FILE:tessaly-simcard>;$<TARGET_FILE:tessaly_supplicant_so>;$<TARGET_FILE:cardsetup-run>;$<TARGET_FILE:cardsetup>;$<$<TARGET_EXISTS:Tessaly>:$<TARGET_FILE:Tessaly>>"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_needed_libraries.cmake)
set_tests_properties(shipped_programs_need_no_libcrypto PROPERTIES TIMEOUT 60)
