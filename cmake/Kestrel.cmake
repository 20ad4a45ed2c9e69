# Common compile settings for every target of ours.
add_library(kestrel_options INTERFACE)
target_compile_features(kestrel_options INTERFACE cxx_std_20)
target_compile_options(kestrel_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(kestrel_options INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_NO_CONTEXTLESS_CONNECT
  QT_DISABLE_DEPRECATED_UP_TO=0x060000
  KESTREL_VERSION="${PROJECT_VERSION}"
  KESTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
)
target_include_directories(kestrel_options INTERFACE ${PROJECT_SOURCE_DIR})

# With globbed sources a new file re-runs configure, which rewrites moc's list of files; moc must then
# run again even though the new file is older than its last run.
function(kestrel_autogen_follows_sources target)
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS
    ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_autogen.dir/AutogenInfo.json)
endfunction()

# kestrel_add_subsystem(NAME [DEPENDS lib...] [LIBS lib...] [EXCLUDE file...])
# One static library per subsystem folder; every source file in the folder belongs to it but those
# named in EXCLUDE (built into a module of their own).
function(kestrel_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    return()  # the folder has no code yet
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  add_library(${name} STATIC ${sources})
  kestrel_autogen_follows_sources(${name})
  target_link_libraries(${name} PUBLIC kestrel_options ${ARG_DEPENDS} ${ARG_LIBS})
endfunction()

# kestrel_add_test_folder(FOLDER LIBS lib...)
# One test executable per folder of tests/; each Test*.cpp holds one test class of the same name,
# registered with CTest on its own so that classes run in parallel and fail apart.
function(kestrel_add_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  set(exe test_${folder})
  add_executable(${exe} ${sources})
  kestrel_autogen_follows_sources(${exe})
  target_link_libraries(${exe} PRIVATE testsupport ${ARG_LIBS} Qt6::Test)
  file(GLOB classes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/Test*.cpp)
  foreach(file IN LISTS classes)
    get_filename_component(cls ${file} NAME_WE)
    add_test(NAME ${folder}.${cls} COMMAND ${exe} ${cls})
    set_tests_properties(${folder}.${cls} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTREL_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;KESTREL_MODULE_DIR=${PROJECT_BINARY_DIR}/app"
      TIMEOUT 600)
  endforeach()
endfunction()
