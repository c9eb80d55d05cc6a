/*
 * Works out how many places of a sheet to skip and loads the recipients to print on it. The count
 * of blank places goes to AbrirDatosEtiquetas as `blancas`, which turns it into empty rows ahead
 * of the real ones, so a template prints nothing there without knowing about partly used sheets.
 */
#include "marketing/Mailings_Salidas.h"

#include <QtGlobal>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"

namespace Mailings {

namespace {
// Whole rows before the start plus the places before it in its own row: row 3, column 2 on two
// columns gives 2 * 2 + 1 = 5. Values under 1 count as 1.
int EnBlanco(int fila, int columna, int columnas) { return (qMax(fila, 1) - 1) * columnas + (qMax(columna, 1) - 1); }
}  // namespace

int EtiquetasEnBlanco(int fila, int columna) { return EnBlanco(fila, columna, 2); }
int CarnetsEnBlanco(int fila, int columna) { return EnBlanco(fila, columna, 3); }

QString SqlDatosEtiquetas() {
  // The outer joins keep customers who have no optometry or no shop; they still get their label.
  return QStringLiteral(
      "SELECT C.ID, C.CLI_NOMBRE, C.CLI_APELLIDOS, C.CLI_NIF, C.CLI_DIRECCION, C.CLI_POBLACION, C.CLI_CP, "
      "C.CLI_PROVINCIA, C.CLI_PAIS, C.CLI_EMAIL, C.CLI_FECHA_NAC, C.CLI_LUGAR_NAC, C.CLI_MOVIL, C.CLI_TELF1, "
      "C.CLI_FAX, C.CLI_EMPRESA, C.CLI_EMPRESA_TELF, C.CLI_COMENTARIOS, C.CLI_FOTO, "
      "O.OPT_PROXIMA_VISITA, O.OPT_FECHA, "
      "O.OPT_OD_EJE, O.OPT_OD_CILINDRO, O.OPT_OD_LEJOS, O.OPT_OD_MEDIA, O.OPT_OD_CERCA, O.OPT_OD_ADICION, "
      "O.OPT_OD_AV_CON, O.OPT_OD_AV_SIN, "
      "O.OPT_OI_EJE, O.OPT_OI_CILINDRO, O.OPT_OI_LEJOS, O.OPT_OI_MEDIA, O.OPT_OI_CERCA, O.OPT_OI_ADICION, "
      "O.OPT_OI_AV_CON, O.OPT_OI_AV_SIN, "
      "E.EMP_NOMBRE_COMERCIAL, E.EMP_DIRECCION, E.EMP_CODIGO_POSTAL, E.EMP_POBLACION, E.EMP_PROVINCIA, "
      "E.EMP_TELF_1, E.EMP_TELF_2, E.EMP_E_MAIL "
      "FROM CL_MAILINGS M "
      "JOIN CL_CLIENTES C ON C.ID = M.MCL_CLI_ID "
      "LEFT JOIN CL_OPTOMETRIAS O ON O.ID = (SELECT MAX(X.ID) FROM CL_OPTOMETRIAS X WHERE X.OPT_CLI_ID = C.ID) "
      "LEFT JOIN AX_EMPRESAS E ON E.ID = C.ID_EMPRESA "
      "WHERE M.MCL_MAI_ID = :MAI_ID "
      "ORDER BY C.CLI_APELLIDOS, M.MCL_ID");
}

void AbrirDatosEtiquetas(TClientDataSet& datos, const QString& conexion, qint64 idMailing, int blancas) {
  datos.Close();
  datos.SetConnectionName(conexion);
  datos.SetCommandText(SqlDatosEtiquetas());
  datos.ParamByName(QStringLiteral("MAI_ID")).SetValue(idMailing);
  datos.Open();
  // Insert places the new row before the current one, hence First each time. Zero or fewer
  // `blancas` adds nothing.
  for (int i = 0; i < blancas; ++i) {
    datos.First();
    datos.Insert();
    datos.FieldByName(QStringLiteral("ID"))->SetValue(0);
    datos.Post();
  }
  datos.First();
}

}  // namespace Mailings
