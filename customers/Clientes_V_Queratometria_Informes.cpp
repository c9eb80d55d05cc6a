// The keratometry record's prints: the contact-lens report and the blank-form sheet, and their
// designers. Each one saves the record first and reads the stored row; a failure is shown.
#include <QHash>
#include <QMenu>
#include <QToolButton>

#include "customers/Clientes_V_Queratometria.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/ClientDataSetSource.h"
#include "report/Ganchos.h"
#include "report/Preview.h"
#include "report/Report.h"

using namespace Queratometria;

namespace {

// Wraps the Latin-1 literals used here as QString. Column names, object names and SQL all go
// through it, so such a literal must stay within Latin-1.
QString S(const char* c) { return QString::fromLatin1(c); }

// Otra is also what Tipo returns for an unlisted column, and Valor leaves such a value as the
// dataset gives it.
enum class TTipoColumna { Otra, Dioptria, Eje, Radio };

// How the templates show each measured column: dioptres signed, axes with the degree sign,
// radii and distances with two decimals, as the card shows them.
TTipoColumna Tipo(const QString& campo) {
  // The table is built once, on the first call, and later calls only look names up. Its keys are
  // full column names in upper case.
  static const QHash<QString, TTipoColumna> tipos = [] {
    QHash<QString, TTipoColumna> t;
    for (const char* o : {"OD", "OI"}) {
      auto poner = [&](std::initializer_list<const char*> patrones, TTipoColumna tipo) {
        // Each pattern is expanded for both eyes: "QUE_OPT_%1_EJE" gives QUE_OPT_OD_EJE and
        // QUE_OPT_OI_EJE, both as Eje. A new measured column needs its pattern in one of the three
        // lists below, or it prints unformatted.
        for (const char* p : patrones) t.insert(QString::fromLatin1(p).arg(S(o)), tipo);
      };
      poner({"QUE_OPT_%1_CILINDRO", "QUE_OPT_%1_ESFERA", "QUE_OPT_%1_ADICION", "QUE_%1_POT_H", "QUE_%1_POT_V",
             "QUE_AUTO_%1_POT_H", "QUE_AUTO_%1_POT_V", "QUE_AUTO_%1_POT_AVE", "QUE_AUTO_%1_ASTIGMATISMO",
             "QUE_PRD_%1_ESFERA", "QUE_PRD_%1_CILINDRO", "QUE_PRD_%1_ADICION", "%1_POTENCIA_ASTIGMATISMO"},
            TTipoColumna::Dioptria);
      poner({"QUE_OPT_%1_EJE", "QUE_%1_EJE_H", "QUE_%1_EJE_V", "QUE_AUTO_%1_EJE_H", "QUE_AUTO_%1_EJE_V",
             "QUE_AUTO_%1_EJE_AVE", "QUE_PRD_%1_EJE", "%1_EJE_ASTIGMATISMO"},
            TTipoColumna::Eje);
      poner({"QUE_%1_RADIO_H", "QUE_%1_RADIO_V", "QUE_AUTO_%1_RADIO_H", "QUE_AUTO_%1_RADIO_V", "QUE_AUTO_%1_RADIO_AVE",
             "QUE_%1_IRIS", "QUE_%1_PUPILA", "QUE_%1_PARPADOS", "QUE_PRD_%1_CURVA_BASE", "QUE_PRD_%1_DIAMETRO"},
            TTipoColumna::Radio);
    }
    return t;
  }();
  // The name is raised to upper case to match the keys. The calculated fields need this:
  // OD_Eje_Astigmatismo is found as OD_EJE_ASTIGMATISMO.
  return tipos.value(campo.toUpper(), TTipoColumna::Otra);
}

// Sits between the dataset and the report: the report asks for a column by name, the base class
// reads it, and the measured ones come back as formatted text instead of numbers.
class TFuenteQueratometria : public TfrxClientDataSetSource {
 public:
  using TfrxClientDataSetSource::TfrxClientDataSetSource;
  QVariant Valor(const QString& campo) const override {
    const QVariant v = TfrxClientDataSetSource::Valor(campo);
    // A null goes back untouched, so a measurement not taken is never handed to the formatting
    // functions.
    if (v.isNull()) return v;
    switch (Tipo(campo)) {
      case TTipoColumna::Dioptria: return TextoDioptrias(v, false);
      case TTipoColumna::Eje: return TextoEje(v, false);
      case TTipoColumna::Radio: return TextoRadio(v);
      case TTipoColumna::Otra: break;
    }
    return v;
  }
};

// The record as the templates read it: the card's row with the shop, the ophthalmologist, the
// brands and fitting types of the lenses, and the manual astigmatism.
QString SqlInforme() {
  // Every join is a LEFT JOIN, so a record with no ophthalmologist, brand or fitting type still
  // gives its row, with nulls in those columns. Brands and fitting types are joined twice, once
  // per eye. COALESCE is needed because joining text to a null gives null: a first name with a
  // null surname still prints, and TRIM removes the leftover space.
  return S("SELECT Q.*, C.ID AS CLI_CODIGOCLIENTE, C.CLI_NOMBRE, C.CLI_APELLIDOS, C.CLI_DIRECCION, C.CLI_POBLACION, "
           "C.CLI_CP, C.CLI_PROVINCIA, C.CLI_PAIS, C.CLI_TELF1, C.CLI_TELF2, C.CLI_MOVIL, "
           "TRIM(COALESCE(E.EPL_NOMBRE, '') || ' ' || COALESCE(E.EPL_APELLIDOS, '')) AS EPL_NOMBRECOMPLETO, "
           "F.OFT_NOMBRE, P.EMP_NOMBRE_COMERCIAL, P.EMP_DIRECCION, P.EMP_CODIGO_POSTAL, P.EMP_POBLACION, "
           "P.EMP_PROVINCIA, P.EMP_TELF_1, P.EMP_CIF, MD.MAR_MARCA AS OD_MARCA, MI.MAR_MARCA AS OI_MARCA, "
           "TD.ADT_TIPO AS OD_ADAPTACION, TI.ADT_TIPO AS OI_ADAPTACION, M.PRD_NOMBRE AS MANT_PRODUCTO "
           "FROM CL_QUERATOMETRIAS Q "
           "LEFT JOIN CL_CLIENTES C ON C.ID = Q.QUE_CLI_ID "
           "LEFT JOIN AX_EMPLEADOS E ON E.ID = Q.QUE_EPL_ID "
           "LEFT JOIN AX_OFTALMOLOGOS F ON F.OFT_ID = Q.QUE_OFT_ID "
           "LEFT JOIN AX_EMPRESAS P ON P.ID = Q.ID_EMPRESA "
           "LEFT JOIN PR_MARCAS MD ON MD.ID = Q.QUE_PRD_OD_MAR_ID "
           "LEFT JOIN PR_MARCAS MI ON MI.ID = Q.QUE_PRD_OI_MAR_ID "
           "LEFT JOIN CL_ADA_TIPOS TD ON TD.ADT_ID = Q.QUE_ADAPT_OD_TIPO "
           "LEFT JOIN CL_ADA_TIPOS TI ON TI.ADT_ID = Q.QUE_ADAPT_OI_TIPO "
           "LEFT JOIN PR_PRODUCTOS M ON M.ID = Q.QUE_MANT_PRD_ID "
           "WHERE Q.ID = :QUE_ID");
}

}  // namespace

// Each entry holds the print caption, the designer caption and the template's file name. The list
// is static, so the returned reference stays valid for the life of the program.
const std::vector<TfrmClientes_Queratometria::TInforme>& TfrmClientes_Queratometria::Informes() {
  static const std::vector<TInforme> informes = {
      {"Informe Lentes de Contactos", "Diseñar Informe Lentes de Contactos", "Cliente_Queratometria.frf"},
      {"Nueva Ficha", "Diseñar Nueva Ficha ", "Cliente_Queratometria_Ficha.frf"},
  };
  return informes;
}

void TfrmClientes_Queratometria::CrearInformes() {
  // A dataset apart from the card's own, so a print can close and reopen it without moving or
  // disturbing the record on screen. It shares the card's connection.
  fdsQueratometria = new TClientDataSet(this);
  fdsQueratometria->setObjectName(S("fdsQueratometria"));
  fdsQueratometria->SetConnectionName(cdsDatos->ConnectionName());
  fdsQueratometria->SetCommandText(SqlInforme());
  for (const char* o : {"OD", "OI"}) {
    // The names must match the keys in Tipo apart from case, otherwise the manual astigmatism
    // would print as bare numbers.
    fdsQueratometria->AddCalcField(S(o) + S("_Eje_Astigmatismo"), TFieldType::ftInteger);
    fdsQueratometria->AddCalcField(S(o) + S("_Potencia_Astigmatismo"), TFieldType::ftFloat);
  }
  // The print computes its calculated fields with the card's own handler, so both show the same
  // astigmatism. The handler is taken at this moment, so cdsDatos must already have it when this
  // method runs.
  fdsQueratometria->OnCalcFields = cdsDatos->OnCalcFields;
  LlenarMenusInformes(this, mnuImprimir, mnuDisenadores, Informes(),
                      [this](const QString& plantilla, bool disenar) { ImprimirInforme(plantilla, disenar); });
  btnImprimir->setMenu(mnuImprimir);
  btnDisenador->setMenu(mnuDisenadores);
  BotonesMenuInformes(btnImprimir, btnDisenador);
}

// The menus do the work.
void TfrmClientes_Queratometria::btnImprimirClick() {}
void TfrmClientes_Queratometria::btnDisenadorClick() {}

// Saving comes first, and a failed save skips the other checks. An inactive or empty dataset after
// the save also stops the print.
bool TfrmClientes_Queratometria::GuardarParaImprimir() {
  return Guardar(true) && cdsDatos->Active() && !cdsDatos->IsEmpty();
}

void TfrmClientes_Queratometria::Previsualizar(const QString& plantilla) {
  TRelojEspera reloj;
  TCerrarAlSalir cerrar{fdsQueratometria};
  // Closing first makes Open run the query again with the new key, so the preview shows the row
  // just saved and not one left from an earlier print.
  if (fdsQueratometria->Active()) fdsQueratometria->Close();
  fdsQueratometria->ParamByName(S("QUE_ID")).SetValue(Clave());
  fdsQueratometria->Open();
  // The source is a local passed by address, so it has to outlive the preview call below.
  TFuenteQueratometria fuente(S("fdsQueratometria"), fdsQueratometria);
  PrevisualizarInforme(this, plantilla, {&fuente});
}

void TfrmClientes_Queratometria::Disenar(const QString& plantilla) {
  TRelojEspera reloj;
  // The designer shows the shop of the record as the current one.
  if (dmData && dmData->cdsEmpresas && dmData->cdsEmpresas->Active())
    dmData->cdsEmpresas->Locate(S("ID"), cdsDatos->FieldByName(S("ID_EMPRESA"))->Value());
  // The designer gets only the template's path, built from the reports folder and the file name
  // from Informes.
  MostrarDisenador(CarpetaInformes() + QLatin1Char('/') + plantilla);
}

// Both menus end here. The record is saved even for the designer, since Disenar takes the shop
// from the card's current row and Previsualizar reads the stored row by its key.
void TfrmClientes_Queratometria::ImprimirInforme(const QString& plantilla, bool disenar) {
  if (!GuardarParaImprimir()) return;
  if (disenar)
    Disenar(plantilla);
  else
    Previsualizar(plantilla);
}
