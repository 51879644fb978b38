# The Windows platform layer: the registry, ANSI files, message boxes and the
# module's resources; the document library imported from xdwapi.dll by
# ordinal.
enable_language(RC)

add_library(limesifter_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/win32_file_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32_module_resources.cpp
)
target_link_libraries(limesifter_platform PUBLIC limesifter_base advapi32
  user32)
target_link_libraries(limesifter_platform PRIVATE limesifter_cp932)

# The import library of xdwapi.dll, made from the ordinals alone: the module
# names no function of it. dlltool names symbols after the library's path, so
# it is given as a bare name, from the library's folder.
set(LIMESIFTER_XDWAPI_DEF ${PROJECT_SOURCE_DIR}/docuworks/xdwapi.def)
set(LIMESIFTER_XDWAPI_IMPLIB ${PROJECT_BINARY_DIR}/xdwapi-import/libxdwapi.a)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/xdwapi-import)
add_custom_command(
  OUTPUT ${LIMESIFTER_XDWAPI_IMPLIB}
  COMMAND ${LIMESIFTER_DLLTOOL} --input-def ${LIMESIFTER_XDWAPI_DEF}
          --dllname xdwapi.dll --output-lib libxdwapi.a
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/xdwapi-import
  DEPENDS ${LIMESIFTER_XDWAPI_DEF}
  COMMENT "Import library of xdwapi.dll, by ordinal"
  VERBATIM)
add_custom_target(limesifter_xdwapi_implib DEPENDS ${LIMESIFTER_XDWAPI_IMPLIB})
add_library(limesifter_xdwapi_import INTERFACE)
target_link_libraries(limesifter_xdwapi_import INTERFACE
  ${LIMESIFTER_XDWAPI_IMPLIB})
add_dependencies(limesifter_xdwapi_import limesifter_xdwapi_implib)
set(LIMESIFTER_XDWAPI_LINK limesifter_xdwapi_import)

# The resource script is UTF-8 (its code page pragma says so); it finds the
# icon and the identifiers beside itself, and the version, made from the
# project's, in the build. Every target that compiles the script (the module,
# test programs) finds that header.
set(LIMESIFTER_RESOURCE_SCRIPT ${PROJECT_SOURCE_DIR}/resources/LimeSifter.rc)
include_directories(
  $<$<COMPILE_LANGUAGE:RC>:${LIMESIFTER_VERSION_HEADER_DIR}>)
# What the script reads, for the targets that compile it (source properties
# hold per folder: each such folder applies them with this function).
function(limesifter_resource_script_properties)
  set_source_files_properties(${LIMESIFTER_RESOURCE_SCRIPT} PROPERTIES
    INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/resources
    OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/resources/command_icon.ico;${PROJECT_SOURCE_DIR}/resources/resource_ids.h;${LIMESIFTER_VERSION_HEADER_DIR}/limesifter_version.h")
endfunction()
