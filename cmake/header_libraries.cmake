# The header-only libraries as imported targets: RapidJSON::RapidJSON (the
# stand-in library reads its documents with RapidJSON's reader), on Windows
# Stb::ImageWrite (the Windows host writes the icon's PNG with it) and, for the
# native tests and fuzz targets, nlohmann_json::nlohmann_json (their JSON
# oracle). Natively they come from their Debian packages. The Windows build
# takes the headers it needs from the build machine, each library through a
# folder of its own that holds nothing else, so that the build machine's
# /usr/include never reaches the Windows compiler.

# limesifter_host_headers(TARGET HEADER): TARGET made from the build
# machine's folder of HEADER (rapidjson/reader.h: its folder rapidjson/).
function(limesifter_host_headers target header)
  string(MAKE_C_IDENTIFIER "${target}" name)
  find_path(LIMESIFTER_HOST_${name}_INCLUDE ${header}
    PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT LIMESIFTER_HOST_${name}_INCLUDE)
    message(FATAL_ERROR "${header} is missing on this machine "
      "(scripts/install-deps.sh win32)")
  endif()
  get_filename_component(folder ${header} DIRECTORY)
  set(headers ${PROJECT_BINARY_DIR}/host-headers/${name})
  file(MAKE_DIRECTORY ${headers})
  file(CREATE_LINK ${LIMESIFTER_HOST_${name}_INCLUDE}/${folder}
    ${headers}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${headers})
endfunction()

if(WIN32)
  limesifter_host_headers(RapidJSON::RapidJSON rapidjson/reader.h)
  limesifter_host_headers(Stb::ImageWrite stb/stb_image_write.h)
else()
  find_package(RapidJSON 1.1 CONFIG REQUIRED)
  add_library(RapidJSON::RapidJSON INTERFACE IMPORTED)
  set_target_properties(RapidJSON::RapidJSON PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${RAPIDJSON_INCLUDE_DIRS}")
  if(LIMESIFTER_BUILD_TESTS OR LIMESIFTER_FUZZ)
    find_package(nlohmann_json 3 REQUIRED)
  endif()
endif()
