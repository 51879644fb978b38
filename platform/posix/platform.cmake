# The native platform layer: POSIX files, an SQLite registry, terminal
# message boxes.
find_package(SQLite3 REQUIRED)
include(${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake)
embed_file(${PROJECT_SOURCE_DIR}/resources/command_icon.ico
  ${PROJECT_BINARY_DIR}/generated/command_icon_ico.cpp kCommandIconIco
  limesifter::posix)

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
  ${CMAKE_CURRENT_LIST_DIR}/ico_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_module_resources.cpp
  ${PROJECT_BINARY_DIR}/generated/command_icon_ico.cpp
)
target_link_libraries(limesifter_platform PUBLIC limesifter_base
  limesifter_terminal_dialog SQLite::SQLite3 ${CMAKE_DL_LIBS})
