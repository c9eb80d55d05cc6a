/*
 * Prints the product list's listings and barcode labels from the filters handed to it. Abrir
 * creates the window and Asignar stores the filters and shows them; the user can then change just
 * the kind of listing, the shop and the in-stock check. Both buttons lead to Imprimir, which
 * either asks for a label format and runs the labels query, or picks a template and then opens the
 * designer or fills cdsProductos for a preview. The shop is read from the combo at that moment,
 * while the other keys come from the stored filters.
 */
#include "products/Productos_Imprimir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "products/Imprimir_Etiquetas.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "report/ClientDataSetSource.h"
#include "report/Designer.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {
// The listing columns; PRD_PVC comes empty for an employee who may not see costs.
QString SelectListado(bool verCoste) {
  // The typed NULL keeps a PRD_PVC column in the result in both cases, so a template that names it
  // still finds the field.
  return QStringLiteral("SELECT PRV_NOMBRE_COMERCIAL, MAR_MARCA, ID, PRD_MODELO, PRD_NOMBRE, PRD_REF_FABRICANTE, %1, "
                        "PRD_PVP, PRD_STOCK_MINIMO, STOCK_TOTAL, STOCK_EMPRESA, STOCK FROM \"PRD_Listado\"(:EMP_ID, "
                        ":PRG_ID, :PRS_ID, :PRV_ID, :MAR_ID, :A_FECHA, :EN_STOCK, :BAJO_STOCK)")
      .arg(verCoste ? QStringLiteral("PRD_PVC") : QStringLiteral("CAST(NULL AS NUMERIC(15,2)) AS PRD_PVC"));
}
}  // namespace

TfrmProductos_Imprimir::TfrmProductos_Imprimir(QWidget* owner) : TfrmFicha(owner), propietario_(owner) {
  setObjectName(QStringLiteral("frmProductos_Imprimir"));
  setWindowTitle(_("Imprimir Productos"));
  btnImprimir->show();
  btnDisenador->show();
  auto* l = new QVBoxLayout(Cuerpo());
  auto* grupo = new QGroupBox(_("Listado"), Cuerpo());
  grupo->setObjectName(QStringLiteral("grpListado"));
  auto* lg = new QVBoxLayout(grupo);
  // The buttons share grupo as their parent, which is what makes Qt treat them as exclusive:
  // checking one clears the others.
  auto radio = [&](const char* nombre, const QString& texto) {
    auto* r = new QRadioButton(texto, grupo);
    r->setObjectName(QString::fromLatin1(nombre));
    lg->addWidget(r);
    return r;
  };
  rbPVPGeneral = radio("rbPVPGeneral", _("Lista de Precios General"));
  rbPVPDetallado = radio("rbPVPDetallado", _("Lista de Precios Detallada"));
  rbStock = radio("rbStock", _("Listado de Stock Productos"));
  rbStockBajo = radio("rbStockBajo", _("Listado Productos Bajo Stock"));
  rbEtiquetas = radio("rbEtiquetas", _("Etiquetas de Códigos de Barra"));
  rbPVPGeneral->setChecked(true);
  l->addWidget(grupo);

  auto* f = new QFormLayout;
  cmbOptica = new QComboBox(Cuerpo());
  cmbOptica->setObjectName(QStringLiteral("cmbOptica"));
  // The blank first entry carries a null key and stands for no particular shop. It has to stay at
  // index 0, where Asignar falls back to it.
  cmbOptica->addItem(QString(), QVariant());
  // Without the data module or its open shop dataset the combo keeps only the blank entry.
  if (dmData && dmData->cdsEmpresas_Activas && dmData->cdsEmpresas_Activas->Active()) {
    TClientDataSet* e = dmData->cdsEmpresas_Activas;
    const int id = e->FieldByName(QStringLiteral("ID"))->Index();
    const int nombre = e->FieldByName(QStringLiteral("EMP_NOMBRE_COMERCIAL"))->Index();
    // Rows are read by number, with no First or Next on a dataset that is shared with other
    // windows.
    for (int r = 0; r < e->RecordCount(); ++r) cmbOptica->addItem(e->ValueAt(r, nombre).toString(), e->ValueAt(r, id));
  }
  f->addRow(_("Óptica"), cmbOptica);
  auto soloLectura = [&](const char* nombre, const QString& etiqueta) {
    auto* t = new QLineEdit(Cuerpo());
    t->setObjectName(QString::fromLatin1(nombre));
    t->setReadOnly(true);
    f->addRow(etiqueta, t);
    return t;
  };
  txtCategoria = soloLectura("txtCategoria", _("Categoría"));
  txtProveedor = soloLectura("txtProveedor", _("Proveedor"));
  txtMarca = soloLectura("txtMarca", _("Marca"));
  txtAFecha = soloLectura("txtAFecha", _("A Fecha"));
  chkSoloStock = new QCheckBox(_("Ver solo Productos en Stock"), Cuerpo());
  chkSoloStock->setObjectName(QStringLiteral("chkSoloStock"));
  f->addRow(QString(), chkSoloStock);
  l->addLayout(f);
  l->addStretch(1);

  // Whether costs are included is settled here, once for the life of the window, for both the
  // listing and the labels.
  cdsProductos = NuevoDataSetFicha("cdsProductos", SelectListado(VerCostesEtiquetas()));
  cdsEtiquetas = NuevoDataSetFicha(
      "cdsEtiquetas",
      SelectEtiquetas(QStringLiteral("\"PRD_Etiquetas\"(:EMP_ID, :PRG_ID, :PRS_ID, :PRV_ID, :MAR_ID, :SOLO_UNA, :A_FECHA)"),
                      VerCostesEtiquetas()));
}

// Asignar writes into controls that the constructor makes, so it can only follow Create.
TfrmProductos_Imprimir* TfrmProductos_Imprimir::Abrir(QWidget* owner, const TFiltrosImpresionProductos& filtros) {
  auto* f = TfrmFicha::Create<TfrmProductos_Imprimir>(owner);
  f->Asignar(filtros);
  return f;
}

void TfrmProductos_Imprimir::Asignar(const TFiltrosImpresionProductos& filtros) {
  filtros_ = filtros;
  txtCategoria->setText(filtros.textoCategoria);
  txtProveedor->setText(filtros.textoProveedor);
  txtMarca->setText(filtros.textoMarca);
  // This text is for the screen only; the query takes the date from filtros_, not from what is
  // shown.
  txtAFecha->setText(filtros.fechaStock.isValid()
                         ? QLocale().toString(filtros.fechaStock, QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                         : QString());
  chkSoloStock->setChecked(filtros.soloEnStock);
  // A null shop selects the blank entry, and so does a key the combo does not hold, for which
  // findData gives -1. The listing then runs for no particular shop.
  const int i = filtros.optica.isNull() ? 0 : cmbOptica->findData(QVariant(filtros.optica.toLongLong()));
  cmbOptica->setCurrentIndex(i < 0 ? 0 : i);
}

// Fills the six parameters the two queries have in common. The remaining ones, SOLO_UNA for the
// labels and EN_STOCK and BAJO_STOCK for the listings, must be set by the caller before it opens
// the dataset.
void TfrmProductos_Imprimir::Parametros(TClientDataSet* ds, const QVariant& optica) {
  auto p = [ds](const char* nombre, const QVariant& v) { ds->ParamByName(QString::fromLatin1(nombre)).SetValue(v); };
  p("EMP_ID", optica);
  p("PRG_ID", filtros_.grupo);
  p("PRS_ID", filtros_.categoria);
  p("PRV_ID", filtros_.proveedor);
  p("MAR_ID", filtros_.marca);
  // With no date the parameter gets a null variant, not a variant that holds an invalid date.
  p("A_FECHA", filtros_.fechaStock.isValid() ? QVariant(filtros_.fechaStock) : QVariant());
}

void TfrmProductos_Imprimir::Imprimir(bool disenar) {
  const QVariant v = cmbOptica->currentData();
  const QVariant optica = v.isNull() ? QVariant() : QVariant(v.toLongLong());
  // Texts for the report's headings: they show the filters as the user sees them and take no part
  // in the query.
  const QHash<QString, QVariant> variables{{QStringLiteral("OPTICA"), cmbOptica->currentText()},
                                           {QStringLiteral("CATEGORIA"), txtCategoria->text()},
                                           {QStringLiteral("PROVEEDOR"), txtProveedor->text()},
                                           {QStringLiteral("MARCA"), txtMarca->text()},
                                           {QStringLiteral("SOLO_EN_STOCK"), chkSoloStock->isChecked()}};
  // The preview is given to the owner instead of this window, because this window closes after a
  // successful print. If the owner is already gone the preview has no parent.
  QWidget* destino = propietario_ ? propietario_.data() : nullptr;
  if (rbEtiquetas->isChecked()) {
    // The answer's designer flag replaces the button's.
    const auto respuesta = TfrmImprimir_Etiquetas_AmbTamany::DemanarEtiquetes(this);
    // Cancelling the label dialog leaves this window open and runs no query.
    if (!respuesta) return;
    {
      TRelojEspera espera;
      // Closed first so that a second print from the same window reads again with the new
      // parameters.
      cdsEtiquetas->Close();
      Parametros(cdsEtiquetas, optica);
      cdsEtiquetas->ParamByName(QStringLiteral("SOLO_UNA")).SetValue(respuesta->soloUna ? 1 : 0);
      cdsEtiquetas->Open();
    }
    Vista = ImprimirEtiquetas(destino, *cdsEtiquetas, *respuesta, Derechos.PuedeGuardarPlantilla(), windowTitle(),
                              variables);
    // The window closes only when a report was really shown; without one it stays so that the user
    // can choose again.
    if (Vista) CerrarConfirmando(false, false);
    return;
  }
  // The general price list is the fallback of this chain, and also the button checked at the
  // start.
  const char* plantilla = rbPVPDetallado->isChecked() ? "Productos_PVPDetallado.frf"
                          : rbStock->isChecked()      ? "Productos_Stock.frf"
                          : rbStockBajo->isChecked()  ? "Productos_StockBajo.frf"
                                                      : "Productos_PVPGeneral.frf";
  const QString ruta = QDir(CarpetaInformes()).filePath(QString::fromLatin1(plantilla));
  // Designing a listing needs only the template, so no query runs and this window stays open.
  if (disenar) {
    TfrxDesigner::Abrir(ruta, Derechos.PuedeGuardarPlantilla(), destino);
    return;
  }
  {
    TRelojEspera espera;
    cdsProductos->Close();
    Parametros(cdsProductos, optica);
    cdsProductos->ParamByName(QStringLiteral("EN_STOCK")).SetValue(chkSoloStock->isChecked() ? 1 : 0);
    // The low-stock listing uses the same query as the rest; this flag and the template are what
    // set it apart.
    cdsProductos->ParamByName(QStringLiteral("BAJO_STOCK")).SetValue(rbStockBajo->isChecked() ? 1 : 0);
    cdsProductos->Open();
  }
  // The report and its source are locals that end with this call. Everything the preview needs has
  // to be in the result of Preparar.
  TfrxReport informe;
  informe.CargarPlantilla(ruta);
  TfrxClientDataSetSource fuente(QStringLiteral("cdsProductos"), cdsProductos);
  informe.RegistrarDatos(&fuente);
  for (auto it = variables.begin(); it != variables.end(); ++it) informe.SetVariable(it.key(), it.value());
  Vista = TfrxPreview::Mostrar(informe.Preparar(), windowTitle(), destino);
  CerrarConfirmando(false, false);
}

void TfrmProductos_Imprimir::btnImprimirClick() {
  // Imprimir lets errors of the database and the report through, so each button handler has to
  // stop them here before they reach Qt's event loop.
  try {
    Imprimir(false);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmProductos_Imprimir::btnDisenadorClick() {
  try {
    Imprimir(true);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}
