# The native platform layer: POSIX files, an SQLite registry, terminal
# message boxes.
find_package(SQLite3 REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The command icon's pixels, from the drawing the .ico of the Windows
# resource is made from.
set(_icon_script ${PROJECT_SOURCE_DIR}/resources/make_command_icon.py)
set(_icon_pixels ${PROJECT_BINARY_DIR}/generated/command_icon_pixels.cpp)
add_custom_command(OUTPUT ${_icon_pixels}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${_icon_script} --pixels ${_icon_pixels}
  DEPENDS ${_icon_script}
  COMMENT "Command icon pixels"
  VERBATIM)

# The options dialog on the terminal, with ncursesw.
set(CURSES_NEED_WIDE TRUE)
find_package(Curses REQUIRED)
add_library(limesifter_terminal_dialog STATIC
  ${CMAKE_CURRENT_LIST_DIR}/terminal_dialog.cpp)
target_include_directories(limesifter_terminal_dialog PRIVATE
  ${CURSES_INCLUDE_DIRS})
target_link_libraries(limesifter_terminal_dialog PUBLIC limesifter_base
  ${CURSES_LIBRARIES})

add_library(limesifter_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/posix_file_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlite_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_module_resources.cpp
  ${_icon_pixels}
)
target_link_libraries(limesifter_platform PUBLIC limesifter_base
  limesifter_terminal_dialog SQLite::SQLite3 ${CMAKE_DL_LIBS})
