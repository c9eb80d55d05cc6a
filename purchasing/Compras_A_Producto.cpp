/*
 * Edits one product entry of a delivery note as two linked working rows: the entry in cdsDatos,
 * with a shop's units, and its line in cdsLinea, with product, brand and prices. They are tied by
 * ALE_ALI_ID and ALI_ID; RefrescarRelacionats opens the line of the current entry or creates one
 * for a new entry. Changes of line fields pass through CampoCambiado, which applies the pricing
 * rules, and editing the line also puts the entry in edit so that GrabarDatos writes both in one
 * transaction. The flags creandoLinea_ and copiando_ keep those rules quiet while code fills a
 * line, and Duplicando with CambiosDuplicado tracks whether a copied product has been altered. The
 * product group decides which subclass is opened.
 */
#include "purchasing/Compras_A_Producto.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "dataset/Money.h"
#include "dataset/Transaccion.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "products/core/Productos_Nombres.h"
#include "products/Tarifas.h"
#include "purchasing/Compras_A_Entradas.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Linea_Controles.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
const QString kPrefijo = QStringLiteral("ALI_");

// Values are bound by position, so their order must follow the question marks. The query comes
// back executed but before its first row: callers must call next() before reading a value.
QSqlQuery Consulta(const QString& conexion, const QString& sql, const QVariantList& valores) {
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  q.prepare(sql);
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

// Builds a key that carries the location in its remainder, so two locations with the same counter
// get different keys. If MaxUbicaciones were 100 and IdUbicacion 7, counter 5 would give 507. This
// holds while IdUbicacion stays below MaxUbicaciones.
qint64 Secuencia(const QString& conexion, const char* procedimiento) {
  TProcedimientoClave p;
  p.StoredProcName = S(procedimiento);
  return p.Ejecutar(conexion) * MaxUbicaciones + IdUbicacion;
}
}  // namespace

TfrmCompras_A_Producto::TfrmCompras_A_Producto(QWidget* owner, const TEntradaAlbaran& entrada, const QString& titulo)
    : TfrmFicha(owner),
      Sesion(entrada.Sesion),
      IdAlbaran(entrada.IdAlbaran),
      IdEmpresa(entrada.IdEmpresa),
      Grupo(entrada.Grupo),
      Proveedor(entrada.Proveedor) {
  setObjectName(S("frmCompras_A_Producto"));
  setWindowTitle(titulo);
  // The cast gives null for an owner of another class; the connection is then not taken from a
  // note and ComprobarExistente does nothing.
  Albaran = qobject_cast<TfrmCompras_Albaran*>(owner);
  // The working copies are the note's: its connection.
  if (Albaran) cdsDatos->SetConnectionName(Albaran->cdsDatos->ConnectionName());
  fuenteData_ = TFuenteDmData(dmData);
  // Fuente points at a member of this form, so it is valid as long as the form is; FormCreate
  // builds the rules on it.
  Fuente = &fuenteData_;
  // The entry is found by TMP_ID, the key of the working row, not by its ALE_ID.
  cdsDatos->SetCommandText(S("SELECT * FROM TM_ALI_ENTRADAS WHERE TMP_ID = :ID"));
  spGeneraID.StoredProcName = S("TM_ALI_ENTRADAS_AutoInc");

  cdsLinea = NuevoDataSetFicha("cdsLinea", S("SELECT * FROM TM_ALB_LINEAS WHERE TMP_SESION = :SESION AND ALI_ID = :ALI"));
  cdsLinea->SetUpdateTableName(S("TM_ALB_LINEAS"));
  // The line is read by session and ALI_ID but written back by TMP_ID, which identifies the
  // working row.
  cdsLinea->SetKeyFields(S("TMP_ID"));
  dsLinea = new TDataSource(cdsLinea, this);
  dsLinea->setObjectName(S("dsLinea"));
  // A change of the line is a change of the entry: the save sees it.
  cdsLinea->AfterEdit = [this](TClientDataSet&) {
    // Edit is called only from browse: an entry already being edited or inserted keeps its state
    // and its typed values.
    if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
  };
  cdsLinea->AfterInsert = cdsLinea->AfterEdit;

  // The supplier's brands of the group, its own or as an alternative supplier.
  cdsMarcas = NuevoDataSetFicha("cdsMarcas", S(
      "SELECT M.ID, V.PRV_NOMBRE_COMERCIAL, S.PRS_SUBGRUPO, M.MAR_MARCA, M.MAR_DTO_COMPRA FROM PR_MARCAS M "
      "LEFT JOIN PR_PROVEEDORES V ON V.ID = M.MAR_PRV_ID LEFT JOIN PR_SUBGRUPOS S ON S.ID = M.MAR_PRS_ID "
      "WHERE COALESCE(M.MAR_OCULTO, 0) = 0 AND M.MAR_PRG_ID = :PRG AND (M.MAR_PRV_ID = :PRV OR EXISTS "
      "(SELECT 1 FROM PR_MAR_PRV_ALTERNATIVO A WHERE A.MPA_MAR_ID = M.ID AND A.MPA_PRV_ID = :PRV2)) "
      "ORDER BY V.PRV_NOMBRE_COMERCIAL, S.PRS_SUBGRUPO, M.MAR_MARCA"));
  cdsCategorias = new TClientDataSet(this);
  cdsCategorias->setObjectName(S("cdsCategorias"));
  buscarMarca = new TWzBuscarFitxa(this);
  buscarMarca->setObjectName(S("buscarMarca"));
  buscarMarca->Titol = _("Seleccionar Marca");
  buscarMarca->Dades = cdsMarcas;

  // It has no command yet: ComprobarExistente sets one for each search, since the condition
  // depends on the field typed.
  cdsDuplicats = NuevoDataSetFicha("cdsDuplicats", QString());
  buscarDuplicats = new TWzBuscarFitxa(this);
  buscarDuplicats->setObjectName(S("buscarDuplicats"));
  buscarDuplicats->Titol = _("Seleccione el Producto si ya existe (si posteriormente lo modifica, esta modificación "
                             "afectará al producto ya existente)");
  buscarDuplicats->Dades = cdsDuplicats;

  auto* raiz = new QVBoxLayout(Cuerpo());
  TControlesLineaCompra c = CrearControlesLineaCompra(Cuerpo(), raiz, dsLinea, cdsLinea, kPrefijo, Grupo, this);
  // Must run before frameCoste and the price boxes are used below, as nothing earlier in this
  // constructor sets them.
  c.Asignar(*this);
  txtOferta = c.AnadirPrecio(_("Oferta"), "txtOferta", "OFERTA_PVP");
  txtOferta->setToolTip(_("PVP en Oferta"));
  const int col = c.SiguienteColumna();
  c.Costes()->addWidget(new QLabel(_("Oferta válida Hasta"), frameCoste), 0, col);
  datOfertaHasta = new TWzDataAvancat(frameCoste);
  datOfertaHasta->setObjectName(S("datOfertaHasta"));
  datOfertaHasta->SetDataSource(dsLinea, kPrefijo + S("OFERTA_HASTA"));
  c.Costes()->addWidget(datOfertaHasta, 1, col);
  FormatoDosDecimales({txtPvc, txtPvp, txtIva, txtDtoCompra, txtRecEq});

  frameEntrada = new QGroupBox(_("Entrada"), Cuerpo());
  frameEntrada->setObjectName(S("frameEntrada"));
  auto* en = new QGridLayout(frameEntrada);
  en->addWidget(new QLabel(_("Óptica"), frameEntrada), 0, 0);
  txtOptica = new QLineEdit(frameEntrada);
  txtOptica->setObjectName(S("txtOptica"));
  txtOptica->setReadOnly(true);
  en->addWidget(txtOptica, 1, 0);
  en->addWidget(new QLabel(_("Unidades"), frameEntrada), 0, 1);
  txtUnidades = new TWzEditAvancat(frameEntrada);
  txtUnidades->setObjectName(S("txtUnidades"));
  // Units belong to the entry, so this box is bound to dsDatos while the price boxes work on the
  // line. The total beside it has no data binding; ActualizarTotalUnidades fills it.
  txtUnidades->SetDataSource(dsDatos, S("ALE_UNIDADES"));
  en->addWidget(txtUnidades, 1, 1);
  en->addWidget(new QLabel(_("Total Unidades"), frameEntrada), 0, 2);
  txtTotalUnidades = new QLineEdit(frameEntrada);
  txtTotalUnidades->setObjectName(S("txtTotalUnidades"));
  txtTotalUnidades->setReadOnly(true);
  en->addWidget(txtTotalUnidades, 1, 2);
  btnOpticas = new QPushButton(_("Ópticas"), frameEntrada);
  btnOpticas->setObjectName(S("btnOpticas"));
  en->addWidget(btnOpticas, 1, 3);
  raiz->addWidget(frameEntrada);

  CrearBotonesLineaCompra(Cuerpo(), raiz, _("Guardar y entrar nuevo producto"), &btnGuardar_y_Seguir, &btnDuplicar);
  connect(btnGuardar_y_Seguir, &QPushButton::clicked, this, [this] { btnGuardar_y_SeguirClick(); });
  connect(btnDuplicar, &QPushButton::clicked, this, [this] { btnDuplicarClick(); });
  connect(btnOpticas, &QPushButton::clicked, this, [this] { btnOpticasClick(); });
  // Entries are deleted from the note.
  btnBorrar->hide();
}

// Completes the suffix with the line prefix: Campo("PVC") finds ALI_PVC. It looks only in the
// line, so fields of the entry are reached through cdsDatos.
TField* TfrmCompras_A_Producto::Campo(const char* sufijo) const { return cdsLinea->FieldByName(kPrefijo + S(sufijo)); }

TfrmCompras_A_Producto* TfrmCompras_A_Producto::Abrir(TfrmCompras_Albaran* albaran, qint64 id,
                                                      const TEntradaAlbaran& entrada, TAlGuardar alGuardar,
                                                      TClientDataSet* navegacion) {
  // The pointer argument only lets the compiler deduce the class to create; it is null and is not
  // dereferenced. alGuardar is moved, which is sound because a single branch of the switch runs.
  auto crear = [&]<class T>(T*) -> TfrmCompras_A_Producto* {
    return TfrmFicha::CreateCompletoCon<T>(albaran, id, std::move(alGuardar), nullptr, navegacion, entrada);
  };
  switch (entrada.Grupo) {
    case GrupoProducto::Monturas: return crear(static_cast<TfrmCompras_A_Monturas*>(nullptr));
    case GrupoProducto::Lentes: return crear(static_cast<TfrmCompras_A_Lentes*>(nullptr));
    case GrupoProducto::Lentillas: return crear(static_cast<TfrmCompras_A_Lentillas*>(nullptr));
    case GrupoProducto::Audifonos: return crear(static_cast<TfrmCompras_A_Audifonos*>(nullptr));
    case GrupoProducto::Otros: return crear(static_cast<TfrmCompras_A_Otros*>(nullptr));
    // An unknown group opens nothing, so callers of NuevaEntrada and EditarEntrada can receive
    // nullptr.
    default: return nullptr;
  }
}

TfrmCompras_A_Producto* TfrmCompras_A_Producto::NuevaEntrada(TfrmCompras_Albaran* albaran, qint64 sesion, qint64 ALB_ID,
                                                             qint64 EMP_ID, int grupo, qint64 proveedor,
                                                             TAlGuardar alGuardar, TClientDataSet* navegacion) {
  // The key -1 stands for an entry not yet stored; its session, note and shop must therefore come
  // from the caller.
  return Abrir(albaran, -1, {sesion, ALB_ID, EMP_ID, grupo, proveedor}, std::move(alGuardar), navegacion);
}

TfrmCompras_A_Producto* TfrmCompras_A_Producto::EditarEntrada(TfrmCompras_Albaran* albaran, qint64 TMP_ID, int grupo,
                                                              qint64 proveedor, TAlGuardar alGuardar,
                                                              TClientDataSet* navegacion) {
  // Session, note and shop start at 0 here and are filled by RefrescarRelacionats, the first from
  // the entry and the other two from its line.
  return Abrir(albaran, TMP_ID, {0, 0, 0, grupo, proveedor}, std::move(alGuardar), navegacion);
}

void TfrmCompras_A_Producto::FormCreate() {
  TfrmFicha::FormCreate();
  const int margen = dmData ? dmData->Config().CFG_MARGEN_POR_DEFECTO() : 0;
  // RefrescarRelacionats and CampoCambiado return early while this object is missing, so nothing
  // is priced or created by them before this point.
  reglas_ = std::make_unique<TReglasLineaCompra>(kPrefijo, *Fuente, margen);
  TClientDataSet* origen = dmData ? dmData->Lookup(S("cdsProductosSubgrupos")) : nullptr;
  // A cloned cursor shares the records but has its own filter, so narrowing the categories to this
  // group leaves the shared list as it was.
  if (origen && origen->Active() && !cdsCategorias->Active()) cdsCategorias->CloneCursor(origen, true);
  if (cdsCategorias->Active()) {
    FiltrarCategoriasGrupo(*cdsCategorias, Grupo);
    cmbCategoria->SetLista(cdsCategorias, S("ID"), S("PRS_SUBGRUPO"));
  }
  MostrarCostes({txtPvc, txtDtoCompra, txtIva, txtRecEq, txtMargen}, NivelConfig("CFG_PRECIOS_COSTE_NIV_ID_ACCES"));
}

// Runs after each opening of the line, from AbrirLinea. Calculated fields get no handler, because
// their changes follow from other fields and would start the rules again.
void TfrmCompras_A_Producto::ConectarCampos() {
  for (int i = 0; i < cdsLinea->FieldCount(); ++i) {
    TField* f = cdsLinea->Fields(i);
    if (f->IsCalculated()) continue;
    f->OnChange = [this](TField& campo) { CampoCambiado(campo); };
  }
  // The name is the editor's to compose.
  for (const char* c : {"NOMBRE", "NOMBRE_GENERICO"}) Campo(c)->SetReadOnly(false);
  // The entry's fields take no part in pricing; they are watched only to notice that a duplicate
  // has been altered, for instance by new units.
  for (int i = 0; i < cdsDatos->FieldCount(); ++i)
    cdsDatos->Fields(i)->OnChange = [this](TField&) {
      if (Duplicando && !copiando_) CambiosDuplicado = true;
    };
}

void TfrmCompras_A_Producto::AbrirLinea() {
  TField* ali = cdsDatos->FieldByName(S("ALE_ALI_ID"));
  cdsLinea->Close();
  cdsLinea->ParamByName(S("SESION")).SetValue(Sesion);
  // An entry without a line asks for -1, which is meant to match no row: the dataset opens empty
  // and RefrescarRelacionats takes that as the sign to create a line.
  cdsLinea->ParamByName(S("ALI")).SetValue(ali->IsNull() ? QVariant(-1) : ali->Value());
  cdsLinea->Open();
  ConectarCampos();
}

void TfrmCompras_A_Producto::CrearLinea() {
  // While this is set CampoCambiado ignores the default values, so they start no pricing or
  // product search. The guard restores the flag even if a key request throws.
  QScopedValueRollback<bool> guarda(creandoLinea_, true);
  // Two keys are needed: one for the working row and one for the line itself, the latter being
  // what the entry points at.
  const qint64 tmp = Secuencia(Conexion(), "TM_ALB_LINEAS_AutoInc");
  const qint64 ali = Secuencia(Conexion(), "CO_ALB_LINEAS_AutoInc");
  cdsLinea->Append();
  cdsLinea->FieldByName(S("TMP_ID"))->SetValue(tmp);
  cdsLinea->FieldByName(S("TMP_SESION"))->SetValue(Sesion);
  Campo("ID")->SetValue(ali);
  Campo("ALB_ID")->SetValue(IdAlbaran);
  Campo("EMP_ID")->SetValue(IdEmpresa);
  // The group's VAT stays until a category gives its own, as on an order line.
  reglas_->IniciarLinea(*cdsLinea, Grupo, Proveedor);
  // The line starts with no units of its own; the new entry carries the first one, set in
  // cdsDatosAfterInsert.
  Campo("UNIDADES")->SetValue(0);
  for (const char* c : {"DTO_COMPRA", "DTO1", "DTO2", "DTO3", "DERECHO", "IZQUIERDO", "LENT_DESHECHABLE"})
    Campo(c)->SetValue(0);
  if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
  // RefrescarRelacionats compares this link with ALI_ID. Once they match, a later refresh keeps
  // the unsaved line instead of creating a second one.
  cdsDatos->FieldByName(S("ALE_ALI_ID"))->SetValue(ali);
}

// A new entry starts as no duplicate; btnDuplicarClick raises the flag only after this has run.
// The shop, note and session are set before the final refresh, which creates the line and shows
// the shop's name.
void TfrmCompras_A_Producto::cdsDatosAfterInsert() {
  Duplicando = false;
  TfrmFicha::cdsDatosAfterInsert();
  cdsDatos->FieldByName(S("TMP_SESION"))->SetValue(Sesion);
  cdsDatos->FieldByName(S("ALE_EMP_ID"))->SetValue(IdEmpresa);
  cdsDatos->FieldByName(S("ALE_ALB_ID"))->SetValue(IdAlbaran);
  cdsDatos->FieldByName(S("ALE_ID"))->SetValue(Secuencia(Conexion(), "CO_ALI_ENTRADAS_AutoInc"));
  cdsDatos->FieldByName(S("ALE_UNIDADES"))->SetValue(1);
  RefrescarRelacionats();
}

// Brings the brand list, the line and the display boxes into step with the current entry. For a
// new entry the path is: ALE_ALI_ID is null, the line opens empty, CrearLinea fills it and writes
// the link, and the rest is shown from it.
void TfrmCompras_A_Producto::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active() || (cdsDatos->IsEmpty() && cdsDatos->State() != TDataSetState::dsInsert) || !reglas_) return;
  // The row's own session wins over the one given at creation. It must be taken before AbrirLinea,
  // which searches by it.
  if (TField* s = cdsDatos->FieldByName(S("TMP_SESION")); !s->IsNull()) Sesion = s->AsLargeInt();
  cdsMarcas->Close();
  cdsMarcas->ParamByName(S("PRG")).SetValue(Grupo);
  cdsMarcas->ParamByName(S("PRV")).SetValue(Proveedor);
  cdsMarcas->ParamByName(S("PRV2")).SetValue(Proveedor);
  cdsMarcas->Open();
  // The line of the entry, created here for a new entry (not written before the save).
  const bool mismaLinea = cdsLinea->Active() && (!cdsLinea->IsEmpty() || cdsLinea->State() == TDataSetState::dsInsert) &&
                          DataSetValues::Compare(Campo("ID")->Value(), cdsDatos->FieldByName(S("ALE_ALI_ID"))->Value()) == 0;
  if (!mismaLinea) {
    AbrirLinea();
    if (cdsLinea->IsEmpty()) {
      // Only a new entry may create a line; a stored entry whose line is not found stops here,
      // with the boxes below left untouched.
      if (cdsDatos->State() != TDataSetState::dsInsert) return;
      CrearLinea();
    } else {
      // An edited entry was opened with zeros for these, and the stored line supplies them.
      IdAlbaran = Campo("ALB_ID")->AsLargeInt();
      IdEmpresa = Campo("EMP_ID")->AsLargeInt();
    }
  }
  const std::optional<QVariant> marca = Fuente->Buscar(S("cdsMarcas"), Campo("MAR_ID")->Value(), S("MAR_MARCA"));
  // A brand that is null or not in the supplier's list leaves the name blank.
  txtMarca->setText(marca ? marca->toString() : QString());
  QString optica;
  if (TField* e = cdsDatos->FieldByName(S("ALE_EMP_ID")); !e->IsNull()) {
    QSqlQuery q = Consulta(Conexion(), S("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = ?"), {e->Value()});
    if (q.next()) optica = q.value(0).toString();
  }
  txtOptica->setText(optica);
  MostrarLados(Pagina, *cdsLinea, kPrefijo);
  MostrarColorLente(Pagina, *cdsLinea, kPrefijo);
  ActualizarTotalUnidades();
}

// Sums what is in the table, so units typed but not saved are not counted until Guardar calls this
// again. Entries of 2 and 3 units plus a hidden one of 4 show 5; a line with no entries shows 0.
void TfrmCompras_A_Producto::ActualizarTotalUnidades() {
  if (!cdsDatos->Active()) return;
  // The units the note holds for the line: entries marked deleted hold none.
  QSqlQuery q = Consulta(Conexion(),
                         S("SELECT COALESCE(SUM(ALE_UNIDADES), 0) FROM TM_ALI_ENTRADAS WHERE TMP_SESION = ? "
                           "AND ALE_ALI_ID = ? AND COALESCE(ALE_OCULTO, 0) = 0"),
                         {Sesion, cdsDatos->FieldByName(S("ALE_ALI_ID"))->Value()});
  txtTotalUnidades->setText(q.next() ? q.value(0).toString() : S("0"));
}

// Reacts to a changed line field. The duplicate mark comes first, so an edit by the user counts
// even for a field without a rule; the two fill flags then stop everything else.
void TfrmCompras_A_Producto::CampoCambiado(TField& f) {
  if (!reglas_ || !cdsLinea->Editing()) return;
  if (Duplicando && !copiando_) CambiosDuplicado = true;
  if (copiando_ || creandoLinea_) return;
  // The rules know fields without the prefix: ALI_MAR_ID is compared as MAR_ID.
  const QString n = f.FieldName().toUpper().mid(kPrefijo.size());
  try {
    // The rules shared with other purchase lines go first; the branches below see only fields they
    // did not take.
    if (CambioComunLinea(*reglas_, *cdsLinea, n, Pagina, kPrefijo)) return;
    if (n == QLatin1String("MAR_ID")) {
      TReglasLineaCompra::TOpcionesMarca o;
      o.proveedorDeLaMarca = true;
      o.datosCristal = true;
      o.modeloEsMarca = Grupo == GrupoProducto::Lentes || Grupo == GrupoProducto::Lentillas;
      // The brand's data must be on the line before Tarificar, which prices by the brand and the
      // lens values found there.
      reglas_->CambioMarca(*cdsLinea, o);
      const std::optional<QVariant> marca = Fuente->Buscar(S("cdsMarcas"), f.Value(), S("MAR_MARCA"));
      txtMarca->setText(marca ? marca->toString() : QString());
      Tarificar();
    } else if (n == QLatin1String("REF_FABRICANTE") || n == QLatin1String("MODELO")) {
      // After the handler: the offer may close this editor.
      const bool porModelo = n == QLatin1String("MODELO");
      // The form may be gone when the timer fires, so the call goes through a guarded pointer. Its
      // errors are caught inside because an exception must not escape into Qt's event loop.
      QPointer<TfrmCompras_A_Producto> yo(this);
      QTimer::singleShot(0, this, [yo, porModelo] {
        if (!yo) return;
        try {
          yo->ComprobarExistente(porModelo);
        } catch (const std::exception& e) {
          MostrarExcepcion(e);
        }
      });
    } else if (n == QLatin1String("CRIS_ESFERA") || n == QLatin1String("CRIS_CILINDRO")) {
      Tarificar();
    }
  } catch (const std::exception& e) {
    // Errors of the rules are shown here, so they do not travel back into the code that set the
    // field.
    MostrarAviso(QString::fromUtf8(e.what()));
  }
}

// Prices an ophthalmic lens from its brand, diameter, cylinder and sphere. Other groups, a missing
// tariff module or a line without a brand keep the prices they have.
void TfrmCompras_A_Producto::Tarificar() {
  if (Grupo != GrupoProducto::Lentes || !dmTarifas) return;
  TField* marca = Campo("MAR_ID");
  if (marca->IsNull()) return;
  Money coste, pvp;
  QVariant rango, diametro;
  dmTarifas->TarificarLent(marca->AsLargeInt(), Campo("CRIS_DIA_TARIFA")->AsString(), Campo("CRIS_CILINDRO")->AsFloat(),
                           Campo("CRIS_ESFERA")->AsFloat(), coste, pvp, rango, diametro, ElegirRangoEnVentana(this));
  // Written one by one: each runs the price calculation, as a typed price does.
  Campo("PVC")->SetAsMoney(coste);
  Campo("PVP")->SetAsMoney(pvp);
  // A diameter that comes back null or as empty text is stored as null, so the field has a single
  // form of "none".
  Campo("CRIS_DIA_TARIFA")->SetValue(diametro.isNull() || diametro.toString().isEmpty() ? QVariant() : diametro);
}

// Offers existing products when a reference or model is typed in a new entry. A line that already
// has a product is left alone, and a product key of 0 counts as none.
void TfrmCompras_A_Producto::ComprobarExistente(bool porModelo) {
  if (!Albaran || !cdsLinea->Active() || cdsDatos->State() != TDataSetState::dsInsert) return;
  TField* producto = Campo("PRD_ID");
  if (!producto->IsNull() && producto->AsLargeInt() != 0) return;
  const QString valor = Campo(porModelo ? "MODELO" : "REF_FABRICANTE")->AsString();
  // A blank model would match every product of the supplier, since any text starts with an empty
  // one.
  if (valor.trimmed().isEmpty()) return;
  // The typed text is a bound value: "%" or a quote in it is only a character.
  cdsDuplicats->Close();
  // A model matches by its beginning and a reference only in full: typing AB1 finds the model
  // AB12, but not the reference AB12.
  cdsDuplicats->SetCommandText(
      S("SELECT P.ID, P.PRD_NOMBRE, S.PRS_SUBGRUPO, M.MAR_MARCA FROM PR_PRODUCTOS P "
        "LEFT JOIN PR_SUBGRUPOS S ON S.ID = P.PRD_PRS_ID LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID "
        "WHERE COALESCE(P.PRD_OCULTO, 0) = 0 AND P.PRD_PRV_ID = :PRV AND ") +
      (porModelo ? S("P.PRD_MODELO STARTING WITH :VALOR") : S("P.PRD_REF_FABRICANTE = :VALOR")) +
      S(" ORDER BY P.PRD_NOMBRE"));
  cdsDuplicats->ParamByName(S("PRV")).SetValue(Campo("PRV_ID")->Value());
  cdsDuplicats->ParamByName(S("VALOR")).SetValue(valor);
  cdsDuplicats->Open();
  if (cdsDuplicats->IsEmpty()) return;
  cdsDuplicats->FieldByName(S("PRD_NOMBRE"))->SetDisplayLabel(_("Producto"));
  cdsDuplicats->FieldByName(S("PRS_SUBGRUPO"))->SetDisplayLabel(_("Categoría"));
  cdsDuplicats->FieldByName(S("MAR_MARCA"))->SetDisplayLabel(_("Marca"));
  QVariant elegido;
  buscarDuplicats->BuscarModal(elegido);
  // Null means nothing was picked; the user goes on with the new product as typed.
  if (elegido.isNull() || !Albaran) return;
  // The note adds the chosen product with one unit and returns the key of its working row. On 0
  // this editor stays open with its data.
  const qint64 tmp = Albaran->AnadirProducto(elegido.toLongLong(), 1);
  if (tmp == 0) return;
  // Everything the next editor needs is copied to locals, because this form may no longer exist
  // after CerrarConfirmando.
  TfrmCompras_Albaran* albaran = Albaran;
  const int grupo = Grupo;
  const qint64 proveedor = Proveedor;
  TAlGuardar alGuardar = AlGuardar;
  TClientDataSet* navegacion = DatosNavegacion;
  // What was typed here was never written: the note's new row takes its place.
  if (cdsLinea->Editing()) cdsLinea->Cancel();
  // Cancel drops the record being typed and CancelUpdates any posted but unwritten change, so the
  // abandoned line leaves nothing to save.
  cdsLinea->CancelUpdates();
  CerrarConfirmando(false, false);
  EditarEntrada(albaran, tmp, grupo, proveedor, std::move(alGuardar), navegacion);
}

bool TfrmCompras_A_Producto::Validar() {
  try {
    // Text still in the focused box is moved to its field first; otherwise the checks would judge
    // the previous value. A value the field refuses is told and stops the save.
    if (cdsLinea->Editing()) dsLinea->UpdateRecord();
  } catch (const std::exception& e) {
    MostrarAviso(QString::fromUtf8(e.what()));
    return false;
  }
  if (!TfrmFicha::Validar()) return false;
  // Without a line there is no model to check, so the result of the base checks stands.
  if (!cdsLinea->Active() || (cdsLinea->IsEmpty() && !cdsLinea->Editing())) return true;
  return ValidarLineaCompra(Campo("MODELO"), txtModelo, Duplicando, CambiosDuplicado);
}

// Posts both rows and then writes them. TMP_MODIFICADO is set while each row is still in edit, to
// mark the working copy as changed.
bool TfrmCompras_A_Producto::GrabarDatos() {
  if (cdsLinea->Editing()) {
    cdsLinea->FieldByName(S("TMP_MODIFICADO"))->SetValue(1);
    // The name is composed from the final values of the line, and before Post because it writes
    // into the record being edited.
    reglas_->Renombrar(*cdsLinea, Grupo);
    cdsLinea->Post();
  }
  if (cdsDatos->Editing()) {
    cdsDatos->FieldByName(S("TMP_MODIFICADO"))->SetValue(1);
    cdsDatos->Post();
  }
  // The entry and its line are written together or not at all: an entry never points at a
  // line the session does not hold.
  try {
    TTransaccion t(Conexion());
    // The line goes first, so the entry's link has its target when the entry is written. The 0
    // allows no failed row: one refusal ends the save before Commit.
    if (cdsLinea->ChangeCount() > 0) cdsLinea->ApplyUpdates(0);
    if (cdsDatos->ChangeCount() > 0) cdsDatos->ApplyUpdates(0);
    t.Commit();
  } catch (const EReconcileError& e) {
    // Only a row refused by the database becomes False here; other exceptions pass on to the
    // caller.
    cdsDatosReconcileError(e);
    return false;
  }
  return true;
}

// After a save the copy is an ordinary product, so its flags are cleared; after a failed one they
// stay and the next attempt is still checked as a duplicate. The total is read again because the
// table has just changed.
bool TfrmCompras_A_Producto::Guardar(bool preguntar) {
  const bool ok = TfrmFicha::Guardar(preguntar);
  if (ok) {
    Duplicando = false;
    CambiosDuplicado = false;
    ActualizarTotalUnidades();
  }
  return ok;
}

// The base's action is handed over as a callback, together with the brand field. btnDuplicarClick
// calls the base directly instead, as it copies the whole line itself.
void TfrmCompras_A_Producto::btnNouClick() {
  NuevaConMarca(*cdsDatos, *cdsLinea, kPrefijo + S("MAR_ID"), [this] { TfrmFicha::btnNouClick(); });
}

void TfrmCompras_A_Producto::btnGuardar_y_SeguirClick() {
  if (!Guardar(false)) return;
  btnNouClick();
  // The focus moves only if a new entry was really started.
  if (cdsDatos->State() == TDataSetState::dsInsert) txtModelo->setFocus();
}

// Saves first, so that the copy is taken from a posted line, and reads it into a map before the
// new entry replaces that line.
void TfrmCompras_A_Producto::btnDuplicarClick() {
  if (!Guardar(false) || !cdsLinea->Active() || cdsLinea->IsEmpty()) return;
  QVariantMap copia = reglas_->LeerDuplicado(*cdsLinea);
  // The new line has its own key, session, note and shop.
  for (const char* c : {"TMP_ID", "TMP_SESION", "TMP_MODIFICADO", "ALI_ID", "ALI_ALB_ID", "ALI_EMP_ID", "ALI_UNIDADES"})
    copia.remove(S(c));
  try {
    // Starting the entry runs cdsDatosAfterInsert, which creates the new line with its own keys;
    // the copy is then written over its defaults.
    TfrmFicha::btnNouClick();
    if (cdsDatos->State() != TDataSetState::dsInsert) return;
    {
      // The copied fields must not trigger pricing or the search for existing products. The guard
      // ends before the three price fields are written, so those do reach CampoCambiado.
      QScopedValueRollback<bool> guarda(copiando_, true);
      TReglasLineaCompra::EscribirDuplicado(*cdsLinea, copia);
        }
    // The copied prices stand over what the copied brand and powers would give.
    for (const char* c : {"ALI_PVC", "ALI_PVP", "ALI_MARGEN_COMERCIAL"})
      if (copia.contains(S(c))) cdsLinea->FieldByName(S(c))->SetValue(copia.value(S(c)));
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  RefrescarRelacionats();
  // Raised only after the copy and the refresh, so that neither counts as a change by the user.
  // From here on any edit sets CambiosDuplicado, which Validar passes to the line check.
  Duplicando = true;
  CambiosDuplicado = false;
  txtModelo->setFocus();
}

void TfrmCompras_A_Producto::btnOpticasClick() {
  // The distribution works on the session's tables, so the entry and its line must be stored
  // before it opens; answering No ends here.
  if (!Guardar(true)) return;
  try {
    QPointer<TfrmCompras_A_Producto> yo(this);
    // The callback can outlive this form, hence the guarded pointer. Each save there changes the
    // line's units, so the total is read again and the listener given to this editor is told too.
    TfrmCompras_A_Entradas::CreateEntradas(this, cdsDatos->FieldByName(S("ALE_ALI_ID"))->AsLargeInt(), Sesion, [yo] {
      if (!yo) return;
      yo->ActualizarTotalUnidades();
      AvisarGuardado(yo->AlGuardar, nullptr, yo->Clave());
    }, Conexion());
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

bool TfrmCompras_A_Producto::eventFilter(QObject* o, QEvent* e) {
  // Enter over a code typed and not yet written is left to the box.
  if (FiltroMarcaLinea(o, e, txtIdMarca, txtMarca, false, [this] { BuscarMarca(); })) return true;
  return TfrmFicha::eventFilter(o, e);
}

void TfrmCompras_A_Producto::BuscarMarca() {
  ElegirMarcaLinea(this, buscarMarca, *cdsLinea, kPrefijo + S("MAR_ID"), cmbCategoria);
}

// --- the groups ------------------------------------------------------------------------------------

TfrmCompras_A_Monturas::TfrmCompras_A_Monturas(QWidget* owner, const TEntradaAlbaran& entrada)
    : TfrmCompras_A_Producto(owner, entrada, _("Albaranes - Monturas")) {}
// The leading :: selects the free function: without it the name would find this member, which
// takes no arguments.
void TfrmCompras_A_Monturas::MostrarColorLente() {
  if (cdsLinea->Active()) ::MostrarColorLente(Pagina, *cdsLinea, QStringLiteral("ALI_"));
}
// From here on the classes add only a window title; the group's behaviour comes from
// entrada.Grupo, the same value by which Abrir chose the class.
TfrmCompras_A_Lentes::TfrmCompras_A_Lentes(QWidget* owner, const TEntradaAlbaran& entrada)
    : TfrmCompras_A_Producto(owner, entrada, _("Albaranes - Lentes Oftálmicas")) {}
TfrmCompras_A_Lentillas::TfrmCompras_A_Lentillas(QWidget* owner, const TEntradaAlbaran& entrada)
    : TfrmCompras_A_Producto(owner, entrada, _("Albaranes - Lentes de Contacto")) {}
TfrmCompras_A_Audifonos::TfrmCompras_A_Audifonos(QWidget* owner, const TEntradaAlbaran& entrada)
    : TfrmCompras_A_Producto(owner, entrada, _("Albaranes - Audífonos")) {}
TfrmCompras_A_Otros::TfrmCompras_A_Otros(QWidget* owner, const TEntradaAlbaran& entrada)
    : TfrmCompras_A_Producto(owner, entrada, _("Albaranes - Otros Productos")) {}
