/*
 * Runs the product card: loads one product with its stock per shop, prices per tariff and costs
 * per alternative supplier, and saves product, prices and costs in one transaction. Field changes
 * drive the logic: EnlazarCampos hangs handlers on the fields once the dataset is open, and these
 * narrow the lists, take the VAT from group or category, complete cost, margin and sale price, and
 * rebuild the name. The flags cargando_ and calculando_ hold parts of that back while the code
 * itself writes several fields. soloLectura_ stops the edits that start from code, such as the
 * photo and the key search.
 */
#include "products/Productos.h"
#include "products/Productos_Movimientos.h"

#include <QBuffer>
#include <QDate>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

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
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "products/Imprimir_Etiquetas.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "products/Productos_T.h"

namespace {

// A null field gives no value rather than zero: the price calculation has to tell an amount that
// is missing from one that is 0.
std::optional<Money> Importe(const TField* f) {
  if (!f || f->IsNull()) return std::nullopt;
  return VariantAMoneda(f->Value());
}

std::optional<double> Margen(const TField* f) {
  if (!f || f->IsNull()) return std::nullopt;
  return double(f->AsInteger());
}

// The counterpart of Importe: no value clears the field to null instead of writing 0.
void PonerImporte(TField* f, const std::optional<Money>& v) {
  if (v) f->SetAsMoney(*v);
  else f->Clear();
}

// The margin is kept as a whole number, so a calculated 33.5 is stored as 34. What is read back
// can therefore differ slightly from what cost and price give exactly.
void PonerMargen(TField* f, const std::optional<double>& v) {
  if (v) f->SetAsInteger(int(qRound64(*v)));
  else f->Clear();
}

// Looks at the name alone, in upper case so that "foto.Jpg" passes too. Whether the content can be
// shown is settled later, when ActualizarFoto decodes it.
bool EsJpeg(const QString& fichero) {
  const QString s = fichero.toUpper();
  return s.endsWith(QStringLiteral(".JPG")) || s.endsWith(QStringLiteral(".JPEG"));
}

// Today at midnight: the dates stamped on the product carry no time of day.
QDateTime Hoy() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

}  // namespace

// --- opening by key ----------------------------------------------------------------------------

TAbrirFicha TfrmProductos::AperturaGrupo(int grupo) {
  // The group number decides the card class. An unknown group gives an empty opener, which the
  // caller must test before calling it.
  switch (grupo) {
    case 1: return TfrmFicha::Apertura<TfrmProductos_T_Monturas>();
    case 2: return TfrmFicha::Apertura<TfrmProductos_T_Lentes>();
    case 3: return TfrmFicha::Apertura<TfrmProductos_T_Lentillas>();
    case 4: return TfrmFicha::Apertura<TfrmProductos_T_Audifonos>();
    case 5: return TfrmFicha::Apertura<TfrmProductos_T_Otros>();
    default: return {};
  }
}

// Reads the product's group first, because the group decides which card class to open. Returns
// nullptr when the product does not exist or its group has no card; a failing query throws
// EDatabaseError instead.
QWidget* TfrmProductos::ObrirFitxaProducte(QWidget* owner, qint64 id, TAlGuardar alGuardar,
                                            TClientDataSet* navegacion) {
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
  q.prepare(QStringLiteral("select PRD_PRG_ID from PR_PRODUCTOS where ID = :PRD_ID"));
  q.bindValue(QStringLiteral(":PRD_ID"), id);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (!q.next()) return nullptr;
  const TAbrirFicha abrir = AperturaGrupo(q.value(0).toInt());
  if (!abrir) return nullptr;
  TAperturaFicha a;
  a.propietario = owner;
  a.id = id;
  a.alGuardar = std::move(alGuardar);
  a.navegacion = navegacion;
  return abrir(a);
}

// --- construction ------------------------------------------------------------------------------

TfrmProductos::TfrmProductos(QWidget* owner) : TfrmFicha(owner), rutinas_(this) {
  setObjectName(QStringLiteral("frmProductos"));
  setWindowTitle(_("Productos"));
  TablaHistorico = 40;
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM PR_PRODUCTOS WHERE ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("PR_PRODUCTOS_AutoInc");
  auto nuevo = [this](const char* nombre, const QString& sql) { return NuevoDataSetFicha(nombre, sql); };
  // Each visible shop gives a row even when the stock procedure returns none for it: the left join
  // on 1 = 1 keeps the shop, with a null STOCK.
  cdsStock = nuevo("cdsStock",
                   QStringLiteral("SELECT E.ID, E.EMP_NOMBRE_COMERCIAL, S.STOCK FROM AX_EMPRESAS E "
                                  "LEFT JOIN \"PRD_Stock\"(CAST(:PRD_ID AS BIGINT), E.ID, NULL) S ON 1 = 1 "
                                  "WHERE COALESCE(E.EMP_OCULTO, 0) = 0 ORDER BY E.EMP_NOMBRE_COMERCIAL"));
  // Not applied by the provider: the save writes them through their procedures.
  cdsPrecios = nuevo("cdsPrecios",
                     QStringLiteral("SELECT T.TAR_ID, T.TAR_TARIFA, P.PVP_ID, P.PVP_PVP FROM PR_TARIFAS T "
                                    "LEFT JOIN PR_PRECIOS P ON P.PVP_TAR_ID = T.TAR_ID AND P.PVP_PRD_ID = :PRD_ID "
                                    "ORDER BY T.TAR_TARIFA, T.TAR_ID"));
  // One row for each alternative supplier of the brand, with the product's own cost joined when
  // there is one. A supplier without a cost yet comes with a null PPA_ID and empty amounts, ready
  // to be filled in.
  cdsCostes = nuevo("cdsCostes",
                    QStringLiteral("SELECT A.MPA_PRV_ID, V.PRV_NOMBRE_COMERCIAL, C.PPA_ID, C.PPA_PVC, "
                                   "C.PPA_MARGEN_COMERCIAL, C.PPA_PVP FROM PR_MAR_PRV_ALTERNATIVO A "
                                   "JOIN PR_PROVEEDORES V ON V.ID = A.MPA_PRV_ID "
                                   "LEFT JOIN PR_PRD_PRV_ALTERNATIVO C ON C.PPA_PRD_ID = :PRD_ID "
                                   "AND C.PPA_PRV_ID = A.MPA_PRV_ID "
                                   "WHERE A.MPA_MAR_ID = :MAR_ID ORDER BY V.PRV_NOMBRE_COMERCIAL, A.MPA_PRV_ID"));
  // The cost level is read here, once per card: without it the query carries an empty COSTE for as
  // long as the card lives.
  cdsEtiquetas = nuevo("cdsEtiquetas",
                       SelectEtiquetas(QStringLiteral("\"PRD_Etiqueta\"(:PRD_ID, :EMP_ID, :SOLO_UNA, NULL)"),
                                       VerCostesEtiquetas()));
  cdsStock->AfterOpen = [](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("ID"))->SetVisible(false);
    ds.FieldByName(QStringLiteral("EMP_NOMBRE_COMERCIAL"))->SetDisplayLabel(_("Almacén"));
    ds.FieldByName(QStringLiteral("STOCK"))->SetDisplayLabel(_("Stock"));
  };
  // A tariff without a price for this product is listed too, with null PVP_ID and PVP_PVP. Only
  // the price can be typed; the tariff's name is read-only.
  cdsPrecios->AfterOpen = [this](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("TAR_ID"))->SetVisible(false);
    ds.FieldByName(QStringLiteral("PVP_ID"))->SetVisible(false);
    ds.FieldByName(QStringLiteral("TAR_TARIFA"))->SetDisplayLabel(_("Tarifa"));
    ds.FieldByName(QStringLiteral("TAR_TARIFA"))->SetReadOnly(true);
    ds.FieldByName(QStringLiteral("PVP_PVP"))->SetDisplayLabel(_("PVP"));
    // A price lives in another dataset than the product, so typing one puts the product in edit
    // mode as well and colours the tab again.
    ds.FieldByName(QStringLiteral("PVP_PVP"))->OnChange = [this](TField&) {
      PonerEnEdicion();
      ResaltarPaginas();
    };
  };
  cdsCostes->AfterOpen = [this](TClientDataSet& ds) {
    for (const char* c : {"MPA_PRV_ID", "PPA_ID"}) ds.FieldByName(QString::fromLatin1(c))->SetVisible(false);
    ds.FieldByName(QStringLiteral("PRV_NOMBRE_COMERCIAL"))->SetDisplayLabel(_("Proveedor"));
    ds.FieldByName(QStringLiteral("PRV_NOMBRE_COMERCIAL"))->SetReadOnly(true);
    ds.FieldByName(QStringLiteral("PPA_PVC"))->SetDisplayLabel(_("Coste"));
    ds.FieldByName(QStringLiteral("PPA_MARGEN_COMERCIAL"))->SetDisplayLabel(_("Margen (%)"));
    ds.FieldByName(QStringLiteral("PPA_PVP"))->SetDisplayLabel(_("P.V.P."));
    for (const char* c : {"PPA_PVC", "PPA_MARGEN_COMERCIAL", "PPA_PVP"})
      ds.FieldByName(QString::fromLatin1(c))->OnChange = [this](TField&) {
        // The calculation comes first, so the tab colours are worked out from the completed
        // amounts. Its own writes fire this handler again, and calculando_ stops the nested run
        // from calculating once more.
        CalcularImportsAlternatius();
        PonerEnEdicion();
        ResaltarPaginas();
      };
  };

  // The key fields' lists: clones of the data module's cached lists, narrowed to the group.
  auto clon = [this](const char* nombre, const char* lookup) {
    // The card filters this clone, not the data module's list. When there is no data module, or
    // its list is not open, the clone stays closed.
    auto* ds = new TClientDataSet(this);
    ds->setObjectName(QString::fromLatin1(nombre));
    if (TClientDataSet* origen = dmData ? dmData->Lookup(QString::fromLatin1(lookup)) : nullptr)
      if (origen->Active()) ds->CloneCursor(origen);
    return ds;
  };
  cdsListaProveedores = clon("cdsListaProveedores", "cdsProveedores");
  cdsListaMarcas = clon("cdsListaMarcas", "cdsMarcas");
  cdsListaSubgrupos = clon("cdsListaSubgrupos", "cdsProductosSubgrupos");

  CrearControles();
  // Needs CrearControles to have run, since that is where the three combos are made. eventFilter
  // then sees their keys and double clicks.
  for (QWidget* w : std::initializer_list<QWidget*>{cmbProveedor, cmbMarca, cmbSubgrupo}) w->installEventFilter(this);
  setAcceptDrops(true);
  resize(1000, 700);
}

// Made as a child of Cuerpo(); placing it in the layout of a group box or page hands it over to
// that widget, as Qt layouts do.
TWzEditAvancat* TfrmProductos::NuevoEdit(const char* nombre, const char* campo) {
  auto* e = new TWzEditAvancat(Cuerpo());
  e->setObjectName(QString::fromLatin1(nombre));
  e->SetDataSource(dsDatos, QString::fromLatin1(campo));
  return e;
}

TWzCheckAvancat* TfrmProductos::NuevoCheck(const char* nombre, const QString& texto, const char* campo) {
  return TWzCheckAvancat::Crear(Cuerpo(), nombre, texto, dsDatos, QString::fromLatin1(campo));
}

TWzLookupComboAvancat* TfrmProductos::NuevoLookup(const char* nombre, const char* campo, TClientDataSet* lista,
                                                  const char* clave, const char* texto) {
  auto* c = new TWzLookupComboAvancat(Cuerpo());
  c->setObjectName(QString::fromLatin1(nombre));
  if (lista) c->SetLista(lista, QString::fromLatin1(clave), QString::fromLatin1(texto));
  c->SetDataSource(dsDatos, QString::fromLatin1(campo));
  return c;
}

// Fills camposGrupo_ from left to right with three label and control pairs to a row. The third
// pair takes grid columns 4 and 5, and the fourth starts the next row at column 0. CrearControles
// must have made the grid before.
void TfrmProductos::AnadirCampo(const QString& etiqueta, QWidget* control) {
  auto* l = new QLabel(etiqueta, Cuerpo());
  // The buddy is more than a keyboard shortcut: RotuloCampo finds a field's caption through it
  // when a message has to name the field.
  l->setBuddy(control);
  camposGrupo_->addWidget(l, filaGrupo_, columnaGrupo_ * 2);
  camposGrupo_->addWidget(control, filaGrupo_, columnaGrupo_ * 2 + 1);
  if (++columnaGrupo_ == 3) {
    columnaGrupo_ = 0;
    ++filaGrupo_;
  }
}

void TfrmProductos::CrearControles() {
  auto* raiz = new QVBoxLayout(Cuerpo());
  raiz->setContentsMargins(4, 4, 4, 4);
  auto* g = new QGridLayout();
  auto etiqueta = [&](const QString& t, QWidget* buddy, int fila, int col) {
    auto* l = new QLabel(t, Cuerpo());
    l->setBuddy(buddy);
    g->addWidget(l, fila, col);
    return l;
  };
  txtCodigo = NuevoEdit("txtCodigo", "ID");
  // Code and name are not typed: the key is given to the product, and RecomponerNombre writes the
  // name from other fields.
  txtCodigo->setReadOnly(true);
  txtNombre = NuevoEdit("txtNombre", "PRD_NOMBRE");
  txtNombre->setReadOnly(true);
  etiqueta(_("Código"), txtCodigo, 0, 0);
  g->addWidget(txtCodigo, 0, 1);
  etiqueta(_("Nombre"), txtNombre, 0, 2);
  g->addWidget(txtNombre, 0, 3, 1, 3);

  cmbProveedor = NuevoLookup("cmbProveedor", "PRD_PRV_ID", cdsListaProveedores, "ID", "PRV_NOMBRE_COMERCIAL");
  cmbMarca = NuevoLookup("cmbMarca", "PRD_MAR_ID", cdsListaMarcas, "ID", "MAR_MARCA");
  cmbSubgrupo = NuevoLookup("cmbSubgrupo", "PRD_PRS_ID", cdsListaSubgrupos, "ID", "PRS_SUBGRUPO");
  etiqueta(_("Proveedor"), cmbProveedor, 1, 0);
  g->addWidget(cmbProveedor, 1, 1);
  etiqueta(_("Marca"), cmbMarca, 1, 2);
  g->addWidget(cmbMarca, 1, 3);
  etiqueta(_("Categoría"), cmbSubgrupo, 1, 4);
  g->addWidget(cmbSubgrupo, 1, 5);

  txtModelo = NuevoEdit("txtModelo", "PRD_MODELO");
  txtRefFabricante = NuevoEdit("txtRefFabricante", "PRD_REF_FABRICANTE");
  etiqueta(_("Modelo"), txtModelo, 2, 0);
  g->addWidget(txtModelo, 2, 1);
  etiqueta(_("Ref. Fabricante"), txtRefFabricante, 2, 2);
  g->addWidget(txtRefFabricante, 2, 3);
  raiz->addLayout(g);

  // Left empty here; AnadirCampo fills it. Its place in the layout puts the added fields between
  // the common ones and the cost group.
  camposGrupo_ = new QGridLayout();
  raiz->addLayout(camposGrupo_);

  grpCoste = new QGroupBox(_("Coste : actualizado el"), Cuerpo());
  grpCoste->setObjectName(QStringLiteral("grpCoste"));
  auto* gc = new QGridLayout(grpCoste);
  txtPVC = NuevoEdit("txtPVC", "PRD_PVC");
  txtIVA = NuevoEdit("txtIVA", "PRD_IVA");
  txtRecEq = NuevoEdit("txtRecEq", "PRD_REC_EQ");
  txtMargen = NuevoEdit("txtMargen", "PRD_MARGEN_COMERCIAL");
  txtPVP = NuevoEdit("txtPVP", "PRD_PVP");
  for (TWzEditAvancat* e : {txtPVC, txtIVA, txtRecEq, txtPVP}) e->SetCanviarPuntsPerComes(true);
  lblPVC = new QLabel(_("Precio Coste"), grpCoste);
  lblIVA = new QLabel(_("IVA (%)"), grpCoste);
  lblRecEq = new QLabel(_("Rec. Eq. (%)"), grpCoste);
  lblMargen = new QLabel(_("Margen (%)"), grpCoste);
  auto* lblPVP = new QLabel(_("P.V.P."), grpCoste);
  int c = 0;
  for (auto [l, e] : {std::pair<QLabel*, QWidget*>{lblPVC, txtPVC}, {lblMargen, txtMargen}, {lblIVA, txtIVA},
                      {lblRecEq, txtRecEq}, {lblPVP, txtPVP}}) {
    l->setBuddy(e);
    gc->addWidget(l, 0, c);
    // The column advances only with the control, so each label sits right above its own field.
    gc->addWidget(e, 1, c++);
  }
  raiz->addWidget(grpCoste);

  auto* gp = new QGroupBox(_("Promoción"), Cuerpo());
  auto* gpl = new QGridLayout(gp);
  txtOfertaPVP = NuevoEdit("txtOfertaPVP", "PRD_OFERTA_PVP");
  txtOfertaPVP->SetCanviarPuntsPerComes(true);
  dtpOfertaDesde = new TWzDataAvancat(gp);
  dtpOfertaDesde->setObjectName(QStringLiteral("dtpOfertaDesde"));
  dtpOfertaDesde->SetDataSource(dsDatos, QStringLiteral("PRD_OFERTA_DESDE"));
  dtpOfertaHasta = new TWzDataAvancat(gp);
  dtpOfertaHasta->setObjectName(QStringLiteral("dtpOfertaHasta"));
  dtpOfertaHasta->SetDataSource(dsDatos, QStringLiteral("PRD_OFERTA_HASTA"));
  txtPromocionGenero = NuevoEdit("txtPromocionGenero", "PRD_PROMOCION_GENERO");
  txtPromocionRegalo = NuevoEdit("txtPromocionRegalo", "PRD_PROMOCION_REGALO");
  c = 0;
  for (auto [t, e] : {std::pair<QString, QWidget*>{_("Oferta"), txtOfertaPVP}, {_("Desde"), dtpOfertaDesde},
                      {_("Hasta"), dtpOfertaHasta}, {_("Compra"), txtPromocionGenero}, {_("Regalo"), txtPromocionRegalo}}) {
    auto* l = new QLabel(t, gp);
    l->setBuddy(e);
    gpl->addWidget(l, 0, c);
    gpl->addWidget(e, 1, c++);
  }
  raiz->addWidget(gp);

  txtPeriodoReposicion = NuevoEdit("txtPeriodoReposicion", "PRD_PERIODO_REPOSICION");
  txtPeriodoReposicion->hide();

  pgcProductos = new QTabWidget(Cuerpo());
  pgcProductos->setObjectName(QStringLiteral("pgcProductos"));
  // Stock: the stock per shop, the minimum stock and the photo.
  auto* pStock = new QWidget(pgcProductos);
  auto* ls = new QHBoxLayout(pStock);
  auto* izq = new QVBoxLayout();
  grdStock = new TGridDatos(pStock);
  grdStock->setObjectName(QStringLiteral("grdStock"));
  grdStock->SetDataSet(cdsStock);
  izq->addWidget(grdStock);
  auto* fm = new QHBoxLayout();
  txtStockMinimo = NuevoEdit("txtStockMinimo", "PRD_STOCK_MINIMO");
  auto* lm = new QLabel(_("Stock Mínimo"), pStock);
  lm->setBuddy(txtStockMinimo);
  fm->addWidget(lm);
  fm->addWidget(txtStockMinimo);
  btnDesgloseStocks = new QPushButton(_("Desglose"), pStock);
  btnDesgloseStocks->setObjectName(QStringLiteral("btnDesgloseStocks"));
  btnDesgloseStocks->setToolTip(_("Desglose de Stocks"));
  btnEtiquetas = new QPushButton(_("Etiquetas"), pStock);
  btnEtiquetas->setObjectName(QStringLiteral("btnEtiquetas"));
  btnEtiquetas->setToolTip(_("Imprimir Etiquetas"));
  fm->addWidget(btnDesgloseStocks);
  fm->addWidget(btnEtiquetas);
  izq->addLayout(fm);
  ls->addLayout(izq, 1);
  auto* der = new QVBoxLayout();
  imgFoto = new QLabel(pStock);
  imgFoto->setObjectName(QStringLiteral("imgFoto"));
  imgFoto->setMinimumSize(200, 150);
  imgFoto->setAlignment(Qt::AlignCenter);
  imgFoto->setFrameShape(QFrame::Box);
  der->addWidget(imgFoto, 1);
  der->addWidget(new QLabel(_("(Arrastre una Imagen para asignarla)"), pStock));
  auto* bf = new QHBoxLayout();
  btnCargarFoto = new QPushButton(_("Cargar"), pStock);
  btnCargarFoto->setObjectName(QStringLiteral("btnCargarFoto"));
  btnCargarFoto->setToolTip(_("Seleccionar Foto del Producto (formato *.jpg)"));
  btnQuitarFoto = new QPushButton(_("Quitar"), pStock);
  btnQuitarFoto->setObjectName(QStringLiteral("btnQuitarFoto"));
  btnQuitarFoto->setToolTip(_("Quitar Foto del Producto"));
  bf->addWidget(btnCargarFoto);
  bf->addWidget(btnQuitarFoto);
  der->addLayout(bf);
  ls->addLayout(der);
  connect(btnCargarFoto, &QPushButton::clicked, this, [this] { SeleccionarFoto(); });
  connect(btnEtiquetas, &QPushButton::clicked, this, [this] { btnEtiquetasClick(); });
  connect(btnDesgloseStocks, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnDesgloseStocksClick(); }); });
  connect(btnQuitarFoto, &QPushButton::clicked, this, [this] { QuitarFoto(); });
  pgcProductos->addTab(pStock, _("Stock"));

  grdPrecios = new TGridDatos(pgcProductos);
  grdPrecios->setObjectName(QStringLiteral("grdPrecios"));
  grdPrecios->SetDataSet(cdsPrecios);
  pgcProductos->addTab(grdPrecios, _("Tarifas de Venta"));
  grdCostes = new TGridDatos(pgcProductos);
  grdCostes->setObjectName(QStringLiteral("grdCostes"));
  grdCostes->SetDataSet(cdsCostes);
  pgcProductos->addTab(grdCostes, _("Costes para Proveedores Alternativos"));
  txtDescripcion = new TWzMemoAvancat(pgcProductos);
  txtDescripcion->setObjectName(QStringLiteral("txtDescripcion"));
  txtDescripcion->SetDataSource(dsDatos, QStringLiteral("PRD_DESCRIPCION"));
  pgcProductos->addTab(txtDescripcion, _("Descripción"));
  raiz->addWidget(pgcProductos, 1);
}

// --- set-up ------------------------------------------------------------------------------------

void TfrmProductos::FormCreate() {
  // Opens on the Stock page, the first tab, which also holds the photo.
  pgcProductos->setCurrentIndex(0);
  // Below the level the card only shows. The rights go down before the base set-up runs, so that
  // it already works with the reduced ones.
  soloLectura_ = !NivelConfig("CFG_PRODUCTOS_MODIFICAR_NIV_ID");
  if (soloLectura_) {
    Derechos.Modificar = false;
    Derechos.Alta = false;
    Derechos.Eliminar = false;
  }
  TfrmFicha::FormCreate();

  // Suppliers of the group, not hidden; categories of the group, not hidden; brands once a
  // supplier is chosen. A supplier that names none of the groups (one just made on its card)
  // serves every group, as on the purchase order.
  const int suministra = qBound(1, GrupoProducto, 5);
  // The filter runs long after this method has ended, so it captures the group by value. A list
  // without the PRV_OCULTO column counts its suppliers as not hidden.
  cdsListaProveedores->OnFilterRecord = [suministra](TClientDataSet& ds) {
    TField* o = ds.FindField(QStringLiteral("PRV_OCULTO"));
    return (!o || o->AsInteger() == 0) && ProveedorSuministraGrupo(ds, suministra);
  };
  cdsListaProveedores->SetFiltered(true);
  const int grupo = GrupoProducto;
  cdsListaSubgrupos->OnFilterRecord = [grupo](TClientDataSet& ds) {
    TField* o = ds.FindField(QStringLiteral("PRS_OCULTO"));
    TField* g = ds.FindField(QStringLiteral("PRS_PRG_ID"));
    // The two missing columns are treated differently: without PRS_OCULTO the category counts as
    // visible, but without PRS_PRG_ID it is rejected, because its group cannot be checked.
    return (!o || o->AsInteger() == 0) && g && g->AsInteger() == grupo;
  };
  cdsListaSubgrupos->SetFiltered(true);
  FiltrarMarcas();
  AplicarNivelCostes();
}

void TfrmProductos::AplicarNivelCostes() {
  // Margin, sale price and VAT together give the cost away: below the level the margin goes too.
  const bool ver = NivelConfig("CFG_PRECIOS_COSTE_NIV_ID_ACCES");
  // VAT and equivalence surcharge are hidden together with cost and margin, label and field alike.
  // The sale price stays visible, here and in the list of alternative costs.
  for (QWidget* w : std::initializer_list<QWidget*>{lblPVC, txtPVC, lblIVA, txtIVA, lblRecEq, txtRecEq, lblMargen,
                                                    txtMargen})
    w->setVisible(ver);
  if (TField* f = cdsCostes->FindField(QStringLiteral("PPA_PVC"))) f->SetVisible(ver);
  if (TField* f = cdsCostes->FindField(QStringLiteral("PPA_MARGEN_COMERCIAL"))) f->SetVisible(ver);
}

// Gives a null value when the dataset lacks the column, so callers handle a missing column and an
// empty field alike.
QVariant TfrmProductos::Valor(const char* campo) const {
  TField* f = cdsDatos->FindField(QString::fromLatin1(campo));
  return f ? f->Value() : QVariant();
}

void TfrmProductos::FormatoDioptrias(const char* campo) {
  // Two decimals; the sign of positive values needs sectioned formats, which fields lack.
  if (TField* f = cdsDatos->FindField(QString::fromLatin1(campo))) f->SetDisplayFormat(QStringLiteral("0.00"));
}

void TfrmProductos::cdsDatosAfterOpen() {
  TfrmFicha::cdsDatosAfterOpen();
  EnlazarCampos();
}

// Hangs the change handlers on the product's fields; it needs the dataset open, and a column that
// is missing is passed over. A handler may write other fields, which fires their handlers in turn:
// a new category writes the VAT, and the VAT runs CalcularImports.
void TfrmProductos::EnlazarCampos() {
  auto alCambiar = [this](const char* campo, std::function<void()> f) {
    if (TField* c = cdsDatos->FindField(QString::fromLatin1(campo))) c->OnChange = [f](TField&) { f(); };
  };
  alCambiar("PRD_PRG_ID", [this] { GrupoCambiado(); });
  alCambiar("PRD_PRS_ID", [this] {
    // VAT first, then what depends on the category, then the name, so that the later steps see the
    // earlier values.
    SubgrupoCambiadoBase();
    SubgrupoCambiado();
    RecomponerNombre();
  });
  alCambiar("PRD_PRV_ID", [this] {
    ProveedorCambiado();
    RecomponerNombre();
  });
  alCambiar("PRD_MAR_ID", [this] {
    MarcaCambiada();
    RecomponerNombre();
  });
  // These four fields share one calculation. calculando_ keeps its own writes to them from
  // starting it again.
  for (const char* c : {"PRD_PVC", "PRD_PVP", "PRD_MARGEN_COMERCIAL", "PRD_IVA"}) alCambiar(c, [this] { CalcularImports(); });
  alCambiar("PRD_DERECHO", [this] {
    UnicValorActiu("PRD_DERECHO", "PRD_IZQUIERDO");
    RecomponerNombre();
  });
  alCambiar("PRD_IZQUIERDO", [this] {
    UnicValorActiu("PRD_IZQUIERDO", "PRD_DERECHO");
    RecomponerNombre();
  });
  // A field holds one OnChange handler. The name fields listed here already have one that ends in
  // RecomponerNombre, and assigning the plain one would drop their filtering, VAT or left/right
  // rule.
  const QStringList propios = {QStringLiteral("PRD_PRS_ID"), QStringLiteral("PRD_PRV_ID"), QStringLiteral("PRD_MAR_ID"),
                               QStringLiteral("PRD_DERECHO"), QStringLiteral("PRD_IZQUIERDO")};
  for (const QString& c : CamposNombre())
    if (!propios.contains(c))
      if (TField* f = cdsDatos->FindField(c)) f->OnChange = [this](TField&) { RecomponerNombre(); };
  if (TField* f = cdsDatos->FindField(QStringLiteral("PRD_FECHA_ACT_PRECIOS")))
    f->OnChange = [this](TField& fecha) {
      grpCoste->setTitle(_("Coste : actualizado el") + QLatin1Char(' ') + fecha.AsDate().toString(QStringLiteral("dd/MM/yyyy")));
    };
  if (TField* f = cdsDatos->FindField(QStringLiteral("PRD_FOTO"))) f->OnChange = [this](TField&) { ActualizarFoto(); };
}

// Fills a new product with defaults. cargando_ stays set for the whole method, so neither the
// price calculation nor the composed name runs on half-filled fields.
void TfrmProductos::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  cargando_ = true;
  calculando_ = true;  // defaults are not a price change
  TClientDataSet& d = *cdsDatos;
  for (const char* c : {"PRD_PVC", "PRD_MARGEN_COMERCIAL", "PRD_DTO1", "PRD_DTO2", "PRD_DTO3", "PRD_PVP", "PRD_STOCK",
                        "PRD_DERECHO", "PRD_IZQUIERDO", "PRD_LENT_DESHECHABLE", "PRD_STOCK_MINIMO", "PRD_IVA",
                        "PRD_REC_EQ"})
    d.FieldByName(QString::fromLatin1(c))->SetValue(0);
  calculando_ = false;
  // After the zeros: a new product keeps its group's VAT until a category is chosen.
  d.FieldByName(QStringLiteral("PRD_PRG_ID"))->SetValue(GrupoProducto);
  for (const char* c : {"PRD_FECHA_ACT_STOCK", "PRD_FECHA_ACT_PRECIOS", "PRD_FECHA_ACTUALIZACION"})
    d.FieldByName(QString::fromLatin1(c))->SetValue(Hoy());
  // The product starts visible; cargando_ is released only after this last default, so from here
  // on changes are treated as the user's.
  d.FieldByName(QStringLiteral("PRD_OCULTO"))->SetValue(0);
  cargando_ = false;
}

// --- related data ------------------------------------------------------------------------------

void TfrmProductos::RefrescarRelacionats() {
  // Runs for the product now in the card. The lists need its key, and the brand filter and the
  // captions depend on its values, so they are all brought up to date here.
  TfrmFicha::RefrescarRelacionats();
  TRelojEspera reloj;
  const qint64 id = Clave();
  // One failing query shows its message and leaves the lists after it unopened, but the card goes
  // on: filters, captions, tabs and photo are still refreshed below.
  try {
    cdsStock->Close();
    cdsStock->ParamByName(QStringLiteral("PRD_ID")).SetValue(id);
    cdsStock->Open();
    cdsPrecios->Close();
    cdsPrecios->ParamByName(QStringLiteral("PRD_ID")).SetValue(id);
    cdsPrecios->Open();
    ReabrirCostes();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  FiltrarMarcas();
  AplicarNivelCostes();
  // The caption tells when the prices were last set.
  QDate fecha;
  if (TField* f = cdsDatos->FindField(QStringLiteral("PRD_FECHA_ACT_PRECIOS"))) fecha = f->AsDate();
  // Without a valid date the caption ends after the fixed text, so the date of a previous product
  // does not stay on screen.
  grpCoste->setTitle(_("Coste : actualizado el") + QLatin1Char(' ') +
                     (fecha.isValid() ? fecha.toString(QStringLiteral("dd/MM/yyyy")) : QString()));
  ResaltarPaginas();
  ActualizarFoto();
  SubgrupoCambiado();
}

// Needs the brand as well as the key: the query starts from the brand's alternative suppliers.
// With a null brand the comparison matches nothing and the list is empty. Pending cost changes
// would be lost on closing, so MarcaCambiada checks for them before calling.
void TfrmProductos::ReabrirCostes() {
  cdsCostes->Close();
  cdsCostes->ParamByName(QStringLiteral("PRD_ID")).SetValue(Clave());
  cdsCostes->ParamByName(QStringLiteral("MAR_ID")).SetValue(Valor("PRD_MAR_ID"));
  cdsCostes->Open();
  AplicarNivelCostes();
}

// Paints in red the tab of a page that holds an amount other than zero, so it is noticed without
// opening the page. The other tabs get the window's normal text colour back.
void TfrmProductos::ResaltarPaginas() {
  auto resaltar = [this](QWidget* pagina, bool si) {
    pgcProductos->tabBar()->setTabTextColor(pgcProductos->indexOf(pagina),
                                            si ? QColor(Qt::red) : palette().color(QPalette::WindowText));
  };
  auto algunoNoCero = [](TClientDataSet* ds, std::initializer_list<const char*> campos) {
    if (!ds->Active()) return false;
    for (const char* c : campos) {
      const int i = ds->FieldByName(QString::fromLatin1(c))->Index();
      for (int r = 0; r < ds->RecordCount(); ++r) {
        const QVariant v = ds->ValueAt(r, i);
        // Null and 0 both count as no amount; one other value in one row is enough to highlight
        // the page. Rows are read by number, so the grid's current row is not moved.
        if (!v.isNull() && !VariantAMoneda(v).IsZero()) return true;
      }
    }
    return false;
  };
  resaltar(grdPrecios, algunoNoCero(cdsPrecios, {"PVP_PVP"}));
  resaltar(grdCostes, algunoNoCero(cdsCostes, {"PPA_PVC", "PPA_PVP"}));
}

// The tab's colour is the only record of the highlight, so this must compare with the same red
// that ResaltarPaginas sets.
bool TfrmProductos::PaginaResaltada(const QString& titulo) const {
  QWidget* p = Pagina(titulo);
  return p && pgcProductos->tabBar()->tabTextColor(pgcProductos->indexOf(p)) == QColor(Qt::red);
}

QWidget* TfrmProductos::Pagina(const QString& titulo) const {
  for (int i = 0; i < pgcProductos->count(); ++i)
    if (pgcProductos->tabText(i) == titulo) return pgcProductos->widget(i);
  return nullptr;
}

// --- field changes -----------------------------------------------------------------------------

void TfrmProductos::PonerEnEdicion() {
  // Acts only from browse mode: a card already in edit or insert stays as it is, and a read-only
  // one never enters. Edit can also fail, so callers that go on to write a field check Editing()
  // afterwards.
  if (!cdsDatos->Active() || cdsDatos->State() != TDataSetState::dsBrowse || soloLectura_) return;
  try {
    cdsDatos->Edit();
  } catch (const std::exception& e) {
    MostrarAviso(QString::fromStdString(e.what()));
  }
}

// Takes VAT and surcharge from the group. Both fall back to 0 when the group is null, its list is
// not open or its rate is empty, so no rates of a previous group remain.
void TfrmProductos::GrupoCambiado() {
  TClientDataSet* grupos = dmData ? dmData->Lookup(QStringLiteral("cdsProductosGrupos")) : nullptr;
  const QVariant g = Valor("PRD_PRG_ID");
  QVariant iva = 0, rec = 0;
  if (grupos && grupos->Active() && !g.isNull()) {
    const QVariant i = grupos->Lookup(QStringLiteral("ID"), g, QStringLiteral("PRG_IVA"));
    const QVariant r = grupos->Lookup(QStringLiteral("ID"), g, QStringLiteral("PRG_REC_EQ"));
    if (!i.isNull()) iva = i;
    if (!r.isNull()) rec = r;
  }
  // Writing PRD_IVA fires CalcularImports, unless cargando_ is set, as it is while a new product
  // gets its defaults.
  cdsDatos->FieldByName(QStringLiteral("PRD_IVA"))->SetValue(iva);
  cdsDatos->FieldByName(QStringLiteral("PRD_REC_EQ"))->SetValue(rec);
}

// Zeroes both rates before looking the category up, so each early return below leaves 0 and not
// the previous category's VAT.
void TfrmProductos::SubgrupoCambiadoBase() {
  TField* iva = cdsDatos->FieldByName(QStringLiteral("PRD_IVA"));
  TField* rec = cdsDatos->FieldByName(QStringLiteral("PRD_REC_EQ"));
  iva->SetValue(0);
  rec->SetValue(0);
  // Only a category of the card's list (the group's, not hidden) gives its VAT.
  const QVariant s = Valor("PRD_PRS_ID");
  TClientDataSet* lista = dmData ? dmData->Lookup(QStringLiteral("cdsProductosSubgrupos")) : nullptr;
  if (s.isNull() || !lista || !lista->Active()) return;
  auto columna = [&](const char* c) { return lista->Lookup(QStringLiteral("ID"), s, QString::fromLatin1(c)); };
  // The lookup goes to the data module's list, which does not carry this card's filter; hence
  // hidden and group are checked again here.
  if (columna("ID").isNull() || columna("PRS_OCULTO").toInt() != 0 || columna("PRS_PRG_ID").toInt() != GrupoProducto)
    return;
  iva->SetValue(columna("PRS_IVA"));
  rec->SetValue(columna("PRS_REC_EQ"));
}

// Narrows the brands to the supplier, the group and those not hidden. With no supplier, or with
// the dataset closed, prv is 0 and no brand passes, so the supplier has to be chosen first.
void TfrmProductos::FiltrarMarcas() {
  const QVariant proveedor = cdsDatos->Active() ? Valor("PRD_PRV_ID") : QVariant();
  const int grupo = GrupoProducto;
  const qint64 prv = proveedor.isNull() ? 0 : proveedor.toLongLong();
  cdsListaMarcas->OnFilterRecord = [grupo, prv](TClientDataSet& ds) {
    if (prv == 0) return false;
    TField* o = ds.FindField(QStringLiteral("MAR_OCULTO"));
    return (!o || o->AsInteger() == 0) && ds.FieldByName(QStringLiteral("MAR_PRG_ID"))->AsInteger() == grupo &&
           ds.FieldByName(QStringLiteral("MAR_PRV_ID"))->AsLargeInt() == prv;
  };
  // Switched off and on again, so that the rows are tested anew with the supplier just captured;
  // the filter may already have been active with the old one.
  cdsListaMarcas->SetFiltered(false);
  cdsListaMarcas->SetFiltered(true);
}

void TfrmProductos::ProveedorCambiado() { FiltrarMarcas(); }

// Brings the product in line with its new brand: alternative costs, then category, then prices.
// The order matters, because filling the category sets the VAT that the brand's prices are worked
// out with.
void TfrmProductos::MarcaCambiada() {
  const QVariant marca = Valor("PRD_MAR_ID");
  // Reopening throws away what was typed in the cost list, so a list with pending changes, or one
  // being edited, is left alone.
  if (cdsCostes->ChangeCount() == 0 && !cdsCostes->Editing()) {
    try {
      ReabrirCostes();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  if (marca.isNull() || cargando_) return;
  TField* subgrupo = cdsDatos->FieldByName(QStringLiteral("PRD_PRS_ID"));
  // The brand's category only fills an empty one; a category chosen by the user is kept.
  if (subgrupo->IsNull()) {
    TClientDataSet* marcas = dmData ? dmData->Lookup(QStringLiteral("cdsMarcas")) : nullptr;
    const QVariant s = marcas ? marcas->Lookup(QStringLiteral("ID"), marca, QStringLiteral("MAR_PRS_ID")) : QVariant();
    if (!s.isNull()) subgrupo->SetValue(s);
  }
  TField* pvc = cdsDatos->FieldByName(QStringLiteral("PRD_PVC"));
  TField* pvp = cdsDatos->FieldByName(QStringLiteral("PRD_PVP"));
  TField* margen = cdsDatos->FieldByName(QStringLiteral("PRD_MARGEN_COMERCIAL"));
  Money costeMarca, ventaMarca;
  int margenMarca = 0;
  // The VAT is read from the field at this point, after the category above may have changed it.
  // When the brand has no prices to apply, the product's own stay as they are.
  if (!rutinas_.AplicarPreusMarca(marca.toLongLong(), Importe(cdsDatos->FieldByName(QStringLiteral("PRD_IVA"))),
                                  costeMarca, ventaMarca, margenMarca))
    return;
  if (!costeMarca.IsZero()) {
    // The three amounts belong together. Without the flag, writing the cost would start a
    // calculation with the old sale price and margin before those are replaced.
    calculando_ = true;
    pvc->SetAsMoney(costeMarca);
    pvp->SetAsMoney(ventaMarca);
    margen->SetAsInteger(margenMarca);
    calculando_ = false;
    // With the calculation held back, the date it would have stamped has to be written here.
    cdsDatos->FieldByName(QStringLiteral("PRD_FECHA_ACT_PRECIOS"))->SetValue(Hoy());
    return;
  }
  // No fixed cost: the cost follows from the sale price and the margin (the brand's when it
  // has one), and the margin again from both.
  calculando_ = true;
  pvc->Clear();
  // A brand margin of 0 means it has none: the product keeps its own margin for the calculation
  // that follows.
  if (margenMarca != 0) margen->SetAsInteger(margenMarca);
  calculando_ = false;
  CalcularImports();
}

void TfrmProductos::CalcularImports() {
  // Held back while defaults are being filled in and while another step is writing the amounts
  // itself.
  if (calculando_ || cargando_) return;
  CalcularTriangulo(cdsDatos, QStringLiteral("PRD"), true);
}

void TfrmProductos::CalcularImportsAlternatius() {
  // Only a row being edited is calculated, since the result is written back into that same row.
  if (calculando_ || !cdsCostes->Editing()) return;
  CalcularTriangulo(cdsCostes, QStringLiteral("PPA"), false);
}

// Cost, sale price and margin of DATOS (columns PREFIJO_PVC, _PVP, _MARGEN_COMERCIAL) completed
// with the product's VAT; the triangle's own writes do not run it again.
void TfrmProductos::CalcularTriangulo(TClientDataSet* datos, const QString& prefijo, bool fechar) {
  QScopedValueRollback<bool> enCalculo(calculando_, true);
  TField* fPvc = datos->FieldByName(prefijo + QStringLiteral("_PVC"));
  TField* fPvp = datos->FieldByName(prefijo + QStringLiteral("_PVP"));
  TField* fMargen = datos->FieldByName(prefijo + QStringLiteral("_MARGEN_COMERCIAL"));
  // Works on copies of the three amounts and writes them back after the calculation, so a refused
  // one leaves the fields as they were typed.
  std::optional<Money> pvc = Importe(fPvc), pvp = Importe(fPvp);
  std::optional<double> margen = Margen(fMargen);
  const TResultadoImportes r =
      rutinas_.CalcularImportsProducte(Importe(cdsDatos->FieldByName(QStringLiteral("PRD_IVA"))), pvc, pvp, margen);
  if (r.calculado == TImporteCalculado::Rechazado) {
    enCalculo.commit();
    calculando_ = false;
    MostrarAviso(r.error);
    return;
  }
  PonerImporte(fPvc, pvc);
  PonerImporte(fPvp, pvp);
  PonerMargen(fMargen, margen);
  // Only the product's own prices move its price date; a change in an alternative supplier's cost
  // does not.
  if (fechar) cdsDatos->FieldByName(QStringLiteral("PRD_FECHA_ACT_PRECIOS"))->SetValue(Hoy());
}

// Keeps right and left from both being set: the one just changed wins. With both at 1, the other
// goes to 0, its handler calls this again with the roles swapped, finds its own field at 0 and
// stops.
void TfrmProductos::UnicValorActiu(const char* activado, const char* otro) {
  TField* a = cdsDatos->FieldByName(QString::fromLatin1(activado));
  TField* b = cdsDatos->FieldByName(QString::fromLatin1(otro));
  if (a->AsInteger() != 0 && b->AsInteger() != 0) b->SetValue(0);
}

// These fields serve twice: EnlazarCampos rebuilds the name when one changes, and Validar lists
// them to the user in this order.
QStringList TfrmProductos::CamposNombre() const {
  return {QStringLiteral("PRD_MODELO"), QStringLiteral("PRD_PRV_ID"), QStringLiteral("PRD_MAR_ID")};
}

QString TfrmProductos::ComposarNom() const {
  return rutinas_.ComposarNomAltres(Valor("PRD_PRV_ID"), Valor("PRD_MAR_ID"), Valor("PRD_MODELO"));
}

void TfrmProductos::RecomponerNombre() {
  // A product that is only being shown keeps its stored name, even if composing it today would
  // give another.
  if (cargando_ || !cdsDatos->Editing()) return;
  TField* n = cdsDatos->FieldByName(QStringLiteral("PRD_NOMBRE"));
  const QString nombre = ComposarNom();
  // Written only when it differs, so a change that leaves the name alike does not touch the field.
  if (n->AsString() != nombre) n->SetAsString(nombre);
}

// --- save and delete ---------------------------------------------------------------------------

// The caption the user reads beside the control bound to `columna`, else the column in words.
QString TfrmProductos::RotuloCampo(const QString& columna) const {
  // Goes from column to control through the field link, whose parent is the control, and from
  // control to caption through the label's buddy.
  for (TWzEnlaceCampo* e : findChildren<TWzEnlaceCampo*>()) {
    auto* control = qobject_cast<QWidget*>(e->parent());
    if (!control || e->NombreCampo().compare(columna, Qt::CaseInsensitive) != 0) continue;
    for (QLabel* l : findChildren<QLabel*>())
      if (l->buddy() == control && !l->text().isEmpty()) {
        // Drops the shortcut mark and a closing colon: "&Modelo :" becomes "Modelo :", then
        // "Modelo ", then "Modelo".
        QString t = l->text().remove(QLatin1Char('&')).trimmed();
        while (t.endsWith(QLatin1Char(':'))) t.chop(1);
        return t.trimmed();
      }
  }
  return RotuloDeColumna(columna);
}

// A product is found by its name in every list and picker: one without a name is not saved.
bool TfrmProductos::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // With nothing to save there is nothing to refuse: an old product without a name can still be
  // opened and closed.
  if (!cdsDatos->Active() || (!cdsDatos->Editing() && cdsDatos->ChangeCount() == 0)) return true;
  if (!cdsDatos->FieldByName(QStringLiteral("PRD_NOMBRE"))->AsString().trimmed().isEmpty()) return true;
  QStringList origen;
  // The name cannot be typed, so the message also names the fields it is made from, as the user
  // sees them on the card.
  for (const QString& c : CamposNombre()) origen << RotuloCampo(c);
  QString texto = _("El campo '%1' debe tener un valor.").arg(RotuloCampo(QStringLiteral("PRD_NOMBRE")));
  if (!origen.isEmpty())
    texto += QLatin1Char('\n') + _("El Nombre se compone de: %1.").arg(origen.join(QStringLiteral(", ")));
  MostrarAviso(texto);
  // The focus goes to the model, since the name field itself is read-only.
  if (txtModelo && txtModelo->isVisible() && txtModelo->isEnabled()) txtModelo->setFocus();
  return false;
}

bool TfrmProductos::GrabarDatos() {
  // A row still being typed in a grid has to be posted first, or the change counts below would
  // miss it.
  for (TClientDataSet* ds : {cdsPrecios, cdsCostes})
    if (ds->Active() && ds->Editing()) ds->Post();
  if (cdsDatos->Editing()) cdsDatos->Post();
  // Any of the three datasets may hold the only change: a new tariff price must be saved even when
  // the product itself is untouched.
  if (cdsDatos->ChangeCount() == 0 && cdsPrecios->ChangeCount() == 0 && cdsCostes->ChangeCount() == 0) return true;
  // The key goes into each price and cost row written below, so a new product must already have it
  // here.
  const qint64 id = cdsDatos->FieldByName(QStringLiteral("ID"))->AsLargeInt();

  // The product first (a new one must exist before its prices), then its prices and costs,
  // all in one transaction: a refusal anywhere writes nothing, and the product's change log
  // stays until the commit.
  const QString cn = cdsDatos->ConnectionName();
  QSqlDatabase db = QSqlDatabase::database(cn);
  QString error;
  bool ok = true;
  try {
    TTransaccion t(cn);
    cdsDatos->ApplyUpdates(0);
    auto procedimiento = [&](const QString& sql, const QVariantList& valores) {
      // After the first refusal later calls do nothing, so the message shown is that of the
      // statement that failed.
      if (!ok) return;
      QSqlQuery q(db);
      if (!q.prepare(sql)) {
        error = MensajeServidor(q.lastError());
        ok = false;
        return;
      }
      for (int i = 0; i < valores.size(); ++i) {
        const QVariant& v = valores[i];
        // Money is a type of this program that the SQL driver does not know. It is bound as plain
        // text, which also keeps the exact decimals that a double could lose.
        q.bindValue(i, v.typeId() == qMetaTypeId<Money>() ? QVariant(v.value<Money>().ToPlainString()) : v);
      }
      if (!q.exec()) {
        error = MensajeServidor(q.lastError());
        ok = false;
      }
    };
    if (cdsPrecios->Active() && cdsPrecios->ChangeCount() > 0) {
      const int iId = cdsPrecios->FieldByName(QStringLiteral("PVP_ID"))->Index();
      const int iTar = cdsPrecios->FieldByName(QStringLiteral("TAR_ID"))->Index();
      const int iPvp = cdsPrecios->FieldByName(QStringLiteral("PVP_PVP"))->Index();
      // One changed price sends the whole list to the procedure, a row at a time. A tariff that
      // had no price yet goes with a null PVP_ID.
      for (int r = 0; r < cdsPrecios->RecordCount() && ok; ++r)
        procedimiento(QStringLiteral("EXECUTE PROCEDURE PR_PRECIOS_Actualizar(?, ?, ?, ?)"),
                      {cdsPrecios->ValueAt(r, iId), id, cdsPrecios->ValueAt(r, iTar), cdsPrecios->ValueAt(r, iPvp)});
    }
    if (cdsCostes->Active() && cdsCostes->ChangeCount() > 0) {
      const int iId = cdsCostes->FieldByName(QStringLiteral("PPA_ID"))->Index();
      const int iPrv = cdsCostes->FieldByName(QStringLiteral("MPA_PRV_ID"))->Index();
      const int iMar = cdsCostes->FieldByName(QStringLiteral("PPA_MARGEN_COMERCIAL"))->Index();
      const int iPvc = cdsCostes->FieldByName(QStringLiteral("PPA_PVC"))->Index();
      const int iPvp = cdsCostes->FieldByName(QStringLiteral("PPA_PVP"))->Index();
      // The parameters are bound by position, and the margin goes before cost and sale price,
      // unlike the order of the columns in the query. Changing this list means checking the
      // procedure's parameters.
      for (int r = 0; r < cdsCostes->RecordCount() && ok; ++r)
        procedimiento(QStringLiteral("EXECUTE PROCEDURE PR_PRD_PRV_ALTERNATIVO_Act(?, ?, ?, ?, ?, ?)"),
                      {cdsCostes->ValueAt(r, iId), id, cdsCostes->ValueAt(r, iPrv), cdsCostes->ValueAt(r, iMar),
                       cdsCostes->ValueAt(r, iPvc), cdsCostes->ValueAt(r, iPvp)});
    }
    if (ok) t.Commit();  // else the scope rolls back on the way out
  } catch (const EReconcileError& e) {
    // A conflict means that the stored row no longer matches the one that was read, so the user is
    // told to open the product again instead of seeing the server's text.
    error = e.IsConflict() ? _("El producto ha sido modificado o eliminado por otro usuario desde que se leyó; "
                               "vuelva a abrirlo para ver los datos actuales.")
                           : e.Message();
    ok = false;
  } catch (const EDatabaseError& e) {
    error = e.Message();
    ok = false;
  }
  if (!ok) {
    // A failed save returns false without merging the price and cost changes, so they remain
    // pending and can be saved again.
    MostrarError(_("No se han podido guardar los Datos.") + SaltosLinea({QString(), error}));
    return false;
  }
  // Reread the rows: new price and cost rows have their keys now.
  try {
    // Prices and costs went through procedures, not ApplyUpdates, so their change logs are still
    // full. Merging them before the reread keeps them from being written a second time, even if
    // the reread fails.
    for (TClientDataSet* ds : {cdsPrecios, cdsCostes}) ds->MergeChangeLog();
    cdsPrecios->Refresh();
    cdsCostes->Refresh();
  } catch (const std::exception&) {
    // Written already; the next opening shows them.
  }
  return true;
}

void TfrmProductos::btnBorrarClick() {
  // Tests the button itself, so a call that does not come from a click obeys the same limits.
  if (btnBorrar->isHidden() || !btnBorrar->isEnabled() || !cdsDatos->Active()) return;
  // New covers two cases: the row still being typed, and one already posted but not yet in the
  // database.
  if (cdsDatos->State() == TDataSetState::dsInsert || cdsDatos->UpdateStatus() == TUpdateStatus::usInserted) {
    // A product never saved is dropped: marking it hidden would write it.
    if (!Confirmar(_("¿ Desea eliminar esta Ficha ?"))) return;
    // Cancel drops the row being typed and CancelUpdates the posted one; both are needed so that
    // nothing is pending when the card closes.
    cdsDatos->Cancel();
    cdsDatos->CancelUpdates();
    Cerrar();
    return;
  }
  if (cdsStock->Active()) {
    const int i = cdsStock->FieldByName(QStringLiteral("STOCK"))->Index();
    // Looks at each shop by itself, not at the total: 2 in one shop and −2 in another add up to 0
    // but still block the deletion.
    for (int r = 0; r < cdsStock->RecordCount(); ++r)
      if (cdsStock->ValueAt(r, i).toInt() > 0) {
        MostrarAviso(_("No puede eliminar un Producto que está en Stock") + QLatin1Char('\n') +
                     _("antes debe dar de bajar el mismo"));
        return;
      }
  }
  TfrmFicha::btnBorrarClick();
}

// --- key fields ------------------------------------------------------------------------------

bool TfrmProductos::eventFilter(QObject* o, QEvent* e) {
  auto* combo = qobject_cast<TWzLookupComboAvancat*>(o);
  // Only the key combos get the search; a read-only card leaves all events to the base class.
  if (!combo || soloLectura_) return TfrmFicha::eventFilter(o, e);
  // Enter on a key without a name, or a double click, opens the search list.
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    // With a name already in the combo, Enter goes on to its normal handling; only an empty one
    // turns it into a search.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && combo->currentText().isEmpty()) {
      BuscarClave(combo);
      // Returning true consumes the key, so the combo and the form do not act on the same Enter.
      return true;
    }
  } else if (e->type() == QEvent::MouseButtonDblClick) {
    BuscarClave(combo);
    return true;
  }
  return TfrmFicha::eventFilter(o, e);
}

void TfrmProductos::BuscarClave(TWzLookupComboAvancat* combo) {
  // Searches the same filtered clone that feeds the combo, so a hidden supplier or another
  // supplier's brand cannot be picked here either. A combo that is neither supplier nor brand is
  // taken as the category.
  TClientDataSet* lista = combo == cmbProveedor ? cdsListaProveedores : combo == cmbMarca ? cdsListaMarcas : cdsListaSubgrupos;
  const QString titulo = combo == cmbProveedor ? _("Buscar Proveedor")
                         : combo == cmbMarca   ? _("Buscar Marca")
                                               : _("Buscar Categoría");
  TWzBuscarFitxa buscar(this);
  buscar.Titol = titulo;
  buscar.Dades = lista;
  buscar.CampID = QStringLiteral("ID");
  QVariant elegido;
  try {
    buscar.BuscarModal(elegido);
  } catch (const std::exception& ex) {
    MostrarExcepcion(ex);
    return;
  }
  // Closing the search without choosing leaves the field and the edit state alone.
  if (elegido.isNull()) return;
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return;
  // Writing through the field, not the combo, fires the same change handlers as a choice made in
  // the list: filters, VAT, prices and name.
  cdsDatos->FieldByName(combo->Enlace()->NombreCampo())->SetValue(elegido);
}

// --- photo -------------------------------------------------------------------------------------

QString TfrmProductos::ElegirFichero(const QString& titulo, const QString& filtro) {
  QFileDialog dlg(this, titulo);
  dlg.setObjectName(QStringLiteral("dlgFoto"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setNameFilter(filtro);
  dlg.setFileMode(QFileDialog::ExistingFile);
  if (EjecutarModal(&dlg) != QDialog::Accepted) return {};
  // value(0) gives an empty string when nothing is selected; SeleccionarFoto takes that, like a
  // cancelled dialog, as no file.
  return dlg.selectedFiles().value(0);
}

void TfrmProductos::SeleccionarFoto() {
  if (soloLectura_) return;
  const QString f = ElegirFichero(_("Seleccione Fotografía"), _("Imagen jpg") + QStringLiteral(" (*.jpg *.jpeg)"));
  if (!f.isEmpty()) CargarFoto(f);
}

void TfrmProductos::btnEtiquetasClick() {
  // The labels print what is stored: pending changes are saved first (with the question).
  if (!Derechos.Imprimir) {
    MostrarAviso(_("No tiene permisos para Imprimir"));
    return;
  }
  // A key of 0 or less means there is no stored product, and so nothing the label procedure could
  // read.
  if (!Guardar(true) || Clave() <= 0) return;
  std::optional<TRespuestaEtiquetas> respuesta;
  try {
    respuesta = TfrmImprimir_Etiquetas_AmbTamany::DemanarEtiquetes(this);
  } catch (const std::exception&) {
    MostrarError(_("Se ha producido un error con la impresion."));
    return;
  }
  // No answer means the dialog was cancelled.
  if (!respuesta) return;
  try {
    {
      // The inner block ends the wait cursor once the data is read, before the preview or the
      // designer comes up.
      TRelojEspera espera;
      cdsEtiquetas->Close();
      cdsEtiquetas->ParamByName(QStringLiteral("PRD_ID")).SetValue(Clave());
      cdsEtiquetas->ParamByName(QStringLiteral("EMP_ID")).SetValue(QVariant(IdOptica));
      cdsEtiquetas->ParamByName(QStringLiteral("SOLO_UNA")).SetValue(respuesta->soloUna ? 1 : 0);
      cdsEtiquetas->Open();
    }
    // Holds the preview for later use; it is nullptr after the designer or when there was no label
    // to print.
    VistaEtiquetas = ImprimirEtiquetas(this, *cdsEtiquetas, *respuesta, Derechos.PuedeGuardarPlantilla(),
                                       _("Imprimir Etiquetas"));
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmProductos::QuitarFoto() {
  if (soloLectura_ || !Confirmar(_("¿ Desea eliminar la Foto ?"))) return;
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return;
  // Only the field is emptied here; the database keeps the photo until the card is saved.
  cdsDatos->FieldByName(QStringLiteral("PRD_FOTO"))->Clear();
  ActualizarFoto();
}

bool TfrmProductos::CargarFoto(const QString& fichero) {
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) {
    MostrarError(_("No se ha podido leer el archivo: ") + fichero);
    return false;
  }
  // The file is read before the card enters edit mode, so one that cannot be opened leaves the
  // product untouched. The bytes are stored as they come, without being converted.
  const QByteArray bytes = f.readAll();
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return false;
  cdsDatos->FieldByName(QStringLiteral("PRD_FOTO"))->SetValue(bytes);
  ActualizarFoto();
  return true;
}

// Shows what the field holds now, saved or not. An empty field, a closed dataset or bytes that do
// not decode as JPEG clear the picture, so the previous product's photo does not remain.
void TfrmProductos::ActualizarFoto() {
  const QByteArray b = cdsDatos->Active() ? Valor("PRD_FOTO").toByteArray() : QByteArray();
  QPixmap p;
  if (b.isEmpty() || !p.loadFromData(b, "JPG")) {
    imgFoto->clear();
    return;
  }
  // Fitted to the label's current size with its proportions kept; a small photo is enlarged as
  // well. Only the picture on screen is scaled, not the stored bytes.
  imgFoto->setPixmap(p.scaled(imgFoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmProductos::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls() && !soloLectura_) e->acceptProposedAction();
}

void TfrmProductos::dropEvent(QDropEvent* e) {
  QStringList ficheros;
  // Links dragged from a browser are not local files and are left out.
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) ficheros << u.toLocalFile();
  e->acceptProposedAction();
  FicherosSoltados(ficheros);
}

void TfrmProductos::FicherosSoltados(const QStringList& ficheros) {
  // Checked here as well as when the drag enters, since this method can also be called directly.
  if (soloLectura_) return;
  // Each JPEG is asked about separately and the product holds one photo, so with several accepted
  // the last one stays.
  for (const QString& fichero : ficheros) {
    if (!EsJpeg(fichero)) continue;
    // Brings the Stock page to the front, so the user sees the current photo while deciding.
    pgcProductos->setCurrentIndex(0);
    if (Confirmar(_("¿ Desea asignar esta imagen al Producto: ") + QFileInfo(fichero).fileName() + _(" ?")))
      CargarFoto(fichero);
  }
}

void TfrmProductos::btnDesgloseStocksClick() {
  // The breakdown reads the database: a new product is saved first, if the user says so.
  if (!Guardar(true) || HayCambios() || Clave() <= 0) return;
  // The callback may run after this card has been closed; the guarded pointer turns null then, and
  // the refresh is skipped.
  QPointer<TfrmProductos> yo(this);
  TfrmProductos_DesgloseStocks::CreateDesglose(this, Clave(), [yo] {
    if (!yo || !yo->cdsStock->Active()) return;
    yo->cdsStock->Close();
    // The key is read again when the callback runs, so the stock shown belongs to the product the
    // card holds at that moment.
    yo->cdsStock->ParamByName(QStringLiteral("PRD_ID")).SetValue(yo->Clave());
    yo->cdsStock->Open();
  });
}
