# The folders of src/ and which folders each may include. Dependencies point
# one way: platform <- link <- settings, operation <- features <- program,
# and the widgets on top. A folder not listed here is refused by the check.

set(CAPTION_CORE_FOLDERS platform link settings operation captions devices program)
# Rendering text and decoding pictures need Qt Gui, but never Widgets: these
# folders make a core library of their own, off the window-free one.
set(CAPTION_GUI_CORE_FOLDERS pictures)
set(CAPTION_WIDGET_FOLDERS widgets captions/widgets pictures/widgets devices/widgets shell)

set(_core_base platform link settings operation)
set(_features captions pictures devices)
set(LAYER_ALLOWED_platform "")
set(LAYER_ALLOWED_link platform)
set(LAYER_ALLOWED_settings platform)
set(LAYER_ALLOWED_operation platform link settings)
set(LAYER_ALLOWED_captions ${_core_base})
set(LAYER_ALLOWED_pictures ${_core_base})
set(LAYER_ALLOWED_devices ${_core_base})
# The window-free core cannot reach the pictures, which need Gui.
set(LAYER_ALLOWED_program ${_core_base} captions devices)
set(LAYER_ALLOWED_sim platform link)
set(LAYER_ALLOWED_widgets ${_core_base})
set(LAYER_ALLOWED_captions/widgets ${_core_base} captions widgets)
set(LAYER_ALLOWED_pictures/widgets ${_core_base} pictures widgets)
set(LAYER_ALLOWED_devices/widgets ${_core_base} devices widgets)
set(LAYER_ALLOWED_shell ${_core_base} ${_features} program widgets
    captions/widgets pictures/widgets devices/widgets)
set(LAYER_ALLOWED_sim/widgets platform link sim)
# The command-line program: the same operations as the window, no widget.
# It reads its dry runs back with the devices' own frame reader.
set(LAYER_ALLOWED_ctl ${_core_base} ${_features} program sim)
# The site agent and the publisher: captionctl's commands carried over an
# MQTT broker.
set(LAYER_ALLOWED_mqtt ${_core_base} ctl)
# The programs' main files may use anything.
set(LAYER_ALLOWED_app ${CAPTION_CORE_FOLDERS} ${CAPTION_GUI_CORE_FOLDERS} ${CAPTION_WIDGET_FOLDERS}
    sim sim/widgets ctl mqtt)
set(LAYER_FOLDERS ${CAPTION_CORE_FOLDERS} ${CAPTION_GUI_CORE_FOLDERS} ${CAPTION_WIDGET_FOLDERS}
    sim sim/widgets ctl mqtt app)

# The sources of the given folders (their own files, not their subfolders),
# without the programs' main files.
function(layer_sources out)
  set(files)
  foreach(folder ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp
                                      ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")
  # What differs between the systems sits in platform/ as <name>_unix.cpp
  # and <name>_windows.cpp behind one header; this picks the one to build.
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "_unix\\.cpp$")
  else()
    list(FILTER files EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Stops the configuration when a library links a window-system module,
# directly or through another library of ours. After ALLOW, the modules the
# given libraries may link all the same (Gui for drawing off-screen).
function(check_no_window_system)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "ALLOW")
  set(modules Gui Widgets OpenGL OpenGLWidgets Quick Qml Svg SvgWidgets PrintSupport)
  if(arg_ALLOW)
    list(REMOVE_ITEM modules ${arg_ALLOW})
  endif()
  list(JOIN modules "|" forbidden)
  foreach(target ${arg_UNPARSED_ARGUMENTS})
    set(pending ${target})
    set(seen)
    while(pending)
      list(POP_FRONT pending current)
      if(current IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${current})
      if(current MATCHES "Qt6?::(${forbidden})$")
        message(FATAL_ERROR "${target} must not depend on ${current}: it is linked by programs without a window")
      endif()
      if(TARGET ${current} AND NOT current MATCHES "^Qt6?::")
        get_target_property(libs ${current} LINK_LIBRARIES)
        if(libs)
          list(APPEND pending ${libs})
        endif()
      endif()
    endwhile()
  endforeach()
endfunction()
