/*
 * Reads the change log LO_LOG and the login log LO_SESIONES into client datasets and shows them in
 * three windows: the changes of one record, a filtered browser of changes, and the logins.
 * LO_TAULES drives the first two: for a logged table it gives the query that describes a row, how
 * to get the key of its card, and a form number that kFichas turns into a class and an action. The
 * two windows with filters run Filtrar at the end of construction and on each filter change, while
 * filtrando_ holds off reentry. Opening a card goes through ClaveFicha, where 0 means there is
 * none.
 */
#include "frame/admin/Historico.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <set>

#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"
#include "platform/Errores.h"

namespace {

// The second argument keeps Qt from opening a closed connection here; a query made on it then
// fails and its caller takes the failure path.
QSqlDatabase Cn() { return QSqlDatabase::database(TdmData::NombreConexion, false); }

// The first column of a catalogue query run with ID bound; invalid when it fails or finds nothing.
QVariant PrimeraColumna(const QString& sql, qint64 id) {
  // A blank catalogue query counts as nothing found, without a trip to the server.
  if (sql.trimmed().isEmpty()) return {};
  QSqlQuery q(Cn());
  q.setForwardOnly(true);
  if (!q.prepare(sql)) return {};
  q.bindValue(QStringLiteral(":ID"), id);
  if (!q.exec() || !q.next()) return {};
  return q.value(0);
}

// One row of LO_TAULES. `existe` stays false when the table is not listed or the read fails, and
// ClaveFicha then finds no card. `filaEdicio` holds either the name of the key column, equal to
// `campoId`, or a query. `formulario` is a `numero` of kFichas; a null comes as 0, which matches
// no entry there.
struct TCatalogo {
  bool existe = false;
  QString descripcion, campoId, filaDescriptiva, filaEdicio;
  int formulario = 0;
};

// Asks the server at each call and keeps nothing; the change browser has its own copy in
// TCatalogoVentana instead. Both LTA_CAMP_ID and LTA_FILA_EDICIO come trimmed because ClaveFicha
// compares one with the other.
TCatalogo LeerCatalogo(int tabla) {
  TCatalogo c;
  QSqlQuery q(Cn());
  q.prepare(QStringLiteral("SELECT LTA_DESCRIPCIO, TRIM(LTA_CAMP_ID), LTA_FILA_DESCRIPTIVA, TRIM(LTA_FILA_EDICIO), "
                           "COALESCE(LTA_FILA_EDICIO_FORMULARI, 0) FROM LO_TAULES WHERE LTA_ID = :LTA_ID"));
  q.bindValue(QStringLiteral(":LTA_ID"), tabla);
  if (q.exec() && q.next()) {
    c.existe = true;
    c.descripcion = q.value(0).toString();
    c.campoId = q.value(1).toString();
    c.filaDescriptiva = q.value(2).toString();
    c.filaEdicio = q.value(3).toString();
    c.formulario = q.value(4).toInt();
  }
  return c;
}

// The descriptions of many logged rows: each table's query prepared once, each row read once.
class TDescriptorFilas {
 public:
  // Looks first among the texts already known, those of Precargar included, then asks the table's
  // own query. The fallback is the row number, so row 12 without a description reads "12"; it is
  // remembered like a real text and not asked for again.
  QString Describir(int tabla, const TCatalogo& c, qint64 fila) {
    const std::pair<int, qint64> clave(tabla, fila);
    if (auto it = hechas_.find(clave); it != hechas_.end()) return it->second;
    QString texto = QString::number(fila);
    // A reference to the map's own slot, so the query prepared below stays for the table's next
    // rows. The slot is null at the first row only; a table whose query is blank or does not
    // prepare goes into fallidas_, and its rows get their number with no new attempt.
    auto& q = consultas_[tabla];
    if (!q) {
      q = std::make_unique<QSqlQuery>(Cn());
      q->setForwardOnly(true);
      if (c.filaDescriptiva.trimmed().isEmpty() || !q->prepare(c.filaDescriptiva)) fallidas_.insert(tabla);
    }
    if (!fallidas_.count(tabla)) {
      q->bindValue(QStringLiteral(":ID"), fila);
      // Cut to 100 characters, the size of the calculated field FICHA that shows it.
      if (q->exec() && q->next() && !q->value(0).isNull()) texto = q->value(0).toString().left(100);
      // Ends the result but keeps the statement prepared, ready for the next :ID.
      q->finish();
    }
    hechas_.emplace(clave, texto);
    return texto;
  }

  // The descriptions of every row of table `tabla` logged in [desde, hasta), read by the server
  // in one round trip (the catalogue's query runs there with ID bound). When that fails the rows
  // are described one by one as before.
  void Precargar(int tabla, const TCatalogo& c, const QDateTime& desde, const QDateTime& hasta) {
    if (c.filaDescriptiva.trimmed().isEmpty()) return;
    QSqlQuery q(Cn());
    q.setForwardOnly(true);
    // The values go in by position, since the names with a colon inside the block are its own
    // variables. D is cleared before each inner query so that a row for which it finds nothing
    // does not repeat the text of the row before.
    if (!q.prepare(QStringLiteral(
            "EXECUTE BLOCK (SQLD VARCHAR(512) = ?, LTA INTEGER = ?, DESDE TIMESTAMP = ?, HASTA TIMESTAMP = ?) "
            "RETURNS (ID BIGINT, D VARCHAR(1000)) AS "
            "BEGIN "
            "  FOR SELECT DISTINCT LLO_FILA_ID FROM LO_LOG "
            "       WHERE LLO_LTA_ID = :LTA AND LLO_DATA >= :DESDE AND LLO_DATA < :HASTA AND LLO_FILA_ID IS NOT NULL "
            "        INTO :ID DO "
            "  BEGIN "
            "    D = NULL; "
            "    EXECUTE STATEMENT (:SQLD) (ID := :ID) INTO :D; "
            "    SUSPEND; "
            "  END "
            "END")))
      return;
    // Same order as the question marks of the block: query text, table, start and end.
    q.addBindValue(c.filaDescriptiva);
    q.addBindValue(tabla);
    q.addBindValue(desde);
    q.addBindValue(hasta);
    if (!q.exec()) return;
    // Gathered apart from hechas_, so that a read that breaks half way adds none of its rows.
    std::map<std::pair<int, qint64>, QString> leidas;
    while (q.next()) {
      const qint64 fila = q.value(0).toLongLong();
      // A row without a description is stored too, under its number; Describir then finds it done
      // and sends no query for it.
      leidas.emplace(std::pair<int, qint64>(tabla, fila),
                     q.value(1).isNull() ? QString::number(fila) : q.value(1).toString().left(100));
    }
    // A failure half way (an error shows at the fetch) leaves the rows to the one-by-one path.
    if (q.lastError().isValid()) return;
    // Texts already in hechas_ are kept: inserting a range into a map does not replace existing
    // keys.
    hechas_.insert(leidas.begin(), leidas.end());
  }

 private:
  // One prepared query for each table met, made by Describir at the table's first row.
  std::map<int, std::unique_ptr<QSqlQuery>> consultas_;
  // Tables whose descriptive query is blank or did not prepare.
  std::set<int> fallidas_;
  // Keyed by table and row together, since the same row number can turn up in several tables.
  std::map<std::pair<int, qint64>, QString> hechas_;
};

// 45 opens the access levels and 76 the discount reasons whatever the key; the rest by key.
constexpr int kSeguridad = 45, kMotivosDescuento = 76;

// Form number, class to open and the action whose rights apply. Numbers must be unique, as
// FichaHistorico takes the first match, while an action may serve several forms: 3, 4 and 41 share
// actProductos_Proveedores. A number that is not listed has no card.
const TFichaHistorico kFichas[] = {
    {1, "TfrmAgenda_Cita", "actAgenda_Citas"},
    {2, "TfrmAgenda_Tarea", "actAgenda_Tareas"},
    {3, "TfrmContacto", "actProductos_Proveedores"},
    {4, "TfrmDireccion", "actProductos_Proveedores"},
    {5, "TfrmEmpleado", "actAux_Empleados"},
    {6, "TfrmDatosOptica", "actAux_DatosOptica"},
    {7, "TfrmOftalmologo", "actAux_Oftalmologos"},
    {8, "TfrmAnomalia", "actAux_AnomaliasContactologia"},
    {12, "TfrmClientes", "actClientes_Gestion"},
    {21, "TfrmCompras_Albaran", "actCompras_Albaranes"},
    {23, "TfrmCompras_Facturas", "actCompras_Facturas"},
    {27, "TfrmCompras_Pedidos", "actCompras_Pedidos"},
    {31, "TfrmEntidades", "actResultados_Entidades"},
    {32, "TfrmCajasEntidades_ES", "actResultados_Caja"},
    {33, "TfrmCajaEntidades_Transferencias", "actResultados_Transferencias"},
    {34, "TfrmCompras_Facturas_Gastos", "actCompras_FacturasGastos"},
    {35, "TfrmMailings", "actMarketing_Mailings"},
    {37, "TfrmProductos_Entradas", "actProductos_Entradas"},
    {40, "TfrmProductos", "actProductos_Gestion"},
    {41, "TfrmProveedor", "actProductos_Proveedores"},
    {43, "TfrmProductos_Salidas", "actProductos_Salidas"},
    {kSeguridad, "TfrmSeguridad", "actUtiles_ConfigSeguridad"},
    {51, "TfrmVentas", "actVentas_Ventas"},
    {52, "TfrmProductos_Transferencias", "actProductos_Transferencias"},
    {55, "TfrmSolicitudes", "actProductos_Solicitudes"},
    {56, "TfrmPromocion_Personalizada", "actMarketing_Promociones"},
    {57, "TfrmCP_Poblaciones", "actAuxCP_Poblaciones"},
    {58, "TfrmCP_Callejero", "actAuxCP_Callejero"},
    {74, "TfrmProductos_Inventario", "actProductos_Inventario"},
    {kMotivosDescuento, "TfrmVentas_MotivosDescuento", "actAux_MotivosDescuentos"},
};

// Being listed in kFichas is not enough: a class that HayFicha does not know makes ClaveFicha give
// 0, so its card is not offered.
bool Registrada(const TFichaHistorico& f) {
  return HayFicha(QString::fromLatin1(f.clase));
}

// Uses the same named connection as Cn(), so the lists and the direct queries of this code work on
// one connection.
TClientDataSet* NuevoDataSet(QObject* padre, const char* nombre) {
  auto* ds = new TClientDataSet(padre);
  ds->setObjectName(QString::fromLatin1(nombre));
  ds->SetConnectionName(TdmData::NombreConexion);
  return ds;
}

TGridDatos* NuevaRejilla(QWidget* padre, const char* nombre) {
  auto* g = new TGridDatos(padre);
  g->setObjectName(QString::fromLatin1(nombre));
  return g;
}

// Captions of the shown columns; every other column is hidden. Kept by the fields across reopens.
void Columnas(TClientDataSet* ds, std::initializer_list<std::pair<const char*, QString>> mostradas) {
  // Everything is hidden first, so a column added to a query stays out of the grid until a caller
  // names it. The list gives captions, not positions; for those the callers use MoverColumna.
  for (int i = 0; i < ds->FieldCount(); ++i) ds->Fields(i)->SetVisible(false);
  for (const auto& [campo, etiqueta] : mostradas) {
    TField* f = ds->FieldByName(QString::fromLatin1(campo));
    f->SetVisible(true);
    f->SetDisplayLabel(etiqueta);
  }
}

constexpr const char* kFormatoFecha = "dd/MM/yyyy HH:mm";

// Opens (or reopens) a viewer's dataset; the grid is told of the new rows once.
void Reabrir(TClientDataSet* ds) {
  // Disabling and enabling must stay paired when Open throws, or the grid would no longer follow
  // the dataset; the error still goes on to the caller, and the browser's Filtrar relies on that
  // for its second try.
  ds->DisableControls();
  try {
    ds->Close();
    ds->Open();
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
}

// A bar with the one action that closes `w`. The caller places it in its layout and may add
// buttons, as the change browser does.
QToolBar* BarraCerrar(QWidget* w) {
  auto* barra = new QToolBar(w);
  QAction* salir = barra->addAction(_("Salir"), w, [w] { w->close(); });
  salir->setObjectName(QStringLiteral("ToolButton1"));
  return barra;
}

void LlenarEmpleados(QComboBox* c) {
  c->addItem(_("(Todos)"), 0);
  QSqlQuery q(Cn());
  if (q.exec(QStringLiteral("SELECT ID, EPL_NOMBRE_COMPLETO FROM AX_EMPLEADOS ORDER BY EPL_NOMBRE_COMPLETO")))
    while (q.next()) c->addItem(q.value(1).toString(), q.value(0).toLongLong());
  const int i = c->findData(IdEmpleado);
  c->setCurrentIndex(i >= 0 ? i : 0);
}

// Turns the error of a failed query into an exception, so the steps that follow in the caller,
// such as the notice of success, do not run.
[[noreturn]] void FalloConsulta(const QSqlQuery& q) { throw EDatabaseError(MensajeServidor(q.lastError())); }

}  // namespace

// Null for a number that is not listed, including 0. The pointer is to a constant table and stays
// valid while the program runs.
const TFichaHistorico* FichaHistorico(int numero) {
  for (const TFichaHistorico& f : kFichas)
    if (f.numero == numero) return &f;
  return nullptr;
}

namespace {
// The key that opens the card of a logged row, or 0 when there is none: row 0, a table not in the
// catalogue, a form not listed or not registered, or a key query that fails, finds nothing or
// gives null. Callers need only test for 0.
qint64 ClaveFicha(const TCatalogo& c, qint64 fila) {
  if (fila == 0) return 0;
  const TFichaHistorico* f = c.existe ? FichaHistorico(c.formulario) : nullptr;
  if (!f || !Registrada(*f)) return 0;
  // When LTA_FILA_EDICIO just names the key column, the logged row is the card's own key: with
  // "ID" in one and "id" in the other, row 12 gives 12 and no query runs. Otherwise the text is a
  // query, run with the row as :ID, and its first column is the key.
  if (c.filaEdicio.compare(c.campoId, Qt::CaseInsensitive) == 0) return fila;
  const QVariant v = PrimeraColumna(c.filaEdicio, fila);
  return v.isValid() ? v.toLongLong() : 0;
}
}  // namespace

// Row 0 is answered before the catalogue is read, which saves the query.
qint64 ClaveFichaHistorico(int tabla, qint64 fila) { return fila == 0 ? 0 : ClaveFicha(LeerCatalogo(tabla), fila); }

// Says only that there is a card to open; the right to consult it is asked in VisualizarHistorico.
bool PuedeVisualizarHistorico(int tabla, qint64 fila) { return ClaveFichaHistorico(tabla, fila) != 0; }

bool VisualizarHistorico(QWidget* propietario, int tabla, qint64 fila) {
  const qint64 clave = ClaveFichaHistorico(tabla, fila);
  if (clave == 0) return false;
  // A key other than 0 means that ClaveFicha found this form number in kFichas and its class
  // registered, so `f` is used below without a test for null.
  const TFichaHistorico* f = FichaHistorico(LeerCatalogo(tabla).formulario);
  // The card takes the rights its own menu action gives, not the viewer's.
  if (!TieneDerechoConsultar(QString::fromLatin1(f->accion), true)) return false;
  // Done once consulting is allowed and before AbrirFicha makes the card.
  CargarDerechosAccion(QString::fromLatin1(f->accion));
  // The access levels open with default opening data: neither the owner nor the key is passed on.
  if (f->numero == kSeguridad) return AbrirFicha(QString::fromLatin1(f->clase), {}) != nullptr;
  TAperturaFicha a;
  a.propietario = propietario;
  // One list of every discount reason, whatever the row.
  if (f->numero != kMotivosDescuento) a.id = clave;
  return AbrirFicha(QString::fromLatin1(f->clase), a) != nullptr;
}

void MostrarVentanaHistorico(QWidget* ventana) {
  // The window frees itself when closed, so a caller must not keep the pointer beyond that.
  ventana->setAttribute(Qt::WA_DeleteOnClose);
  if (QMdiArea* area = AreaMDIPrincipal()) {
    QMdiSubWindow* sub = area->addSubWindow(ventana);
    // The frame that addSubWindow puts around the window needs the attribute as well; without it,
    // closing would only hide the frame and leave it in the area.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Placed before it is shown, so that it does not appear in one spot and jump to another.
    ColocarVentanaInicial(sub);
    sub->show();
  } else {
    ColocarVentanaInicial(ventana);
    ventana->show();
  }
}

// ---- One record's history -----------------------------------------------------------------------

namespace {
void OperacionFicha(TClientDataSet& ds) {
  const QString t = ds.FieldByName(QStringLiteral("LLO_TIPUS"))->Value().toString().trimmed();
  ds.FieldByName(QStringLiteral("OPERACION"))
      ->SetValue(t == QLatin1String("I") ? _("Alta") : t == QLatin1String("D") ? _("Baja") : _("Mod."));
}
}  // namespace

// Builds the empty window and its query; nothing is read until Mostrar supplies the table and the
// row.
TfrmHistorico_Ficha::TfrmHistorico_Ficha(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("frmHistorico_Ficha"));
  setWindowTitle(_("Histórico de Accesos"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(BarraCerrar(this));
  auto* f = new QFormLayout;
  txtTabla = new QLineEdit(this);
  txtTabla->setObjectName(QStringLiteral("txtTabla"));
  txtTabla->setReadOnly(true);
  txtFicha = new QLineEdit(this);
  txtFicha->setObjectName(QStringLiteral("txtFicha"));
  txtFicha->setReadOnly(true);
  f->addRow(_("Tabla"), txtTabla);
  f->addRow(_("Ficha nº"), txtFicha);
  l->addLayout(f);
  // The grid is made before its dataset, so that it goes first when the window is freed.
  gridHistorico = NuevaRejilla(this, "gridHistorico");
  cdsHistorico = NuevoDataSet(this, "cdsHistorico");
  // The LEFT JOIN keeps a change whose employee is no longer found. LLO_ID breaks ties between
  // changes logged at the same moment, so the newest still comes first.
  cdsHistorico->SetCommandText(QStringLiteral(
      "SELECT L.LLO_ID, L.LLO_TIPUS, L.LLO_DATA, E.EPL_NOMBRE_COMPLETO FROM LO_LOG L "
      "LEFT JOIN AX_EMPLEADOS E ON E.ID = L.LLO_EPL_ID "
      "WHERE L.LLO_LTA_ID = :LTA_ID AND L.LLO_FILA_ID = :FILA_ID ORDER BY L.LLO_DATA DESC, L.LLO_ID DESC"));
  cdsHistorico->SetKeyFields(QStringLiteral("LLO_ID"));
  cdsHistorico->AddCalcField(QStringLiteral("OPERACION"), TFieldType::ftString, 4);
  cdsHistorico->OnCalcFields = OperacionFicha;
  l->addWidget(gridHistorico);
}

// May be called again for another record: the texts, parameters and rows change, while the grid is
// set up at the first call only.
void TfrmHistorico_Ficha::Mostrar(int Tabla, qint64 Fila) {
  TRelojEspera reloj;
  txtTabla->setText(LeerCatalogo(Tabla).descripcion);
  txtFicha->setText(QString::number(Fila));
  cdsHistorico->ParamByName(QStringLiteral("LTA_ID")).SetValue(Tabla);
  cdsHistorico->ParamByName(QStringLiteral("FILA_ID")).SetValue(Fila);
  Reabrir(cdsHistorico);
  // The grid has a dataset from the first call on; captions and format are kept by the fields, so
  // later calls end here.
  if (gridHistorico->DataSet()) return;
  Columnas(cdsHistorico, {{"OPERACION", _("Operación")}, {"LLO_DATA", _("Fecha")}, {"EPL_NOMBRE_COMPLETO", _("Empleado")}});
  cdsHistorico->FieldByName(QStringLiteral("LLO_DATA"))->SetDisplayFormat(QString::fromLatin1(kFormatoFecha));
  // Attached after captions and formats are set. OPERACION is calculated rather than read by the
  // query, and the move that follows brings it to the front.
  gridHistorico->SetDataSet(cdsHistorico);
  gridHistorico->MoverColumna(QStringLiteral("OPERACION"), 0);
}

// ---- Change browser -----------------------------------------------------------------------------

// The catalogue as this window read it on creation, and how each table's rows are described:
// inside the browser's own query where the table's descriptive query is a plain lookup that
// gives text, else by the batched reader.
struct TfrmHistorico_Gestion::TCatalogoVentana {
  std::map<int, TCatalogo> tablas;
  QString descripciones;  // CASE over the table number, or empty
  std::set<int> unidas;   // tables described inside the query
  // Made anew for each reading, so its texts last until the next one.
  std::unique_ptr<TDescriptorFilas> descriptor;
  // Per reading: the translated operations and the fields the calculation reads, found once.
  QString alta, modificar, ocultar, baja;
  // `tipo` also serves as the mark: while it is null, cdsHistoricoCalcFields looks up all six
  // fields again.
  TField *tipo = nullptr, *tabla = nullptr, *fila = nullptr, *unida = nullptr, *operacion = nullptr, *ficha = nullptr;
};

namespace {

// The log's alias in the browser's query, unlikely to be one a catalogue query uses.
constexpr const char* kAliasLog = "LLOG";

// True when `columna` alone is the key or a unique index of `tabla`: a lookup by it finds one row
// at most.
bool ClaveUnica(const QString& tabla, const QString& columna) {
  // Asks Firebird's system tables. An index over several columns does not count, since one of them
  // alone may repeat. A failure or no index gives false, which costs only the FIRST 1 in the
  // subquery.
  QSqlQuery q(Cn());
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                           "WHERE TRIM(I.RDB$RELATION_NAME) = :TABLA AND TRIM(S.RDB$FIELD_NAME) = :COLUMNA "
                           "AND I.RDB$UNIQUE_FLAG = 1 AND I.RDB$SEGMENT_COUNT = 1"));
  // Firebird stores names written without quotes in upper case, and SubconsultaDescripcion has
  // already turned away any query with quotes.
  q.bindValue(QStringLiteral(":TABLA"), tabla.toUpper());
  q.bindValue(QStringLiteral(":COLUMNA"), columna.toUpper());
  return q.exec() && q.next() && q.value(0).toInt() > 0;
}

// The catalogue's descriptive query as a scalar subquery on the log row, or empty when its text
// is not a plain SELECT with one :ID (no other parameter, statement end or quoted text).
QString SubconsultaDescripcion(const QString& sql) {
  static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\s+"), QRegularExpression::CaseInsensitiveOption);
  // The word boundary keeps :ID from matching the start of a longer name such as :IDX.
  static const QRegularExpression parametro(QStringLiteral(":ID\\b"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression cualquiera(QStringLiteral(":[A-Za-z_]"));
  // "... FROM table WHERE column = :ID", the shape of a lookup by one column.
  static const QRegularExpression porColumna(
      QStringLiteral("\\sFROM\\s+([A-Za-z_][A-Za-z0-9_$]*)\\s+WHERE\\s+([A-Za-z_][A-Za-z0-9_$]*)\\s*=\\s*:ID\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = select.match(sql);
  if (!m.hasMatch() || sql.contains(QLatin1Char(';')) || sql.contains(QLatin1Char('\'')) || sql.contains(QLatin1Char('"')))
    return {};
  // Both counts being 1 means that the only parameter is :ID. "A = :ID AND B = :OTRO" counts 1 and
  // 2 and is turned away, as is a query that uses :ID twice.
  if (sql.count(parametro) != 1 || sql.count(cualquiera) != 1) return {};
  // The leading SELECT is taken off because FIRST 1, when needed, has to stand right after it.
  QString cuerpo = sql.mid(m.capturedLength()).trimmed();
  const QRegularExpressionMatch c = porColumna.match(sql);
  // A lookup by a unique column finds one row; any other query gives its first row, as the
  // one-by-one reading does (FIRST costs a few microseconds a row, so it is left out when it can be).
  const bool unica = c.hasMatch() && ClaveUnica(c.captured(1), c.captured(2));
  // The shape of the query was matched above, on the original text; after this replacement :ID is
  // gone. So "SELECT EPL_NOMBRE_COMPLETO FROM AX_EMPLEADOS WHERE ID = :ID" becomes "(SELECT
  // EPL_NOMBRE_COMPLETO FROM AX_EMPLEADOS WHERE ID = LLOG.LLO_FILA_ID)" when ID is unique there,
  // and starts with "(SELECT FIRST 1 " when it is not.
  cuerpo.replace(parametro, QString::fromLatin1(kAliasLog) + QStringLiteral(".LLO_FILA_ID"));
  return (unica ? QStringLiteral("(SELECT ") : QStringLiteral("(SELECT FIRST 1 ")) + cuerpo + QLatin1Char(')');
}

// True when the subquery prepares against the log and gives text: text cannot fail at run time
// (a cast could), and the whole list must never fail for one description.
bool SubconsultaValida(const QString& subconsulta) {
  // The alias used here must be the one SubconsultaDescripcion wrote into the text, or the query
  // would not prepare. A catalogue query that names a missing table or gives several columns fails
  // here, and its table is left to the batched reader.
  QSqlQuery q(Cn());
  q.setForwardOnly(true);
  // Run on no rows: the driver describes the columns of an open result only.
  if (!q.prepare(QStringLiteral("SELECT %1 FROM LO_LOG %2 WHERE 1 = 0").arg(subconsulta, QString::fromLatin1(kAliasLog))) ||
      !q.exec())
    return false;
  const QSqlRecord r = q.record();
  return r.count() == 1 && r.field(0).metaType().id() == QMetaType::QString;
}

}  // namespace

TfrmHistorico_Gestion::TfrmHistorico_Gestion(QWidget* owner) : QWidget(owner), catalogo_(std::make_unique<TCatalogoVentana>()) {
  TRelojEspera reloj;
  // Held up while the filters are filled and connected, and lowered just before the first Filtrar,
  // which would otherwise return at once with no rows read.
  filtrando_ = true;
  setObjectName(QStringLiteral("frmHistorico_Gestion"));
  setWindowTitle(_("Histórico de Accesos"));
  auto* l = new QVBoxLayout(this);
  QToolBar* barra = BarraCerrar(this);
  bnVisualizar = new QToolButton(this);
  bnVisualizar->setObjectName(QStringLiteral("bnVisualizar"));
  bnVisualizar->setText(_("Visualizar Ficha"));
  btnReactivar = new QToolButton(this);
  btnReactivar->setObjectName(QStringLiteral("btnReactivar"));
  btnReactivar->setText(_("Reactivar Ficha"));
  barra->addWidget(bnVisualizar);
  barra->addWidget(btnReactivar);
  l->addWidget(barra);

  auto* filtros = new QHBoxLayout;
  cmbTabla = new QComboBox(this);
  cmbTabla->setObjectName(QStringLiteral("cmbTabla"));
  // Data 0 stands for all tables, the value the list query tests for.
  cmbTabla->addItem(_("(Todas)"), 0);
  {
    QSqlQuery q(Cn());
    q.setForwardOnly(true);
    // The columns of LeerCatalogo with LTA_ID in front, so each position is one higher than there.
    // The order by description is for the combo; the map keeps its own order by number.
    if (q.exec(QStringLiteral("SELECT LTA_ID, LTA_DESCRIPCIO, TRIM(LTA_CAMP_ID), LTA_FILA_DESCRIPTIVA, TRIM(LTA_FILA_EDICIO), "
                              "COALESCE(LTA_FILA_EDICIO_FORMULARI, 0) FROM LO_TAULES ORDER BY LTA_DESCRIPCIO")))
      while (q.next()) {
        TCatalogo c;
        c.existe = true;
        c.descripcion = q.value(1).toString();
        c.campoId = q.value(2).toString();
        c.filaDescriptiva = q.value(3).toString();
        c.filaEdicio = q.value(4).toString();
        c.formulario = q.value(5).toInt();
        const int id = q.value(0).toInt();
        catalogo_->tablas[id] = c;
        cmbTabla->addItem(c.descripcion, id);
      }
  }
  QStringList casos;
  // A table joins the list query only if its text passes the check of form and the server then
  // accepts it. Each one adds a branch such as "WHEN 5 THEN (SELECT ...)" and is noted in
  // `unidas`, which keeps Filtrar from preloading it as long as the branches are in use.
  for (const auto& [id, c] : catalogo_->tablas) {
    const QString sub = SubconsultaDescripcion(c.filaDescriptiva);
    if (sub.isEmpty() || !SubconsultaValida(sub)) continue;
    casos << QStringLiteral("WHEN %1 THEN %2").arg(id).arg(sub);
    catalogo_->unidas.insert(id);
  }
  // A CASE without branches is not valid SQL, so with no such table the text stays empty and
  // ConsultaHistorico puts a null in its place.
  if (!casos.isEmpty())
    catalogo_->descripciones =
        QStringLiteral("CASE %1.LLO_LTA_ID ").arg(QString::fromLatin1(kAliasLog)) + casos.join(QLatin1Char(' ')) + QStringLiteral(" END");
  cmbEmpleado = new QComboBox(this);
  cmbEmpleado->setObjectName(QStringLiteral("cmbEmpleado"));
  LlenarEmpleados(cmbEmpleado);
  cmbTipus = new QComboBox(this);
  cmbTipus->setObjectName(QStringLiteral("cmbTipus"));
  // The empty data becomes a null parameter in Filtrar, which lifts the filter by type.
  cmbTipus->addItem(_("(Todas)"), QString());
  cmbTipus->addItem(_("Altas"), QStringLiteral("I"));
  cmbTipus->addItem(_("Bajas"), QStringLiteral("D"));
  cmbTipus->addItem(_("Modificaciones"), QStringLiteral("U"));
  cmbTipus->addItem(_("Ocultaciones"), QStringLiteral("H"));
  const QDate hoy = QDate::currentDate();
  txtDesde = new QDateEdit(hoy.addDays(-7), this);
  txtDesde->setObjectName(QStringLiteral("txtDesde"));
  txtDesde->setCalendarPopup(true);
  txtHasta = new QDateEdit(hoy, this);
  txtHasta->setObjectName(QStringLiteral("txtHasta"));
  txtHasta->setCalendarPopup(true);
  for (auto [etiqueta, w] : {std::pair{_("Tabla"), static_cast<QWidget*>(cmbTabla)}, {_("Empleado"), cmbEmpleado},
                             {_("Desde"), txtDesde}, {_("Hasta"), txtHasta}, {_("Tipo"), cmbTipus}}) {
    filtros->addWidget(new QLabel(etiqueta, this));
    filtros->addWidget(w);
  }
  l->addLayout(filtros);
  // Made before the grid here, so as a child of the window it would also be freed first; that is
  // why the destructor detaches the grid.
  cdsHistorico = NuevoDataSet(this, "cdsHistorico");
  cdsHistorico->SetKeyFields(QStringLiteral("LLO_ID"));
  cdsHistorico->AddCalcField(QStringLiteral("OPERACION"), TFieldType::ftString, 20);
  cdsHistorico->AddCalcField(QStringLiteral("FICHA"), TFieldType::ftString, 100);
  // Both handlers use catalogo_ and the buttons through `this`, so they must not run after the
  // window's own members are gone; the destructor clears them.
  cdsHistorico->OnCalcFields = [this](TClientDataSet&) { cdsHistoricoCalcFields(); };
  cdsHistorico->AfterScroll = [this](TClientDataSet&) { cdsHistoricoAfterScroll(); };
  gridHistorico = NuevaRejilla(this, "gridHistorico");
  l->addWidget(gridHistorico);

  // Filtrar can throw, and an exception must not leave a slot called by Qt, hence the wrapper here
  // and on the clicks below.
  auto filtrar = [this] { EjecutarProtegido([this] { Filtrar(); }); };
  for (QComboBox* c : {cmbTabla, cmbEmpleado, cmbTipus}) connect(c, &QComboBox::currentIndexChanged, this, filtrar);
  for (QDateEdit* d : {txtDesde, txtHasta}) connect(d, &QDateEdit::dateChanged, this, filtrar);
  connect(gridHistorico, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { bnVisualizarClick(); }); });
  connect(bnVisualizar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { bnVisualizarClick(); }); });
  connect(btnReactivar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnReactivarClick(); }); });
  filtrando_ = false;
  Filtrar();
}

TfrmHistorico_Gestion::~TfrmHistorico_Gestion() {
  // The grid lets go of the rows before they go.
  gridHistorico->SetDataSet(nullptr);
  // catalogo_ is freed when this destructor ends, before the base class frees the child dataset; a
  // handler called in between would work on freed memory.
  cdsHistorico->AfterScroll = nullptr;
  cdsHistorico->OnCalcFields = nullptr;
}

// A change of selection fires the combo's signal and so runs Filtrar; there is no need to call it
// after this. A table that is not in the list leaves the filter as it was.
void TfrmHistorico_Gestion::SeleccionarTabla(int Tabla) {
  const int i = cmbTabla->findData(Tabla);
  if (i >= 0) cmbTabla->setCurrentIndex(i);
}

// Each filter takes two parameters with the same value: the first, given a type by its CAST, tells
// whether the filter is lifted (0, or null for the type), and the second is compared with the
// column. The inner join drops log entries of tables that LO_TAULES does not list, while entries
// without a known employee stay.
QString TfrmHistorico_Gestion::ConsultaHistorico(bool conDescripciones) const {
  // Without the descriptions a null of text type takes their place, so the DESCRIPCION field
  // exists in both forms of the query and the calculation can rely on it.
  const QString descripcion = conDescripciones && !catalogo_->descripciones.isEmpty()
                                  ? catalogo_->descripciones
                                  : QStringLiteral("CAST(NULL AS VARCHAR(100))");
  // The whole "Hasta" day counts: up to, not including, the next midnight.
  return QStringLiteral(
             "SELECT LLOG.LLO_ID, LLOG.LLO_TIPUS, LLOG.LLO_DATA, T.LTA_ID, T.LTA_DESCRIPCIO, E.EPL_NOMBRE_COMPLETO, "
             "LLOG.LLO_FILA_ID, %1 AS DESCRIPCION "
             "FROM LO_LOG LLOG JOIN LO_TAULES T ON T.LTA_ID = LLOG.LLO_LTA_ID LEFT JOIN AX_EMPLEADOS E ON E.ID = LLOG.LLO_EPL_ID "
             "WHERE LLOG.LLO_DATA >= :DESDE AND LLOG.LLO_DATA < :HASTA "
             "AND (CAST(:LTA_ID AS INTEGER) = 0 OR LLOG.LLO_LTA_ID = :LTA_ID2) "
             "AND (CAST(:EPL_ID AS BIGINT) = 0 OR LLOG.LLO_EPL_ID = :EPL_ID2) "
             "AND (CAST(:TIPUS AS CHAR(1)) IS NULL OR LLOG.LLO_TIPUS = :TIPUS2) "
             "ORDER BY LLOG.LLO_DATA DESC, LLOG.LLO_ID DESC")
      .arg(descripcion);
}

void TfrmHistorico_Gestion::cdsHistoricoCalcFields() {
  TCatalogoVentana& k = *catalogo_;
  // Looking fields up by name at every row would be slow on a long list, so they are found at the
  // first row after each reopen.
  if (!k.tipo) {
    TClientDataSet& ds = *cdsHistorico;
    k.tipo = ds.FieldByName(QStringLiteral("LLO_TIPUS"));
    k.tabla = ds.FieldByName(QStringLiteral("LTA_ID"));
    k.fila = ds.FieldByName(QStringLiteral("LLO_FILA_ID"));
    k.unida = ds.FieldByName(QStringLiteral("DESCRIPCION"));
    k.operacion = ds.FieldByName(QStringLiteral("OPERACION"));
    k.ficha = ds.FieldByName(QStringLiteral("FICHA"));
  }
  const QString t = k.tipo->Value().toString().trimmed();
  // Here H has its own word, and any type other than I, U or H reads as a deletion.
  k.operacion->SetValue(t == QLatin1String("I")   ? k.alta
                        : t == QLatin1String("U") ? k.modificar
                        : t == QLatin1String("H") ? k.ocultar
                                                  : k.baja);
  // Null either because the table is not described inside the query or because its subquery gave
  // nothing for this row.
  const QVariant unida = k.unida->Value();
  QString texto;
  if (!unida.isNull()) {
    texto = unida.toString().left(100);
  } else {
    const int tabla = k.tabla->Value().toInt();
    const qint64 fila = k.fila->Value().toLongLong();
    const auto c = k.tablas.find(tabla);
    if (c != k.tablas.end() && k.descriptor && !k.unidas.count(tabla))
      texto = k.descriptor->Describir(tabla, c->second, fila);
    else
      texto = QString::number(fila);  // a row gone or without words: its key
  }
  k.ficha->SetValue(texto);
}

void TfrmHistorico_Gestion::Filtrar() {
  // Also ends the calls that come while a reading is under way.
  if (filtrando_) return;
  // Put back on the way out, by exception too, so that a failed reading does not leave the filters
  // dead.
  QScopedValueRollback<bool> quieto(filtrando_, true);
  TRelojEspera reloj;
  const int tabla = cmbTabla->currentData().toInt();
  const qint64 empleado = cmbEmpleado->currentData().toLongLong();
  const QString tipo = cmbTipus->currentData().toString();
  // An empty type is sent as a null of text type, which the query reads as all types.
  const QVariant tipoV = tipo.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(tipo);
  // Half-open range: with Desde on the 3rd and Hasta on the 10th it runs from the 3rd at 00:00 up
  // to, not including, the 11th at 00:00, eight full days. An entry of the 10th at 23:59 is in.
  const QDateTime desde(txtDesde->date(), QTime(0, 0)), hasta(txtHasta->date().addDays(1), QTime(0, 0));
  // Runs once, or twice at most: the second round leaves the descriptions out of the query, and a
  // failure there is thrown.
  for (;;) {
    // The rows of tables not described inside the query are described in one round trip a table.
    catalogo_->descriptor = std::make_unique<TDescriptorFilas>();
    // Has to come before the dataset is opened, since the calculated FICHA asks the descriptor for
    // these texts. Only the dates and the table narrow the preload; employee and type do not, so
    // it may read more rows than the list shows.
    for (const auto& [id, c] : catalogo_->tablas)
      if ((tabla == 0 || tabla == id) && (sinDescripcionesUnidas_ || !catalogo_->unidas.count(id)))
        catalogo_->descriptor->Precargar(id, c, desde, hasta);
    // The text can differ from that of the round before, so it is set first and the parameters are
    // filled after it.
    cdsHistorico->SetCommandText(ConsultaHistorico(!sinDescripcionesUnidas_));
    cdsHistorico->ParamByName(QStringLiteral("DESDE")).SetValue(desde);
    cdsHistorico->ParamByName(QStringLiteral("HASTA")).SetValue(hasta);
    cdsHistorico->ParamByName(QStringLiteral("LTA_ID")).SetValue(tabla);
    cdsHistorico->ParamByName(QStringLiteral("LTA_ID2")).SetValue(tabla);
    cdsHistorico->ParamByName(QStringLiteral("EPL_ID")).SetValue(empleado);
    cdsHistorico->ParamByName(QStringLiteral("EPL_ID2")).SetValue(empleado);
    cdsHistorico->ParamByName(QStringLiteral("TIPUS")).SetValue(tipoV);
    cdsHistorico->ParamByName(QStringLiteral("TIPUS2")).SetValue(tipoV);
    // The fields are found again at the first row (a reopen may build them anew).
    catalogo_->tipo = nullptr;
    catalogo_->alta = _("Alta");
    catalogo_->modificar = _("Modificar");
    catalogo_->ocultar = _("Ocultar");
    catalogo_->baja = _("Baja");
    try {
      Reabrir(cdsHistorico);
      break;
    } catch (const EDatabaseError&) {
      // A catalogue query that fails inside the list must not lose the list: without them.
      if (sinDescripcionesUnidas_ || catalogo_->unidas.empty()) throw;
      // Nothing lowers it again, so later filter changes in this window do not repeat the query
      // that failed. When it was already raised, or no table was described inside the query, the
      // error has another cause and is passed on.
      sinDescripcionesUnidas_ = true;
    }
  }
  // Only at the first successful reading; the captions and the grid's dataset are kept from then
  // on.
  if (!gridHistorico->DataSet()) {
    Columnas(cdsHistorico, {{"LLO_DATA", _("Fecha")}, {"OPERACION", _("Operación")}, {"LTA_DESCRIPCIO", _("Tabla")},
                            {"EPL_NOMBRE_COMPLETO", _("Empleado")}, {"FICHA", _("Ficha")}});
    cdsHistorico->FieldByName(QStringLiteral("LLO_DATA"))->SetDisplayFormat(QString::fromLatin1(kFormatoFecha));
    gridHistorico->SetDataSet(cdsHistorico);
    gridHistorico->MoverColumna(QStringLiteral("OPERACION"), 1);
  }
  // Lowered by hand ahead of the rollback, because cdsHistoricoAfterScroll returns at once while
  // it is up and the buttons would not be set for the new rows.
  filtrando_ = false;
  cdsHistoricoAfterScroll();
}

// `fila` counts from 0 while RecNo counts from 1, which is why the callers subtract 1.
int TfrmHistorico_Gestion::TablaFila(int fila) const {
  return int(VariantAEntero(cdsHistorico->ValueAt(fila, cdsHistorico->FieldByName(QStringLiteral("LTA_ID"))->Index()), 0));
}
qint64 TfrmHistorico_Gestion::ClaveFila(int fila) const {
  return VariantAEntero(cdsHistorico->ValueAt(fila, cdsHistorico->FieldByName(QStringLiteral("LLO_FILA_ID"))->Index()), 0);
}
// Trimmed so that it compares equal to a single letter even if the column comes padded.
QString TfrmHistorico_Gestion::TipoFila(int fila) const {
  return cdsHistorico->ValueAt(fila, cdsHistorico->FieldByName(QStringLiteral("LLO_TIPUS"))->Index()).toString().trimmed();
}

void TfrmHistorico_Gestion::cdsHistoricoAfterScroll() {
  if (filtrando_) return;  // Filtrar sets the buttons once the rows are in
  // A closed dataset gives -1, and so does record number 0; both buttons are then disabled.
  const int r = cdsHistorico->Active() ? cdsHistorico->RecNo() - 1 : -1;
  bool visible = false;
  if (r >= 0) {
    const auto c = catalogo_->tablas.find(TablaFila(r));
    // Takes the catalogue read on creation, which saves a read of LO_TAULES at each move.
    // ClaveFicha may still run the table's key query, so a move can cost one trip to the server.
    visible = c != catalogo_->tablas.end() && ClaveFicha(c->second, ClaveFila(r)) != 0;
  }
  bnVisualizar->setEnabled(visible);
  // Only an entry that logs a hiding can be undone, so the other types leave the button off.
  btnReactivar->setEnabled(r >= 0 && TipoFila(r) == QLatin1String("H"));
}

// Also reached by activating a grid row, when the button may be disabled; VisualizarHistorico
// looks for the key again itself and opens nothing when it is 0.
void TfrmHistorico_Gestion::bnVisualizarClick() {
  const int r = cdsHistorico->Active() ? cdsHistorico->RecNo() - 1 : -1;
  if (r >= 0) VisualizarHistorico(this, TablaFila(r), ClaveFila(r));
}

void TfrmHistorico_Gestion::btnReactivarClick() {
  const int r = cdsHistorico->Active() ? cdsHistorico->RecNo() - 1 : -1;
  // Tested again here rather than left to the state of the button. The order is type, right, then
  // question, so the user is not asked to confirm something that would be refused.
  if (r < 0 || TipoFila(r) != QLatin1String("H")) return;
  // Bringing a record back changes it: the modify right of this viewer's action, asked now.
  if (!TieneDerechoModificar(QStringLiteral("actAux_HistoricoAccesos"), true)) return;
  if (!Confirmar(_("¿ Desea reactivar la Ficha seleccionada ?"))) return;
  {
    // Ended before the list is read again, so that the list sees the change.
    QSqlQuery q(Cn());
    q.prepare(QStringLiteral("EXECUTE PROCEDURE LO_REACTIVAR(:LTA_ID, :FILA_ID)"));
    // The procedure receives the table and the row that were logged, not the number of the log
    // entry.
    q.bindValue(QStringLiteral(":LTA_ID"), TablaFila(r));
    q.bindValue(QStringLiteral(":FILA_ID"), ClaveFila(r));
    // Throws on failure, so neither the notice nor the new reading below takes place.
    if (!q.exec()) FalloConsulta(q);
  }
  MostrarAviso(_("Ficha reactivada"));
  Filtrar();
}

// ---- Login history ------------------------------------------------------------------------------

TfrmHistorico_Sesiones::TfrmHistorico_Sesiones(QWidget* owner) : QWidget(owner) {
  TRelojEspera reloj;
  // As in the change browser: up until the filters are ready, down just before the first reading.
  filtrando_ = true;
  setObjectName(QStringLiteral("frmHistorico_Sesiones"));
  setWindowTitle(_("Histórico de Accesos"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(BarraCerrar(this));
  auto* filtros = new QHBoxLayout;
  cmbOptica = new QComboBox(this);
  cmbOptica->setObjectName(QStringLiteral("cmbOptica"));
  cmbOptica->addItem(_("(Todas)"), 0);
  QSqlQuery q(Cn());
  if (q.exec(QStringLiteral("SELECT ID, EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE COALESCE(EMP_OCULTO, 0) = 0 "
                            "ORDER BY EMP_NOMBRE_COMERCIAL")))
    while (q.next()) cmbOptica->addItem(q.value(1).toString(), q.value(0).toLongLong());
  // Starts on the current shop; one marked hidden is not in the list, and the choice then stays on
  // "(Todas)".
  if (int i = cmbOptica->findData(IdOptica); i >= 0) cmbOptica->setCurrentIndex(i);
  cmbEmpleado = new QComboBox(this);
  cmbEmpleado->setObjectName(QStringLiteral("cmbEmpleado"));
  LlenarEmpleados(cmbEmpleado);
  cmbTipus = new QComboBox(this);
  cmbTipus->setObjectName(QStringLiteral("cmbTipus"));
  // These items carry no data: Filtrar goes by their position, so their order must not change on
  // its own.
  cmbTipus->addItems({_("(Todos)"), _("Éxitos"), _("Fallos")});
  const QDate hoy = QDate::currentDate();
  txtDesde = new QDateEdit(hoy.addDays(-7), this);
  txtDesde->setObjectName(QStringLiteral("txtDesde"));
  txtDesde->setCalendarPopup(true);
  txtHasta = new QDateEdit(hoy, this);
  txtHasta->setObjectName(QStringLiteral("txtHasta"));
  txtHasta->setCalendarPopup(true);
  for (auto [etiqueta, w] : {std::pair{_("Óptica"), static_cast<QWidget*>(cmbOptica)}, {_("Empleado"), cmbEmpleado},
                             {_("Desde"), txtDesde}, {_("Hasta"), txtHasta}, {_("Tipo"), cmbTipus}}) {
    filtros->addWidget(new QLabel(etiqueta, this));
    filtros->addWidget(w);
  }
  l->addLayout(filtros);
  // The grid is made before its dataset, so that it goes first when the window is freed.
  gridResultats = NuevaRejilla(this, "gridResultats");
  cdsResultats = NuevoDataSet(this, "cdsResultats");
  cdsResultats->SetKeyFields(QStringLiteral("LSE_ID"));
  // Set once, since only the parameters change between readings. For EXITO and FALLO a 1 lifts the
  // condition, while a 0 demands that the column be 0 or null.
  cdsResultats->SetCommandText(QStringLiteral(
      "SELECT S.LSE_ID, O.EMP_NOMBRE_COMERCIAL, S.LSE_INICIO, S.LSE_FINAL, E.EPL_NOMBRE_COMPLETO, S.LSE_ESTACION, "
      "S.LSE_EXITO, S.LSE_FALLO, S.LSE_LOGIN FROM LO_SESIONES S "
      "LEFT JOIN AX_EMPLEADOS E ON E.ID = S.LSE_EPL_ID LEFT JOIN AX_EMPRESAS O ON O.ID = S.LSE_EMP_ID "
      "WHERE S.LSE_INICIO >= :DESDE AND S.LSE_INICIO < :HASTA "
      "AND (CAST(:EMP_ID AS BIGINT) = 0 OR S.LSE_EMP_ID = :EMP_ID2) "
      "AND (CAST(:EPL_ID AS BIGINT) = 0 OR S.LSE_EPL_ID = :EPL_ID2) "
      "AND (CAST(:EXITO AS INTEGER) = 1 OR COALESCE(S.LSE_EXITO, 0) = :EXITO2) "
      "AND (CAST(:FALLO AS INTEGER) = 1 OR COALESCE(S.LSE_FALLO, 0) = :FALLO2) "
      "ORDER BY S.LSE_INICIO DESC, S.LSE_ID DESC"));
  l->addWidget(gridResultats);
  auto filtrar = [this] { EjecutarProtegido([this] { Filtrar(); }); };
  for (QComboBox* c : {cmbOptica, cmbEmpleado, cmbTipus}) connect(c, &QComboBox::currentIndexChanged, this, filtrar);
  for (QDateEdit* d : {txtDesde, txtHasta}) connect(d, &QDateEdit::dateChanged, this, filtrar);
  filtrando_ = false;
  Filtrar();
}

void TfrmHistorico_Sesiones::Filtrar() {
  if (filtrando_) return;
  QScopedValueRollback<bool> quieto(filtrando_, true);
  TRelojEspera reloj;
  const int tipo = cmbTipus->currentIndex();
  const int exito = tipo == 2 ? 0 : 1, fallo = tipo == 1 ? 0 : 1;
  const qint64 optica = cmbOptica->currentData().toLongLong(), empleado = cmbEmpleado->currentData().toLongLong();
  cdsResultats->ParamByName(QStringLiteral("DESDE")).SetValue(QDateTime(txtDesde->date(), QTime(0, 0)));
  cdsResultats->ParamByName(QStringLiteral("HASTA")).SetValue(QDateTime(txtHasta->date().addDays(1), QTime(0, 0)));
  cdsResultats->ParamByName(QStringLiteral("EMP_ID")).SetValue(optica);
  cdsResultats->ParamByName(QStringLiteral("EMP_ID2")).SetValue(optica);
  cdsResultats->ParamByName(QStringLiteral("EPL_ID")).SetValue(empleado);
  cdsResultats->ParamByName(QStringLiteral("EPL_ID2")).SetValue(empleado);
  cdsResultats->ParamByName(QStringLiteral("EXITO")).SetValue(exito);
  cdsResultats->ParamByName(QStringLiteral("EXITO2")).SetValue(exito);
  cdsResultats->ParamByName(QStringLiteral("FALLO")).SetValue(fallo);
  cdsResultats->ParamByName(QStringLiteral("FALLO2")).SetValue(fallo);
  Reabrir(cdsResultats);
  // What follows prepares the grid and is needed once; later readings only bring new rows.
  if (gridResultats->DataSet()) return;
  Columnas(cdsResultats, {{"EMP_NOMBRE_COMERCIAL", _("Óptica")}, {"LSE_INICIO", _("Fecha")}, {"EPL_NOMBRE_COMPLETO", _("Empleado")},
                          {"LSE_ESTACION", _("Estación")}, {"LSE_EXITO", _("Éxito")}, {"LSE_FALLO", _("Fallo")},
                          {"LSE_LOGIN", _("Login")}});
  cdsResultats->FieldByName(QStringLiteral("LSE_INICIO"))->SetDisplayFormat(QString::fromLatin1(kFormatoFecha));
  gridResultats->SetCasilla(QStringLiteral("LSE_EXITO"));
  gridResultats->SetCasilla(QStringLiteral("LSE_FALLO"));
  gridResultats->SetDataSet(cdsResultats);
  // Failed logins white on red; a selected row keeps the selection's colours.
  const int fallos = cdsResultats->FieldByName(QStringLiteral("LSE_FALLO"))->Index();
  gridResultats->Modelo()->AlColorear = [this, fallos](int fila, int, QColor& fondo, QColor& texto) {
    const bool fallida = VariantAEntero(cdsResultats->ValueAt(fila, fallos), 0) == 1;
    // Both colours are set for every row, so a row that did not fail is given white and black
    // explicitly.
    fondo = fallida ? QColor(Qt::red) : QColor(Qt::white);
    texto = fallida ? QColor(Qt::white) : QColor(Qt::black);
  };
}
