# The layers below the windows see only the Qt modules they may use. Qt's own
# targets also put the folder that holds every module on the include path,
# through which <QtWidgets/QMessageBox> would compile in any layer. Each
# quorven_qt_<module> target links the same Qt library, with Qt's
# definitions and options, but its include path holds only that module: the
# module's own folder (for <QString>), a root of one symbolic link to it
# (for <QtCore/QString>) and Qt's platform definitions (mkspecs).
function(quorven_qt_module module)
  string(TOLOWER ${module} lower)
  set(target quorven_qt_${lower})
  add_library(${target} INTERFACE)

  get_target_property(folders Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
  list(FILTER folders INCLUDE REGEX "/Qt${module}$")
  get_target_property(platform Qt6::Platform INTERFACE_INCLUDE_DIRECTORIES)
  list(FILTER platform INCLUDE REGEX "/mkspecs/")
  set(root ${CMAKE_BINARY_DIR}/qt-include/${lower})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${folders})
    cmake_path(GET folder FILENAME name)
    file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} SYSTEM INTERFACE ${root} ${folders} ${platform})

  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES)
    get_target_property(values Qt6::${module} INTERFACE_${property})
    if(values)
      set_property(TARGET ${target} APPEND PROPERTY INTERFACE_${property} ${values})
    endif()
  endforeach()
  target_compile_features(${target} INTERFACE cxx_std_17)
  # Linked for its library alone: its include path is the one above.
  target_link_libraries(${target} INTERFACE $<LINK_ONLY:Qt6::${module}>)
  # What moc and the other Qt tools of CMake ask of a target.
  set_target_properties(${target} PROPERTIES INTERFACE_QT_MAJOR_VERSION 6 COMPATIBLE_INTERFACE_STRING QT_MAJOR_VERSION)
endfunction()

quorven_qt_module(Core)
quorven_qt_module(SerialPort)
quorven_qt_module(Network)
if(TARGET Qt6::Sql)
  quorven_qt_module(Sql)
endif()
