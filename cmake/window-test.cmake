# tervanta_add_window_test(NAME SOURCES source... [ENVIRONMENT var=value...] [RUN_BY command...])
#
# A Qt Test program over the windows, run on Qt's offscreen platform; cross-built for Windows,
# CTest runs it with Wine by way of tests/windows/run_under_wine.py (the project's emulator for
# tests), or with the RUN_BY command followed by the program and its arguments.
function(tervanta_add_window_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "" "" "SOURCES;ENVIRONMENT;RUN_BY")
  add_executable(${name} ${test_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE tervanta_ui Qt6::Test)
  # A static Qt holds only the platform plugins linked into the program.
  get_target_property(qt_type Qt6::Core TYPE)
  if(qt_type STREQUAL "STATIC_LIBRARY")
    qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  endif()
  # The platform comes as an argument: Wine hands a Windows program none of the QT_ variables of
  # the Unix environment.
  if(test_RUN_BY)
    add_test(NAME ${name} COMMAND ${test_RUN_BY} $<TARGET_FILE:${name}> -platform offscreen)
  else()
    add_test(NAME ${name} COMMAND ${name} -platform offscreen)
  endif()
  set(environment ${test_ENVIRONMENT})
  if(CMAKE_CROSSCOMPILING AND WIN32)
    # Offscreen on Windows draws with FreeType from a font folder of its own and finds no font
    # without one. Wine passes WINEQT_x on as QT_x.
    find_file(TERVANTA_TEST_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH
              REQUIRED)
    get_filename_component(font_folder ${TERVANTA_TEST_FONT} DIRECTORY)
    list(APPEND environment WINEQT_QPA_FONTDIR=Z:${font_folder})
  endif()
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()
