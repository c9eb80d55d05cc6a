/*
 * Handles stock inventories, from counting products to correcting the stock. The card edits the
 * inventory's header through cdsDatos, but writes product lines straight to the database with
 * single statements and reads them again, so the header must be stored before the first line. The
 * list shows the inventories not marked hidden and opens the card. From a saved card the
 * regularisation window works out the differences, shows them and, once confirmed, applies them
 * and calls back so that the card closes. The card can also be switched to a label mode, in which
 * its record is hidden from the list.
 */
#include "products/Productos_Inventario.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"
#include "products/Imprimir_Etiquetas.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_Rutinas.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
QString Conexion() { return S(TdmData::NombreConexion); }

// Runs one statement with its values bound to the question marks in order. The query comes back
// executed but not yet on a row, so the caller must call next before reading. Both a failed
// prepare and a failed execution are thrown as EDatabaseError with the server's message.
QSqlQuery Consulta(const QString& sql, const QVariantList& valores) {
  // The false stops Qt from opening a closed connection here; prepare then fails and the error is
  // thrown.
  QSqlQuery q(QSqlDatabase::database(Conexion(), false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

// One statement committed by itself.
void Ejecutar(const QString& sql, const QVariantList& valores) {
  TTransaccion t(Conexion());
  // When the statement throws, Commit is not reached.
  Consulta(sql, valores);
  t.Commit();
}

// Supplier columns that tell which product groups a supplier serves. The position is the group key
// less one, so the order must follow the keys 1 to 5 given to the group buttons.
const char* const kFlagsGrupo[] = {"PRV_MONT", "PRV_CRIS", "PRV_LENT", "PRV_AUDI", "PRV_OTRO"};
}  // namespace

// --- the card --------------------------------------------------------------------------------

TfrmProductos_Inventario::TfrmProductos_Inventario(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmProductos_Inventario"));
  setWindowTitle(_("Inventario"));
  TablaHistorico = 74;
  btnImprimir->show();
  btnDisenador->show();
  cdsDatos->SetCommandText(S("SELECT * FROM PR_INVENTARIO WHERE INV_ID = :ID"));
  cdsDatos->SetUpdateTableName(S("PR_INVENTARIO"));
  spGeneraID.StoredProcName = S("PR_INVENTARIO_AutoInc");
  // The left joins keep a line whose product has no supplier or brand. The fixed order by ILI_ID
  // is what lets RecargarLineas return to the same row number after a reload.
  cdsLineas = NuevoDataSetFicha("cdsLineas", S(
      "SELECT L.ILI_ID, L.ILI_PRD_ID, V.PRV_NOMBRE_COMERCIAL AS PROVEEDOR, M.MAR_MARCA, "
      "CAST(P.PRD_NOMBRE AS VARCHAR(100)) AS PRD_NOMBRE, L.ILI_UNIDADES, P.PRD_PVP, P.PRD_PVC "
      "FROM PR_INV_LINEAS L JOIN PR_PRODUCTOS P ON P.ID = L.ILI_PRD_ID LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID "
      "LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID WHERE L.ILI_INV_ID = :INV_ID ORDER BY L.ILI_ID"));

  auto* l = new QVBoxLayout(Cuerpo());
  auto* rejilla = new QGridLayout;
  l->addLayout(rejilla);
  rejilla->addWidget(new QLabel(_("Descripción"), Cuerpo()), 0, 0);
  txtConcepto = CrearControl<TWzEditAvancat>(Cuerpo(), "txtConcepto", dsDatos, S("INV_CONCEPTO"));
  rejilla->addWidget(txtConcepto, 0, 1, 1, 3);
  rejilla->addWidget(new QLabel(_("Fecha de Inventario"), Cuerpo()), 0, 4);
  datFecha = CrearControl<TWzDataAvancat>(Cuerpo(), "datFecha", dsDatos, S("INV_FECHA"));
  rejilla->addWidget(datFecha, 0, 5);
  auto* grupos = new QHBoxLayout;
  l->addLayout(grupos);
  auto* g = new QButtonGroup(this);
  // The id given to the button group is the key stored in INV_PRG_ID, so a click can be passed on
  // to GrupoPulsado without translation.
  auto grupo = [&](QToolButton*& b, const char* nombre, const QString& texto, int id) {
    b = new QToolButton(Cuerpo());
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setCheckable(true);
    g->addButton(b, id);
    grupos->addWidget(b);
  };
  grupo(btnMonturas, "btnMonturas", _("Monturas"), 1);
  grupo(btnCristales, "btnCristales", _("Cristales"), 2);
  grupo(btnLentillas, "btnLentillas", _("Lentillas"), 3);
  grupo(btnAudifonos, "btnAudifonos", _("Audífonos"), 4);
  grupo(btnOtros, "btnOtros", _("Otros"), 5);
  grupos->addStretch(1);
  // idClicked comes from real clicks only, so the setChecked calls in RefrescarRelacionats do not
  // come back here and edit the record.
  connect(g, &QButtonGroup::idClicked, this, [this](int id) { EjecutarProtegido([this, id] { GrupoPulsado(id); }); });
  auto combo = [&](QComboBox*& c, const char* nombre, const QString& etiqueta, int col) {
    rejilla->addWidget(new QLabel(etiqueta, Cuerpo()), 1, col);
    c = new QComboBox(Cuerpo());
    c->setObjectName(S(nombre));
    rejilla->addWidget(c, 1, col + 1);
  };
  combo(cmbSubgrupo, "cmbSubgrupo", _("Categoría"), 0);
  combo(cmbProveedor, "cmbProveedor", _("Proveedor"), 2);
  combo(cmbMarca, "cmbMarca", _("Marca"), 4);
  const std::pair<QComboBox*, const char*> combos[] = {
      {cmbSubgrupo, "INV_PRS_ID"}, {cmbProveedor, "INV_PRV_ID"}, {cmbMarca, "INV_MAR_ID"}};
  for (const auto& [c, campo] : combos)
    connect(c, &QComboBox::currentIndexChanged, this, [this, c = c, campo = campo] {
      // LlenarCombos clears and refills the combos, which fires this signal. Without the llenando_
      // test each refill would put the record in edit mode and overwrite its keys.
      if (llenando_ || !cdsDatos->Active()) return;
      EjecutarProtegido([this, c, campo] {
        // Only a record at rest needs Edit; one already being inserted or edited takes the value
        // as it is.
        if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
        const QVariant v = c->currentData();
        if (v.isNull()) cdsDatos->FieldByName(S(campo))->Clear();
        else cdsDatos->FieldByName(S(campo))->SetValue(v);
        // A brand is offered under its supplier, so a new supplier makes the old brand
        // meaningless. It is cleared before the refill so that the brand combo starts at its first
        // entry.
        if (c == cmbProveedor) {
          cdsDatos->FieldByName(S("INV_MAR_ID"))->Clear();
          LlenarCombos();
        }
      });
    });

  auto* botones = new QHBoxLayout;
  l->addLayout(botones);
  auto boton = [&](QWidget* padre, QToolButton*& b, const char* nombre, const QString& texto) {
    b = new QToolButton(padre);
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  };
  boton(Cuerpo(), btnCodigoBarras, "btnCodigoBarras", _("F5 - Añadir producto por código de barras"));
  boton(Cuerpo(), btnProductos, "btnProductos", _("Añadir Productos"));
  boton(Cuerpo(), btnEliminarLinea, "btnEliminarLinea", _("Eliminar Producto"));
  boton(Cuerpo(), btnMas, "btnMas", _("Aumentar Unidades"));
  boton(Cuerpo(), btnMenos, "btnMenos", _("Disminuir  Unidades"));
  for (QToolButton* b : {btnCodigoBarras, btnProductos, btnEliminarLinea, btnMas, btnMenos}) botones->addWidget(b);
  botones->addStretch(1);
  gridLineas = new TGridDatos(Cuerpo());
  gridLineas->setObjectName(S("gridLineas"));
  l->addWidget(gridLineas, 1);
  boton(ToolBar1, btnEtiquetas, "btnEtiquetas", _("Imprimir Códigos de Barra"));
  boton(ToolBar1, btnRegularizar, "btnRegularizar", _("Calcular Regularización"));
  if (auto* barra = qobject_cast<QHBoxLayout*>(ToolBar1->layout())) {
    // Both buttons are inserted at the same position, so the second one pushes the first to the
    // right. With pos 4, btnRegularizar goes to 4 and then moves to 5 when btnEtiquetas takes its
    // place.
    const int pos = barra->indexOf(btnDisenador) + 1;
    barra->insertWidget(pos, btnRegularizar);
    barra->insertWidget(pos, btnEtiquetas);
  }
  const std::pair<QToolButton*, void (TfrmProductos_Inventario::*)()> acciones[] = {
      {btnCodigoBarras, &TfrmProductos_Inventario::btnCodigoBarrasClick},
      {btnProductos, &TfrmProductos_Inventario::btnProductosClick},
      {btnEliminarLinea, &TfrmProductos_Inventario::btnEliminarLineaClick},
      {btnMas, &TfrmProductos_Inventario::btnMasClick},
      {btnMenos, &TfrmProductos_Inventario::btnMenosClick},
      {btnEtiquetas, &TfrmProductos_Inventario::btnEtiquetasClick},
      {btnRegularizar, &TfrmProductos_Inventario::btnRegularizarClick}};
  // The lambda copies the member pointer with f = f because a structured binding cannot be
  // captured directly before C++20. One loop gives each button the same error handling.
  for (const auto& [b, f] : acciones)
    connect(b, &QToolButton::clicked, this, [this, f = f] { EjecutarProtegido([this, f] { (this->*f)(); }); });
  // Activating a line opens the card of its product. The card class is requested by name, so no
  // header of it is needed here.
  connect(gridLineas, &TGridDatos::Activada, this, [this] {
    EjecutarProtegido([this] {
      if (!cdsLineas->Active() || cdsLineas->IsEmpty()) return;
      TAperturaFicha a;
      a.propietario = this;
      a.id = cdsLineas->FieldByName(S("ILI_PRD_ID"))->Value();
      ::AbrirFicha(S("TfrmProductos"), a);
    });
  });
  resize(900, 600);
}

TfrmProductos_Inventario::~TfrmProductos_Inventario() {
  // The grid lets go of cdsLineas before the child objects are destroyed, so it does not matter
  // which of the two goes first.
  if (gridLineas) gridLineas->SetDataSet(nullptr);
}

void TfrmProductos_Inventario::FormCreate() {
  TfrmFicha::FormCreate();
  // The barcode reader lives in a data module that may be absent. The enabled state set here also
  // decides whether F5 does anything in keyPressEvent.
  btnCodigoBarras->setEnabled(dmProductos_Rutinas != nullptr);
}

// Gives 0 for a closed dataset, a missing field and a null value alike. Callers read 0 as "not
// set", so 0 cannot be used as a real key.
qint64 TfrmProductos_Inventario::Entero(const char* campo) const {
  TField* f = cdsDatos->Active() ? cdsDatos->FindField(S(campo)) : nullptr;
  return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Turns the 0 of an unset key into a null value, so the barcode search does not look for a key of
// 0.
QVariant TfrmProductos_Inventario::Filtro(const char* campo) const {
  const qint64 v = Entero(campo);
  return v ? QVariant(v) : QVariant();
}

// A new inventory starts visible, for the current shop, dated today at midnight and in group 1.
// The group matters at once: without one of the keys 1 to 5 LlenarCombos offers no suppliers.
void TfrmProductos_Inventario::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  cdsDatos->FieldByName(S("INV_EMP_ID"))->SetValue(IdOptica);
  cdsDatos->FieldByName(S("INV_OCULTO"))->SetValue(0);
  cdsDatos->FieldByName(S("INV_FECHA"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  cdsDatos->FieldByName(S("INV_PRG_ID"))->SetValue(1);
}

// Brings the parts that hang from the header into line with the current record: its lines, the
// checked group button and the three filter combos.
void TfrmProductos_Inventario::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  RecargarLineas();
  const int g = int(Entero("INV_PRG_ID"));
  for (auto [b, id] : {std::pair{btnMonturas, 1}, {btnCristales, 2}, {btnLentillas, 3}, {btnAudifonos, 4}, {btnOtros, 5}})
    b->setChecked(id == g);
  LlenarCombos();
}

void TfrmProductos_Inventario::LlenarCombos() {
  // The flag returns to its former value on leaving, even after an exception. If it stayed set,
  // later choices in the combos would be ignored.
  QScopedValueRollback<bool> r(llenando_, true);
  const qint64 g = Entero("INV_PRG_ID");
  // Refills one combo with the rows vale accepts, after a first entry with a null key that stands
  // for all. It then selects the key the record holds.
  auto llenar = [](QComboBox* c, const QString& todos, TClientDataSet* d, const std::function<bool(int)>& vale,
                   const char* texto, qint64 actual) {
    c->clear();
    c->addItem(todos, QVariant());
    if (!d || !d->Active()) return;
    const int iId = d->FieldByName(QStringLiteral("ID"))->Index(), iT = d->FieldByName(QString::fromLatin1(texto))->Index();
    for (int r = 0; r < d->RecordCount(); ++r)
      if (vale(r)) c->addItem(d->ValueAt(r, iT).toString(), d->ValueAt(r, iId));
    // A key that is no longer offered, such as a supplier hidden since then, shows as the first
    // entry. The record keeps its key, because changes of index are ignored during the refill.
    const int i = actual ? c->findData(actual) : 0;
    c->setCurrentIndex(i >= 0 ? i : 0);
  };
  // A lookup may be null. llenar then stops after the first entry and never calls vale, so the
  // lambdas can use the pointers without a test.
  TClientDataSet* sub = dmData ? dmData->Lookup(S("cdsProductosSubgrupos")) : nullptr;
  TClientDataSet* prv = dmData ? dmData->Lookup(S("cdsProveedores")) : nullptr;
  TClientDataSet* mar = dmData ? dmData->Lookup(S("cdsMarcas")) : nullptr;
  llenar(cmbSubgrupo, _("(Todos)"), sub,
         [&](int r) { return sub->ValueAt(r, sub->FieldByName(S("PRS_PRG_ID"))->Index()).toLongLong() == g; }, "PRS_SUBGRUPO",
         Entero("INV_PRS_ID"));
  llenar(cmbProveedor, _("(Todos)"), prv,
         [&](int r) {
           // The bounds protect the index g - 1 below: an unset group arrives as 0 and would read
           // before the start of the array.
           if (g < 1 || g > 5) return false;
           // A missing column counts as 0, so without PRV_OCULTO a supplier is taken as visible,
           // and without the group's flag it is left out.
           const auto v = [&](const char* c) { TField* f = prv->FindField(S(c)); return f ? prv->ValueAt(r, f->Index()).toInt() : 0; };
           return v("PRV_OCULTO") == 0 && v(kFlagsGrupo[g - 1]) > 0;
         },
         "PRV_NOMBRE_COMERCIAL", Entero("INV_PRV_ID"));
  const qint64 p = Entero("INV_PRV_ID");
  llenar(cmbMarca, _("(Todas)"), mar,
         [&](int r) {
           const auto v = [&](const char* c) { TField* f = mar->FindField(S(c)); return f ? mar->ValueAt(r, f->Index()).toLongLong() : 0; };
           // Brands must be of the group, and of the supplier only when one is chosen: with p at 0
           // the brands of every supplier pass.
           return v("MAR_OCULTO") == 0 && v("MAR_PRG_ID") == g && (p == 0 || v("MAR_PRV_ID") == p);
         },
         "MAR_MARCA", Entero("INV_MAR_ID"));
}

void TfrmProductos_Inventario::GrupoPulsado(int grupo) {
  // Clicking the group that is already set returns here, so the record is not put in edit mode and
  // its filters are kept.
  if (!cdsDatos->Active() || Entero("INV_PRG_ID") == grupo) return;
  if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
  cdsDatos->FieldByName(S("INV_PRG_ID"))->SetValue(grupo);
  // Category, supplier and brand were picked among those of the former group, so they are emptied
  // before the combos are filled for the new one.
  for (const char* c : {"INV_PRS_ID", "INV_PRV_ID", "INV_MAR_ID"}) cdsDatos->FieldByName(S(c))->Clear();
  LlenarCombos();
}

// Reads the lines again for the current key. It must follow each direct write to PR_INV_LINEAS,
// since cdsLineas does not take part in those writes.
void TfrmProductos_Inventario::RecargarLineas() {
  // The row number has to be taken before Close, which loses the position.
  const int fila = cdsLineas->Active() ? cdsLineas->RecNo() : 0;
  cdsLineas->Close();
  cdsLineas->ParamByName(S("INV_ID")).SetValue(Clave());
  cdsLineas->Open();
  const std::pair<const char*, const char*> titulos[] = {{"ILI_PRD_ID", "Código"},  {"PROVEEDOR", "Proveedor"},
                                                         {"MAR_MARCA", "Marca"},    {"PRD_NOMBRE", "Producto"},
                                                         {"ILI_UNIDADES", "Unidades"}};
  // All fields are hidden first and just the listed ones shown again. The line key and the prices
  // stay out of the grid but can still be read by code and reports.
  for (int i = 0; i < cdsLineas->FieldCount(); ++i) cdsLineas->Fields(i)->SetVisible(false);
  for (const auto& [c, t] : titulos) {
    cdsLineas->FieldByName(S(c))->SetVisible(true);
    cdsLineas->FieldByName(S(c))->SetDisplayLabel(_(t));
  }
  // The dataset is attached on the first load only, so the total of units is added once and not at
  // each reload.
  if (gridLineas->DataSet() != cdsLineas) {
    gridLineas->SetDataSet(cdsLineas);
    gridLineas->AnadirResumen(S("ILI_UNIDADES"), TTipoResumen::Suma);
  }
  if (fila > 0 && fila <= cdsLineas->RecordCount()) cdsLineas->SetRecNo(fila);
}

// Makes sure the inventory has a stored key for its lines to refer to. A stored record with
// unsaved edits also passes and is not saved here, because lines need only the key.
bool TfrmProductos_Inventario::Guardado() {
  if (Clave() > 0 && cdsDatos->State() != TDataSetState::dsInsert) return true;
  return Guardar(false) && Clave() > 0;
}

// Adds units of a product while keeping to one line for each product: a product already counted is
// offered as an increase of its line. A product of 0, fewer than one unit or a header that cannot
// be saved ends the call with nothing written.
void TfrmProductos_Inventario::AnadirProducto(qint64 PRD_ID, int Unidades) {
  if (PRD_ID == 0 || Unidades < 1 || !Guardado()) return;
  QSqlQuery q = Consulta(S("SELECT ILI_ID, ILI_UNIDADES FROM PR_INV_LINEAS WHERE ILI_INV_ID = ? AND ILI_PRD_ID = ?"),
                         {Clave(), PRD_ID});
  if (q.next()) {
    const qint64 linea = q.value(0).toLongLong();
    const int total = q.value(1).toInt() + Unidades;
    // The row's values are copied before finish, which releases them. The read is ended so that it
    // does not stay open behind the question and the update.
    q.finish();
    // With 3 units stored and 2 added the question names 5. The update itself adds 2 to whatever
    // is stored by then, so a change made while the question was open is not overwritten.
    if (Confirmar(_("Este Producto ya aparece en el Inventario") + SaltosLinea(1) +
                  _("Desea incrementarlo a ") + QString::number(total) + _(" Unidades")))
      Ejecutar(S("UPDATE PR_INV_LINEAS SET ILI_UNIDADES = ILI_UNIDADES + ? WHERE ILI_ID = ?"), {Unidades, linea});
  } else {
    q.finish();
    // The line key joins the generator's next value and the configuration's CFG_RUB_ID: 57 and 3
    // give 5703. Keys made with different CFG_RUB_ID values stay apart as long as those are below
    // 100. ROWS 1 ensures a single line even if AX_CONFIG has several rows.
    Ejecutar(S("INSERT INTO PR_INV_LINEAS (ILI_ID, ILI_INV_ID, ILI_PRD_ID, ILI_UNIDADES) "
               "SELECT GEN_ID(PR_INV_LINEAS_GEN, 1) * 100 + CFG_RUB_ID, ?, ?, ? FROM AX_CONFIG ROWS 1"),
             {Clave(), PRD_ID, Unidades});
  }
  RecargarLineas();
  // The reload restored the old row, so the product is looked up to show the line just written.
  // RecNo counts from 1 and the grid's rows from 0.
  if (cdsLineas->Locate(S("ILI_PRD_ID"), PRD_ID)) gridLineas->SeleccionarFila(cdsLineas->RecNo() - 1);
}

void TfrmProductos_Inventario::CambiarUnidades(int delta) {
  if (!cdsLineas->Active() || cdsLineas->IsEmpty()) return;
  const int unidades = cdsLineas->FieldByName(S("ILI_UNIDADES"))->AsInteger();
  // A line at one unit is not lowered any further; taking a product out is left to
  // btnEliminarLineaClick, which asks first.
  if (delta < 0 && unidades <= 1) return;
  Ejecutar(S("UPDATE PR_INV_LINEAS SET ILI_UNIDADES = ILI_UNIDADES + ? WHERE ILI_ID = ?"),
           {delta, cdsLineas->FieldByName(S("ILI_ID"))->Value()});
  RecargarLineas();
}

void TfrmProductos_Inventario::btnEliminarLineaClick() {
  if (!cdsLineas->Active() || cdsLineas->IsEmpty()) return;
  if (!Confirmar(_("¿ Desea eliminar este Producto del Inventario ?"))) return;
  // The line is removed from the table at once, without waiting for the card to be saved.
  Ejecutar(S("DELETE FROM PR_INV_LINEAS WHERE ILI_ID = ?"), {cdsLineas->FieldByName(S("ILI_ID"))->Value()});
  RecargarLineas();
}

// Reads one barcode after another until the reader returns false. The filters are taken from the
// record on each turn, and the header is saved beforehand so that each product can be stored as it
// is read.
void TfrmProductos_Inventario::btnCodigoBarrasClick() {
  if (!dmProductos_Rutinas || !Guardado()) return;
  QPointer<TfrmProductos_Inventario> yo(this);
  while (yo) {
    qint64 producto = 0;
    int unidades = 1;
    if (!dmProductos_Rutinas->LlegirProducteCodiBarres(Filtro("INV_EMP_ID"), Filtro("INV_PRG_ID"), Filtro("INV_PRS_ID"),
                                                       Filtro("INV_PRV_ID"), Filtro("INV_MAR_ID"), producto, unidades))
      return;
    // The card may have been destroyed while the reader was open. This test comes before any
    // member is used again, and the loop condition repeats it after AnadirProducto, which can also
    // wait on a question.
    if (!yo) return;
    // A product of 0 adds nothing and the loop asks again.
    if (producto != 0) AnadirProducto(producto, unidades);
  }
}

void TfrmProductos_Inventario::btnProductosClick() {
  if (!Guardado()) return;
  // The presets take no window as argument, so they have to be in place before the product list is
  // created. Filters that are unset are not passed on.
  PredefinirGrup(int(Entero("INV_PRG_ID")));
  PredefinirOptica(Entero("INV_EMP_ID"));
  if (Entero("INV_PRS_ID")) PredefinirSubgrup(Entero("INV_PRS_ID"));
  if (Entero("INV_PRV_ID")) PredefinirProveidor(Entero("INV_PRV_ID"));
  if (Entero("INV_MAR_ID")) PredefinirMarca(Entero("INV_MAR_ID"));
  QPointer<TfrmProductos_Inventario> yo(this);
  TfrmGestion::CreateSeleccionMultiple<TfrmProductos_Gestion>(this, [yo](qint64 id) {
    // Each chosen product arrives in its own call and counts as one unit. The card may be gone by
    // then, hence the guarded pointer.
    if (yo) EjecutarProtegido([yo, id] { yo->AnadirProducto(id, 1); });
  });
}

void TfrmProductos_Inventario::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5) {
    if (btnCodigoBarras->isEnabled()) EjecutarProtegido([this] { btnCodigoBarrasClick(); });
    // F5 is used up even when the button is disabled; other keys go to the base card.
    return;
  }
  TfrmFicha::keyPressEvent(e);
}

// Turns the card into a batch of labels. Call it with the record already open, because the hidden
// mark is set only on an active dataset. That mark keeps the batch out of the inventory list,
// which reads rows with INV_OCULTO at 0, and modoEtiquetas_ rules out a regularisation.
void TfrmProductos_Inventario::ActivarModoEtiquetas() {
  modoEtiquetas_ = true;
  for (QToolButton* b : {btnRegularizar, btnNou, btnGuardar, btnBorrar, btnPrimer, btnAnterior, btnSeguent, btnUltim,
                         btnDisenador})
    b->hide();
  if (cdsDatos->Active()) {
    if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
    cdsDatos->FieldByName(S("INV_OCULTO"))->SetValue(1);
  }
  setWindowTitle(_("Impresión de Etiquetas"));
  TituloFicha = windowTitle();
}

bool TfrmProductos_Inventario::Imprimir(bool disenar) {
  // The report is for a stored inventory: a refused save, changes still pending or a missing key
  // end here with false.
  if (!Guardar(true) || HayCambios() || Clave() <= 0) return false;
  TRelojEspera reloj;
  const QString orden = cdsLineas->IndexFieldNames();
  // Puts the former order of the lines back on each way out, be it the designer's early return,
  // the normal end or an exception.
  struct TOrden {
    TClientDataSet* d;
    QString o;
    ~TOrden() { d->SetIndexFieldNames(o); }
  } restaurar{cdsLineas, orden};
  // Sorted so that the lines of one supplier, and of one brand within it, follow each other in the
  // report.
  cdsLineas->SetIndexFieldNames(S("PROVEEDOR;MAR_MARCA"));
  // The sources are members because the designer branch returns right after showing it; as locals
  // they would be destroyed at that moment. The next print replaces them.
  fuenteCabecera_ = std::make_unique<TfrxClientDataSetSource>(S("cdsDatos"), cdsDatos);
  fuenteLineas_ = std::make_unique<TfrxClientDataSetSource>(S("cdsLineas"), cdsLineas);
  const QString plantilla = QDir(CarpetaInformes()).filePath(S("Inventario.frf"));
  if (disenar) {
    MostrarDisenador(plantilla);
    return true;
  }
  TfrxReport informe;
  informe.RegistrarDatos(fuenteCabecera_.get());
  informe.RegistrarDatos(fuenteLineas_.get());
  informe.CargarPlantilla(plantilla);
  Vista = TfrxPreview::Mostrar(informe.Preparar(), windowTitle(), this);
  return true;
}

void TfrmProductos_Inventario::btnImprimirClick() { EjecutarProtegido([this] { Imprimir(false); }); }
void TfrmProductos_Inventario::btnDisenadorClick() { EjecutarProtegido([this] { Imprimir(true); }); }

void TfrmProductos_Inventario::btnEtiquetasClick() {
  // The labels are read from the database by key, so the batch must be stored with nothing pending
  // before they are asked for.
  if (!Guardar(!modoEtiquetas_) || HayCambios() || Clave() <= 0) return;
  const auto respuesta = TfrmImprimir_Etiquetas_AmbTamany::DemanarEtiquetes(this);
  if (!respuesta) return;
  // This dataset ends with the call, so ImprimirEtiquetas has to finish reading it before it
  // returns.
  TClientDataSet etiquetas;
  etiquetas.setObjectName(S("cdsEtiquetas"));
  etiquetas.SetConnectionName(Conexion());
  etiquetas.SetCommandText(SelectEtiquetas(S("INV_Etiquetas(:INV_ID, :SOLO_UNA)"), VerCostesEtiquetas()));
  etiquetas.ParamByName(S("INV_ID")).SetValue(Clave());
  etiquetas.ParamByName(S("SOLO_UNA")).SetValue(respuesta->soloUna ? 1 : 0);
  {
    TRelojEspera espera;
    etiquetas.Open();
  }
  Vista = ImprimirEtiquetas(this, etiquetas, *respuesta, Derechos.PuedeGuardarPlantilla(), _("Imprimir Códigos de Barra"));
}

void TfrmProductos_Inventario::btnRegularizarClick() {
  // The button is hidden in label mode, and this stops a direct call as well: a batch of labels is
  // not a count of the stock.
  if (modoEtiquetas_) return;
  // The regularisation reads the inventory from the database and not from this card, so unsaved
  // changes would be left out of the differences.
  if (!Guardar(true) || HayCambios() || Clave() <= 0) return;
  QPointer<TfrmProductos_Inventario> yo(this);
  // The callback runs once the stock has been regularised and closes the card, if it still exists.
  TfrmProductos_Inventario_Regularizar::CreateInventario(this, Clave(), [yo] {
    if (yo) yo->CerrarConfirmando(false, false);
  });
}

// --- the list --------------------------------------------------------------------------------

TfrmProductos_Inventario_Gestion::TfrmProductos_Inventario_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmProductos_Inventario_Gestion"));
  setWindowTitle(_("Gestión de Inventarios"));
  // Label batches and deleted inventories are hidden rows.
  cdsDatos->SetCommandText(S(
      "SELECT I.INV_ID, I.INV_CONCEPTO, I.INV_FECHA, (SELECT SUM(L.ILI_UNIDADES) FROM PR_INV_LINEAS L "
      "WHERE L.ILI_INV_ID = I.INV_ID) AS UNIDADES, I.INV_OCULTO FROM PR_INVENTARIO I WHERE I.INV_OCULTO = 0 "
      "ORDER BY I.INV_FECHA, I.INV_ID"));
  // The query mixes a table with a computed total, so the table that receives changes is named
  // outright.
  cdsDatos->SetUpdateTableName(S("PR_INVENTARIO"));
  ClaseFicha = TfrmFicha::Apertura<TfrmProductos_Inventario>();
  CampoDescripcion = S("INV_CONCEPTO");
  TablaHistorico = 74;
}

void TfrmProductos_Inventario_Gestion::FormCreate() {
  TfrmGestion::FormCreate();
  const std::pair<const char*, const char*> titulos[] = {
      {"INV_CONCEPTO", "Descripción"}, {"INV_FECHA", "Fecha Inventario"}, {"UNIDADES", "Unidades"}};
  for (const auto& [c, t] : titulos)
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayLabel(_(t));
  for (const char* c : {"INV_ID", "INV_OCULTO"}) {
    if (TField* f = cdsDatos->FindField(S(c))) f->SetVisible(false);
    gridResultats->MostrarColumna(S(c), false);
  }
  // UNIDADES is added up from the lines and has no column in PR_INVENTARIO, so an edit could not
  // be written back.
  if (TField* f = cdsDatos->FindField(S("UNIDADES"))) f->SetReadOnly(true);
}

// --- the regularisation ----------------------------------------------------------------------

TfrmProductos_Inventario_Regularizar::TfrmProductos_Inventario_Regularizar(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(S("frmProductos_Inventario_Regularizar"));
  setWindowTitle(_("Regularización de Inventario"));
  // The window is destroyed once closed, so code that closes it must not count on its members
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  // A dataset held in memory: its columns are declared here and Calcular fills them, with no query
  // behind it. It is created empty at once so that it is already open when the buttons and the
  // grid use it.
  cdsCorrecciones = new TClientDataSet(this);
  cdsCorrecciones->setObjectName(S("cdsCorrecciones"));
  cdsCorrecciones->AddField(S("PRD_ID"), TFieldType::ftLargeint);
  cdsCorrecciones->AddField(S("PRD_NOMBRE"), TFieldType::ftString, 100);
  cdsCorrecciones->AddField(S("PROVEEDOR"), TFieldType::ftString, 100);
  cdsCorrecciones->AddField(S("MAR_MARCA"), TFieldType::ftString, 100);
  cdsCorrecciones->AddField(S("UNIDADES"), TFieldType::ftInteger);
  cdsCorrecciones->AddField(S("CORRECCION"), TFieldType::ftString, 10);
  cdsCorrecciones->CreateDataSet();
  auto* l = new QVBoxLayout(this);
  auto* barra = new QHBoxLayout;
  l->addLayout(barra);
  auto boton = [&](QToolButton*& b, const char* nombre, const QString& texto) {
    b = new QToolButton(this);
    b->setObjectName(S(nombre));
    b->setText(texto);
    barra->addWidget(b);
  };
  boton(btnSalir, "btnSalir", _("Salir"));
  boton(btnImprimir, "btnImprimir", _("Imprimir"));
  boton(btnRegularizar, "btnRegularizar", _("Regularizar Stock"));
  barra->addStretch(1);
  PanelTienda = new QLabel(this);
  PanelTienda->setObjectName(S("PanelTienda"));
  barra->addWidget(PanelTienda);
  lblCabecera = new QLabel(this);
  lblCabecera->setObjectName(S("lblCabecera"));
  l->addWidget(lblCabecera);
  gridCorrecciones = new TGridDatos(this);
  gridCorrecciones->setObjectName(S("gridCorrecciones"));
  l->addWidget(gridCorrecciones, 1);
  connect(btnSalir, &QToolButton::clicked, this, &QWidget::close);
  connect(btnRegularizar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnRegularizarClick(); }); });
  connect(btnImprimir, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnImprimirClick(); }); });
  connect(gridCorrecciones, &TGridDatos::Activada, this, [this] {
    EjecutarProtegido([this] {
      if (cdsCorrecciones->IsEmpty()) return;
      TAperturaFicha a;
      a.propietario = this;
      a.id = cdsCorrecciones->FieldByName(S("PRD_ID"))->Value();
      ::AbrirFicha(S("TfrmProductos"), a);
    });
  });
  resize(760, 480);
}

TfrmProductos_Inventario_Regularizar::~TfrmProductos_Inventario_Regularizar() {
  // As in the card, the grid is detached before the dataset and the grid are destroyed as
  // children.
  if (gridCorrecciones) gridCorrecciones->SetDataSet(nullptr);
}

TfrmProductos_Inventario_Regularizar* TfrmProductos_Inventario_Regularizar::CreateInventario(
    QWidget* owner, qint64 INV_ID, std::function<void()> alRegularizar) {
  // The key must be set before Calcular, which reads the inventory by it. The window is placed and
  // shown only after the calculation, so one that throws shows nothing.
  return IniciarVentana(new TfrmProductos_Inventario_Regularizar(owner), [&](TfrmProductos_Inventario_Regularizar* f) {
    f->Inventario = INV_ID;
    f->AlRegularizar = std::move(alRegularizar);
    f->Calcular();
    ColocarVentanaInicial(f);
    f->show();
  });
}

// Reads the inventory's header and filters, has the server run PRD_Stock_Revisar for those
// filters, and then rebuilds the list of differences. Nothing of the correction is applied here;
// that waits for btnRegularizarClick.
void TfrmProductos_Inventario_Regularizar::Calcular() {
  TRelojEspera reloj;
  QSqlQuery c = Consulta(S("SELECT E.EMP_NOMBRE_COMERCIAL, G.PRG_GRUPO, S.PRS_SUBGRUPO, V.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA, "
                           "I.INV_EMP_ID, I.INV_PRG_ID, I.INV_PRS_ID, I.INV_PRV_ID, I.INV_MAR_ID, I.INV_CONCEPTO "
                           "FROM PR_INVENTARIO I LEFT JOIN AX_EMPRESAS E ON E.ID = I.INV_EMP_ID "
                           "LEFT JOIN PR_GRUPOS G ON G.ID = I.INV_PRG_ID LEFT JOIN PR_SUBGRUPOS S ON S.ID = I.INV_PRS_ID "
                           "LEFT JOIN PR_PROVEEDORES V ON V.ID = I.INV_PRV_ID LEFT JOIN PR_MARCAS M ON M.ID = I.INV_MAR_ID "
                           "WHERE I.INV_ID = ?"),
                         {Inventario});
  // An inventory that does not exist is refused before anything is recalculated.
  if (!c.next()) throw ERechazo(_("No se encuentra el Inventario"));
  PanelTienda->setText(c.value(0).toString());
  // The filters the inventory does not set read as all.
  Subgrupo = c.value(7).isNull() ? _("Todos") : c.value(2).toString();
  // The test is on the key and not on the joined name. A supplier key without a matching row
  // therefore shows an empty name, and only an unset key shows the word for all.
  Proveedor = c.value(8).isNull() ? _("Todos") : c.value(3).toString();
  Marca = c.value(9).isNull() ? _("Todas") : c.value(4).toString();
  lblCabecera->setText(c.value(10).toString() + QStringLiteral(" - ") + c.value(1).toString());
  // Copied before finish, which ends the access to the row. The order is the one in which the
  // procedure takes them: shop, group, category, supplier and brand.
  const QVariantList filtros = {c.value(5), c.value(6), c.value(7), c.value(8), c.value(9)};
  c.finish();
  {
    TTransaccion t(Conexion());
    Consulta(S("EXECUTE PROCEDURE PRD_Stock_Revisar(?, ?, ?, ?, ?)"), filtros);
    // Committed before the differences are worked out, so that they are calculated after the
    // procedure's changes are in place.
    t.Commit();
  }
  // Before the double colon the name means the namespace, because lookup there ignores variables;
  // the last argument is the member that holds the inventory's key.
  const std::vector<Inventario::TCorreccion> correcciones = Inventario::CalcularCorrecciones(Conexion(), Inventario);
  // The grid is not refreshed for each row while the list is rebuilt. Closing and creating the
  // dataset again empties it, so a second calculation does not add to the first.
  cdsCorrecciones->DisableControls();
  cdsCorrecciones->Close();
  cdsCorrecciones->CreateDataSet();
  for (const Inventario::TCorreccion& k : correcciones) {
    cdsCorrecciones->Append();
    cdsCorrecciones->FieldByName(S("PRD_ID"))->SetValue(k.producto);
    cdsCorrecciones->FieldByName(S("PRD_NOMBRE"))->SetValue(k.nombre);
    cdsCorrecciones->FieldByName(S("PROVEEDOR"))->SetValue(k.proveedor);
    cdsCorrecciones->FieldByName(S("MAR_MARCA"))->SetValue(k.marca);
    cdsCorrecciones->FieldByName(S("UNIDADES"))->SetValue(k.unidades);
    cdsCorrecciones->FieldByName(S("CORRECCION"))->SetValue(k.entrada ? _("Entrada") : _("Salida"));
    cdsCorrecciones->Post();
  }
  cdsCorrecciones->First();
  cdsCorrecciones->EnableControls();
  const std::pair<const char*, const char*> titulos[] = {{"PRD_ID", "Código"},    {"PRD_NOMBRE", "Producto"},
                                                         {"PROVEEDOR", "Proveedor"}, {"MAR_MARCA", "Marca"},
                                                         {"UNIDADES", "Unidades"},   {"CORRECCION", "Corrección"}};
  for (const auto& [f, t] : titulos) cdsCorrecciones->FieldByName(S(f))->SetDisplayLabel(_(t));
  // Attached on the first calculation only, so the count of corrections is not added twice.
  if (gridCorrecciones->DataSet() != cdsCorrecciones) {
    gridCorrecciones->SetDataSet(cdsCorrecciones);
    gridCorrecciones->AnadirCuenta(S("PRD_NOMBRE"), _("%1 Correcciones"));
  }
}

void TfrmProductos_Inventario_Regularizar::btnRegularizarClick() {
  // The permission is checked before the question, so a user without it is never asked to confirm.
  if (!NivelConfig("CFG_STOCK_MODIFICAR_NIV_ID")) {
    MostrarAviso(_("No tiene permisos para modificar el Stock"));
    return;
  }
  if (!Confirmar(_("¿ Desea regularizar el Stock con las correcciones detectadas por el Inventario ?"))) return;
  int escritas = 0;
  {
    TRelojEspera reloj;
    // The result is the number of corrections written. Zero is not an error: the stock already
    // agreed with the inventory, and the message says so.
    escritas = Inventario::Regularizar(Conexion(), Inventario, IdEmpleado);
  }
  MostrarInformacion(escritas > 0 ? _("Se ha realizado la Regularización de Stocks")
                                  : _("El Stock ya coincide con el Inventario: no había nada que regularizar"));
  // The callback is copied to a local because close leads to the destruction of this window, and
  // the callback may close the card that owns it. No member is used after close.
  std::function<void()> alRegularizar = AlRegularizar;
  close();
  if (alRegularizar) alRegularizar();
}

void TfrmProductos_Inventario_Regularizar::btnImprimirClick() {
  const QString orden = cdsCorrecciones->IndexFieldNames();
  {
    // The sort has to be in place while Preparar reads the rows, so that those of one supplier,
    // brand and direction come together. The grid gets its former order back afterwards.
    cdsCorrecciones->SetIndexFieldNames(S("PROVEEDOR;MAR_MARCA;CORRECCION"));
    // Kept as a member so that the source outlives this call; the next print replaces it.
    fuente_ = std::make_unique<TfrxClientDataSetSource>(S("cdsCorrecciones"), cdsCorrecciones);
    TfrxReport informe;
    informe.RegistrarDatos(fuente_.get());
    informe.SetVariable(S("SUBGRUPO"), Subgrupo);
    informe.SetVariable(S("PROVEEDOR"), Proveedor);
    informe.SetVariable(S("MARCA"), Marca);
    informe.SetVariable(S("OPTICA"), PanelTienda->text());
    informe.CargarPlantilla(QDir(CarpetaInformes()).filePath(S("Inventario_Regularizacion.frf")));
    Vista = TfrxPreview::Mostrar(informe.Preparar(), windowTitle(), this);
    cdsCorrecciones->SetIndexFieldNames(orden);
  }
  // The question follows once the preview is closed.
  if (Vista) {
    // Without this attribute closing the preview might only hide it, destroyed would not fire and
    // the question would not come.
    Vista->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TfrmProductos_Inventario_Regularizar> yo(this);
    // The question is the same as that of the button, with its permission check. The guarded
    // pointer covers a window that was closed before its preview.
    connect(Vista, &QObject::destroyed, this, [yo] {
      if (yo) EjecutarProtegido([yo] { yo->btnRegularizarClick(); });
    });
  }
}
