# The console stream's interpreter and the key events' mapping are plain C++:
# the Windows program links them, and their tests run on every system.
add_library(kadlemor_windows_pure STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleStream.cpp ${CMAKE_CURRENT_LIST_DIR}/KeyEvents.cpp)
kadlemor_publish_headers(kadlemor_windows_pure windows)
target_link_libraries(kadlemor_windows_pure PUBLIC kadlemor_console)
kadlemor_warnings(kadlemor_windows_pure)
