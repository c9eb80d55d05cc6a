# The room-boundary check on two small trees: one whose rooms include other rooms' windows
# (each offender listed, nothing else), one that includes only another room's window-free unit.
#   cmake -DCOMPROBADOR=<cmake/VentanasAjenas.cmake> -DARBOLES=<this folder>/ventanas_ajenas -P ...
function(comprobar raiz resultado_esperado)
  execute_process(COMMAND ${CMAKE_COMMAND} -DRAIZ=${ARBOLES}/${raiz} -P ${COMPROBADOR}
                  RESULT_VARIABLE r OUTPUT_VARIABLE salida ERROR_VARIABLE salida)
  if(resultado_esperado STREQUAL "falla" AND r EQUAL 0)
    message(FATAL_ERROR "${raiz}: the check passed:\n${salida}")
  elseif(resultado_esperado STREQUAL "pasa" AND NOT r EQUAL 0)
    message(FATAL_ERROR "${raiz}: the check failed:\n${salida}")
  endif()
  set(salida "${salida}" PARENT_SCOPE)
endfunction()

comprobar(con_ventana falla)
foreach(esperado "3 inclusiones" "sales/Venta.cpp: products/Lista.h" "sales/Venta.cpp: products/Dialogo.h"
                 "marketing/ventanas/Correo.cpp: customers/Clientes.h")
  string(FIND "${salida}" "${esperado}" pos)
  if(pos LESS 0)
    message(FATAL_ERROR "con_ventana: \"${esperado}\" not listed:\n${salida}")
  endif()
endforeach()
foreach(ajeno "Rutinas.h" "Propia.h" "Gestion.h" "Correo.h")
  string(FIND "${salida}" "${ajeno}" pos)
  if(NOT pos LESS 0)
    message(FATAL_ERROR "con_ventana: \"${ajeno}\" listed:\n${salida}")
  endif()
endforeach()

comprobar(sin_ventana pasa)
