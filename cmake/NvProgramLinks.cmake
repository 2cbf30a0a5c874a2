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

# Every target name reachable from `target` through its link libraries, public or private.
function(_nv_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(deps "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(link ${t} LINK_LIBRARIES)
      if(link)
        list(APPEND deps ${link})
      endif()
    endif()
    get_target_property(ilink ${t} INTERFACE_LINK_LIBRARIES)
    if(ilink)
      list(APPEND deps ${ilink})
    endif()
    foreach(d IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
      if(TARGET ${d})
        list(APPEND todo ${d})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(nv_check_program_links)
  foreach(entry IN LISTS NV_PROGRAM_WINDOW_LIBS)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 program)
    if(NOT TARGET ${program})
      continue()
    endif()
    _nv_link_closure(${program} closure)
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
