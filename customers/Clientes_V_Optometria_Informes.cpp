// The examination's prints: the general reports of the "General" page (examination report,
// sheet with the data-protection consent form, prescription), the visual-therapy report, and
// their designers. Every one saves the examination first and reads the stored row.
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <memory>

#include "customers/Clientes.h"
#include "customers/Clientes_Conformidad.h"
#include "customers/Clientes_V_Optometria.h"
#include "customers/Clientes_V_Opt_Imagenes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/ClientDataSetSource.h"
#include "report/Ganchos.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

// Decodes byte by byte as Latin-1, so pass ASCII literals: an accented letter stored as UTF-8
// would come out as two wrong characters.
QString S(const char* c) { return QString::fromLatin1(c); }

// The menu table, the menu callback and ImprimirInforme share this constant, because a match on
// the file name is what sends a print through the consent steps of ImprimirNuevaFicha.
const char* kPlantillaFicha = "Cliente_Optometria_Ficha.frf";
const char* kPlantillaTV = "Cliente_Optometria_TV.frf";

// The examination as the templates read it: dioptre-like columns with their sign, every other
// one as stored.
class TFuenteOptometria : public TfrxClientDataSetSource {
 public:
  using TfrxClientDataSetSource::TfrxClientDataSetSource;
  // The name is upper-cased before the lookup because the set holds upper-case names, so a
  // template may write a column in any case. Null is returned untouched and prints as an empty
  // value, not as a zero.
  QVariant Valor(const QString& campo) const override {
    const QVariant v = TfrxClientDataSetSource::Valor(campo);
    if (v.isNull() || !TfrmClientes_Optometria::ColumnasConSigno().contains(campo.toUpper())) return v;
    bool numero = false;
    v.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&numero);
    if (!numero) return v;
    // With editando false the text carries its sign: 1.25 prints as "+ 1,25" and -0.5 as "- 0,50".
    return Format_Dioptries(v, false, SeparadorDecimal());
  }
  static QChar SeparadorDecimal() { return QLatin1Char(','); }
};

// The joins are LEFT so that an examination with no prescriber, prism base or phoria type still
// yields its row. A lookup table is joined once per column that points to it, each time under its
// own alias, since the right eye, left eye, near and far values can name different rows.
// Previsualizar fills :OPT_ID.
QString SqlInforme() {
  // In EPL_NOMBRECOMPLETO the COALESCE calls matter: concatenating a null surname would make the
  // whole name null. TRIM then removes the space left over when one part is missing.
  return S("SELECT O.*, C.ID AS CLI_CODIGOCLIENTE, C.CLI_NOMBRE, C.CLI_APELLIDOS, C.CLI_NIF, C.CLI_EDAD, "
           "C.CLI_DIRECCION, C.CLI_POBLACION, C.CLI_CP, C.CLI_PROVINCIA, C.CLI_PAIS, C.CLI_EMAIL, C.CLI_FECHA_NAC, "
           "C.CLI_LUGAR_NAC, C.CLI_MOVIL, C.CLI_TELF1, C.CLI_FAX, C.CLI_EMPRESA, C.CLI_EMPRESA_TELF, "
           "C.CLI_COMENTARIOS, C.CLI_LOPD_FECHA_CONFORMIDAD, C.CLI_LOPD_REPRESENTANTE_LEGAL, "
           "C.CLI_LOPD_REPRESENTANTE_NIF, "
           "TRIM(COALESCE(E.EPL_NOMBRE, '') || ' ' || COALESCE(E.EPL_APELLIDOS, '')) AS EPL_NOMBRECOMPLETO, "
           "E.EPL_NUM_COLEGIADO, F.OFT_NOMBRE, "
           "P.EMP_NOMBRE_COMERCIAL, P.EMP_RAZON_SOCIAL, P.EMP_CIF, P.EMP_DIRECCION, P.EMP_CODIGO_POSTAL, "
           "P.EMP_POBLACION, P.EMP_PROVINCIA, P.EMP_TELF_1, P.EMP_LOPD_TITULAR, P.EMP_LOPD_NIF, "
           "BD.BPR_BASE_PRISMA AS BASE_PRISMA_OD, BI.BPR_BASE_PRISMA AS BASE_PRISMA_OI, "
           "TD.TRO_TROPIA AS TROPIA_OD, TI.TRO_TROPIA AS TROPIA_OI, "
           "F1.FOR_FORIA AS FORIA_CERCA_CC, F2.FOR_FORIA AS FORIA_CERCA_SC, "
           "F3.FOR_FORIA AS FORIA_LEJOS_CC, F4.FOR_FORIA AS FORIA_LEJOS_SC, "
           "G1.FOR_FORIA AS VG_H_CERCA_FORIA, G2.FOR_FORIA AS VG_H_LEJOS_FORIA, "
           "G3.FOR_FORIA AS VG_V_CERCA_FORIA, G4.FOR_FORIA AS VG_V_LEJOS_FORIA, "
           "M1.FOR_FORIA AS VM_H_CERCA_FORIA, M2.FOR_FORIA AS VM_H_LEJOS_FORIA, "
           "M3.FOR_FORIA AS VM_V_CERCA_FORIA, M4.FOR_FORIA AS VM_V_LEJOS_FORIA "
           "FROM CL_OPTOMETRIAS O "
           "LEFT JOIN CL_CLIENTES C ON C.ID = O.OPT_CLI_ID "
           "LEFT JOIN AX_EMPLEADOS E ON E.ID = O.OPT_EPL_ID "
           "LEFT JOIN AX_OFTALMOLOGOS F ON F.OFT_ID = O.OPT_OFT_ID "
           "LEFT JOIN AX_EMPRESAS P ON P.ID = O.ID_EMPRESA "
           "LEFT JOIN AX_BASES_PRISMA BD ON BD.ID = O.OPT_OD_BASE_PRISMA "
           "LEFT JOIN AX_BASES_PRISMA BI ON BI.ID = O.OPT_OI_BASE_PRISMA "
           "LEFT JOIN AX_TROPIAS TD ON TD.TRO_ID = O.OPT_OD_TROPIA_ID "
           "LEFT JOIN AX_TROPIAS TI ON TI.TRO_ID = O.OPT_OI_TROPIA_ID "
           "LEFT JOIN AX_FORIAS F1 ON F1.ID = O.OPT_FORIA_ID_CC_CERCA "
           "LEFT JOIN AX_FORIAS F2 ON F2.ID = O.OPT_FORIA_ID_SC_CERCA "
           "LEFT JOIN AX_FORIAS F3 ON F3.ID = O.OPT_FORIA_ID_CC_LEJOS "
           "LEFT JOIN AX_FORIAS F4 ON F4.ID = O.OPT_FORIA_ID_SC_LEJOS "
           "LEFT JOIN AX_FORIAS G1 ON G1.ID = O.OPT_VG_H_CERCA_FOR_ID "
           "LEFT JOIN AX_FORIAS G2 ON G2.ID = O.OPT_VG_H_LEJOS_FOR_ID "
           "LEFT JOIN AX_FORIAS G3 ON G3.ID = O.OPT_VG_V_CERCA_FOR_ID "
           "LEFT JOIN AX_FORIAS G4 ON G4.ID = O.OPT_VG_V_LEJOS_FOR_ID "
           "LEFT JOIN AX_FORIAS M1 ON M1.ID = O.OPT_VM_H_CERCA_FOR_ID "
           "LEFT JOIN AX_FORIAS M2 ON M2.ID = O.OPT_VM_H_LEJOS_FOR_ID "
           "LEFT JOIN AX_FORIAS M3 ON M3.ID = O.OPT_VM_V_CERCA_FOR_ID "
           "LEFT JOIN AX_FORIAS M4 ON M4.ID = O.OPT_VM_V_LEJOS_FOR_ID "
           "WHERE O.ID = :OPT_ID");
}

}  // namespace

// Each entry holds the print caption, the designer caption and the template file. The list is
// built on the first call and lives until the program ends, so the returned reference stays valid.
const std::vector<TfrmClientes_Optometria::TInformeGeneral>& TfrmClientes_Optometria::InformesGenerales() {
  static const std::vector<TInformeGeneral> informes = {
      {"Informe Optométrico", "Diseñar Informe", "Cliente_Optometria.frf"},
      {"Nueva Ficha", "Diseñar Nueva Ficha ", kPlantillaFicha},
      {"Receta - Graduación", "Diseñar Receta", "Cliente_Optometria_Receta.frf"},
  };
  return informes;
}

// Names must be added in upper case, as TFuenteOptometria::Valor looks them up that way. A column
// left out of the set still prints, but as stored, without sign or fixed decimals.
const QSet<QString>& TfrmClientes_Optometria::ColumnasConSigno() {
  static const QSet<QString> columnas = [] {
    QSet<QString> c;
    // Writes each pattern once per eye: "OPT_%1_LEJOS" adds OPT_OD_LEJOS and OPT_OI_LEJOS.
    auto ojos = [&c](std::initializer_list<const char*> patrones) {
      for (const char* p : patrones)
        for (const char* ojo : {"OD", "OI"}) c << QString::fromLatin1(p).arg(S(ojo));
    };
    // Prescription, subjective refraction and lensometry (without the intermediate of the last two).
    ojos({"OPT_%1_LEJOS", "OPT_%1_CILINDRO", "OPT_%1_CERCA", "OPT_%1_MEDIA", "OPT_%1_ADICION",
          "OPT_SUBJ_%1_ESFERA", "OPT_SUBJ_%1_CILINDRO", "OPT_SUBJ_%1_CERCA", "OPT_SUBJ_%1_ADICION",
          "OPT_LENSO_%1_ESFERA", "OPT_LENSO_%1_CILINDRO", "OPT_LENSO_%1_CERCA", "OPT_LENSO_%1_ADICION",
          // Structured prism, meridians, retinoscopy and autorefractometer.
          "OPT_%1_POT_PRISMA", "OPT_%1_POTENCIA_H", "OPT_%1_POTENCIA_V", "OPT_%1_LEJOS_RETINO",
          "OPT_%1_CILINDRO_RETINO", "OPT_%1_LEJOS_AUTO", "OPT_%1_CILINDRO_AUTO",
          // Tropias, push-up, flippers, MEM, keratometer.
          "OPT_%1_TROPIA", "OPT_AA_PA_%1_POTENCIA", "OPT_FA_FL_%1", "OPT_MEM_%1", "OPT_QUERATO_%1_POTENCIA",
          "OPT_QUERATO_%1_CILINDRO"});
    // AO is not one of the two eye codes that ojos fills in, so this column is added by itself.
    c << S("OPT_FA_FL_AO");
    for (const char* f : {"OPT_FORIA_SC_LEJOS", "OPT_FORIA_SC_CERCA", "OPT_FORIA_CC_LEJOS", "OPT_FORIA_CC_CERCA",
                          "OPT_ARN", "OPT_ARP", "OPT_CCF", "OPT_PPC_ROTURA", "OPT_PPC_RECOBRO", "OPT_TV_ACA_LEJOS",
                          "OPT_TV_ACA_CERCA"})
      c << S(f);
    // Von Graefe and Maddox magnitudes.
    for (const char* m : {"VG", "VM"})
      for (const char* d : {"H", "V"})
        for (const char* dist : {"LEJOS", "CERCA"}) c << QStringLiteral("OPT_%1_%2_%3_POT").arg(S(m), S(d), S(dist));
    // Fusional vergences: divergence, convergence, supra- and infravergence.
    for (const char* v : {"DIV", "CON", "SUP", "INF"})
      for (const char* dist : {"LEJOS", "CERCA"})
        for (const char* p : {"BORR", "ROT", "REC"}) c << QStringLiteral("OPT_%1_%2_%3").arg(S(v), S(dist), S(p));
    return c;
  }();
  return columnas;
}

// Run this once per card, after cdsDatos has its connection name: another call would create a
// second dataset and replace the pointer to the first.
void TfrmClientes_Optometria::CrearInformes() {
  fdsOptometria = new TClientDataSet(this);
  fdsOptometria->setObjectName(S("fdsOptometria"));
  // Using the connection of cdsDatos makes the report read from the same database the card saves
  // to.
  fdsOptometria->SetConnectionName(cdsDatos->ConnectionName());
  fdsOptometria->SetCommandText(SqlInforme());
  LlenarMenusInformes(this, mnuImprimir, mnuDisenadores, InformesGenerales(),
                      [this](const QString& plantilla, bool disenar) {
                        // Printing the sheet goes straight to ImprimirNuevaFicha, which saves by
                        // itself; by way of ImprimirInforme the examination would be saved twice.
                        // Designing it needs no consent steps and takes the general path.
                        if (!disenar && plantilla == S(kPlantillaFicha))
                          ImprimirNuevaFicha();
                        else
                          ImprimirInforme(plantilla, disenar);
                      });
  // The menus are the buttons' only action on "General" (the page sets them and enables the
  // buttons).
  BotonesMenuInformes(btnImprimir, btnDisenador);
}

void TfrmClientes_Optometria::btnImprimirClick() {
  if (btnImprimir->isHidden() || !btnImprimir->isEnabled()) return;
  // On "General" the menu does the work.
  if (btnImprimir->menu()) return;
  if (pgcOptometria->currentIndex() == int(TPaginaOptometria::TerapiaVisual))
    EjecutarProtegido([this] { ImprimirTerapiaVisual(false); });
  // An image page prints the stored row: saved first.
  if (TfrmClientes_V_Opt_Imagenes* f = FrameImagenesActual())
    EjecutarProtegido([this, f] {
      // When saving fails or leaves no row, the image page is not asked to print.
      if (GuardarParaImprimir()) f->Imprimir(false);
    });
}

void TfrmClientes_Optometria::btnDisenadorClick() {
  if (btnDisenador->isHidden() || !btnDisenador->isEnabled() || btnDisenador->menu()) return;
  if (pgcOptometria->currentIndex() == int(TPaginaOptometria::TerapiaVisual))
    EjecutarProtegido([this] { ImprimirTerapiaVisual(true); });
  if (TfrmClientes_V_Opt_Imagenes* f = FrameImagenesActual()) EjecutarProtegido([f] { f->Imprimir(true); });
}

// The order matters: the dataset is examined after the save, in the state the save left it.
// Callers rely on a current row, since they go on to read its key and fields.
bool TfrmClientes_Optometria::GuardarParaImprimir() { return Guardar(true) && cdsDatos->Active() && !cdsDatos->IsEmpty(); }

// Returns the preview so that the caller can connect to its signals. preparar may be nullptr when
// the template needs no variables.
TfrxPreview* TfrmClientes_Optometria::Previsualizar(const QString& plantilla,
                                                     const std::function<void(TfrxReport&)>& preparar) {
  TRelojEspera reloj;
  TCerrarAlSalir cerrar{fdsOptometria};
  // The dataset is closed before its parameter changes, so that Open runs the query again and
  // picks up the row just saved.
  if (fdsOptometria->Active()) fdsOptometria->Close();
  fdsOptometria->ParamByName(S("OPT_ID")).SetValue(Clave());
  fdsOptometria->Open();
  TFuenteOptometria fuente(S("fdsOptometria"), fdsOptometria);
  // The tonometries come from the card's own dataset through the plain source, so their values get
  // no dioptre signs. Both sources are locals passed by address: the report must have finished
  // with them when PrevisualizarInforme returns.
  TfrxClientDataSetSource tonometrias(S("fdsTonometrias"), cdsTonometrias);
  return PrevisualizarInforme(this, plantilla, {&fuente, &tonometrias}, preparar);
}

// Moves the shop dataset to the examination's shop and leaves it there. plantilla is a bare file
// name, joined to the reports folder.
void TfrmClientes_Optometria::Disenar(const QString& plantilla) {
  TRelojEspera reloj;
  // The designer shows the shop of the examination as the current one.
  if (dmData && dmData->cdsEmpresas && dmData->cdsEmpresas->Active())
    dmData->cdsEmpresas->Locate(S("ID"), cdsDatos->FieldByName(S("ID_EMPRESA"))->Value());
  MostrarDisenador(CarpetaInformes() + QLatin1Char('/') + plantilla);
}

// The designer is tested before the template name; the other way round, designing the sheet would
// start the consent steps and print it.
void TfrmClientes_Optometria::ImprimirInforme(const QString& plantilla, bool disenar) {
  if (!GuardarParaImprimir()) return;
  if (disenar) {
    Disenar(plantilla);
    return;
  }
  if (plantilla == S(kPlantillaFicha)) {
    ImprimirNuevaFicha();
    return;
  }
  Previsualizar(plantilla, nullptr);
}

void TfrmClientes_Optometria::ImprimirTerapiaVisual(bool disenar) {
  if (!GuardarParaImprimir()) return;
  if (disenar)
    Disenar(S(kPlantillaTV));
  else
    Previsualizar(S(kPlantillaTV), nullptr);
}

// After the save, the consent data decide between three outcomes: no print, with another card
// possibly opened and this one closed; a print without the form; or a print with the form,
// followed by the stamp on the customer.
void TfrmClientes_Optometria::ImprimirNuevaFicha() {
  if (!GuardarParaImprimir()) return;
  const qint64 idCliente = VariantAEntero(cdsDatos->FieldByName(S("OPT_CLI_ID"))->Value(), IdCliente);
  const qint64 idOptica = VariantAEntero(cdsDatos->FieldByName(S("ID_EMPRESA"))->Value(), 0);
  // Without dmData the setting counts as off.
  const bool activa = dmData && dmData->Config().CFG_LOPD_CONFORMIDAD_EN_OPT();
  const TDatosConformidad datos = LeerDatosConformidad(cdsDatos->ConnectionName(), idOptica, idCliente, activa);
  const TDecisionConformidad d = DecidirConformidad(datos);
  using A = TDecisionConformidad::Abrir;
  if (!d.imprimir) {
    if (d.abrir == A::Optica) {
      TAperturaFicha a;
      a.id = idOptica;
      ::AbrirFicha(S("TfrmDatosOptica"), a);
    } else if (d.abrir == A::Representante) {
      // The customer's own card when it is open, else a new one.
      TfrmClientes* cliente = nullptr;
      // Clave is compared after checking that the card's dataset is active, so a customer card
      // without data is passed over.
      for (QWidget* w : QApplication::allWidgets())
        if (auto* c = qobject_cast<TfrmClientes*>(w); c && c->cdsDatos->Active() && c->Clave() == idCliente)
          cliente = c;
      if (!cliente) {
        TAperturaFicha a;
        a.id = idCliente;
        cliente = qobject_cast<TfrmClientes*>(::AbrirFicha(S("TfrmClientes"), a));
      }
      // Still null when the opened window is not a customer card; this card closes all the same.
      if (cliente) {
        cliente->activateWindow();
        cliente->MostrarRepresentanteLegal();
      }
    }
    // Reached even when no other card was opened. The return follows at once so that nothing of
    // this card is used after closing.
    Cerrar();
    return;
  }
  // d is captured by reference, so preparar has to run before this function ends. The variable is
  // set in both cases, as 1 or 0, and the template can always read it.
  TfrxPreview* vista = Previsualizar(S(kPlantillaFicha), [&d](TfrxReport& r) {
    r.SetVariable(S("MOSTRAR_CONFORMIDAD"), d.conFormulario ? 1 : 0);
  });
  if (!d.conFormulario || !vista) return;
  // The consent is given when the form reached paper: stamped once the preview closes after a
  // print, not on a preview closed unprinted.
  auto impreso = std::make_shared<bool>(false);
  // The flag is shared because both handlers outlive this function. Printing several times just
  // sets it again, and the stamp follows once, when the preview is destroyed.
  connect(vista, &TfrxPreview::Impreso, vista, [impreso] { *impreso = true; });
  // The connection name is copied so that the stamp does not depend on the card's dataset still
  // being open.
  const QString conexion = cdsDatos->ConnectionName();
  QPointer<TfrmClientes_Optometria> yo(this);
  // A failed stamp ends here, so AlGuardar is not told of a change that was not stored. yo turns
  // null if the card is destroyed, and it is tested after the stamp, right before use.
  connect(vista, &QObject::destroyed, this, [impreso, conexion, idCliente, yo] {
    if (!*impreso) return;
    if (!EjecutarProtegido([&] { SellarConformidad(conexion, idCliente); })) return;
    if (yo && yo->AlGuardar) EjecutarProtegido([&] { yo->AlGuardar(); });
  });
}
