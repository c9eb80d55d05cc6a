/*
 * Turns the filter controls into the parameters of a server query, reads its rows into cdsCubo and
 * hands them to the pivot, from which the workbook is written; the CSV export skips the pivot and
 * walks the rows themselves. The base constructor builds the window and each derived one supplies
 * the command text, so nothing can be generated before both have run. btnGenerarClick then fixes
 * the order: close, bind, let the Parametros hook add its own values, open, label, lay out. Both
 * exports refuse to run while cdsCubo is closed. The category, supplier and brand combos are
 * refilled from filtered clones each time they drop down.
 */
#include "results/Cubos.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "export/Exportar.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"
#include "results/Estadisticas.h"
#include "results/Pivote_Vista.h"

namespace {
QString S(const char* t) { return QString::fromUtf8(t); }

// One table serves both cubes: Etiquetas looks each name up and passes over those the open query
// does not return, so an entry used by a single cube does no harm in the other.
const std::pair<const char*, const char*> kEtiquetas[] = {
    {"EMPRESA", "Óptica"}, {"VTA_ID", "nº Venta"}, {"VTA_FECHA", "Fecha"}, {"ALB_NUMERO", "Número"}, {"ALB_FECHA", "Fecha"},
    {"ANO", "Año"}, {"MES", "Mes"}, {"CLI_ID", "nº Cliente"}, {"CLIENTE", "Cliente"}, {"PRD_ID", "nº Producto"},
    {"PRODUCTO", "Producto"}, {"PROVEEDOR", "Proveedor"}, {"MARCA", "Marca"}, {"GRUPO", "Tipo"}, {"SUBGRUPO", "Categoría"},
    {"UNIDADES", "Uds."}, {"COSTE_TARIFA", "Coste Tarifa"}, {"COSTE_REAL", "Coste Real"}, {"PVP_TARIFA", "PVP Tarifa"},
    {"PVP_REAL", "PVP Real"}, {"DESCUENTOS", "Descuento"}, {"BENEFICIOS", "Beneficio"}, {"MONT_MATERIAL", "Material "},
    {"MONT_SEXO", "Tipo"}, {"MONT_FRENTE", "Frente"}, {"MONT_PUENTE", "Puente"}, {"CRIS_MATERIAL", "Material"},
    {"CRIS_EJE", "Eje"}, {"CRIS_CILINDRO", "Cilindro"}, {"CRIS_ESFERA", "Esfera"}, {"CRIS_DIAMETRO", "Diámetro"},
    {"CRIS_INDICE", "Índice"}, {"LENT_EJE", "Eje"}, {"LENT_CILINDRO", "Cilindro"}, {"LENT_ESFERA", "Esfera"},
    {"LENT_CURVA_BASE", "Curva Base"}, {"LENT_HIDRATACION", "Hidratación"}, {"AUDI_GAN_MAXIMA", "Ganancia Max."},
    {"AUDI_POT_MAXIMA", "Potencia Max."}, {"SUPLEMENTO", "Suplemento"}, {"SUPLEMENTO_IMPORTE", "Suplemento"}, {"STOCK", "Stock"}};

// Columns shown with thousands separators and two decimals. UNIDADES and STOCK stay out because
// they are quantities.
const char* kImportes[] = {"COSTE_TARIFA", "COSTE_REAL", "PVP_TARIFA", "PVP_REAL", "DESCUENTOS", "BENEFICIOS", "SUPLEMENTO_IMPORTE"};

// The suppliers' flag column of each family.
const char* kMarcaProveedor[] = {"", "PRV_MONT", "PRV_CRIS", "PRV_LENT", "PRV_AUDI", "PRV_OTRO"};
}  // namespace

// The hook runs before the base call so that the popup opens on the new entries. It may be left
// unset; calling an empty std::function would throw, hence the test.
void TComboDesplegable::showPopup() {
  if (AntesDeDesplegar) AntesDeDesplegar();
  QComboBox::showPopup();
}

// Builds everything the two cubes share but leaves cdsCubo without a command, since the SQL and
// its extra parameters belong to the derived constructors. The virtual hooks are not called here,
// because the derived part of the object does not exist yet.
TfrmCuboBase::TfrmCuboBase(QWidget* owner, const QString& titulo, const QString& fecha) : TfrmFicha(owner) {
  setWindowTitle(titulo);
  cdsCubo = new TClientDataSet(this);
  cdsCubo->setObjectName(S("cdsCubo"));
  cdsCubo->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  // A long read lets the window paint between its chunks of rows.
  cdsCubo->OnFetchProgress = [](int) {
    // Clicks and keys are held back while rows arrive; otherwise a second press of btnGenerar
    // could close cdsCubo in the middle of its own Open.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
  };
  auto clon = [this](const char* nombre, const char* origen) {
    auto* c = new TClientDataSet(this);
    c->setObjectName(S(nombre));
    // Without a data module, or with its list still closed, the clone simply stays closed, and
    // Llenar then offers only the "all" entry.
    if (TClientDataSet* o = dmData ? dmData->Lookup(S(origen)) : nullptr; o && o->Active()) c->CloneCursor(o);
    return c;
  };
  cdsSubgrupos = clon("cdsSubgrupos", "cdsProductosSubgrupos");
  cdsProveedores = clon("cdsProveedores", "cdsProveedores");
  cdsMarcas = clon("cdsMarcas", "cdsMarcas");

  auto* capas = new QVBoxLayout(Cuerpo());
  auto* f = new QGridLayout;
  cmbOptica = ComboOpticasVentas(Cuerpo());
  f->addWidget(new QLabel(_("Óptica"), Cuerpo()), 0, 0);
  f->addWidget(cmbOptica, 0, 1);
  f->addWidget(new QLabel(fecha, Cuerpo()), 0, 2);
  f->addWidget(new QLabel(_("Desde"), Cuerpo()), 0, 3);
  datDesde = new TWzDataAvancat(Cuerpo());
  datDesde->setObjectName(S("datDesde"));
  f->addWidget(datDesde, 0, 4);
  f->addWidget(new QLabel(_("Hasta"), Cuerpo()), 0, 5);
  datHasta = new TWzDataAvancat(Cuerpo());
  datHasta->setObjectName(S("datHasta"));
  f->addWidget(datHasta, 0, 6);

  auto* familias = new QHBoxLayout;
  auto boton = [this, familias](const char* nombre, const QString& texto) {
    auto* b = new QToolButton(Cuerpo());
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setCheckable(true);
    familias->addWidget(b);
    return b;
  };
  btnMonturas = boton("btnMonturas", _("Monturas"));
  btnCristales = boton("btnCristales", _("Cristales"));
  btnLentillas = boton("btnLentillas", _("Lentillas"));
  btnAudifonos = boton("btnAudifonos", _("Audífonos"));
  btnOtros = boton("btnOtros", _("Otros"));
  // One group: pressing one releases the others, and the one down may be released too.
  for (QToolButton* b : {btnMonturas, btnCristales, btnLentillas, btnAudifonos, btnOtros})
    connect(b, &QToolButton::toggled, this, [this, b](bool abajo) {
      // Releasing the other buttons fires this same handler for them with abajo false, and this
      // return ends the chain there.
      if (!abajo) return;
      for (QToolButton* o : {btnMonturas, btnCristales, btnLentillas, btnAudifonos, btnOtros})
        if (o != b) o->setChecked(false);
    });
  familias->addStretch(1);
  f->addLayout(familias, 1, 0, 1, 7);

  auto combo = [this](const char* nombre) {
    auto* c = new TComboDesplegable(Cuerpo());
    c->setObjectName(S(nombre));
    return c;
  };
  cmbSubgrupo = combo("cmbSubgrupo");
  cmbProveidor = combo("cmbProveidor");
  cmbMarca = combo("cmbMarca");
  // Entry 0 of each of these combos means "no filter" and carries no key. Clave and Llenar rely on
  // that position, so nothing may be inserted above it.
  cmbSubgrupo->addItem(_("(Todos)"), QVariant());
  cmbProveidor->addItem(_("(Todos)"), QVariant());
  cmbMarca->addItem(_("(Todas)"), QVariant());
  cmbSubgrupo->AntesDeDesplegar = [this] { cmbSubgrupoDropDown(); };
  cmbProveidor->AntesDeDesplegar = [this] { cmbProveidorDropDown(); };
  cmbMarca->AntesDeDesplegar = [this] { cmbMarcaDropDown(); };
  f->addWidget(new QLabel(_("Categoría"), Cuerpo()), 2, 0);
  f->addWidget(cmbSubgrupo, 2, 1);
  f->addWidget(new QLabel(_("Proveedor"), Cuerpo()), 2, 2);
  f->addWidget(cmbProveidor, 2, 3, 1, 2);
  f->addWidget(new QLabel(_("Marca"), Cuerpo()), 2, 5);
  f->addWidget(cmbMarca, 2, 6);

  auto* acciones = new QHBoxLayout;
  auto accion = [this, acciones](const char* nombre, const QString& texto) {
    auto* b = new QToolButton(Cuerpo());
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    acciones->addWidget(b);
    return b;
  };
  btnGenerar = accion("btnGenerar", _("Generar Cubo"));
  btnExportarExcel = accion("btnExportarExcel", _("Excel"));
  btnDatos = accion("btnDatos", _("Datos"));
  btnDatos->setToolTip(_("Datos del Cubo"));
  acciones->addStretch(1);
  f->addLayout(acciones, 3, 0, 1, 7);
  // The filter grid has to stay the first item of capas: the sales constructor reaches it as item
  // 0 to add its check box.
  capas->addLayout(f);
  Pivote = new TVistaPivote(Cuerpo());
  Pivote->setObjectName(S("Pivote"));
  capas->addWidget(Pivote, 1);

  connect(btnGenerar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnGenerarClick(); }); });
  connect(btnExportarExcel, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnExportarExcelClick(); }); });
  connect(btnDatos, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { ExportarDatos(); }); });
}

// The number comes from the position in this list, and the callers use it as the PRG_ID parameter,
// as the PRS_PRG_ID filter and as the index into kMarcaProveedor. Reordering the buttons here
// would change all three. With btnLentillas down it gives 3, so suppliers are filtered on
// PRV_LENT.
int TfrmCuboBase::FamiliaElegida() const {
  int n = 0;
  for (QToolButton* b : {btnMonturas, btnCristales, btnLentillas, btnAudifonos, btnOtros}) {
    ++n;
    if (b->isChecked()) return n;
  }
  return 0;
}

// Entry 0 and an empty combo (index -1) both give a null that still carries the 64-bit integer
// type, so the parameter keeps its type when there is no filter.
QVariant TfrmCuboBase::Clave(const QComboBox* c) const {
  return c->currentIndex() > 0 ? c->currentData() : QVariant(QMetaType::fromType<qlonglong>());
}

// Rebuilds a combo from the rows its list's current filter lets through, keeping the user's choice
// when it is still among them. The caller must set the filter first.
void TfrmCuboBase::Llenar(TComboDesplegable* c, TClientDataSet* lista, const QString& clave, const QString& texto,
                          const QString& vacio) {
  const QVariant elegido = c->currentIndex() > 0 ? c->currentData() : QVariant();
  // Clearing and refilling would otherwise emit index changes for choices the user never made.
  QSignalBlocker bloqueo(c);
  c->clear();
  c->addItem(vacio, QVariant());
  if (!lista->Active()) return;
  const int k = lista->FieldByName(clave)->Index(), t = lista->FieldByName(texto)->Index();
  for (int r = 0; r < lista->RecordCount(); ++r) c->addItem(lista->ValueAt(r, t).toString(), lista->ValueAt(r, k));
  // The choice is found again by key, not by position. A brand with key 12 that moves from entry 5
  // to entry 3 stays chosen; if the filter has dropped it, findData gives -1 and the combo falls
  // back to entry 0.
  const int i = elegido.isValid() ? c->findData(elegido) : -1;
  c->setCurrentIndex(i > 0 ? i : 0);
}

void TfrmCuboBase::cmbSubgrupoDropDown() {
  const int familia = FamiliaElegida();
  // Categories belong to a family, so without one the user gets a notice and the filter asks for
  // family -1, outside the 1 to 5 the buttons give. The popup still opens afterwards, since
  // showPopup continues once this returns.
  if (familia == 0) {
    MostrarAviso(_("Por favor seleccione un Tipo de Producto"));
    cdsSubgrupos->SetFilter(S("PRS_PRG_ID = -1"));
  } else {
    cdsSubgrupos->SetFilter(S("PRS_OCULTO = 0 and PRS_PRG_ID = %1").arg(familia));
  }
  cdsSubgrupos->SetFiltered(true);
  Llenar(cmbSubgrupo, cdsSubgrupos, S("ID"), S("PRS_SUBGRUPO"), _("(Todos)"));
}

void TfrmCuboBase::cmbProveidorDropDown() {
  const int familia = FamiliaElegida();
  QString filtro = S("PRV_OCULTO = 0");
  // Here a family is optional: with none pressed the visible suppliers of every family are
  // offered. With btnCristales down the filter reads "PRV_OCULTO = 0 and PRV_CRIS <> 0".
  if (familia > 0) filtro += S(" and %1 <> 0").arg(QString::fromLatin1(kMarcaProveedor[familia]));
  cdsProveedores->SetFilter(filtro);
  cdsProveedores->SetFiltered(true);
  Llenar(cmbProveidor, cdsProveedores, S("ID"), S("PRV_RAZON_SOCIAL"), _("(Todos)"));
}

void TfrmCuboBase::cmbMarcaDropDown() {
  const QVariant proveedor = cmbProveidor->currentIndex() > 0 ? cmbProveidor->currentData() : QVariant();
  cdsMarcas->SetFilter(proveedor.isValid() ? S("MAR_OCULTO = 0 and MAR_PRV_ID = %1").arg(proveedor.toLongLong())
                                           : S("MAR_PRV_ID = -1"));
  cdsMarcas->SetFiltered(true);
  Llenar(cmbMarca, cdsMarcas, S("ID"), S("MAR_MARCA"), _("(Todas)"));
}

// Needs cdsCubo open, because it works on the fields of the result. It must also run before the
// pivot titles are set, as those are copied from the display labels.
void TfrmCuboBase::Etiquetas() {
  for (const auto& [campo, etiqueta] : kEtiquetas)
    if (TField* f = cdsCubo->FindField(S(campo))) f->SetDisplayLabel(S(etiqueta));
  for (const char* c : kImportes)
    if (TField* f = cdsCubo->FindField(S(c))) f->SetDisplayFormat(S(",0.00"));
}

void TfrmCuboBase::btnGenerarClick() {
  TRelojEspera reloj;
  cdsCubo->Close();
  // Every common parameter goes back to a typed null before any is filled. PRG_ID, DESDE and HASTA
  // are set only when the user gave a value, so without this step they would keep the one from the
  // previous cube.
  for (const char* p : {"DESDE", "HASTA"}) cdsCubo->ParamByName(S(p)).SetValue(QVariant(QMetaType::fromType<QDate>()));
  for (const char* p : {"EMP_ID", "PRG_ID", "PRS_ID", "PRV_ID", "MAR_ID"})
    cdsCubo->ParamByName(S(p)).SetValue(QVariant(QMetaType::fromType<qlonglong>()));
  cdsCubo->ParamByName(S("EMP_ID")).SetValue(Clave(cmbOptica));
  if (const int familia = FamiliaElegida()) cdsCubo->ParamByName(S("PRG_ID")).SetValue(qlonglong(familia));
  cdsCubo->ParamByName(S("PRS_ID")).SetValue(Clave(cmbSubgrupo));
  cdsCubo->ParamByName(S("PRV_ID")).SetValue(Clave(cmbProveidor));
  cdsCubo->ParamByName(S("MAR_ID")).SetValue(Clave(cmbMarca));
  if (!datDesde->Vacia()) cdsCubo->ParamByName(S("DESDE")).SetValue(datDesde->Fecha());
  if (!datHasta->Vacia()) cdsCubo->ParamByName(S("HASTA")).SetValue(datHasta->Fecha());
  // The derived class binds its own parameters now, after the common ones and before Open sends
  // them all.
  Parametros();
  cdsCubo->Open();
  Etiquetas();
  TModeloPivote& p = Pivote->Modelo();
  // True while the model has no field in any of its four areas, which is the case for the first
  // cube and again if the user has emptied them all. It is worked out before the new rows are
  // handed over.
  const bool primera = p.Campos(TAreaPivote::Filas).isEmpty() && p.Campos(TAreaPivote::Columnas).isEmpty() &&
                       p.Campos(TAreaPivote::Datos).isEmpty() && p.Campos(TAreaPivote::Filtros).isEmpty();
  p.SetDataSet(cdsCubo);
  // Titles are set again for each cube, whether or not the layout is kept.
  for (int i = 0; i < cdsCubo->FieldCount(); ++i) p.SetTitulo(cdsCubo->Fields(i)->FieldName(), cdsCubo->Fields(i)->DisplayLabel());
  // The layout the user made stays for the next cube.
  if (primera) DisposicionInicial();
  Pivote->Refrescar();
}

// The caller owns the dialog and has to delete it; both exports hold it in a unique_ptr.
QFileDialog* TfrmCuboBase::Dialogo(const QString& filtro, const QString& sufijo) {
  auto* d = new QFileDialog(this, _("Exportar a Archivo"));
  d->setObjectName(S("dlgExportar"));
  d->setOption(QFileDialog::DontUseNativeDialog);
  d->setAcceptMode(QFileDialog::AcceptSave);
  d->setFileMode(QFileDialog::AnyFile);
  d->setDefaultSuffix(sufijo);
  d->setNameFilters({filtro, _("Todos (*.*)") + S(" (*)")});
  // The files are read from the dialog after it has closed, and the unique_ptr deletes it later.
  // Deleting on close as well would leave that pointer dangling.
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  return d;
}

void TfrmCuboBase::btnExportarExcelClick() {
  if (!cdsCubo->Active()) {
    MostrarAviso(_("Tiene que seleccionar los datos del Cubo a Exportar"));
    return;
  }
  std::unique_ptr<QFileDialog> d(Dialogo(_("Excel") + S(" (*.xlsx)"), S("xlsx")));
  if (EjecutarModal(d.get()) != QDialog::Accepted || d->selectedFiles().isEmpty()) return;
  QString fichero = d->selectedFiles().first();
  // The dialog adds its default suffix only to names that have none. A name typed as
  // "ventas.norte" already counts as having one, and becomes "ventas.norte.xlsx" here.
  if (!fichero.endsWith(S(".xlsx"), Qt::CaseInsensitive)) fichero += S(".xlsx");
  // As shown, with every group expanded.
  TModeloPivote copia = Pivote->Modelo();
  // The groups are expanded on a copy, not on the model the view is showing. Calcular has to
  // follow, so that the table written reflects the expanded groups.
  copia.ExpandirTodo();
  copia.Calcular();
  // The result outlives the inner block so that reloj is gone before any message box opens.
  bool escrito;
  {
    TRelojEspera reloj;
    escrito = EscribirXlsx(TTablaPivote(copia), fichero);
  }
  if (!escrito) {
    MostrarError(_("No se ha podido guardar el Archivo."));
    return;
  }
  MostrarInformacion(_("Exportación finalizada"));
}

namespace {
// The cube's rows with their labels.
class TTablaCubo : public TTablaExportable {
 public:
  // Borrows the dataset without owning it, so the adapter must not outlive ds. ExportarDatos uses
  // it as a temporary for a single call.
  explicit TTablaCubo(TClientDataSet* ds) : ds_(ds) {}
  QString Nombre() const override { return ds_->objectName(); }
  int NumCampos() const override { return ds_->FieldCount(); }
  QString NombreCampo(int c) const override { return ds_->Fields(c)->FieldName(); }
  QString EtiquetaCampo(int c) const override { return ds_->Fields(c)->DisplayLabel(); }
  bool CampoVisible(int) const override { return true; }
  int NumFilas() const override { return ds_->RecordCount(); }
  QVariant Valor(int f, int c) const override {
    const QVariant v = ds_->ValueAt(f, c);
    // Money is a type of this program, so it leaves as a plain double that the CSV routine can
    // treat as a number; other values pass unchanged.
    return v.metaType() == QMetaType::fromType<Money>() ? QVariant(v.value<Money>().ToDouble()) : v;
  }

 private:
  TClientDataSet* ds_;
};
}  // namespace

// Exports the rows as the query returned them, one line per row, whatever the user has arranged in
// the pivot.
void TfrmCuboBase::ExportarDatos() {
  if (!cdsCubo->Active()) {
    MostrarAviso(_("Tiene que seleccionar los datos del Cubo a Exportar"));
    return;
  }
  std::unique_ptr<QFileDialog> d(Dialogo(_("Valores separados por coma (.csv)") + S(" (*.csv)"), S("csv")));
  if (EjecutarModal(d.get()) != QDialog::Accepted || d->selectedFiles().isEmpty()) return;
  bool escrito;
  {
    TRelojEspera reloj;
    escrito = ExportarCSV(TTablaCubo(cdsCubo), d->selectedFiles().first());
  }
  // The export routine has told the user of a failure.
  if (escrito) MostrarInformacion(_("Exportación finalizada"));
}

// --- sales ----------------------------------------------------------------------------------------

TfrmCubo_Ventas::TfrmCubo_Ventas(QWidget* owner) : TfrmCuboBase(owner, _("Cubo de Decisiones sobre Ventas"), _("Venta")) {
  // The seven parameters that btnGenerarClick sets by name must all appear in this text;
  // INCLUIR_STOCK is the extra one, bound in Parametros.
  cdsCubo->SetCommandText(S("select * from \"CX_CUBO_Ventas\"(:DESDE, :HASTA, :EMP_ID, :PRG_ID, :PRS_ID, :PRV_ID, :MAR_ID, "
                            ":INCLUIR_STOCK)"));
  chkIncluirStockActual = new QCheckBox(_("Incluir Stock Actual"), Cuerpo());
  chkIncluirStockActual->setObjectName(S("chkIncluirStockActual"));
  // Relies on the base having added the filter grid first to the body's layout. Column 7 is free
  // because the base uses columns 0 to 6.
  static_cast<QGridLayout*>(static_cast<QVBoxLayout*>(Cuerpo()->layout())->itemAt(0)->layout())
      ->addWidget(chkIncluirStockActual, 0, 7);
  btnExportarExcel->setToolTip(_("Exportar Cubo a Excel"));
}

void TfrmCubo_Ventas::Parametros() {
  cdsCubo->ParamByName(S("INCLUIR_STOCK")).SetValue(chkIncluirStockActual->isChecked() ? 1 : 0);
}

void TfrmCubo_Ventas::DisposicionInicial() {
  TModeloPivote& p = Pivote->Modelo();
  p.SetCampo(S("EMPRESA"), TAreaPivote::Columnas);
  p.SetCampo(S("ANO"), TAreaPivote::Columnas);
  p.SetCampo(S("MES"), TAreaPivote::Filas);
  for (const char* m : {"UNIDADES", "PVP_REAL", "DESCUENTOS", "BENEFICIOS"}) p.SetCampo(S(m), TAreaPivote::Datos);
  // Runs last: only fields still without an area go to the filters, so the ones placed above keep
  // their places. As every field then has an area, the next cube finds the layout in use and does
  // not call this again.
  for (int i = 0; i < cdsCubo->FieldCount(); ++i)
    if (const QString c = cdsCubo->Fields(i)->FieldName(); p.Area(c) == TAreaPivote::Ninguna) p.SetCampo(c, TAreaPivote::Filtros);
}

// --- purchases ------------------------------------------------------------------------------------

TfrmCubo_Compras::TfrmCubo_Compras(QWidget* owner) : TfrmCuboBase(owner, _("Cubo de Decisiones sobre Compras"), _("Compra")) {
  cdsCubo->SetCommandText(S("select * from \"CX_CUBO_Compras\"(:DESDE, :HASTA, :EMP_ID, :PRG_ID, :PRS_ID, :PRV_ID, :MAR_ID)"));
  btnExportarExcel->setToolTip(_("Exportar a Excel"));
}

// The purchases query has no parameters beyond the common seven, but the hook is pure virtual and
// needs a body.
void TfrmCubo_Compras::Parametros() {}

void TfrmCubo_Compras::DisposicionInicial() {
  TModeloPivote& p = Pivote->Modelo();
  p.SetCampo(S("EMPRESA"), TAreaPivote::Columnas);
  p.SetCampo(S("ANO"), TAreaPivote::Columnas);
  p.SetCampo(S("MES"), TAreaPivote::Filas);
  for (const char* m : {"UNIDADES", "COSTE_REAL", "DESCUENTOS"}) p.SetCampo(S(m), TAreaPivote::Datos);
  // Whatever was not placed above becomes a filter, so the user can still drag any column of the
  // query into the pivot.
  for (int i = 0; i < cdsCubo->FieldCount(); ++i)
    if (const QString c = cdsCubo->Fields(i)->FieldName(); p.Area(c) == TAreaPivote::Ninguna) p.SetCampo(c, TAreaPivote::Filtros);
}
