// The contact lens of the keratometry card: the lens prescribed and the outcome of its fitting on
// "General", the trial fittings, the follow-up checks and the anomalies found at each check. The
// fittings and checks are nested under the record and the anomalies under each check, so the
// card's one apply writes them all, parents first.
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "customers/Anomalias.h"
#include "customers/Clientes_V_Queratometria.h"
#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"

using namespace Queratometria;

namespace {

// For plain ASCII names and SQL. An accented letter stored as UTF-8 would come out of this as two
// wrong characters, so visible texts such as "Añadir" go through U instead.
QString S(const char* c) { return QString::fromLatin1(c); }
QString U(const char* c) { return QString::fromUtf8(c); }

// The order is a contract: index 0 is the right eye and 1 the left, as in grdAnomalias, the
// anomaly buttons and the `ojo` argument of the anomaly commands. The codes are also spliced into
// column names, object names and group titles, so they cannot be changed for display alone.
const char* const kOjos[] = {"OD", "OI"};

// A key of a row for a list filter: an empty key is 0.
QString ClaveFiltro(const TClientDataSet* ds, const QString& columna) {
  // A closed dataset or an unknown column gives "0" as well, so the filter built around it stays
  // well formed, as in "ID = 0".
  TField* f = ds && ds->Active() ? ds->FindField(columna) : nullptr;
  return QString::number(f ? VariantAEntero(f->Value(), 0) : 0);
}

// A lens block's supplier, brand or category: its list is narrowed while it is dropped down
// and whole again once it closes, so that other rows still show their own names.
class TComboLente : public TWzLookupComboAvancat {
 public:
  using TWzLookupComboAvancat::TWzLookupComboAvancat;
  // Called again at each drop-down, because the text contains the keys of the row that is current
  // at that moment.
  std::function<QString()> Filtro;
  // The combo's own clone of a list, made in ComboLente. The filter is set on this clone and not
  // on the list it was cloned from.
  TClientDataSet* Lista = nullptr;

  void showPopup() override {
    // The filter has to be in place before the base class opens the popup. A list that is closed
    // or has no filter function is shown as it is.
    if (Lista && Lista->Active() && Filtro) {
      Lista->SetFilter(Filtro());
      Lista->SetFiltered(true);
    }
    TWzLookupComboAvancat::showPopup();
  }
  void hidePopup() override {
    TWzLookupComboAvancat::hidePopup();
    // The choice is taken after the popup hides: the list is restored after it.
    QPointer<TClientDataSet> l = Lista;
    // A zero timer fires once control is back in the event loop. The combo is its context, so
    // nothing runs if the combo is destroyed first; the list belongs to the form and has its own
    // lifetime, hence the guarded pointer.
    QTimer::singleShot(0, this, [l] {
      if (l && l->Active()) l->SetFiltered(false);
    });
  }
};

// The lens columns copied from the right eye to the left, supplier first (it empties the brand).
const char* const kCopiaLente[] = {"PRV_ID", "MAR_ID", "PRS_ID", "CURVA_BASE", "DIAMETRO", "ZONA_OPTICA",
                                   "ESPESOR_CENTRAL", "HIDRATACION"};
// What "Validar Lentes" carries from the fitting to the prescription, in order.
const char* const kValidarLente[] = {"PRV_ID", "MAR_ID", "PRS_ID", "CURVA_BASE", "DIAMETRO", "ZONA_OPTICA",
                                     "ESPESOR_CENTRAL", "HIDRATACION", "EJE", "CILINDRO", "ESFERA", "ADICION"};

// The three families of lens and outcome columns: (lens pattern, outcome pattern) by dataset.
QString ColLente(const QString& tabla, const char* ojo, const char* sufijo) {
  // The eye sits in a different place in the two tables: for OD and MAR_ID this gives
  // QUE_PRD_OD_MAR_ID, and the line below gives ADA_OD_PRD_MAR_ID. Any `tabla` other than QUE
  // takes the ADA form.
  if (tabla == S("QUE")) return QStringLiteral("QUE_PRD_%1_%2").arg(S(ojo), S(sufijo));
  return QStringLiteral("ADA_%1_PRD_%2").arg(S(ojo), S(sufijo));
}

}  // namespace

// --- datasets -------------------------------------------------------------------------------------

void TfrmClientes_Queratometria::CrearDetalles() {
  // Builds one detail dataset and names the table its rows are written to and that table's key.
  // The name is also the object name by which the dataset can be recognised, so keep the four
  // distinct.
  auto detalle = [this](const char* nombre, const QString& sql, const char* tabla, const char* clave) {
    TClientDataSet* ds = NuevoDataSetFicha(nombre, sql);
    ds->SetUpdateTableName(S(tabla));
    ds->SetKeyFields(S(clave));
    return ds;
  };
  cdsAdaptaciones = detalle("cdsAdaptaciones",
                            S("SELECT * FROM CL_ADAPTACIONES WHERE ADA_QUE_ID = :ID ORDER BY ADA_FECHA, ADA_ID"),
                            "CL_ADAPTACIONES", "ADA_ID");
  cdsDatos->AddDetail(cdsAdaptaciones, S("ID"), S("ADA_QUE_ID"));
  for (const char* o : kOjos) {
    // Two computed columns per eye for the fittings grid. PrepararDetalles refers to them by these
    // names, from OD_Potencia to OI_Marca.
    cdsAdaptaciones->AddCalcField(S(o) + S("_Potencia"), TFieldType::ftString, 40);
    cdsAdaptaciones->AddCalcField(S(o) + S("_Marca"), TFieldType::ftString, 100);
  }
  // Without the data module the format falls back to 0, which puts the axis first, and the brand
  // stays empty. With format 1, sphere -2, cylinder -0.5 and axis 90 read "-2,00 -0,50 90º";
  // otherwise "90º -0,50 -2,00", with the decimal sign of the current locale.
  cdsAdaptaciones->OnCalcFields = [](TClientDataSet& ds) {
    const int formato = dmData ? dmData->Config().CFG_FORMATO_ESF_CIL_EJE() : 0;
    TClientDataSet* marcas = dmData ? dmData->Lookup(S("cdsMarcas")) : nullptr;
    for (const char* o : kOjos) {
      // Puts the eye into the %1 of the column pattern and reads that column from the row being
      // calculated, so one body serves both eyes.
      auto v = [&](const char* c) { return ds.FieldByName(QString::fromLatin1(c).arg(S(o)))->Value(); };
      ds.FieldByName(S(o) + S("_Potencia"))
          ->SetValue(TextoPotenciaAdaptacion(v("ADA_%1_PRD_ESFERA"), v("ADA_%1_PRD_CILINDRO"), v("ADA_%1_PRD_EJE"), formato,
                                             QLocale().decimalPoint().at(0)));
      const QVariant marca = v("ADA_%1_PRD_MAR_ID");
      ds.FieldByName(S(o) + S("_Marca"))
          ->SetValue(marcas && marcas->Active() && !marca.isNull() ? marcas->Lookup(S("ID"), marca, S("MAR_MARCA")) : QVariant());
    }
  };
  dsAdaptaciones = new TDataSource(cdsAdaptaciones, this);

  // One name each: an anomaly of that eye and kind, the first the database gives.
  const QString resumen = S("(SELECT FIRST 1 N.ANO_ANOMALIA FROM CC_CON_ANOMALIAS A JOIN CC_ANOMALIAS N ON N.ANO_ID = A.CAN_ANO_ID "
                            "WHERE A.CAN_CON_ID = C.CON_ID AND A.%1 = 1 AND N.%2 = 1) AS %3");
  // The three arguments fill the eye's flag, the kind's flag and the alias in one go: the first
  // summary asks for CAN_OD = 1 and ANO_POLO_ANT = 1 and is called OD_POLO_ANTERIOR. The database
  // works these four out when the rows are read, so they tell of stored anomalies, not of ones
  // just added on the card.
  cdsContactologia = detalle(
      "cdsContactologia",
      S("SELECT C.*, ") + resumen.arg(S("CAN_OD"), S("ANO_POLO_ANT"), S("OD_POLO_ANTERIOR")) + S(", ") +
          resumen.arg(S("CAN_OD"), S("ANO_LEN"), S("OD_LENTE_CONTACTO")) + S(", ") +
          resumen.arg(S("CAN_OI"), S("ANO_POLO_ANT"), S("OI_POLO_ANTERIOR")) + S(", ") +
          resumen.arg(S("CAN_OI"), S("ANO_LEN"), S("OI_LENTE_CONTACTO")) +
          S(" FROM CC_CON_CONTACTOLOGIA C WHERE C.CON_QUE_ID = :ID ORDER BY C.CON_FECHA, C.CON_ID"),
      "CC_CON_CONTACTOLOGIA", "CON_ID");
  cdsDatos->AddDetail(cdsContactologia, S("ID"), S("CON_QUE_ID"));
  dsContactologia = new TDataSource(cdsContactologia, this);

  TClientDataSet** anomalias[] = {&cdsAnomaliasOD, &cdsAnomaliasOI};
  for (int i = 0; i < 2; ++i) {
    const QString ojo = i == 0 ? S("CAN_OD") : S("CAN_OI");
    // Both eyes share one table and are told apart by their flag. The query is given the record's
    // key, not a check's, so it brings the anomalies of all the record's checks at once; the link
    // added below then narrows them to the current check.
    TClientDataSet* ds = detalle(i == 0 ? "cdsAnomaliasOD" : "cdsAnomaliasOI",
                                 S("SELECT A.* FROM CC_CON_ANOMALIAS A WHERE A.") + ojo +
                                     S(" = 1 AND A.CAN_CON_ID IN (SELECT C.CON_ID FROM CC_CON_CONTACTOLOGIA C "
                                       "WHERE C.CON_QUE_ID = :ID) ORDER BY A.CAN_ID"),
                                 "CC_CON_ANOMALIAS", "CAN_ID");
    // Linked to the checks and not to the record: moving to another check changes which anomalies
    // are shown, and a new anomaly needs a check to hang from.
    cdsContactologia->AddDetail(ds, S("CON_ID"), S("CAN_CON_ID"));
    ds->AddCalcField(S("Anomalia"), TFieldType::ftString, 100);
    ds->AddCalcField(S("TipoAnomalia"), TFieldType::ftString, 40);
    // The name and kind are looked up in the catalogue by key instead of being joined in the
    // query, so a row that has just been added shows them before it is saved. Without a catalogue
    // or a key both texts are empty.
    ds->OnCalcFields = [](TClientDataSet& d) {
      TClientDataSet* c = dmData ? dmData->Lookup(S("cdsAnomalias")) : nullptr;
      const QVariant id = d.FieldByName(S("CAN_ANO_ID"))->Value();
      QString nombre, tipo;
      if (c && c->Active() && !id.isNull()) {
        nombre = c->Lookup(S("ANO_ID"), id, S("ANO_ANOMALIA")).toString();
        // The kind as the catalogue's list shows it.
        tipo = TextoTipoAnomalia(c->Lookup(S("ANO_ID"), id, S("ANO_POLO_ANT")), c->Lookup(S("ANO_ID"), id, S("ANO_LEN")),
                                 c->Lookup(S("ANO_ID"), id, S("ANO_OTROS")));
      }
      d.FieldByName(S("Anomalia"))->SetValue(nombre);
      d.FieldByName(S("TipoAnomalia"))->SetValue(tipo);
    };
    *anomalias[i] = ds;
  }

  // The same preparation runs after any of the four opens, possibly while the others are still
  // closed. PrepararDetalles therefore tests each dataset for being active and can be repeated
  // without harm.
  for (TClientDataSet* ds : {cdsAdaptaciones, cdsContactologia, cdsAnomaliasOD, cdsAnomaliasOI})
    ds->AfterOpen = [this](TClientDataSet&) { PrepararDetalles(); };
  // Another row may have another fitting type, so whether its description can be typed has to be
  // decided again on each move, besides the marking of the pages.
  auto seguir = [this](TClientDataSet&) {
    ActualizarOtros();
    ResaltarPaginas();
  };
  cdsAdaptaciones->AfterScroll = seguir;
  cdsContactologia->AfterScroll = seguir;
}

// The detail columns' rules and the grids' columns, once the rows are read.
void TfrmClientes_Queratometria::PrepararDetalles() {
  for (TClientDataSet* ds : {cdsAdaptaciones, cdsContactologia}) {
    if (!ds->Active()) continue;
    for (int i = 0; i < ds->FieldCount(); ++i) {
      TField* f = ds->Fields(i);
      // Everything is hidden first because the queries select whole tables; the lists further down
      // then show just the grid's columns.
      f->SetVisible(false);
      // The rules hang on the field and not on the edit control, so they also run when a command
      // sets a value. That is how setting CON_FECHA in NuevoControl fills in the next visit. A
      // rule that writes another column sets off that column's rule in turn.
      if (f->InUpdate()) f->OnChange = [this](TField& c) { Seguro([&] { CampoLenteCambiado(c); }); };
    }
  }
  if (cdsAdaptaciones->Active()) {
    const std::pair<const char*, const char*> columnas[] = {
        {"ADA_FECHA", "Fecha"},           {"OD_Marca", "Gama"},  {"ADA_OD_PRD_CURVA_BASE", "Radio"},
        {"ADA_OD_PRD_DIAMETRO", "Ø"},     {"OD_Potencia", "Potencia"}, {"OI_Marca", "Gama"},
        {"ADA_OI_PRD_CURVA_BASE", "Radio"}, {"ADA_OI_PRD_DIAMETRO", "Ø"}, {"OI_Potencia", "Potencia"}};
    for (const auto& [c, t] : columnas) {
      TField* f = cdsAdaptaciones->FieldByName(S(c));
      f->SetVisible(true);
      f->SetDisplayLabel(_(U(t)));
    }
    cdsAdaptaciones->FieldByName(S("ADA_FECHA"))->SetDisplayFormat(S("dd/MM/yyyy"));
    grdAdaptaciones->SetDataSet(cdsAdaptaciones);
    // Sends each column to the end in turn, which leaves them in the order of this list: from A B
    // C, moving A gives B C A, moving B gives C A B and moving C gives A B C. It is needed because
    // the table's own columns come before the calculated ones. A column added above must be added
    // here too, in its place.
    for (const char* c : {"ADA_FECHA", "OD_Marca", "ADA_OD_PRD_CURVA_BASE", "ADA_OD_PRD_DIAMETRO", "OD_Potencia", "OI_Marca",
                          "ADA_OI_PRD_CURVA_BASE", "ADA_OI_PRD_DIAMETRO", "OI_Potencia"})
      grdAdaptaciones->MoverColumna(S(c), grdAdaptaciones->ColumnasVisibles().size());
  }
  if (cdsContactologia->Active()) {
    // These four are results of subqueries with no column behind them in CC_CON_CONTACTOLOGIA, and
    // the grid is editable, so typing in them has to be barred here.
    for (const char* c : {"OD_POLO_ANTERIOR", "OD_LENTE_CONTACTO", "OI_POLO_ANTERIOR", "OI_LENTE_CONTACTO"})
      cdsContactologia->FieldByName(S(c))->SetReadOnly(true);
    // No reordering is needed as it is for the fittings: the query already gives the check's own
    // columns first and then the four summaries in this same order.
    const std::pair<const char*, const char*> columnas[] = {{"CON_FECHA", "Fecha"},
                                                            {"OD_POLO_ANTERIOR", "Polo Anterior"},
                                                            {"OD_LENTE_CONTACTO", "Lentilla"},
                                                            {"OI_POLO_ANTERIOR", "Polo Anterior"},
                                                            {"OI_LENTE_CONTACTO", "Lentilla"}};
    for (const auto& [c, t] : columnas) {
      TField* f = cdsContactologia->FieldByName(S(c));
      f->SetVisible(true);
      f->SetDisplayLabel(_(U(t)));
    }
    cdsContactologia->FieldByName(S("CON_FECHA"))->SetDisplayFormat(S("dd/MM/yyyy"));
    grdContactologia->SetDataSet(cdsContactologia);
  }
  TClientDataSet* anomalias[] = {cdsAnomaliasOD, cdsAnomaliasOI};
  for (int i = 0; i < 2; ++i) {
    TClientDataSet* ds = anomalias[i];
    if (!ds->Active()) continue;
    // What remains visible is the two calculated texts; the keys and the eye flags stay out of the
    // grid.
    for (int k = 0; k < ds->FieldCount(); ++k) ds->Fields(k)->SetVisible(false);
    ds->FieldByName(S("Anomalia"))->SetVisible(true);
    ds->FieldByName(S("Anomalia"))->SetDisplayLabel(_("Anomalía"));
    ds->FieldByName(S("TipoAnomalia"))->SetVisible(true);
    ds->FieldByName(S("TipoAnomalia"))->SetDisplayLabel(_("Tipo Anomalía"));
    grdAnomalias[i]->SetDataSet(ds);
  }
}

// --- layout ---------------------------------------------------------------------------------------

QWidget* TfrmClientes_Queratometria::ComboLente(QWidget* padre, TDataSource* ds, const QString& columna, int tipo) {
  auto* c = new TComboLente(padre);
  c->setObjectName(S("lkp") + columna);
  // `tipo` picks the list: 0 is suppliers, 1 is brands and any other value is categories. The same
  // values choose the filter below.
  TClientDataSet* origen = tipo == 0 ? cdsProveedoresQue : tipo == 1 ? cdsMarcasQue : cdsSubgruposQue;
  // One clone per combo, so that narrowing the brands for one eye does not narrow them for the
  // other or in the other pages. The form owns it.
  auto* lista = new TClientDataSet(this);
  lista->setObjectName(S("cdsLista") + columna);
  // If the source is not open yet the clone stays closed, and the combo then drops down without a
  // filter. The three source lists must therefore be open before the pages are built.
  if (origen->Active()) lista->CloneCursor(origen, true);
  c->Lista = lista;
  TClientDataSet* fila = ds->DataSet();
  if (tipo == 0) {
    c->SetLista(lista, S("ID"), S("PRV_NOMBRE_COMERCIAL"));
    // The "or ID" part keeps the row's present supplier in the list even when it has since been
    // hidden; without it the combo could not show the current choice while open. An empty column
    // adds the harmless "or ID = 0".
    c->Filtro = [fila, columna] { return S("(PRV_LENT > 0 and PRV_OCULTO = 0) or ID = ") + ClaveFiltro(fila, columna); };
  } else if (tipo == 1) {
    c->SetLista(lista, S("ID"), S("MAR_MARCA"));
    const QString proveedor = QString(columna).replace(S("MAR_ID"), S("PRV_ID"));
    // The supplier is read from the sibling column of the same eye and table: QUE_PRD_OD_MAR_ID
    // leads to QUE_PRD_OD_PRV_ID. With supplier 12 and brand 45 the filter is "(MAR_PRG_ID = 3 and
    // MAR_OCULTO = 0 and MAR_PRV_ID = 12) or ID = 45". Without a supplier it asks for MAR_PRV_ID =
    // 0.
    c->Filtro = [fila, columna, proveedor] {
      return S("(MAR_PRG_ID = 3 and MAR_OCULTO = 0 and MAR_PRV_ID = ") + ClaveFiltro(fila, proveedor) + S(") or ID = ") +
             ClaveFiltro(fila, columna);
    };
  } else {
    c->SetLista(lista, S("ID"), S("PRS_SUBGRUPO"));
    // The 3 here and in the brand filter is the value of kGrupoLentesContacto written out, so a
    // change to that constant has to be repeated in both texts.
    c->Filtro = [fila, columna] { return S("(PRS_PRG_ID = 3 and PRS_OCULTO = 0) or ID = ") + ClaveFiltro(fila, columna); };
  }
  c->SetDataSource(ds, columna);
  // Registered under the column's name, since ActualizarHintMarcas asks for the brand's control by
  // its column.
  controles_.insert(columna, c);
  return c;
}

// The lens of one eye: supplier, brand, category, measures and powers. `tabla` is QUE (the
// prescription) or ADA (the current fitting).
QWidget* TfrmClientes_Queratometria::BloqueLente(QWidget* padre, TDataSource* ds, const QString& tabla, const char* ojo) {
  // Edit, Lookup and Fecha take no data source as an argument: they rely on fuente_, which must be
  // set before the first of them. It is cleared at the end, so a caller that goes on adding
  // controls after this block has to set it again.
  fuente_ = ds;
  auto* g = new QGroupBox(_(S(ojo)), padre);
  g->setObjectName(S("grpLente") + tabla + S(ojo));
  auto* l = new QGridLayout(g);
  l->setSpacing(2);
  auto col = [&](const char* s) { return ColLente(tabla, ojo, s); };
  l->addWidget(new QLabel(_("Proveedor"), g), 0, 0);
  l->addWidget(ComboLente(g, ds, col("PRV_ID"), 0), 0, 1, 1, 3);
  l->addWidget(new QLabel(tabla == S("QUE") ? _("Marca") : _("Gama"), g), 1, 0);
  l->addWidget(ComboLente(g, ds, col("MAR_ID"), 1), 1, 1, 1, 3);
  l->addWidget(new QLabel(_("Categoría"), g), 2, 0);
  l->addWidget(ComboLente(g, ds, col("PRS_ID"), 2), 2, 1, 1, 3);
  const std::tuple<const char*, const char*, TTipoEdit> medidas[] = {
      {"Radio", "CURVA_BASE", TTipoEdit::Radio},      {"Ø", "DIAMETRO", TTipoEdit::Radio},
      {"Z.O.", "ZONA_OPTICA", TTipoEdit::Radio},      {"Espesor", "ESPESOR_CENTRAL", TTipoEdit::Radio},
      {"Hidratación", "HIDRATACION", TTipoEdit::Texto}, {"Esfera", "ESFERA", TTipoEdit::Dioptria},
      {"Cilindro", "CILINDRO", TTipoEdit::Dioptria}, {"Eje", "EJE", TTipoEdit::Eje},
      {"Adición", "ADICION", TTipoEdit::Dioptria}};
  int i = 0;
  for (const auto& [titulo, sufijo, tipo] : medidas) {
    // Two label and edit pairs to a row, starting at row 3 below the combos. Espesor, with i = 3,
    // goes to row 4, columns 2 and 3; Adición, with i = 8, goes to row 7, column 0. The
    // replacement line at row 8 counts on there being at most ten measures.
    l->addWidget(new QLabel(_(U(titulo)), g), 3 + i / 2, (i % 2) * 2);
    l->addWidget(Edit(g, col(sufijo), tipo), 3 + i / 2, (i % 2) * 2 + 1);
    ++i;
  }
  // The replacement period belongs to the prescription; the fitting's block is the same without
  // it.
  if (tabla == S("QUE")) {
    auto* r = new QHBoxLayout();
    r->addWidget(new QLabel(_("Reposición"), g));
    r->addWidget(Edit(g, col("REPOSICION_CANTIDAD"), TTipoEdit::Texto, 40));
    // The list of intervals is found by its object name among the form's children, so it must have
    // been created and named before this block is built.
    r->addWidget(Lookup(g, col("REPOSICION_TIPO"), findChild<TClientDataSet*>(S("cdsIntervalosQue")), S("INT_ID"),
                        S("INT_INTERVALO")));
    r->addWidget(Fecha(g, col("REPOSICION_FECHA")));
    l->addLayout(r, 8, 0, 1, 4);
  }
  fuente_ = nullptr;
  return g;
}

// The outcome of a fitting on one eye; `prefijo` is QUE_ADAPT, ADA_ADAPT or CON_ADAPT.
QWidget* TfrmClientes_Queratometria::BloqueAdaptacion(QWidget* padre, TDataSource* ds, const QString& prefijo,
                                                      const char* ojo) {
  fuente_ = ds;
  auto* g = new QGroupBox(QString::compare(S(ojo), S("OD")) == 0 ? _("Adaptación Lente Contacto Ojo DERECHO ")
                                                                  : _("Adaptación Lente Contacto Ojo IZQUIERDO "),
                          padre);
  g->setObjectName(S("grp") + prefijo + S(ojo));
  auto* l = new QGridLayout(g);
  l->setSpacing(2);
  // QUE_ADAPT, OD and TIPO give QUE_ADAPT_OD_TIPO. CampoLenteCambiado and ActualizarOtros
  // recognise the columns by this shape, so the three prefixes and the endings TIPO and OTROS must
  // stay in step with them.
  auto col = [&](const char* s) { return QStringLiteral("%1_%2_%3").arg(prefijo, S(ojo), S(s)); };
  l->addWidget(new QLabel(_("Tipo"), g), 0, 0);
  l->addWidget(Lookup(g, col("TIPO"), cdsTiposAdaptacion, S("ADT_ID"), S("ADT_TIPO")), 0, 1);
  l->addWidget(Edit(g, col("OTROS"), TTipoEdit::Texto, 120), 0, 2, 1, 2);
  l->addWidget(new QLabel(_("AV Lejos"), g), 1, 0);
  l->addWidget(Edit(g, col("AV_LEJOS"), TTipoEdit::Texto), 1, 1);
  l->addWidget(new QLabel(_("AV Cerca"), g), 1, 2);
  l->addWidget(Edit(g, col("AV_CERCA"), TTipoEdit::Texto), 1, 3);
  l->addWidget(new QLabel(_("Eje Tórica"), g), 2, 0);
  l->addWidget(Edit(g, col("EJE_TORICA"), TTipoEdit::Texto), 2, 1);
  fuente_ = nullptr;
  return g;
}

// The over-refraction on the lens; `patron` is ADA_SOBRE or CON_SOBRE.
QWidget* TfrmClientes_Queratometria::BloqueSobre(QWidget* padre, TDataSource* ds, const QString& patron, const char* ojo) {
  fuente_ = ds;
  auto* g = new QGroupBox(_("Sobrerefracción") + S(" ") + _(S(ojo)), padre);
  g->setObjectName(S("grp") + patron + S(ojo));
  auto* l = new QGridLayout(g);
  l->setSpacing(2);
  const std::tuple<const char*, const char*, TTipoEdit> columnas[] = {
      {"Esfera", "ESFERA", TTipoEdit::Dioptria}, {"Cilindro", "CILINDRO", TTipoEdit::Dioptria},
      {"Eje", "EJE", TTipoEdit::Eje},            {"Adición", "ADICION", TTipoEdit::Dioptria},
      {"AV Lejos", "AV_LEJOS", TTipoEdit::Texto}, {"AV Cerca", "AV_CERCA", TTipoEdit::Texto}};
  int i = 0;
  for (const auto& [t, s, tipo] : columnas) {
    l->addWidget(new QLabel(_(U(t)), g), 0, i);
    // One column of the layout per value, its title in row 0 and its edit in row 1; ADA_SOBRE, OI
    // and EJE give ADA_SOBRE_OI_EJE.
    l->addWidget(Edit(g, QStringLiteral("%1_%2_%3").arg(patron, S(ojo), S(s)), tipo), 1, i);
    ++i;
  }
  fuente_ = nullptr;
  return g;
}

// The prescription and its outcome are columns of the record itself, so these blocks are bound to
// dsDatos and need no current fitting. The copy button works in one direction, from the right eye
// to the left.
QWidget* TfrmClientes_Queratometria::BloqueLenteGeneral(QWidget* padre) {
  auto* g = new QGroupBox(_("Parametros de la Lente de Contacto"), padre);
  g->setObjectName(S("grpLenteContacto"));
  auto* l = new QGridLayout(g);
  l->addWidget(BloqueLente(g, dsDatos, S("QUE"), "OD"), 0, 0);
  l->addWidget(BloqueLente(g, dsDatos, S("QUE"), "OI"), 0, 1);
  btnCopiarLenteOI = new QPushButton(_("Copiar Producto a la Lente Izquierda"), g);
  btnCopiarLenteOI->setObjectName(S("btnCopiarLenteOI"));
  l->addWidget(btnCopiarLenteOI, 1, 0);
  l->addWidget(BloqueAdaptacion(g, dsDatos, S("QUE_ADAPT"), "OD"), 2, 0);
  l->addWidget(BloqueAdaptacion(g, dsDatos, S("QUE_ADAPT"), "OI"), 2, 1);
  connect(btnCopiarLenteOI, &QPushButton::clicked, this, [this] { Seguro([this] { CopiarLenteIzquierda(); }); });
  return g;
}

// Built without a parent, so the caller must put the page into a container that takes ownership.
// The blocks bind to dsAdaptaciones and thus follow the row selected in the grid above them.
QWidget* TfrmClientes_Queratometria::PaginaAdaptaciones() {
  auto* p = new QWidget();
  p->setObjectName(S("tabAdaptaciones"));
  auto* l = new QVBoxLayout(p);
  auto* botones = new QHBoxLayout();
  auto boton = [&](QPushButton*& b, const char* nombre, const char* texto) {
    b = new QPushButton(_(U(texto)), p);
    b->setObjectName(S(nombre));
    botones->addWidget(b);
  };
  boton(btnAnadirAdaptacion, "btnAnadirAdaptacion", "Añadir Adaptación");
  boton(btnEliminarAdaptacion, "btnEliminarAdaptacion", "Eliminar Adaptación");
  boton(btnValidarLentes, "btnValidarLentes", "Validar Lentes");
  botones->addStretch();
  l->addLayout(botones);
  grdAdaptaciones = new TGridDatos(p);
  grdAdaptaciones->setObjectName(S("grdAdaptaciones"));
  grdAdaptaciones->SetEditable(true);
  // Rows are not started from the grid because they need a key from the database and the record's,
  // shop's and customer's keys, which AnadirAdaptacion fills in.
  grdAdaptaciones->SetPermiteAnadirFilas(false);
  l->addWidget(grdAdaptaciones, 1);

  fuente_ = dsAdaptaciones;
  auto* cab = new QHBoxLayout();
  cab->addWidget(new QLabel(_("Fecha"), p));
  cab->addWidget(Fecha(p, S("ADA_FECHA")));
  cab->addWidget(new QLabel(_("Contactólogo"), p));
  cab->addWidget(Lookup(p, S("ADA_EPL_ID_CONTACTOLOGO"), cdsEmpleadosQue, S("ID"), S("EPL_NOMBRE_COMPLETO")));
  cab->addWidget(new QLabel(_("Intervalo"), p));
  cab->addWidget(Edit(p, S("ADA_INTERVALO_CANTIDAD"), TTipoEdit::Texto, 40));
  cab->addWidget(Lookup(p, S("ADA_INTERVALO_TIPO"), findChild<TClientDataSet*>(S("cdsIntervalosQue")), S("INT_ID"),
                        S("INT_INTERVALO")));
  cab->addStretch();
  fuente_ = nullptr;
  l->addLayout(cab);

  auto* ojos = new QGridLayout();
  ojos->addWidget(BloqueLente(p, dsAdaptaciones, S("ADA"), "OD"), 0, 0);
  ojos->addWidget(BloqueLente(p, dsAdaptaciones, S("ADA"), "OI"), 0, 1);
  btnCopiarAdaptacionOI = new QPushButton(_("Copiar Producto a la Lente Izquierda"), p);
  btnCopiarAdaptacionOI->setObjectName(S("btnCopiarAdaptacionOI"));
  ojos->addWidget(btnCopiarAdaptacionOI, 1, 0);
  ojos->addWidget(BloqueAdaptacion(p, dsAdaptaciones, S("ADA_ADAPT"), "OD"), 2, 0);
  ojos->addWidget(BloqueAdaptacion(p, dsAdaptaciones, S("ADA_ADAPT"), "OI"), 2, 1);
  ojos->addWidget(BloqueSobre(p, dsAdaptaciones, S("ADA_SOBRE"), "OD"), 3, 0);
  ojos->addWidget(BloqueSobre(p, dsAdaptaciones, S("ADA_SOBRE"), "OI"), 3, 1);
  l->addLayout(ojos);
  // The blocks above have each left fuente_ empty, so it must be set once more before the memo is
  // made.
  fuente_ = dsAdaptaciones;
  l->addWidget(Memo(p, S("ADA_OBSERVACIONES")));
  fuente_ = nullptr;

  // The commands can throw, as NuevaClaveDetalle does when the database refuses a key, and an
  // exception must not escape from a Qt slot; each call is therefore wrapped in Seguro.
  connect(btnAnadirAdaptacion, &QPushButton::clicked, this, [this] { Seguro([this] { AnadirAdaptacion(); }); });
  connect(btnEliminarAdaptacion, &QPushButton::clicked, this, [this] { Seguro([this] { EliminarAdaptacion(); }); });
  connect(btnValidarLentes, &QPushButton::clicked, this, [this] { Seguro([this] { ValidarLentes(); }); });
  connect(btnCopiarAdaptacionOI, &QPushButton::clicked, this, [this] { Seguro([this] { CopiarAdaptacionIzquierda(); }); });
  return p;
}

// Has the same build as the fittings page, bound to dsContactologia, with an anomaly list per eye
// added. It is also returned without a parent.
QWidget* TfrmClientes_Queratometria::PaginaContactologia() {
  auto* p = new QWidget();
  p->setObjectName(S("tabContactologia"));
  auto* l = new QVBoxLayout(p);
  auto* botones = new QHBoxLayout();
  btnAnadirControl = new QPushButton(_("Añadir Control Contactológico"), p);
  btnAnadirControl->setObjectName(S("btnAnadirControl"));
  btnEliminarControl = new QPushButton(_("Eliminar Control Contactológico"), p);
  btnEliminarControl->setObjectName(S("btnEliminarControl"));
  botones->addWidget(btnAnadirControl);
  botones->addWidget(btnEliminarControl);
  botones->addStretch();
  l->addLayout(botones);
  grdContactologia = new TGridDatos(p);
  grdContactologia->setObjectName(S("grdContactologia"));
  grdContactologia->SetEditable(true);
  grdContactologia->SetPermiteAnadirFilas(false);
  l->addWidget(grdContactologia, 1);

  fuente_ = dsContactologia;
  auto* cab = new QHBoxLayout();
  cab->addWidget(new QLabel(_("Fecha"), p));
  cab->addWidget(Fecha(p, S("CON_FECHA")));
  cab->addWidget(new QLabel(_("Próxima visita "), p));
  cab->addWidget(Fecha(p, S("CON_PROXIMA_VISITA")));
  cab->addWidget(new QLabel(_("Contactólogo"), p));
  cab->addWidget(Lookup(p, S("CON_EPL_ID_CONTACTOLOGO"), cdsEmpleadosQue, S("ID"), S("EPL_NOMBRE_COMPLETO")));
  // One interval pair for both eyes: the right eye's columns, copied to the left on each change.
  cab->addWidget(new QLabel(_("Intervalo"), p));
  cab->addWidget(Edit(p, S("CON_OD_INTERVALO_CANTIDAD"), TTipoEdit::Texto, 40));
  cab->addWidget(Lookup(p, S("CON_OD_INTERVALO_TIPO"), findChild<TClientDataSet*>(S("cdsIntervalosQue")), S("INT_ID"),
                        S("INT_INTERVALO")));
  cab->addStretch();
  fuente_ = nullptr;
  l->addLayout(cab);

  auto* ojos = new QGridLayout();
  // One layout column per eye: anomalies in row 0, outcome in row 1, over-refraction in row 2 and
  // the tear tests with the replacement date in row 3.
  for (int i = 0; i < 2; ++i) {
    const char* o = kOjos[i];
    auto* g = new QGroupBox(_(S(o)), p);
    g->setObjectName(S("grpAnomalias") + S(o));
    auto* gl = new QVBoxLayout(g);
    auto* bl = new QHBoxLayout();
    auto boton = [&](QPushButton*& b, const char* nombre, const char* texto) {
      b = new QPushButton(_(U(texto)), g);
      b->setObjectName(S(nombre) + S(o));
      bl->addWidget(b);
    };
    boton(btnAnadirAnomalia[i], "btnAnadirAnomalia", "Añadir Anomalía");
    boton(btnVerAnomalia[i], "btnVerAnomalia", "Ver Anomalía");
    boton(btnEliminarAnomalia[i], "btnEliminarAnomalia", "Eliminar Anomalía");
    gl->addLayout(bl);
    grdAnomalias[i] = new TGridDatos(g);
    grdAnomalias[i]->setObjectName(S("grdAnomalias") + S(o));
    gl->addWidget(grdAnomalias[i]);
    ojos->addWidget(g, 0, i);
    ojos->addWidget(BloqueAdaptacion(p, dsContactologia, S("CON_ADAPT"), o), 1, i);
    ojos->addWidget(BloqueSobre(p, dsContactologia, S("CON_SOBRE"), o), 2, i);
    // BloqueAdaptacion and BloqueSobre have just cleared fuente_, so it is set again inside the
    // loop for each eye's tests.
    fuente_ = dsContactologia;
    auto* t = new QHBoxLayout();
    t->addWidget(new QLabel(_("BUT"), p));
    t->addWidget(Edit(p, QStringLiteral("CON_%1_BUT").arg(S(o)), TTipoEdit::Texto, 40));
    t->addWidget(new QLabel(_("Schirmer"), p));
    t->addWidget(Edit(p, QStringLiteral("CON_%1_SCHIMER").arg(S(o)), TTipoEdit::Texto, 40));
    t->addWidget(new QLabel(_("Reposición"), p));
    t->addWidget(Fecha(p, QStringLiteral("CON_%1_FECHA_REPOSICION").arg(S(o))));
    fuente_ = nullptr;
    ojos->addLayout(t, 3, i);
    // The index is captured by value: the loop has long ended when a button is clicked, and the
    // handler still has to know its eye.
    connect(btnAnadirAnomalia[i], &QPushButton::clicked, this, [this, i] { Seguro([this, i] { AnadirAnomalia(i); }); });
    connect(btnVerAnomalia[i], &QPushButton::clicked, this, [this, i] { Seguro([this, i] { VerAnomalia(i); }); });
    connect(btnEliminarAnomalia[i], &QPushButton::clicked, this, [this, i] { Seguro([this, i] { EliminarAnomalia(i); }); });
  }
  l->addLayout(ojos);
  fuente_ = dsContactologia;
  l->addWidget(Memo(p, S("CON_OBSERVACIONES")));
  fuente_ = nullptr;

  connect(btnAnadirControl, &QPushButton::clicked, this, [this] { Seguro([this] { AnadirControl(); }); });
  connect(btnEliminarControl, &QPushButton::clicked, this, [this] { Seguro([this] { EliminarControl(); }); });
  return p;
}

// --- rules ----------------------------------------------------------------------------------------

// The rules of the lens and outcome columns of the record, its fittings and checks.
void TfrmClientes_Queratometria::CampoLenteCambiado(TField& f) {
  TClientDataSet& ds = *f.DataSet();
  const QString c = f.FieldName().toUpper();
  // Sets a sibling column of the same row. A column that this dataset lacks is skipped, and an
  // equal value, or empty over empty, is not written, so no needless change sets off further
  // rules.
  auto poner = [&](const QString& columna, const QVariant& v) {
    TField* d = ds.FindField(columna);
    if (!d) return;
    const bool igual = (d->IsNull() && v.isNull()) || (!d->IsNull() && !v.isNull() && d->Value() == v);
    if (!igual) d->SetValue(v);
  };
  // ADA_OD_PRD_PRV_ID empties ADA_OD_PRD_MAR_ID. That change enters the brand's rule below with
  // key 0, which leaves the category as it was. Code that fills in a lens must therefore write the
  // supplier before the brand.
  if (c.endsWith(S("_PRV_ID")) && (c.startsWith(S("QUE_PRD_")) || c.startsWith(S("ADA_")))) {
    // Another supplier: the brand was of the one before.
    poner(QString(c).replace(S("PRV_ID"), S("MAR_ID")), QVariant());
  } else if (c.endsWith(S("_MAR_ID")) && (c.startsWith(S("QUE_PRD_")) || c.startsWith(S("ADA_")))) {
    TClientDataSet* marcas = dmData ? dmData->Lookup(S("cdsMarcas")) : nullptr;
    // A brand brings its own category with it. If the brand is empty, the list is closed or the
    // brand has no category, the present category is kept.
    if (VariantAEntero(f.Value(), 0) != 0 && marcas && marcas->Active()) {
      const QVariant categoria = marcas->Lookup(S("ID"), f.Value(), S("MAR_PRS_ID"));
      if (categoria.isValid() && !categoria.isNull()) poner(QString(c).replace(S("MAR_ID"), S("PRS_ID")), categoria);
    }
    if (c.startsWith(S("QUE_PRD_"))) ActualizarHintMarcas();
  } else if (c.endsWith(S("_TIPO")) && c.contains(S("_ADAPT_"))) {
    // Swaps the last four characters: QUE_ADAPT_OD_TIPO has 17, so from position 13 on "TIPO"
    // becomes "OTROS", giving QUE_ADAPT_OD_OTROS.
    const QString otros = QString(c).replace(c.size() - 4, 4, S("OTROS"));
    // The text describes the type "others" alone, so any other type, or an emptied one, discards
    // what was typed.
    if (VariantAEntero(f.Value(), 0) != kAdaptacionOtros) poner(otros, QVariant());
    ActualizarOtros();
    // The focus goes to the description after ActualizarOtros has made it writable, and from a
    // zero timer, so that the control handling the change finishes first. The edit is the timer's
    // context and may disappear meanwhile.
    if (VariantAEntero(f.Value(), 0) == kAdaptacionOtros)
      if (QWidget* w = Control(otros)) QTimer::singleShot(0, w, [w] { w->setFocus(); });
  } else if (c == S("CON_FECHA")) {
    // The day is clamped: the 31st of January plus one month gives the last day of February.
    // Without the data module the interval is 0 months, hence the same day. An emptied date gives
    // an invalid result and the next visit already entered stays.
    const int meses = dmData ? dmData->Config().CFG_INTERVALO_QUERATOMETRIAS() : 0;
    const QDate proxima = ProximaVisita(f.Value().toDate(), meses);
    if (proxima.isValid()) poner(S("CON_PROXIMA_VISITA"), QDateTime(proxima, QTime(0, 0)));
  } else if (c == S("CON_OD_INTERVALO_CANTIDAD") || c == S("CON_OD_INTERVALO_TIPO")) {
    // Goes one way, from right to left. The left eye's columns match none of these rules, so the
    // copy does not come back.
    poner(QString(c).replace(S("CON_OD_"), S("CON_OI_")), f.Value());
  } else if (c.startsWith(S("ADA_")) && c.contains(S("_QUE_RADIO_"))) {
    // A radius of 7.80 gives 337.5 / 7.80 = 43.269, whose fraction lies between 0.125 and 0.375,
    // so the power is 43.25. A change to one radius rewrites the powers of both eyes from their
    // radii, and a radius of 0 leaves its power alone.
    const QList<TAsignacion> lista = ReglasAdaptacion(c, [&ds](const QString& n) {
      TField* campo = ds.FindField(n);
      return campo ? campo->Value() : QVariant();
    });
    for (const TAsignacion& a : lista) ds.FieldByName(a.campo)->SetValue(a.valor);
  }
}

// The description of an outcome is typed only for the type "others".
void TfrmClientes_Queratometria::ActualizarOtros() {
  for (const char* prefijo : {"QUE_ADAPT", "ADA_ADAPT", "CON_ADAPT"})
    for (const char* o : kOjos) {
      // Control gives nothing usable when that edit does not exist, so this can be called before
      // all the pages are built.
      auto* e = qobject_cast<TWzEditAvancat*>(Control(QStringLiteral("%1_%2_OTROS").arg(S(prefijo), S(o))));
      if (!e) continue;
      // The prefix's first letter tells whose row decides: Q the record, A the current fitting,
      // and otherwise the current check.
      TClientDataSet* ds = prefijo[0] == 'Q' ? cdsDatos : prefijo[0] == 'A' ? cdsAdaptaciones : cdsContactologia;
      TField* tipo = ds->Active() ? ds->FindField(QStringLiteral("%1_%2_TIPO").arg(S(prefijo), S(o))) : nullptr;
      // A row that has been appended but not posted may not count yet, so a dataset that looks
      // empty still has a row while it is being edited.
      const bool hayFila = ds->Active() && (!ds->IsEmpty() || ds->Editing());
      const bool editable = hayFila && (tipo && VariantAEntero(tipo->Value(), 0) == kAdaptacionOtros);
      e->setReadOnly(!editable);
      QPalette pal = e->palette();
      // The grey-out colour is taken from a fresh default palette and not from the edit's own,
      // which earlier calls have already altered.
      pal.setColor(QPalette::Base, editable ? QColor(Qt::white) : QPalette().color(QPalette::ToolTipBase));
      e->setPalette(pal);
    }
}

// Puts the brand's name in the tooltip of each eye's brand combo on the prescription. It runs
// again on each change of those columns through CampoLenteCambiado.
void TfrmClientes_Queratometria::ActualizarHintMarcas() {
  if (!cdsDatos->Active()) return;
  TClientDataSet* marcas = dmData ? dmData->Lookup(S("cdsMarcas")) : nullptr;
  for (const char* o : kOjos) {
    const QString col = QStringLiteral("QUE_PRD_%1_MAR_ID").arg(S(o));
    QWidget* w = Control(col);
    TField* f = cdsDatos->FindField(col);
    if (!w || !f) continue;
    // With no brand or a closed list the tooltip is cleared, so the name of an earlier brand does
    // not linger.
    w->setToolTip(marcas && marcas->Active() && !f->IsNull() ? marcas->Lookup(S("ID"), f->Value(), S("MAR_MARCA")).toString()
                                                             : QString());
  }
}

// The commands that change a detail row call this as well, so the record is in edit along with its
// details. A record that is already being edited or inserted is left as it is.
void TfrmClientes_Queratometria::EditarRegistro() {
  if (!cdsDatos->Editing()) cdsDatos->Edit();
}

// --- commands -------------------------------------------------------------------------------------

void TfrmClientes_Queratometria::CopiarLenteIzquierda() {
  EditarRegistro();
  // The order of kCopiaLente matters twice: the supplier empties the brand, so the brand comes
  // after it, and the brand sets its own category, so the copied category comes last of the three
  // and wins. Powers and axis are not in the list and keep the left eye's values.
  for (const char* s : kCopiaLente) Asignar(ColLente(S("QUE"), "OI", s), cdsDatos->FieldByName(ColLente(S("QUE"), "OD", s))->Value());
}

// Works on the selected fitting, including values not yet posted. A key that is empty or 0 means
// there is no row, and nothing happens.
void TfrmClientes_Queratometria::CopiarAdaptacionIzquierda() {
  if (!cdsAdaptaciones->Active() || VariantAEntero(cdsAdaptaciones->FieldByName(S("ADA_ID"))->Value(), 0) == 0) return;
  if (!cdsAdaptaciones->Editing()) cdsAdaptaciones->Edit();
  // Written straight to the fields, so the supplier and brand rules run between the steps and the
  // order of the list matters here as well.
  for (const char* s : kCopiaLente)
    cdsAdaptaciones->FieldByName(ColLente(S("ADA"), "OI", s))->SetValue(cdsAdaptaciones->FieldByName(ColLente(S("ADA"), "OD", s))->Value());
  EditarRegistro();
}

// Takes the selected fitting, not the latest one, as the lenses to prescribe. As in the copy to
// the left eye, a missing row ends it silently.
void TfrmClientes_Queratometria::ValidarLentes() {
  if (!cdsAdaptaciones->Active() || VariantAEntero(cdsAdaptaciones->FieldByName(S("ADA_ID"))->Value(), 0) == 0) return;
  EditarRegistro();
  if (!Confirmar(_("¿ Desea copiar las Lentes de Contacto a la Prescripción ?"))) return;
  // Both eyes are overwritten, and a value that is empty in the fitting empties the
  // prescription's. Unlike the copies between eyes, this list includes the powers, the axis and
  // the addition.
  for (const char* o : kOjos)
    for (const char* s : kValidarLente)
      Asignar(ColLente(S("QUE"), o, s), cdsAdaptaciones->FieldByName(ColLente(S("ADA"), o, s))->Value());
}

// A new record is saved first, so that its rows have a record to belong to.
bool TfrmClientes_Queratometria::GuardarNuevo() {
  // A record that already exists passes without being saved, even with pending edits. False means
  // the save did not go through, and the calling command must stop before it adds anything.
  if (cdsDatos->State() != TDataSetState::dsInsert) return true;
  return Guardar(true);
}

// Turns the procedure's next number into a key of this location: if MaxUbicaciones were 100 and
// IdUbicacion 3, number 57 would give 5703. Keys of different locations cannot collide as long as
// IdUbicacion stays below MaxUbicaciones. A number taken for a row that is then not saved is
// simply skipped.
qint64 TfrmClientes_Queratometria::NuevaClaveDetalle(const char* procedimiento) {
  // The second argument keeps Qt from opening the connection here; if it is closed, the statement
  // fails and the error is thrown below.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  if (!q.exec(S("EXECUTE PROCEDURE ") + S(procedimiento)) || !q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q.value(0).toLongLong() * MaxUbicaciones + IdUbicacion;
}

void TfrmClientes_Queratometria::AnadirAdaptacion() {
  if (!GuardarNuevo()) return;
  // The key is fetched before anything is appended: if the database refuses it, the exception
  // leaves no half-filled row behind.
  const qint64 id = NuevaClaveDetalle("CL_ADAPTACIONES_AutoInc");
  EditarRegistro();
  // A fitting still being edited is posted first, so that its values are kept before the new row
  // becomes current.
  if (cdsAdaptaciones->Editing()) cdsAdaptaciones->Post();
  cdsAdaptaciones->Append();
  auto set = [this](const char* c, const QVariant& v) { cdsAdaptaciones->FieldByName(S(c))->SetValue(v); };
  set("ADA_ID", id);
  set("ADA_QUE_ID", cdsDatos->FieldByName(S("ID"))->Value());
  // The shop and the customer go with the row, so that a customer's fittings are found and merged.
  set("ADA_EMP_ID", cdsDatos->FieldByName(S("ID_EMPRESA"))->Value());
  set("ADA_CLI_ID", cdsDatos->FieldByName(S("QUE_CLI_ID"))->Value());
  set("ADA_FECHA", QDateTime(QDate::currentDate(), QTime(0, 0)));
  // The new row is left unposted for the user to fill in, and the description edits are set for
  // its still empty type.
  ActualizarOtros();
  ResaltarPaginas();
}

void TfrmClientes_Queratometria::EliminarAdaptacion() {
  // An appended row that was not posted may leave the dataset looking empty, and it can still be
  // removed, hence the test for editing.
  if (!cdsAdaptaciones->Active() || (cdsAdaptaciones->IsEmpty() && !cdsAdaptaciones->Editing())) return;
  if (VariantAEntero(cdsAdaptaciones->FieldByName(S("ADA_ID"))->Value(), 0) == 0) return;
  if (!Confirmar(_("¿ Desea eliminar la Adpatación seleccionada ?"))) return;
  // Comes after the question, so answering no leaves the record untouched.
  EditarRegistro();
  cdsAdaptaciones->Delete();
  ActualizarOtros();
  ResaltarPaginas();
}

// Shared by the button and by AnadirAnomaliaElegida. The record must already be stored, which both
// callers ensure with GuardarNuevo; the key is again taken before the row is appended.
void TfrmClientes_Queratometria::NuevoControl() {
  const qint64 id = NuevaClaveDetalle("CC_CON_CONTACTOLOGIA_AutoInc");
  EditarRegistro();
  if (cdsContactologia->Editing()) cdsContactologia->Post();
  cdsContactologia->Append();
  // The keys are set before the date, whose rule then writes the next visit into the same row.
  auto set = [this](const char* c, const QVariant& v) { cdsContactologia->FieldByName(S(c))->SetValue(v); };
  set("CON_ID", id);
  set("CON_QUE_ID", cdsDatos->FieldByName(S("ID"))->Value());
  set("CON_EMP_ID", cdsDatos->FieldByName(S("ID_EMPRESA"))->Value());
  set("CON_CLI_ID", cdsDatos->FieldByName(S("QUE_CLI_ID"))->Value());
  set("CON_FECHA", QDateTime(QDate::currentDate(), QTime(0, 0)));  // sets the next visit
  ActualizarOtros();
  ResaltarPaginas();
}

void TfrmClientes_Queratometria::AnadirControl() {
  if (!GuardarNuevo()) return;
  NuevoControl();
}

void TfrmClientes_Queratometria::EliminarControl() {
  // Applies the same tests as the removal of a fitting: an unposted check can be removed, and a
  // key of 0 or none means there is nothing to remove.
  if (!cdsContactologia->Active() || (cdsContactologia->IsEmpty() && !cdsContactologia->Editing())) return;
  if (VariantAEntero(cdsContactologia->FieldByName(S("CON_ID"))->Value(), 0) == 0) return;
  if (!Confirmar(_("¿ Desea eliminar el Control Contactológico seleccionada ?"))) return;
  EditarRegistro();
  cdsContactologia->Delete();
  ActualizarOtros();
  ResaltarPaginas();
}

// Nothing is written until an anomaly is chosen. The choice arrives later through the callback,
// when this card may already be closed, so the card is held by a guarded pointer.
void TfrmClientes_Queratometria::AnadirAnomalia(int ojo) {
  QPointer<TfrmClientes_Queratometria> yo(this);
  TfrmGestion::CreateSeleccion<TfrmAnomalia_Gestion>(this, [yo, ojo](qint64 id) {
    if (yo) Seguro([&] { yo->AnadirAnomaliaElegida(ojo, id); });
  });
}

// Brings the parents into being first: a new record is saved, a check is created if there is none,
// and then the anomaly is added to the current check.
void TfrmClientes_Queratometria::AnadirAnomaliaElegida(int ojo, qint64 idAnomalia) {
  if (!GuardarNuevo()) return;
  if (!cdsContactologia->Active()) return;
  // A check counts as present when there is a row, posted or not, and its key is not 0.
  const bool hayControl = !(cdsContactologia->IsEmpty() && !cdsContactologia->Editing()) &&
                          VariantAEntero(cdsContactologia->FieldByName(S("CON_ID"))->Value(), 0) != 0;
  if (!hayControl) NuevoControl();
  // The check, new or edited, is posted before its anomaly is added, so that the detail row has a
  // settled parent whose key it can take.
  if (cdsContactologia->Editing()) cdsContactologia->Post();
  TClientDataSet* ds = ojo == 0 ? cdsAnomaliasOD : cdsAnomaliasOI;
  const qint64 id = NuevaClaveDetalle("CC_CON_ANOMALIAS_AutoInc");
  EditarRegistro();
  if (ds->Editing()) ds->Post();
  ds->Append();
  // Just one of the two eye flags is 1: for the left eye, CAN_OD is 0 and CAN_OI is 1. The queries
  // in CrearDetalles select by these flags, so they decide in which list the row appears when it
  // is read again.
  auto set = [ds](const char* c, const QVariant& v) { ds->FieldByName(S(c))->SetValue(v); };
  set("CAN_ID", id);
  set("CAN_EMP_ID", cdsDatos->FieldByName(S("ID_EMPRESA"))->Value());
  set("CAN_CON_ID", cdsContactologia->FieldByName(S("CON_ID"))->Value());
  set("CAN_ANO_ID", idAnomalia);
  set("CAN_OD", ojo == 0 ? 1 : 0);
  set("CAN_OI", ojo == 0 ? 0 : 1);
  // Posted at once, unlike a fitting or a check, because the chosen anomaly is all the row holds
  // and nothing is left to type.
  ds->Post();
  ResaltarPaginas();
}

void TfrmClientes_Queratometria::VerAnomalia(int ojo) {
  TClientDataSet* ds = ojo == 0 ? cdsAnomaliasOD : cdsAnomaliasOI;
  if (!ds->Active() || ds->IsEmpty()) return;
  // This is the key of the catalogue's anomaly, not of the row under the check, so the form opened
  // shows the catalogue entry that other checks may share.
  const QVariant id = ds->FieldByName(S("CAN_ANO_ID"))->Value();
  if (id.isNull()) return;
  TfrmFicha::CreateConId<TfrmAnomalia>(this, id.toLongLong());
}

// Removed without a question: the save writes it, or closing without saving keeps it.
void TfrmClientes_Queratometria::EliminarAnomalia(int ojo) {
  // Acts on the current row of that eye's list, within the current check. A row without an anomaly
  // is left alone.
  TClientDataSet* ds = ojo == 0 ? cdsAnomaliasOD : cdsAnomaliasOI;
  if (!ds->Active() || ds->IsEmpty()) return;
  if (ds->FieldByName(S("CAN_ANO_ID"))->IsNull()) return;
  EditarRegistro();
  ds->Delete();
}
