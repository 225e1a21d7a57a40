# Build settings shared by the project and the fuzzing project.

option(VELT_WERROR "Treat compiler warnings as errors" OFF)

# The warnings every target of the project is built with (velt_apply_warnings).
if(NOT TARGET velt_warnings)
  add_library(velt_warnings INTERFACE)
  target_compile_options(velt_warnings INTERFACE -Wall -Wextra $<$<BOOL:${VELT_WERROR}>:-Werror>)
endif()

# Builds `target` with hidden symbols: only what the interface marks VELT_API leaves the
# runtime library.
function(velt_hidden_by_default target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Gives velt_warnings to every target built from sources in `dir` and below, so that
# targets added later anywhere in the tree get them without asking.
function(velt_apply_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:velt_warnings>)
    endif()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    velt_apply_warnings(${child})
  endforeach()
endfunction()

# A dependency that only some tests or benchmarks need: without it they are left out with
# a message, except in CI (CI=true), where a missing one fails the configure so that a
# missing install step never hides tests.
function(velt_optional_dependency found what leftOut)
  if(found)
    return()
  endif()
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${what} not found, and CI=true: install it (scripts/install-deps.sh)")
  endif()
  message(WARNING "${what} not found: ${leftOut}")
endfunction()

# The five programs are built into the build tree's bin/, where velt-interop looks for the
# clients beside itself and where the README points.
function(velt_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
endfunction()
