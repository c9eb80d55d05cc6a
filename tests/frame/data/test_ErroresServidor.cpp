// The server's words for foreign keys and lock conflicts, as the user reads them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "frame/data/ErroresServidor.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// As the row-log catalogue and the server's catalogue would answer.
TNombresTablas Nombres() {
  TNombresTablas n;
  n.descripcion = [](const QString& t) {
    if (t == "VT_VENTAS") return QString("Ventas");
    if (t == "AX_CP_POBLACIONES") return QString("Poblaciones");
    if (t == "CL_CLIENTES") return QString("Clientes");
    return QString();
  };
  n.tablaReferida = [](const QString& r) {
    if (r == "FK_VPA_VTA") return QString("VT_VENTAS");
    if (r == "INTEG_168") return QString("AX_PROVINCIAS");
    return QString();
  };
  return n;
}

const QString kBorrar = "No se puede eliminar este registro: hay %1 que hacen referencia a él. "
                        "Elimine o cambie primero esos registros.";
const QString kNoExiste = "El registro de %1 indicado no existe (puede que otro usuario lo haya eliminado). "
                          "Elija otro o vuelva a abrir la ficha para ver los datos actuales.";
const QString kBloqueo = "Otro puesto está modificando este mismo registro. Espere a que termine y repita la operación.";

TEST(ErroresServidor, EngineTextsBecomeSpanish) {
  struct Caso {
    const char* motor;
    QString esperado;
  };
  const Caso casos[] = {
      // Deleting a record others name: the table named is the one naming it.
      {"violation of FOREIGN KEY constraint \"INTEG_170\" on table \"AX_CP_POBLACIONES\" - Foreign key references are "
       "present for the record - Problematic key value is (\"ID\" = 301)",
       kBorrar.arg("Poblaciones")},
      {"violation of FOREIGN KEY constraint \"FK_VPR_VTA\" on table \"VT_VENTAS\"\nForeign key references are present "
       "for the record\nProblematic key value is (\"ID\" = 7001)",
       kBorrar.arg("Ventas")},
      // Not in the catalogue: the table's own name in words.
      {"violation of FOREIGN KEY constraint \"FK_X\" on table \"AX_PROVINCIAS\" - Foreign key references are present "
       "for the record - Problematic key value is (\"ID\" = 5)",
       kBorrar.arg("Provincias")},
      // Naming a record that is not there: the table it points to.
      {"violation of FOREIGN KEY constraint \"FK_VPA_VTA\" on table \"VT_PAGOS\" - Foreign key reference target does "
       "not exist - Problematic key value is (\"VPA_VTA_ID\" = 7001)",
       kNoExiste.arg("Ventas")},
      {"violation of FOREIGN KEY constraint \"INTEG_168\" on table \"AX_CP_POBLACIONES\" - Foreign key reference target "
       "does not exist - Problematic key value is (\"CPP_PVN_ID\" = 12345)",
       kNoExiste.arg("Provincias")},
      // A key of text with brackets and quotes in it, and the place in a trigger after it.
      {"violation of FOREIGN KEY constraint \"FK_VPA_VTA\" on table \"VT_PAGOS\" - Foreign key reference target does "
       "not exist - Problematic key value is (\"COD\" = 'a(b)''c', \"N\" = 2) - At trigger 'VT_PAGOS_X' line: 4, col: 3",
       kNoExiste.arg("Ventas")},
      // The constraint points nowhere the catalogue knows: the table naming it.
      {"violation of FOREIGN KEY constraint \"FK_DESCONOCIDA\" on table \"CL_CLIENTES\" - Foreign key reference target "
       "does not exist - Problematic key value is (\"CLI_X\" = 1)",
       "Un registro indicado en Clientes no existe (puede que otro usuario lo haya eliminado). "
       "Elija otro o vuelva a abrir la ficha para ver los datos actuales."},
      // Lock conflicts, however the lines are joined, with or without the place in a procedure.
      {"lock conflict on no wait transaction - deadlock - update conflicts with concurrent update - concurrent "
       "transaction number is 1234",
       kBloqueo},
      {"deadlock\n-update conflicts with concurrent update\n-concurrent transaction number is 77\n-At procedure "
       "'CX_CerrarDia' line: 8, col: 3",
       kBloqueo},
      // As the closing of a day meets it when another workstation changed the account meanwhile.
      {"deadlock - update conflicts with concurrent update - concurrent transaction number is 976 - At procedure "
       "'CX_CerrarDia' line: 8, col: 3",
       kBloqueo},
      {"deadlock", kBloqueo},
      {"lock time-out on wait transaction - deadlock", kBloqueo},
      // Other texts stay as they are.
      {"no permission for USAGE access to EXCEPTION CX_DIA_CERRADO", "no permission for USAGE access to EXCEPTION CX_DIA_CERRADO"},
      {"Esta fecha ya está Cerrada", "Esta fecha ya está Cerrada"},
      {"", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.motor);
    EXPECT_EQ(TraducirErrorServidor(QString::fromUtf8(c.motor), Nombres()), c.esperado);
  }
}

// The program's words around the server's stay: a card's save error keeps its heading.
TEST(ErroresServidor, TheMessageAroundTheEngineTextStays) {
  const QString texto = "No se han podido guardar los Datos.\n\nError: violation of FOREIGN KEY constraint \"FK_VPA_VTA\" "
                        "on table \"VT_PAGOS\" - Foreign key reference target does not exist - Problematic key value "
                        "is (\"VPA_VTA_ID\" = 7001)";
  EXPECT_EQ(TraducirErrorServidor(texto, Nombres()), "No se han podido guardar los Datos.\n\nError: " + kNoExiste.arg("Ventas"));
  EXPECT_EQ(TraducirErrorServidor("No se ha podido cerrar el día.\ndeadlock - update conflicts with concurrent update - "
                                  "concurrent transaction number is 9\nRepita.",
                                  Nombres()),
            "No se ha podido cerrar el día.\n" + kBloqueo + "\nRepita.");
}

// Names that cannot be read (no catalogue, a failing lookup) still give a sentence.
TEST(ErroresServidor, WithoutNamesTheTableNameInWordsIsUsed) {
  TNombresTablas fallan;
  fallan.descripcion = [](const QString&) -> QString { throw std::runtime_error("sin conexión"); };
  fallan.tablaReferida = [](const QString&) -> QString { throw std::runtime_error("sin conexión"); };
  const QString borrar = "violation of FOREIGN KEY constraint \"F\" on table \"VT_VENTAS\" - Foreign key references are "
                         "present for the record - Problematic key value is (\"ID\" = 1)";
  EXPECT_EQ(TraducirErrorServidor(borrar, fallan), kBorrar.arg("Ventas"));
  EXPECT_EQ(TraducirErrorServidor(borrar, TNombresTablas{}), kBorrar.arg("Ventas"));
  for (auto [tabla, legible] : {std::pair{"AX_PROVINCIAS", "Provincias"}, std::pair{"VT_FAC_SERIES", "Fac series"},
                                std::pair{"PRODUCTOS", "Productos"}, std::pair{"", ""}})
    EXPECT_EQ(NombreTablaLegible(tabla), legible) << tabla;
}

}  // namespace
