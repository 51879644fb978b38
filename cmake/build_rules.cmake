# The rules every first-party target follows, in one place.
#
# limesifter_warnings: -Wall -Wextra, and -Werror with
# LIMESIFTER_WARNINGS_AS_ERRORS (CI's builds: the scripts pass it on from the
# environment variable of that name). limesifter_apply_warnings() links it to
# every target that a folder of this source tree defines, whatever its kind,
# so that a new target cannot be left out.
#
# limesifter_cp932: the plug-in is a code-page-932 program on every platform,
# its literals CP932 bytes. Linked by the plug-in's targets and by the tests
# that share its literals; the host and the stand-in library speak UTF-8.
# (Compiler options only: a module's resource script is not C.)
#
# limesifter_version: limesifter_version.h, made from project()'s version,
# the only place where the version is spelled: LIMESIFTER_VERSION_TEXT and,
# for resource scripts, LIMESIFTER_VERSION_BINARY.

option(LIMESIFTER_WARNINGS_AS_ERRORS "A compiler warning fails the build" OFF)
add_library(limesifter_warnings INTERFACE)
target_compile_options(limesifter_warnings INTERFACE
  "$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra>")
if(LIMESIFTER_WARNINGS_AS_ERRORS)
  target_compile_options(limesifter_warnings INTERFACE
    "$<$<COMPILE_LANGUAGE:C,CXX>:-Werror>")
endif()

add_library(limesifter_cp932 INTERFACE)
target_compile_options(limesifter_cp932 INTERFACE
  "$<$<COMPILE_LANGUAGE:C,CXX>:-fexec-charset=CP932>")

set(LIMESIFTER_VERSION_HEADER_DIR ${PROJECT_BINARY_DIR}/generated/version)
configure_file(${PROJECT_SOURCE_DIR}/resources/limesifter_version.h.in
  ${LIMESIFTER_VERSION_HEADER_DIR}/limesifter_version.h @ONLY)
add_library(limesifter_version INTERFACE)
target_include_directories(limesifter_version INTERFACE
  ${LIMESIFTER_VERSION_HEADER_DIR})

# Called once, after every folder has been added.
function(limesifter_apply_warnings)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$|^EXECUTABLE$")
        target_link_libraries(${target} PRIVATE limesifter_warnings)
      endif()
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
      # Third-party sources built here (GoogleTest for a cross build) keep
      # their own warnings.
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subfolder} NORMALIZE first_party)
      if(first_party)
        list(APPEND folders ${subfolder})
      endif()
    endforeach()
  endwhile()
endfunction()

# limesifter_links_alone(LIBRARY...): for each static library, a shared
# library made of the whole of it and nothing but what it links, refusing
# undefined symbols. A layer that calls into a layer above it (one it does
# not link) then fails to build, whatever a program linking everything would
# let pass. Native builds (ELF) only.
function(limesifter_links_alone)
  if(WIN32)
    return()
  endif()
  set(empty ${PROJECT_BINARY_DIR}/generated/links_alone.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// Nothing: the library's own objects are the test.\n")
  endif()
  foreach(library IN LISTS ARGN)
    add_library(${library}_links_alone SHARED ${empty})
    target_link_libraries(${library}_links_alone PRIVATE
      "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
    target_link_options(${library}_links_alone PRIVATE -Wl,--no-undefined)
  endforeach()
endfunction()
