# Fails when a room's source includes a window header of another room, listing each one.
# A room reaches another room's windows through the registry (frame/data/Aperturas.h) only;
# another room's units without windows (rules, data modules, names) may be included.
#
#   cmake -DRAIZ=<source tree> -P cmake/VentanasAjenas.cmake
#
# A window header is one that defines a class named Tfrm*/Tfram* or one derived from a Qt
# widget class.
if(NOT RAIZ)
  message(FATAL_ERROR "VentanasAjenas: falta -DRAIZ=<carpeta de fuentes>")
endif()

set(SALAS customers products purchasing results sales marketing)
set(DEFINE_VENTANA
    "class[ \t\r\n]+(Tfrm|Tfram)[A-Za-z0-9_]*[ \t\r\n]*(final[ \t\r\n]*)?[:{]|class[ \t\r\n]+[A-Za-z0-9_]+[ \t\r\n]*(final[ \t\r\n]*)?:[ \t\r\n]*public[ \t\r\n]+Q(Widget|Dialog|MainWindow|Frame|MdiSubWindow)[ \t\r\n]*[,{]")

set(infractores "")
foreach(sala ${SALAS})
  file(GLOB_RECURSE fuentes "${RAIZ}/${sala}/*.h" "${RAIZ}/${sala}/*.cpp")
  list(SORT fuentes)
  foreach(fuente ${fuentes})
    file(STRINGS "${fuente}" inclusiones REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(linea ${inclusiones})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" cabecera "${linea}")
      string(REGEX MATCH "^[^/]+" sala_incluida "${cabecera}")
      if(sala_incluida STREQUAL sala)
        continue()
      endif()
      list(FIND SALAS "${sala_incluida}" ajena)
      if(ajena LESS 0 OR NOT EXISTS "${RAIZ}/${cabecera}")
        continue()
      endif()
      file(READ "${RAIZ}/${cabecera}" texto)
      if(texto MATCHES "${DEFINE_VENTANA}")
        file(RELATIVE_PATH relativo "${RAIZ}" "${fuente}")
        list(APPEND infractores "${relativo}: ${cabecera}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(infractores)
  list(LENGTH infractores n)
  string(REPLACE ";" "\n  " lista "${infractores}")
  message(FATAL_ERROR "${n} inclusiones de ventanas de otra sala (use los servicios de frame/data/Aperturas.h):\n  ${lista}")
endif()
message(STATUS "Ninguna sala incluye ventanas de otra")
