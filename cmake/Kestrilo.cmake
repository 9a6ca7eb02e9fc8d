# A folder's logic library: every source directly in the folder (its windows live in
# its ui/ folder and go into the shell).
function(kestrilo_logic_library folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  # A folder whose sources are still to come builds as an empty library.
  add_library(kestrilo_${folder} STATIC ${sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(kestrilo_${folder} PUBLIC Qt6::Core ${ARGN})
endfunction()

# One test executable and one test per tests/<folder>/tst_*.cpp.
function(kestrilo_tests folder)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(target ${folder}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE kestrilo_testsupport ${ARGN})
    # A window's tests (tst_scr*) drive the real windows of the shell.
    if(name MATCHES "^tst_scr")
      target_link_libraries(${target} PRIVATE kestrilo_app)
    endif()
    add_test(NAME ${folder}/${name} COMMAND ${target})
    if(folder STREQUAL "cli")
      add_dependencies(${target} kestrilo-cli)
    endif()
    set_tests_properties(${folder}/${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      TIMEOUT 600)
  endforeach()
endfunction()
