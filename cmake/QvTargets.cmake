set(QV_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src/code)

# A static library from every .cpp of one source folder (subfolders included).
# A library's folder may hold the folders of libraries declared before it;
# their files are theirs.
function(qv_library name folder)
  file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  get_property(_claimed GLOBAL PROPERTY QV_FOLDERS)
  set(_sources)
  foreach(_source IN LISTS _found)
    set(_theirs FALSE)
    foreach(_inner IN LISTS _claimed)
      string(FIND "${_source}" "${CMAKE_SOURCE_DIR}/${_inner}/" _at)
      if(_at EQUAL 0)
        set(_theirs TRUE)
      endif()
    endforeach()
    if(NOT _theirs)
      list(APPEND _sources ${_source})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QV_FOLDERS ${folder})
  if(NOT _sources)
    # A folder whose code is still to come: an empty library keeps the link graph fixed.
    set(_sources ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${_sources} "")
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${QV_SOURCE_ROOT} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
  string(REPLACE ";" " " _uses "${ARGN}")
  set_property(GLOBAL APPEND PROPERTY QV_LAYERS "${name} ${folder} ${_uses}")
endfunction()

# layers.txt in the build folder: one line per library, its name, its source
# folder and the libraries it declares, for the include check of the tests.
function(qv_write_layers)
  get_property(_layers GLOBAL PROPERTY QV_LAYERS)
  list(JOIN _layers "\n" _text)
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${_text}\n")
endfunction()

# A shipped executable: statically linked dependencies when QV_STATIC_DEPS is on.
function(qv_executable name source)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  if(QV_STATIC_DEPS)
    target_link_libraries(${name} PRIVATE qv_deps_static)
  else()
    target_link_libraries(${name} PRIVATE qv_deps_dynamic)
  endif()
endfunction()
