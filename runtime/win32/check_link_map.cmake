cmake_policy(VERSION 3.20)
# Fails when the linker's map (MAP) shows that one of MEMBERS, the runtime's
# archive members that runtime/win32 replaces, was taken from an archive.
#   cmake -DMAP=file.map "-DMEMBERS=a.o;b.o" -P check_link_map.cmake
file(STRINGS "${MAP}" lines)
set(taken)
foreach(line IN LISTS lines)
  # "…/libstdc++.a(eh_globals.o)" opens each entry of the map's list of
  # archive members included.
  if(line MATCHES "^[^ ].*/lib[a-z_+]+\\.a\\(([^)]+)\\)$")
    if(CMAKE_MATCH_1 IN_LIST MEMBERS)
      list(APPEND taken "${line}")
    endif()
  endif()
endforeach()
if(taken)
  list(JOIN taken "\n  " taken)
  message(FATAL_ERROR "${MAP}: the link took runtime members that "
    "runtime/win32 replaces:\n  ${taken}\n(the compiler's runtime changed: "
    "see runtime/win32/CMakeLists.txt)")
endif()
