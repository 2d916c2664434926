# Fails when a program needs a browser or toolkit library itself: those are
# the module's alone, opened on the first web view (docs/webview.md).
#   cmake -DREADELF=<readelf> -DPROGRAMS=<a;b;...> -P CheckNoBrowserLinked.cmake
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${READELF} -d ${program} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf -d ${program} failed (${rc})")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[(lib(webkit2gtk|javascriptcoregtk|gtk-3|gdk-3|soup-3|gst)[^]]*)\\]" found "${dynamic}")
  if(found)
    message(FATAL_ERROR "${program} links the browser engine itself:\n${found}")
  endif()
  message(STATUS "${program}: no browser library needed")
endforeach()
