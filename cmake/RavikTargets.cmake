# Shared helpers for the subsystem libraries, tests and tools.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

set(RAVIK_WARNINGS -Wall -Wextra)

# ravik_library(<name> SOURCES ... [DEPS ...] [SHARED])
# Declares a subsystem library `ravik_<name>`.  Includes read
# "subsystem/Header.h", yet a library sees only its own subsystem and those of
# the libraries it links: its include folder (layers/ravik_<name> in the build
# tree) holds one link, named after the subsystem, to src/<subsystem>, and the
# folder is exported with the DEPS.  So a header of a layer above, or of a
# window beside, is not found and the include fails to build.  DEPS lists what
# the library's own files include, no more.
function(ravik_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SHARED)
    add_library(ravik_${name} SHARED ${ARG_SOURCES})
  else()
    add_library(ravik_${name} STATIC ${ARG_SOURCES})
  endif()
  get_filename_component(subsystem ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(folder ${PROJECT_BINARY_DIR}/layers/ravik_${name})
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/${subsystem} SYMBOLIC)
  target_include_directories(ravik_${name} PUBLIC ${folder})
  target_compile_options(ravik_${name} PRIVATE ${RAVIK_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(ravik_${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# ravik_qt_precompiled(<target>)
# The Qt and standard headers most files of a window library (or of its
# larger tests) read, parsed once per target instead of once per file: Qt's
# headers are most of what such a file costs to compile.  The list stays
# short because each target keeps its own compiled copy.
function(ravik_qt_precompiled target)
  target_precompile_headers(${target} PRIVATE
    <QApplication> <QImage> <QLabel> <QPainter> <QPointer> <QPushButton> <QString> <QTimer>
    <QWidget> <functional> <memory> <mutex> <string> <vector>)
endfunction()

# A private home for a test; its runtime folder must be the owner's alone,
# as the XDG rules (and Qt) expect.
function(ravik_test_home home)
  file(MAKE_DIRECTORY ${home} ${home}/run)
  file(CHMOD ${home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# ravik_test(<name> LABEL <label> SOURCES ... [DEPS ...] [ENV k=v ...] [TIMEOUT s])
# A GoogleTest program run as one CTest test, labelled by subsystem.
# Every test gets its own HOME and XDG folders so no real profile is touched.
function(ravik_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${RAVIK_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Where tests write what is meant for a look (screenshots).
  target_compile_definitions(${name} PRIVATE RAVIK_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set(home ${CMAKE_BINARY_DIR}/test-homes/${name})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env
    HOME=${home} XDG_CONFIG_HOME=${home}/.config XDG_DATA_HOME=${home}/.local/share
    XDG_CACHE_HOME=${home}/.cache XDG_RUNTIME_DIR=${home}/run
    XDG_PICTURES_DIR=${home}/Pictures XDG_VIDEOS_DIR=${home}/Videos
    QT_QPA_PLATFORM=offscreen ${ARG_ENV}
    $<TARGET_FILE:${name}>)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
  set_property(GLOBAL APPEND PROPERTY RAVIK_TEST_TARGETS_${ARG_LABEL} ${name})
  # A larger program over the windows compiles Qt's headers once, as they do.
  list(LENGTH ARG_SOURCES count)
  if(count GREATER_EQUAL 4 AND "${ARG_DEPS}" MATCHES "ravik_(controls|liveview|home|settings|appsettings|signin|update|app)(;|$)")
    ravik_qt_precompiled(${name})
  endif()
  ravik_test_home(${home})
endfunction()
