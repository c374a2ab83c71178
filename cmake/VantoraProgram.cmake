# Every program file of the project carries a version section of its own,
# generated from the project version, so that ReadVersion finds it in any of
# them. Programs are therefore added through vantora_add_program.
set(VANTORA_VERSION_SOURCE ${CMAKE_BINARY_DIR}/generated/version_section.cpp)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version_section.cpp.in ${VANTORA_VERSION_SOURCE} @ONLY)

function(vantora_version_section target major minor release build)
  set(out ${CMAKE_BINARY_DIR}/generated/version_section_${target}.cpp)
  set(PROJECT_VERSION_MAJOR ${major})
  set(PROJECT_VERSION_MINOR ${minor})
  set(PROJECT_VERSION_PATCH ${release})
  set(PROJECT_VERSION_TWEAK ${build})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_section.cpp.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()

function(vantora_add_program name)
  add_executable(${name} ${ARGN} ${VANTORA_VERSION_SOURCE})
endfunction()
