/*
 * Shows one lens brand's price list twice over a single dataset: the maker's prices on one side,
 * the same rows with surcharge and supplement on the other. Loading a brand runs
 * RefrescarRelacionats, which refills the diameter, range and supplement choices and then has
 * ObrirTarifa query the price rows. The surcharged price is a calculated field that reads the
 * surcharge boxes and the current supplement record, so a change in either has to go through
 * RefrescarRecarrecsSuplements to reach the grid. A double click computes the amounts again from
 * the row's base price, passes them to the callbacks that are set and closes the window.
 */
#include "products/Tarifas_Tarifa.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QVBoxLayout>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "dataset/Money.h"

namespace {

// The combo values meaning "no diameter" and "no range": every row of the brand.
const QString kSinDiametro = QStringLiteral("XXXXXXXXXX");
// Both sentinels are repeated as literals inside kConsultaTarifa ('XXXXXXXXXX' and -1), so a
// change here must be made there too, or "no filter" would match no row.
constexpr qint64 kSinRango = -1;
// Key of the row that kConsultaSuplementos adds by UNION. It must stay at or below 0, because
// CalcularImportesTarifa takes only keys above 0 as a real supplement.
constexpr qint64 kNinguno = -1;

// Each filter lets every row through when its parameter holds the sentinel and compares otherwise:
// diameter '65' with range -1 gives all the ranges of diameter 65. The casts give the parameters a
// type where they are compared with a bare literal. Sorting by cylinder first keeps the rows of
// one cylinder group together.
constexpr const char* kConsultaTarifa =
    "SELECT TAR_ID, TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, TAR_ESF_HASTA, TAR_PVP FROM PR_CRIS_TARIFA "
    "WHERE TAR_MAR_ID = :MAR_ID "
    "AND (CAST(:DIAMETRO AS VARCHAR(20)) = 'XXXXXXXXXX' OR TAR_DIA_DESDE = CAST(:DIAMETRO AS VARCHAR(20))) "
    "AND (CAST(:RANGO AS BIGINT) = -1 OR TAR_RAN_ID = CAST(:RANGO AS BIGINT)) "
    "ORDER BY TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, TAR_ESF_HASTA";

// The brand's supplements and, first by its empty type, the row that chooses none.
constexpr const char* kConsultaSuplementos =
    "SELECT X.SXP_ID, T.SUT_TIPO, S.SUP_SUPLEMENTO, S.SUP_DESCRIPCION, X.SXP_PVO, X.SXP_PVP, X.SXP_PORCENTAJE "
    "FROM PR_CRIS_SUP_X_MAR X JOIN PR_CRIS_SUPLEMENTOS S ON S.SUP_ID = X.SXP_SUP_ID "
    "LEFT JOIN PR_CRIS_SUP_TIPOS T ON T.SUT_ID = S.SUP_SUT_ID WHERE X.SXP_MAR_ID = :MAR_ID "
    "UNION ALL SELECT CAST(-1 AS BIGINT), CAST('' AS VARCHAR(50)), CAST('' AS VARCHAR(50)), "
    "CAST(:NINGUNO AS VARCHAR(100)), CAST(0 AS NUMERIC(15,4)), CAST(0 AS NUMERIC(15,4)), "
    "CAST(NULL AS NUMERIC(15,2)) FROM RDB$DATABASE "
    "ORDER BY 2, 4";

// The dataset comes back closed and belongs to `owner`, which frees it. The caller sets any
// parameters before opening it.
TClientDataSet* NuevoDataSet(QObject* owner, const char* nombre, const QString& sql) {
  auto* ds = new TClientDataSet(owner);
  ds->setObjectName(QString::fromLatin1(nombre));
  ds->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  ds->SetCommandText(sql);
  return ds;
}

// This text is also the value both grids group by, so rows with the same cylinder limits must give
// exactly the same string: -2 and 0 give " de -2,00 a 0,00".
QString Cilindro(const QVariant& desde, const QVariant& hasta) {
  auto texto = [](const QVariant& v) { return VariantAMoneda(v).ToString(2, QLatin1Char(',')); };
  return QStringLiteral(" de ") + texto(desde) + QStringLiteral(" a ") + texto(hasta);
}

// A null or missing field gives an empty optional rather than zero, so a row without a price stays
// distinct from one priced at 0.
std::optional<Money> Importe(const TField* f) {
  if (!f || f->IsNull()) return std::nullopt;
  return f->AsMoney();
}

// A field the dataset lacks is skipped without an error, so a renamed column loses its label
// silently.
void Etiqueta(TClientDataSet* ds, const char* campo, const char* etiqueta) {
  if (TField* f = ds->FindField(QString::fromLatin1(campo))) f->SetDisplayLabel(_(etiqueta));
}

void Ocultar(TClientDataSet* ds, std::initializer_list<const char*> campos) {
  for (const char* c : campos)
    if (TField* f = ds->FindField(QString::fromLatin1(c))) f->SetVisible(false);
}

}  // namespace

// Builds the datasets, the controls and their connections, but opens none of the list datasets:
// that waits for RefrescarRelacionats, when the brand's key is known.
TfrmTarifas_Tarifa::TfrmTarifas_Tarifa(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmTarifas_Tarifa"));
  setWindowTitle(_("Tarifa"));
  cdsDatos->SetCommandText(QStringLiteral(
      "SELECT M.*, P.PRV_NOMBRE_COMERCIAL FROM PR_MARCAS M LEFT JOIN PR_PROVEEDORES P ON P.ID = M.MAR_PRV_ID "
      "WHERE M.ID = :ID"));
  // The SELECT joins the supplier to show its name, so the table that takes the updates is named
  // explicitly.
  cdsDatos->SetUpdateTableName(QStringLiteral("PR_MARCAS"));
  spGeneraID.StoredProcName = QStringLiteral("PR_MARCAS_AutoInc");
  for (QToolButton* b : {btnNou, btnBorrar, btnPrimer, btnAnterior, btnSeguent, btnUltim}) b->hide();
  PanelTienda->hide();

  cdsDiametros = NuevoDataSet(this, "cdsDiametros",
                              QStringLiteral("SELECT DISTINCT TAR_DIA_DESDE FROM PR_CRIS_TARIFA WHERE TAR_MAR_ID = :MAR_ID "
                                             "ORDER BY TAR_DIA_DESDE"));
  // Only ranges the brand really has in its price rows are offered. The LEFT JOIN keeps a range
  // key that has no entry in PR_CRIS_TARIFA_RANGO; it then appears with an empty text.
  cdsRangos = NuevoDataSet(this, "cdsRangos",
                           QStringLiteral("SELECT DISTINCT T.TAR_RAN_ID AS RAN_ID, R.RAN_RANGO FROM PR_CRIS_TARIFA T "
                                          "LEFT JOIN PR_CRIS_TARIFA_RANGO R ON R.RAN_ID = T.TAR_RAN_ID "
                                          "WHERE T.TAR_MAR_ID = :MAR_ID ORDER BY 1"));
  cdsTarifa = NuevoDataSet(this, "cdsTarifa", QString::fromLatin1(kConsultaTarifa));
  cdsTarifa->AddCalcField(QStringLiteral("Cilindro"), TFieldType::ftString, 40);
  cdsTarifa->AddCalcField(QStringLiteral("AmbRecarrecsSuplements"), TFieldType::ftMoney);
  // Runs per row and reads state outside the row: the surcharge boxes and the current record of
  // cdsSuplementos. Those objects are created further down, which works because cdsTarifa stays
  // closed until the constructor has finished.
  cdsTarifa->OnCalcFields = [this](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("Cilindro"))
        ->SetValue(Cilindro(ds.FieldByName(QStringLiteral("TAR_CIL_DESDE"))->Value(),
                            ds.FieldByName(QStringLiteral("TAR_CIL_HASTA"))->Value()));
    const TImportesTarifa i =
        CalcularImportesTarifa(Importe(ds.FieldByName(QStringLiteral("TAR_PVP"))), Recargo(), SuplementoElegido());
    TField* f = ds.FieldByName(QStringLiteral("AmbRecarrecsSuplements"));
    // A row with no maker's price shows an empty cell here, not the surcharge or supplement alone.
    if (i.conRecargosSuplementos) f->SetAsMoney(*i.conRecargosSuplementos);
    else f->Clear();
  };
  // Both price columns carry the label PVP because each grid shows just one of them;
  // ColumnasTarifa hides the other.
  cdsTarifa->AfterOpen = [](TClientDataSet& ds) {
    Ocultar(&ds, {"TAR_ID", "TAR_CIL_DESDE", "TAR_CIL_HASTA"});
    Etiqueta(&ds, "Cilindro", "Cilindro");
    Etiqueta(&ds, "TAR_ESF_DESDE", "Desde");
    Etiqueta(&ds, "TAR_ESF_HASTA", "Hasta");
    Etiqueta(&ds, "TAR_PVP", "PVP");
    Etiqueta(&ds, "AmbRecarrecsSuplements", "PVP");
  };
  cdsSuplementos = NuevoDataSet(this, "cdsSuplementos", QString::fromLatin1(kConsultaSuplementos));
  cdsSuplementos->AfterOpen = [](TClientDataSet& ds) {
    Ocultar(&ds, {"SXP_ID", "SUP_SUPLEMENTO", "SXP_PVO", "SXP_PORCENTAJE"});
    Etiqueta(&ds, "SUT_TIPO", "Tipo");
    Etiqueta(&ds, "SUP_DESCRIPCION", "Descripción");
    Etiqueta(&ds, "SXP_PVP", "PVP");
  };
  cdsCategorias = NuevoDataSet(this, "cdsCategorias",
                               QStringLiteral("SELECT ID, PRS_SUBGRUPO FROM PR_SUBGRUPOS WHERE PRS_PRG_ID = 2 "
                                              "ORDER BY PRS_SUBGRUPO"));
  cdsMateriales = NuevoDataSet(this, "cdsMateriales",
                               QStringLiteral("SELECT ID, PCM_MATERIAL FROM PR_CRIS_MATERIALES ORDER BY PCM_MATERIAL"));
  cdsGeometrias = NuevoDataSet(this, "cdsGeometrias",
                               QStringLiteral("SELECT PGE_ID, PGE_GEOMETRIA FROM PR_CRIS_GEOMETRIA ORDER BY PGE_GEOMETRIA"));
  cdsMasas = NuevoDataSet(this, "cdsMasas", QStringLiteral("SELECT PMA_ID, PMA_MASA FROM PR_CRIS_MASA ORDER BY PMA_MASA"));

  // --- the brand -------------------------------------------------------------------------------
  auto edit = [this](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, QString::fromLatin1(campo));
  };
  auto lookup = [this](const char* nombre, const char* campo) {
    auto* c = new TWzLookupComboAvancat(Cuerpo());
    c->setObjectName(QString::fromLatin1(nombre));
    c->SetDataSource(dsDatos, QString::fromLatin1(campo));
    return c;
  };
  txtMarca = edit("txtMarca", "MAR_MARCA");
  txtProveedor = edit("txtProveedor", "PRV_NOMBRE_COMERCIAL");
  // The name comes from the joined supplier table, not from PR_MARCAS, so it is shown but not
  // edited here.
  txtProveedor->setReadOnly(true);
  txtComentarios = new TWzMemoAvancat(Cuerpo());
  txtComentarios->setObjectName(QStringLiteral("txtComentarios"));
  txtComentarios->SetDataSource(dsDatos, QStringLiteral("MAR_COMENTARIOS"));
  txtComentarios->setMaximumHeight(txtComentarios->fontMetrics().height() * 4);
  cmbCategoria = lookup("cmbCategoria", "MAR_PRS_ID");
  cmbMaterial = lookup("cmbMaterial", "MAR_CRIS_PCM_ID");
  cmbGeometria = lookup("cmbGeometria", "MAR_CRIS_PGE_ID");
  cmbMasa = lookup("cmbMasa", "MAR_CRIS_PMA_ID");
  txtIndice = edit("txtIndice", "MAR_CRIS_INDICE");
  txtAbbe = edit("txtAbbe", "MAR_CRIS_ABBE");
  txtDensidad = edit("txtDensidad", "MAR_CRIS_DENSIDAD");
  txtDtoCompra = edit("txtDtoCompra", "MAR_DTO_COMPRA");
  for (TWzEditAvancat* e : {txtIndice, txtAbbe, txtDensidad, txtDtoCompra}) e->SetCanviarPuntsPerComes(true);

  auto* marca = new QGroupBox(Cuerpo());
  auto* fm = new QGridLayout(marca);
  fm->addWidget(new QLabel(_("Marca")), 0, 0);
  fm->addWidget(txtMarca, 0, 1);
  fm->addWidget(new QLabel(_("Proveedor")), 0, 2);
  fm->addWidget(txtProveedor, 0, 3);
  fm->addWidget(new QLabel(_("Categoría")), 1, 0);
  fm->addWidget(cmbCategoria, 1, 1);
  fm->addWidget(new QLabel(_("Material")), 1, 2);
  fm->addWidget(cmbMaterial, 1, 3);
  fm->addWidget(new QLabel(_("Geometría")), 2, 0);
  fm->addWidget(cmbGeometria, 2, 1);
  fm->addWidget(new QLabel(_("Masa")), 2, 2);
  fm->addWidget(cmbMasa, 2, 3);
  auto* numeros = new QHBoxLayout;
  for (auto [texto, e] : {std::pair{"Índice", txtIndice}, {"Abbe", txtAbbe}, {"Densidad", txtDensidad},
                          {"Descuento (%)", txtDtoCompra}}) {
    numeros->addWidget(new QLabel(_(texto)));
    numeros->addWidget(e);
  }
  fm->addLayout(numeros, 3, 0, 1, 4);
  fm->addWidget(new QLabel(_("Comentarios")), 4, 0);
  fm->addWidget(txtComentarios, 4, 1, 1, 3);

  // --- the price list --------------------------------------------------------------------------
  cmbDiametro = new QComboBox(Cuerpo());
  cmbDiametro->setObjectName(QStringLiteral("cmbDiametro"));
  cmbRango = new QComboBox(Cuerpo());
  cmbRango->setObjectName(QStringLiteral("cmbRango"));
  // `activated` fires only when the user picks an entry, so filling the combos and setting their
  // index in RefrescarRelacionats does not launch a query for each step.
  connect(cmbDiametro, qOverload<int>(&QComboBox::activated), this, [this] { ObrirTarifa(); });
  connect(cmbRango, qOverload<int>(&QComboBox::activated), this, [this] { ObrirTarifa(); });
  auto* combos = new QHBoxLayout;
  combos->addWidget(new QLabel(_("Diámetro")));
  combos->addWidget(cmbDiametro, 1);
  combos->addWidget(new QLabel(_("Rango")));
  combos->addWidget(cmbRango, 2);

  auto grid = [this](const char* nombre) {
    auto* g = new TGridDatos(Cuerpo());
    g->setObjectName(QString::fromLatin1(nombre));
    return g;
  };
  gridTarifa = grid("gridTarifa");
  gridTarifaRecargos = grid("gridTarifaRecargos");
  gridSuplementos = grid("gridSuplementos");
  // One supplement at most can apply: SuplementoElegido reads the dataset's single current record,
  // so a multiple selection would have no meaning.
  gridSuplementos->SetSeleccionMultiple(false);
  connect(gridTarifa, &TGridDatos::Activada, this, [this] { gridTarifaDblClick(); });
  connect(gridTarifaRecargos, &TGridDatos::Activada, this, [this] { gridTarifaRecargosDblClick(); });
  connect(gridSuplementos, &TGridDatos::FilaCambiada, this, [this](int) { RefrescarRecarrecsSuplements(); });

  txtRecargo = new TWzEdit(Cuerpo());
  txtRecargo->setObjectName(QStringLiteral("txtRecargo"));
  // While typing, the validator also lets through unfinished text such as "-" or an empty box;
  // Recargo reads those as 0.
  txtRecargo->setValidator(new QIntValidator(-999, 999, txtRecargo));
  txtRecargo->setText(QStringLiteral("0"));
  txtImporteFijo = new TWzEdit(Cuerpo());
  txtImporteFijo->setObjectName(QStringLiteral("txtImporteFijo"));
  txtImporteFijo->SetCanviarPuntsPerComes(true);
  // Takes an optional minus, up to nine digits and up to two decimals after a comma: "12,5" and
  // "-3,00" pass, "1,234" does not.
  txtImporteFijo->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("-?[0-9]{0,9}(,[0-9]{0,2})?")), txtImporteFijo));
  txtImporteFijo->setText(QStringLiteral("0,00"));
  for (TWzEdit* e : {txtRecargo, txtImporteFijo}) {
    e->setAlignment(Qt::AlignRight);
    // Connected after the initial texts are set, so setting them triggers no recalculation. From
    // then on every keystroke recomputes the surcharged column.
    connect(e, &QLineEdit::textChanged, this, [this] { RefrescarRecarrecsSuplements(); });
  }

  auto* propuesta = new QGroupBox(_("Tarifa propuesta por el proveedor"), Cuerpo());
  (new QVBoxLayout(propuesta))->addWidget(gridTarifa);
  auto* conRecargo = new QGroupBox(_("Tarifa Con recargo y/o suplemento"), Cuerpo());
  auto* lr = new QVBoxLayout(conRecargo);
  auto* recargos = new QHBoxLayout;
  recargos->addWidget(new QLabel(_("Recargo (%)")));
  recargos->addWidget(txtRecargo);
  recargos->addWidget(new QLabel(_("(Importe Fijo)")));
  recargos->addWidget(txtImporteFijo);
  lr->addLayout(recargos);
  lr->addWidget(gridTarifaRecargos, 2);
  lr->addWidget(gridSuplementos, 1);
  auto* tarifas = new QSplitter(Qt::Horizontal, Cuerpo());
  tarifas->addWidget(propuesta);
  tarifas->addWidget(conRecargo);

  auto* l = new QVBoxLayout(Cuerpo());
  l->addWidget(marca);
  l->addLayout(combos);
  l->addWidget(tarifas, 1);
  resize(900, 650);
}

// Reloads everything that depends on the brand shown. The order matters: the supplements must be
// open and placed on a row before ObrirTarifa loads the prices, because the calculated field uses
// the chosen supplement.
void TfrmTarifas_Tarifa::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  const qint64 marca = Clave();
  // These four lists are the same for every brand, so they are opened once and kept open when the
  // card is reloaded.
  for (TClientDataSet* ds : {cdsCategorias, cdsMateriales, cdsGeometrias, cdsMasas})
    if (!ds->Active()) ds->Open();
  cmbCategoria->SetLista(cdsCategorias, QStringLiteral("ID"), QStringLiteral("PRS_SUBGRUPO"));
  cmbMaterial->SetLista(cdsMateriales, QStringLiteral("ID"), QStringLiteral("PCM_MATERIAL"));
  cmbGeometria->SetLista(cdsGeometrias, QStringLiteral("PGE_ID"), QStringLiteral("PGE_GEOMETRIA"));
  cmbMasa->SetLista(cdsMasas, QStringLiteral("PMA_ID"), QStringLiteral("PMA_MASA"));

  // These depend on the brand, so they are closed, given the new key and opened again each time.
  for (TClientDataSet* ds : {cdsDiametros, cdsRangos, cdsSuplementos}) {
    ds->Close();
    ds->ParamByName(QStringLiteral("MAR_ID")).SetValue(marca);
  }
  // The text goes in as a parameter so that the row choosing no supplement can be translated while
  // the SQL stays constant.
  cdsSuplementos->ParamByName(QStringLiteral("NINGUNO")).SetValue(_("(ninguno)"));
  cdsDiametros->Open();
  cdsRangos->Open();
  cdsSuplementos->Open();

  // The raw value is kept as the item's data next to its text. A null diameter or range stays null
  // there, and ObrirTarifa turns it into the sentinel for no filter.
  cmbDiametro->clear();
  for (int r = 0; r < cdsDiametros->RecordCount(); ++r) {
    const QVariant v = cdsDiametros->ValueAt(r, 0);
    cmbDiametro->addItem(v.toString(), v);
  }
  cmbRango->clear();
  for (int r = 0; r < cdsRangos->RecordCount(); ++r)
    cmbRango->addItem(cdsRangos->ValueAt(r, 1).toString(), cdsRangos->ValueAt(r, 0));
  // The first diameter and the first range start out chosen. A brand without price rows leaves
  // both at -1, and the query then runs unfiltered and finds nothing.
  cmbDiametro->setCurrentIndex(cmbDiametro->count() > 0 ? 0 : -1);
  cmbRango->setCurrentIndex(cmbRango->count() > 0 ? 0 : -1);

  if (gridSuplementos->DataSet() != cdsSuplementos) gridSuplementos->SetDataSet(cdsSuplementos);
  // Each reload goes back to "(ninguno)", so a supplement chosen earlier does not carry over.
  // RecNo counts from 1 and grid rows from 0: record 1 is row 0.
  if (cdsSuplementos->Locate(QStringLiteral("SXP_ID"), kNinguno))
    gridSuplementos->SeleccionarFila(cdsSuplementos->RecNo() - 1);
  ObrirTarifa();
}

// Starts from the sentinels and replaces each one only when its combo has a non-null choice. The
// two filters apply together, so a diameter and a range that never occur in the same row give an
// empty list.
void TfrmTarifas_Tarifa::ObrirTarifa() {
  QVariant diametro = kSinDiametro;
  QVariant rango = kSinRango;
  if (cmbDiametro->currentIndex() >= 0 && !cmbDiametro->currentData().isNull()) diametro = cmbDiametro->currentData();
  if (cmbRango->currentIndex() >= 0 && !cmbRango->currentData().isNull()) rango = cmbRango->currentData();
  cdsTarifa->Close();
  cdsTarifa->ParamByName(QStringLiteral("MAR_ID")).SetValue(Clave());
  cdsTarifa->ParamByName(QStringLiteral("DIAMETRO")).SetValue(diametro);
  cdsTarifa->ParamByName(QStringLiteral("RANGO")).SetValue(rango);
  cdsTarifa->Open();
  ColumnasTarifa();
  ExpandirTarifas();
}

// Both grids share cdsTarifa, so the column to hide is set on each grid; hiding the field in the
// dataset would remove it from both. Dataset and grouping are assigned only when they differ,
// since this runs on every query.
void TfrmTarifas_Tarifa::ColumnasTarifa() {
  for (TGridDatos* g : {gridTarifa, gridTarifaRecargos}) {
    if (g->DataSet() != cdsTarifa) g->SetDataSet(cdsTarifa);
    if (g->Agrupacion() != QStringList{QStringLiteral("Cilindro")}) g->Agrupar({QStringLiteral("Cilindro")});
  }
  gridTarifa->MostrarColumna(QStringLiteral("AmbRecarrecsSuplements"), false);
  gridTarifaRecargos->MostrarColumna(QStringLiteral("TAR_PVP"), false);
}

void TfrmTarifas_Tarifa::ExpandirTarifas() {
  gridTarifa->ExpandirTodo();
  gridTarifaRecargos->ExpandirTodo();
}

// Refreshing the dataset makes OnCalcFields run again with the current boxes and supplement. The
// check covers signals that arrive before the first price query, such as the supplement row being
// selected while a brand loads.
void TfrmTarifas_Tarifa::RefrescarRecarrecsSuplements() {
  if (!cdsTarifa->Active()) return;
  cdsTarifa->Refresh();
  ExpandirTarifas();
}

// Text that is not a whole number, such as an empty box or a lone "-", counts as 0 %.
TRecargoTarifa TfrmTarifas_Tarifa::Recargo() const {
  TRecargoTarifa r;
  r.porcentaje = txtRecargo->text().trimmed().toInt();
  r.fijo = VariantAMoneda(txtImporteFijo->text());
  return r;
}

// With the list closed or empty the default comes back, whose id of -1 means no supplement. A null
// price counts as zero, while a null percentage stays empty and is taken as 0 in the arithmetic.
TSuplementoTarifa TfrmTarifas_Tarifa::SuplementoElegido() const {
  TSuplementoTarifa s;
  if (!cdsSuplementos->Active() || cdsSuplementos->IsEmpty()) return s;
  s.id = cdsSuplementos->FieldByName(QStringLiteral("SXP_ID"))->AsLargeInt();
  s.pvp = Importe(cdsSuplementos->FieldByName(QStringLiteral("SXP_PVP"))).value_or(Money());
  s.porcentaje = Importe(cdsSuplementos->FieldByName(QStringLiteral("SXP_PORCENTAJE")));
  return s;
}

// An empty function removes the callback but does not make the fields editable again.
void TfrmTarifas_Tarifa::EstablirRetornPreu(TRetornPreu retorno) {
  retornPreu_ = std::move(retorno);
  if (retornPreu_) SoloConsulta();
}

void TfrmTarifas_Tarifa::EstablirRetornSuplement(TRetornSuplement retorno) {
  retornSuplement_ = std::move(retorno);
  if (retornSuplement_) SoloConsulta();
}

// Any edit in progress is discarded first, so no half-made change remains once the save button is
// hidden. The read-only mark is put on the fields that exist at this moment, so the brand's
// dataset must already have its fields.
void TfrmTarifas_Tarifa::SoloConsulta() {
  if (cdsDatos->State() != TDataSetState::dsBrowse && cdsDatos->Active()) cdsDatos->Cancel();
  dsDatos->SetAutoEdit(false);
  btnGuardar->hide();
  for (int i = 0; i < cdsDatos->FieldCount(); ++i) cdsDatos->Fields(i)->SetReadOnly(true);
}

// Moves cdsTarifa to the grid's current row, which counts from 0 while RecNo counts from 1. A true
// result means only that there is a row: `pvp` may still be empty when that row has no price.
bool TfrmTarifas_Tarifa::FilaTarifa(TGridDatos* grid, std::optional<Money>& pvp) {
  const int fila = grid->FilaActual();
  if (fila < 0 || !cdsTarifa->Active()) return false;
  cdsTarifa->SetRecNo(fila + 1);
  pvp = Importe(cdsTarifa->FieldByName(QStringLiteral("TAR_PVP")));
  return true;
}

// Hands back the maker's price as it stands, without the surcharge boxes and without calling the
// supplement callback. A row with an empty price closes the window and returns nothing.
void TfrmTarifas_Tarifa::gridTarifaDblClick() {
  std::optional<Money> pvp;
  if (!FilaTarifa(gridTarifa, pvp)) return;
  if (retornPreu_ && pvp) retornPreu_(*pvp);
  Cerrar();
}

// The amounts are computed again because the grid shows one sum, while the callbacks take price
// and supplement apart. With a price of 100, a 10 % surcharge, 5 fixed and a supplement of 20 plus
// 2 %, the grid shows 137 and the callbacks get 115 and 22. The price goes first, then the
// supplement, and with "(ninguno)" chosen the second call is left out.
void TfrmTarifas_Tarifa::gridTarifaRecargosDblClick() {
  std::optional<Money> pvp;
  if (!FilaTarifa(gridTarifaRecargos, pvp)) return;
  const TSuplementoTarifa suplemento = SuplementoElegido();
  const TImportesTarifa i = CalcularImportesTarifa(pvp, Recargo(), suplemento);
  if (retornPreu_ && i.precio) retornPreu_(*i.precio);
  if (retornSuplement_ && i.suplemento) retornSuplement_(suplemento.id, *i.suplemento);
  Cerrar();
}
