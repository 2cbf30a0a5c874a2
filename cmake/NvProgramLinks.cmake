# Each program links its own windows and the shared floors (core, platform, engine, widgets), never the
# window library of another program: the agent tools carrying the monitor's main window and RCI server,
# say, would make every small program as big and as fragile as the monitor. Checked when the build is
# configured, over the whole link closure of each program.

# program -> its own window libraries (and, for the monitor, its headless front).
set(NV_PROGRAM_WINDOW_LIBS
  "norvan=nvui,nvfront,nvdialogs"
  "tessaly=nvanalyzerui"
  "velmora=nvtelnetui"
  "oxa_mgr=nvoxamgrui"
  "oxa_cfg=nvoxacfg"
  "setup=nvsetupinstall,nvsetupuninstall")

function(nv_check_program_links)
  foreach(entry IN LISTS NV_PROGRAM_WINDOW_LIBS)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 program)
    if(NOT TARGET ${program})
      continue()
    endif()
    _nv_usage_closure(${program} closure LINK_ONLY)
    foreach(other IN LISTS NV_PROGRAM_WINDOW_LIBS)
      string(REPLACE "=" ";" oparts "${other}")
      list(GET oparts 0 oprogram)
      list(GET oparts 1 olibs)
      if(oprogram STREQUAL program)
        continue()
      endif()
      string(REPLACE "," ";" olibs "${olibs}")
      foreach(lib IN LISTS olibs)
        if(lib IN_LIST closure)
          message(FATAL_ERROR "${program} links ${lib}, a library of ${oprogram}'s; share it through widgets/ "
                              "or a library of the program's own instead")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
