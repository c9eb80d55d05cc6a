/*
 * Brings the rows of a newer price-list file into the main database inside one transaction, behind
 * a modal progress window. Ejecutar shows the window, the first show event queues Importar, and
 * Importar opens both connections, reads the file's date and row count, and copies when the
 * installation has no date or an older one. The copy registers the file's keys, runs the preparing
 * procedure, then works through an ordered table of steps that puts suppliers and brands before
 * the rows filtered by supplier. LeerCabecera has to run before Copiar, which hands the date it
 * stored to that procedure. A refused row undoes the whole copy, and the failure is then noted in
 * a separate transaction on the same connection.
 */
#include "products/Tarifas_Actualizar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

#include "dataset/ClientDataSet.h"
#include "frame/data/Conexion.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/IniFile.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "products/Tarifas.h"

namespace {

// Source tables counted for the progress bar, in the order they are copied.
const char* const kTablasOrigen[] = {"PR_PROVEEDORES", "PR_MARCAS",          "TA_LENT_MARCAS",    "TA_CRIS_MARCAS",
                                     "TA_CRIS_TARIFA", "TA_CRIS_SUPLEMENTOS", "TA_CRIS_SUP_X_MAR", "TA_LENT_PRODUCTOS"};

// The current row of a source query, its columns found by name once per query: the driver
// answers a column asked by name by reading the table's description from the server again,
// several statements for every value.
class TFila {
 public:
  // The query must already be executed, because the column layout is taken from it here, and it
  // must outlive this object, which keeps a reference. Values follow the query's cursor, so one
  // TFila serves the whole loop.
  explicit TFila(const QSqlQuery& q) : q_(q), registro_(q.record()) {}
  QVariant operator()(const char* columna) const {
    auto it = posiciones_.constFind(columna);
    // A column that is not in the result is cached as -1 too, and reads as an invalid QVariant
    // instead of raising an error.
    if (it == posiciones_.constEnd()) it = posiciones_.insert(columna, registro_.indexOf(QLatin1String(columna)));
    return *it >= 0 ? q_.value(*it) : QVariant();
  }

 private:
  const QSqlQuery& q_;
  const QSqlRecord registro_;
  // Mutable because the const lookup fills it. The same name at two addresses merely takes two
  // entries with the same position.
  mutable QHash<const char*, int> posiciones_;  // keyed by the literal's address
};

// One step of the copy: every row of `origen` runs `destino` with the values `valores` picks,
// when `escribir` (if given) allows the row.
struct TPaso {
  const char* tabla;  // what refuses a row, for the message
  const char* origen;
  // Takes positional parameters, so the list from `valores` must have the same length and order as
  // its question marks.
  const char* destino;
  // The first value must be the row's key: it is what gets reported when the server refuses the
  // row.
  std::function<QVariantList(const TFila&)> valores;
  // Left empty, it lets all rows of the step through.
  std::function<bool(const TFila&)> escribir;
};
}  // namespace

// ---- TImportacionTarifas

bool TImportacionTarifas::LeerCabecera(QString* error) {
  QSqlQuery q(origen_);
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("select first 1 CFG_FECHA_DISTRIBUCION from AX_CONFIG"))) {
    if (error) *error = MensajeServidor(q.lastError());
    return false;
  }
  // An empty AX_CONFIG or a null date gives an invalid date, not an error; Importar then imports
  // the file just when the installation has no date either.
  fecha_ = q.next() ? q.value(0).toDateTime() : QDateTime();
  // Starts from zero so that a second call does not add to the first one's count.
  total_ = 0;
  for (const char* tabla : kTablasOrigen) {
    // Table names are the program's own constants.
    if (!q.exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(tabla))) || !q.next()) {
      if (error) *error = MensajeServidor(q.lastError());
      return false;
    }
    // Counts whole tables, including rows the supplier filter will later skip. The copy counts
    // skipped rows as well, so the bar still reaches its end.
    total_ += q.value(0).toInt();
  }
  return true;
}

bool TImportacionTarifas::Copiar(QString* error) {
  visitados_ = 0;
  // The transaction covers the main database alone; the price-list file is just read.
  if (!destino_.transaction()) {
    if (error) *error = destino_.lastError().text();
    return false;
  }
  // The commit is tried once all the steps have succeeded; a failed commit falls through to the
  // rollback like a failed step.
  if (CopiarEnTransaccion(error) && destino_.commit()) return true;
  // Fills in a message only where the failing step left none, so the caller should pass an empty
  // string. It is read before the rollback, which could replace the connection's last error.
  if (error && error->isEmpty()) *error = destino_.lastError().text();
  destino_.rollback();
  return false;
}

// The file's keys with the supplier of each row, for PR_Tarifas_IniImportacio to free exactly
// the rows the file brings (a key of the file may be held by a row of another brand today).
bool TImportacionTarifas::CargarClaves(QString* error) {
  // Each query gives a key and its supplier. The three brand tables share type 2 because they all
  // end up in PR_Tarifas_ActMarca. The left joins keep a row whose parent is absent, with a null
  // supplier. Type 6 multiplies by 100 just as the copy does when it writes LEN_ID, and the two
  // must stay in step.
  static const struct { int tipo; const char* sql; } kClaves[] = {
      {1, "select ID, ID from PR_PROVEEDORES"},
      {2, "select MAR_ID, MAR_PRV_ID from PR_MARCAS"},
      {2, "select MAR_ID, MAR_PRV_ID from TA_LENT_MARCAS"},
      {2, "select MAR_ID, MAR_PRV_ID from TA_CRIS_MARCAS"},
      {3, "select T.ID, M.MAR_PRV_ID from TA_CRIS_TARIFA T left join TA_CRIS_MARCAS M on M.MAR_ID = T.TCT_MAR_ID"},
      {4, "select ID, TCS_PRV_ID from TA_CRIS_SUPLEMENTOS"},
      {5, "select X.SXP_ID, S.TCS_PRV_ID from TA_CRIS_SUP_X_MAR X left join TA_CRIS_SUPLEMENTOS S on S.ID = X.SXP_TCS_ID"},
      {6, "select TLE_ID * 100, TLE_PRV_ID from TA_LENT_PRODUCTOS"},
  };
  // The keys go in blocks of kLote rows per statement: one statement per key took half as long
  // as the copy itself. The block's variables are written ": X" so that Qt does not take them
  // for named placeholders.
  constexpr int kLote = 100;
  QString cabecera, cuerpo;
  for (int i = 0; i < kLote; ++i) {
    // For i = 0 this adds "I0 BIGINT = ?, P0 BIGINT = ?", and for i = 1 the same with a leading
    // comma. With T in front, the full block has 1 + 2 * 100 = 201 parameters.
    cabecera += QStringLiteral("%1I%2 BIGINT = ?, P%2 BIGINT = ?").arg(i ? QStringLiteral(", ") : QString()).arg(i);
    cuerpo += QStringLiteral("INSERT INTO PR_TARIFAS_CLAVES (TIPO, ID, PRV_ID) VALUES (: T, : I%1, : P%1); ").arg(i);
  }
  QSqlQuery lote(destino_), ins(destino_);
  if (!lote.prepare(QStringLiteral("EXECUTE BLOCK (T SMALLINT = ?, %1) AS BEGIN %2END").arg(cabecera, cuerpo)) ||
      !ins.prepare(QStringLiteral("insert into PR_TARIFAS_CLAVES (TIPO, ID, PRV_ID) values (?, ?, ?)"))) {
    if (error) *error = MensajeServidor(lote.lastError().isValid() ? lote.lastError() : ins.lastError());
    return false;
  }
  for (const auto& c : kClaves) {
    QSqlQuery q(origen_);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(c.sql))) {
      if (error) *error = MensajeServidor(q.lastError());
      return false;
    }
    int enLote = 0;
    // The type is bound once per list and stays for all its blocks, since the row loop rebinds
    // positions from 1 upwards.
    lote.bindValue(0, c.tipo);
    bool hay = q.next();
    while (hay) {
      // Row k of the block takes positions 1 + 2k and 2 + 2k: row 0 uses 1 and 2, row 99 uses 199
      // and 200.
      lote.bindValue(1 + 2 * enLote, q.value(0));
      lote.bindValue(2 + 2 * enLote, q.value(1));
      ++enLote;
      // Reads ahead before the block is tested, so the last row is recognised while its values are
      // still bound. With 250 rows, two blocks run and 50 rows go singly; with exactly 100, one
      // block runs and nothing is left over; an empty table skips the loop.
      hay = q.next();
      if (enLote == kLote) {
        if (!lote.exec()) {
          if (error) *error = MensajeServidor(lote.lastError());
          return false;
        }
        enLote = 0;
      } else if (!hay) {
        // The rest, fewer than a block, one by one (values still bound in the block).
        for (int i = 0; i < enLote; ++i) {
          ins.bindValue(0, c.tipo);
          ins.bindValue(1, lote.boundValue(1 + 2 * i));
          ins.bindValue(2, lote.boundValue(2 + 2 * i));
          if (!ins.exec()) {
            if (error) *error = MensajeServidor(ins.lastError());
            return false;
          }
        }
      }
    }
  }
  return true;
}

bool TImportacionTarifas::CopiarEnTransaccion(QString* error) {
  // Cleared so that a failure outside the row loop leaves no table name, and Importar then shows
  // the server's message without blaming a row.
  tablaRechazo_.clear();
  claveRechazo_ = QVariant();
  // Binds by position and runs an already prepared query; the old bindings are overwritten on each
  // call, so one query can serve all rows of a step.
  auto ejecutar = [&](QSqlQuery& q, const QVariantList& valores) {
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (q.exec()) return true;
    if (error) *error = MensajeServidor(q.lastError());
    return false;
  };
  // The keys have to be in place before PR_Tarifas_IniImportacio runs, since it uses them to
  // decide which rows to free. Both belong to the same transaction, so a later failure takes them
  // back too.
  if (!CargarClaves(error)) return false;
  {
    QSqlQuery ini(destino_);
    if (!ini.prepare(QStringLiteral("execute procedure PR_Tarifas_IniImportacio(?)")) ||
        !ejecutar(ini, {fecha_.isValid() ? QVariant(fecha_) : QVariant(QMetaType(QMetaType::QDateTime))})) {
      // A failed execution has already filled the message; an empty one here means that the
      // prepare failed.
      if (error && error->isEmpty()) *error = MensajeServidor(ini.lastError());
      return false;
    }
  }

  std::set<qint64> habilitados;  // suppliers whose lists are updated, read once suppliers are in
  auto leerHabilitados = [&]() {
    QSqlQuery q(destino_);
    q.setForwardOnly(true);
    // The flag is read from the main database, not from the file. Running on the copy's own
    // connection, the query also sees supplier rows written earlier in this transaction.
    if (!q.exec(QStringLiteral("select ID from PR_PROVEEDORES where PRV_ACTUALIZAR_TARIFA = 1"))) {
      if (error) *error = MensajeServidor(q.lastError());
      return false;
    }
    while (q.next()) habilitados.insert(q.value(0).toLongLong());
    return true;
  };
  auto proveedor = [&](const char* columna) {
    // Holds the set by reference because the step table is built while the set is still empty; a
    // copy would reject all rows.
    return [&habilitados, columna](const TFila& r) {
      const QVariant v = r(columna);
      // A null supplier, as the left joins give for a row without its parent, is refused, so such
      // a row is skipped and does not stop the import.
      return !v.isNull() && habilitados.count(v.toLongLong()) > 0;
    };
  };
  auto v = [](const TFila& r, const char* c) { return r(c); };
  const QVariant nulo;

  // The order matters: suppliers, then the three brand sources, then the rows that refer to them.
  // The first four steps have no filter, the last four take just the enabled suppliers. Adding or
  // moving a step among the first four also changes the index tested in the loop below.
  const std::vector<TPaso> pasos = {
      {"PR_Tarifas_ActProveedor", "select ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_TARIFA_EN_POSITIVO from PR_PROVEEDORES order by ID",
       "execute procedure PR_Tarifas_ActProveedor(?, ?, ?, ?)",
       [&](const TFila& r) {
         return QVariantList{v(r, "ID"), v(r, "PRV_NOMBRE_COMERCIAL"), v(r, "PRV_RAZON_SOCIAL"),
                             v(r, "PRV_TARIFA_EN_POSITIVO")};
       },
       {}},
      {"PR_Tarifas_ActMarca", "select MAR_ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_REF_FABRICANTE, MAR_COMENTARIOS "
       "from PR_MARCAS order by MAR_ID",
       "execute procedure PR_Tarifas_ActMarca(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       [&](const TFila& r) {
         // The procedure takes 17 values for all three brand sources. This one fills the first six
         // and the last, with ten nulls between them for details that PR_MARCAS is not asked for.
         return QVariantList{v(r, "MAR_ID"), v(r, "MAR_PRV_ID"), v(r, "MAR_PRG_ID"), v(r, "MAR_PRS_ID"),
                             v(r, "MAR_MARCA"), v(r, "MAR_REF_FABRICANTE"), nulo, nulo, nulo, nulo, nulo, nulo,
                             nulo, nulo, nulo, nulo, v(r, "MAR_COMENTARIOS")};
       },
       {}},
      {"PR_Tarifas_ActMarca", "select MAR_ID, MAR_PRV_ID, MAR_PRS_ID, MAR_MARCA, MAR_REF_FABRICANTE from TA_LENT_MARCAS order by MAR_ID",
       "execute procedure PR_Tarifas_ActMarca(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       [&](const TFila& r) {
         // The constant 3 stands in the position that PR_MARCAS fills from MAR_PRG_ID, as this
         // query brings no such column; the eleven remaining values are null.
         return QVariantList{v(r, "MAR_ID"), v(r, "MAR_PRV_ID"), 3, v(r, "MAR_PRS_ID"), v(r, "MAR_MARCA"),
                             v(r, "MAR_REF_FABRICANTE"), nulo, nulo, nulo, nulo, nulo, nulo, nulo, nulo, nulo, nulo,
                             nulo};
       },
       {}},
      {"PR_Tarifas_ActMarca", "select * from TA_CRIS_MARCAS order by MAR_ID",
       "execute procedure PR_Tarifas_ActMarca(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       [&](const TFila& r) {
         // Here the third value is the constant 2, and MAR_DESCRIPCION and MAR_PRODUCTO go where
         // the other brand sources send MAR_MARCA and MAR_REF_FABRICANTE.
         return QVariantList{v(r, "MAR_ID"),      v(r, "MAR_PRV_ID"),  2,
                             v(r, "MAR_PRS_ID"),  v(r, "MAR_DESCRIPCION"), v(r, "MAR_PRODUCTO"),
                             v(r, "MAR_LIBRE_1"), v(r, "MAR_LIBRE_2"), v(r, "MAR_LIBRE_3"),
                             v(r, "MAR_PCM_ID"),  v(r, "MAR_PGE_ID"),  v(r, "MAR_PMA_ID"),
                             v(r, "MAR_INDICE"),  v(r, "MAR_ABBE"),    v(r, "MAR_DENSIDAD"),
                             v(r, "MAR_TCS_ID_INCLUIDO"), nulo};
       },
       {}},
      {"PR_CRIS_TARIFA", "select T.*, M.MAR_PRV_ID from TA_CRIS_TARIFA T left join TA_CRIS_MARCAS M on M.MAR_ID = T.TCT_MAR_ID "
       "order by T.ID",
       "insert into PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_RAN_ID, TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, "
       "TAR_ESF_HASTA, TAR_ADI_DESDE, TAR_ADI_HASTA, TAR_DIA_DESDE, TAR_DIA_HASTA, TAR_PVO, TAR_PVP, TAR_IVA, "
       "TAR_GRUPO, TAR_GRUPO_COL, TAR_GRUPO_FILA) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       [&](const TFila& r) {
         // The joined MAR_PRV_ID is not among the values: it is selected for the filter, because
         // the price row itself has no supplier column to test.
         return QVariantList{v(r, "ID"),            v(r, "TCT_MAR_ID"),    v(r, "TCT_TRA_ID"),
                             v(r, "TCT_CIL_DESDE"), v(r, "TCT_CIL_HASTA"), v(r, "TCT_ESF_DESDE"),
                             v(r, "TCT_ESF_HASTA"), v(r, "TCT_ADI_DESDE"), v(r, "TCT_ADI_HASTA"),
                             v(r, "TCT_DIA_DESDE"), v(r, "TCT_DIA_HASTA"), v(r, "TCT_PVO"),
                             v(r, "TCT_PVP"),       v(r, "TCT_IVA"),       v(r, "TCT_GRUPO"),
                             v(r, "TCT_GRUPO_COL"), v(r, "TCT_GRUPO_FILA")};
       },
       proveedor("MAR_PRV_ID")},
      {"PR_CRIS_SUPLEMENTOS", "select * from TA_CRIS_SUPLEMENTOS order by ID",
       "insert into PR_CRIS_SUPLEMENTOS (SUP_ID, SUP_PRV_ID, SUP_SUPLEMENTO, SUP_DESCRIPCION, SUP_SUT_ID, SUP_PVO, "
       "SUP_PVP, SUP_PORCENTAJE, SUP_CIL_DESDE, SUP_CIL_HASTA, SUP_LIBRE_1, SUP_LIBRE_2, SUP_LIBRE_3) "
       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       [&](const TFila& r) {
         return QVariantList{v(r, "ID"),          v(r, "TCS_PRV_ID"),     v(r, "TCS_SUPLEMENTO"),
                             v(r, "TCS_DESCRIPCION"), v(r, "TCS_SUT_ID"), v(r, "TCS_PVO"),
                             v(r, "TCS_PVP"),     v(r, "TCS_PORCENTAJE"), v(r, "TCS_CIL_DESDE"),
                             v(r, "TCS_CIL_HASTA"), v(r, "TCS_LIBRE_1"),  v(r, "TCS_LIBRE_2"),
                             v(r, "TCS_LIBRE_3")};
       },
       proveedor("TCS_PRV_ID")},
      {"PR_CRIS_SUP_X_MAR", "select X.*, S.TCS_PRV_ID from TA_CRIS_SUP_X_MAR X left join TA_CRIS_SUPLEMENTOS S on S.ID = X.SXP_TCS_ID "
       "order by X.SXP_ID",
       "insert into PR_CRIS_SUP_X_MAR (SXP_ID, SXP_MAR_ID, SXP_SUP_ID, SXP_PVO, SXP_PVP, SXP_PORCENTAJE) "
       "values (?, ?, ?, ?, ?, ?)",
       [&](const TFila& r) {
         // The supplier tested for these rows is that of the supplement, not that of the brand,
         // matching the key list of type 5.
         return QVariantList{v(r, "SXP_ID"),  v(r, "SXP_MAR_ID"), v(r, "SXP_TCS_ID"),
                             v(r, "SXP_PVO"), v(r, "SXP_PVP"),    v(r, "SXP_PORCENTAJE")};
       },
       proveedor("TCS_PRV_ID")},
      {"PR_LENT_PRODUCTOS", "select * from TA_LENT_PRODUCTOS order by TLE_ID",
       "insert into PR_LENT_PRODUCTOS (LEN_ID, LEN_PRV_ID, LEN_PRS_ID, LEN_MAR_ID, LEN_NOMBRE, LEN_REF_FABRICANTE, "
       "LEN_CODIGO_BARRAS, LEN_FAMILIA, LEN_UNIDADES, LEN_COLOR, LEN_EJE, LEN_CILINDRO, LEN_ESFERA, LEN_ADICION, "
       "LEN_CURVA_BASE, LEN_ZONA_OPTICA, LEN_INT_ID, LEN_DIAMETRO, LEN_ESPESOR, LEN_HIDRATACION, LEN_DESHECHABLE, "
       "LEN_PVP) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       [&](const TFila& r) {
         // A file key of 1234 becomes LEN_ID 123400. Converting to a 64-bit integer first keeps
         // the product from overflowing 32 bits.
         return QVariantList{v(r, "TLE_ID").toLongLong() * 100, v(r, "TLE_PRV_ID"), v(r, "TLE_PRS_ID"),
                             v(r, "TLE_MAR_ID"),       v(r, "TLE_NOMBRE"),        v(r, "TLE_REF_FABRICANTE"),
                             v(r, "TLE_CODIGO_BARRAS"), v(r, "TLE_FAMILIA"),      v(r, "TLE_UNIDADES"),
                             v(r, "TLE_COLOR"),        v(r, "TLE_EJE"),           v(r, "TLE_CILINDRO"),
                             v(r, "TLE_ESFERA"),       v(r, "TLE_ADICION"),       v(r, "TLE_CURVA_BASE"),
                             v(r, "TLE_ZONA_OPTICA"),  v(r, "TLE_TLR_ID"),        v(r, "TLE_DIAMETRO"),
                             v(r, "TLE_ESPESOR"),      v(r, "TLE_HIDRATACION"),   v(r, "TLE_DESHECHABLE"),
                             v(r, "TLE_PVP")};
       },
       proveedor("TLE_PRV_ID")},
  };

  for (size_t i = 0; i < pasos.size(); ++i) {
    const TPaso& paso = pasos[i];
    // Index 4 is the first filtered step. Read any earlier, the set would miss suppliers that the
    // first step has just added.
    if (i == 4 && !leerHabilitados()) return false;  // suppliers and brands are in by now
    QSqlQuery origen(origen_);
    origen.setForwardOnly(true);
    // Asks the driver for decimals as text, so prices and dioptres do not pass through a double.
    // It must be set before the query runs.
    origen.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!origen.exec(QString::fromLatin1(paso.origen))) {
      if (error) *error = MensajeServidor(origen.lastError());
      return false;
    }
    QSqlQuery destino(destino_);
    if (!destino.prepare(QString::fromLatin1(paso.destino))) {
      if (error) *error = MensajeServidor(destino.lastError());
      return false;
    }
    // Created after the query has run, when its columns are known, and once per step so that the
    // name lookup is shared by all rows.
    const TFila fila(origen);
    while (origen.next()) {
      if (!paso.escribir || paso.escribir(fila)) {
        const QVariantList valores = paso.valores(fila);
        if (!ejecutar(destino, valores)) {
          // Records which target refused the row and its key, for Importar's message. The loop
          // stops here and Copiar rolls everything back.
          tablaRechazo_ = QString::fromLatin1(paso.tabla);
          claveRechazo_ = valores.value(0);
          return false;
        }
      }
      // Skipped rows count as well, to keep pace with the total from LeerCabecera.
      ++visitados_;
      if (progreso) progreso(visitados_);
    }
    // next() returns false both at the end and on a read error. Without this test, a broken read
    // would be committed as a complete list.
    if (origen.lastError().isValid()) {
      if (error) *error = MensajeServidor(origen.lastError());
      return false;
    }
  }
  // This distribution is in: earlier failures are history.
  QSqlQuery limpiar(destino_);
  // Part of the same transaction, so the history of failures survives if the commit then fails.
  if (!limpiar.exec(QStringLiteral("delete from PR_TARIFAS_FALLIDAS"))) {
    if (error) *error = MensajeServidor(limpiar.lastError());
    return false;
  }
  return true;
}

// ---- TfrmTarifas_Actualizar

TfrmTarifas_Actualizar::TfrmTarifas_Actualizar(TdmTarifas* modulo, QWidget* owner) : QDialog(owner), modulo_(modulo) {
  setObjectName(QStringLiteral("frmTarifas_Actualizar"));
  setWindowTitle(_("Actualizar Tarifas"));
  setModal(true);
  auto* lay = new QVBoxLayout(this);
  auto* grupo = new QGroupBox(_("Estado de la Actualización"), this);
  auto* rejilla = new QGridLayout(grupo);
  rejilla->addWidget(new QLabel(_("Productos"), grupo), 0, 0);
  pgbProductos = new QProgressBar(grupo);
  pgbProductos->setObjectName(QStringLiteral("pgbProductos"));
  // An empty range makes the bar show a busy state until Importar knows the number of rows.
  pgbProductos->setRange(0, 0);
  pgbProductos->setValue(0);
  rejilla->addWidget(pgbProductos, 0, 1);
  rejilla->addWidget(new QLabel(_("Operación"), grupo), 1, 0);
  pnlOperacion = new QLabel(_("Actualizando Productos y Tarifas"), grupo);
  pnlOperacion->setObjectName(QStringLiteral("pnlOperacion"));
  pnlOperacion->setFrameShape(QFrame::Panel);
  pnlOperacion->setFrameShadow(QFrame::Sunken);
  rejilla->addWidget(pnlOperacion, 1, 1);
  lay->addWidget(grupo);
  resize(420, 120);
}

TfrmTarifas_Actualizar::~TfrmTarifas_Actualizar() {
  // The connection is closed and its local handle released before the name is removed, because Qt
  // complains when a connection is removed while still in use.
  CerrarCn();
  QSqlDatabase::removeDatabase(NombreConexion);
}

TfrmTarifas_Actualizar::TResultado TfrmTarifas_Actualizar::Ejecutar(TdmTarifas* modulo, QWidget* owner) {
  TfrmTarifas_Actualizar frm(modulo, owner);
  EjecutarModal(&frm);
  return frm.Resultado();
}

void TfrmTarifas_Actualizar::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A window can be shown more than once, for example after being minimised; the flag keeps the
  // import to a single start.
  if (iniciada_) return;
  iniciada_ = true;
  // The zero timer leaves the show event first, so the import starts from the modal loop with the
  // window already on screen.
  QTimer::singleShot(0, this, [this] { Importar(); });
}

void TfrmTarifas_Actualizar::closeEvent(QCloseEvent* e) {
  // Closing is refused during the copy, because the window owns the connection and the progress
  // callback that the copy is using.
  if (enCurso_) e->ignore();
  else QDialog::closeEvent(e);
}

void TfrmTarifas_Actualizar::reject() {
  // Covers the Escape key, which reaches reject() without a close event. Importar ends the window
  // through done(), so this guard does not hold it back.
  if (!enCurso_) QDialog::reject();
}

bool TfrmTarifas_Actualizar::AbrirCn(QString* error) {
  if (QSqlDatabase::contains(NombreConexion) && QSqlDatabase::database(NombreConexion, false).isOpen()) return true;
  // The file name is appended as it is, so the program folder must end with a separator.
  TIniFile ini(modulo_->CarpetaPrograma() + QStringLiteral("Lentora.ini"));
  // The program's account, under the import's role whatever the file says.
  TParametrosConexion p = ParametrosPrograma(ini);
  // Replaces the role after the parameters are read and before the connection opens, since a role
  // applies from the moment of connecting.
  p.rol = QString::fromLatin1(RolActualizacion);
  return AbrirConexion(NombreConexion, p, error);
}

void TfrmTarifas_Actualizar::CerrarCn() {
  if (!QSqlDatabase::contains(NombreConexion)) return;
  QSqlDatabase cn = QSqlDatabase::database(NombreConexion, false);
  if (cn.isOpen()) cn.close();
}

// Keeps the failure of this distribution (after the rollback, in a transaction of its own) and
// returns, when it had failed before, the sentence that says so.
QString TfrmTarifas_Actualizar::AnotarFallo(const QDateTime& fecha, const QString& motivo) {
  // The distribution date is the key of the history, so a file without one leaves no record.
  if (!fecha.isValid()) return QString();
  QSqlDatabase cn = QSqlDatabase::database(NombreConexion, false);
  QString aviso;
  if (!cn.transaction()) return aviso;
  QSqlQuery q(cn);
  q.setForwardOnly(true);
  bool ok = q.prepare(QStringLiteral("select TFA_PRIMER_FALLO, TFA_INTENTOS from PR_TARIFAS_FALLIDAS where TFA_FECHA_DISTRIBUCION = ?"));
  q.bindValue(0, fecha);
  ok = ok && q.exec();
  if (ok && q.next()) {
    const QDateTime primero = q.value(0).toDateTime();
    // This is the count before the present failure: on the third failed start the message speaks
    // of 2 attempts, and the update then raises it to 3.
    const int intentos = q.value(1).toInt();
    aviso = _("Es el mismo fichero de tarifas (distribución del %1) que no se pudo importar en arranques anteriores: "
              "intentos fallidos %2, desde el %3.")
                .arg(fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                .arg(intentos)
                .arg(primero.toString(QStringLiteral("dd/MM/yyyy")));
    // The old values are already in local variables; the cursor is released because the same query
    // object is prepared again.
    q.finish();
    ok = q.prepare(QStringLiteral("update PR_TARIFAS_FALLIDAS set TFA_INTENTOS = TFA_INTENTOS + 1, "
                                  "TFA_ULTIMO_FALLO = CURRENT_TIMESTAMP, TFA_MOTIVO = ? where TFA_FECHA_DISTRIBUCION = ?"));
  } else if (ok) {
    q.finish();
    // Names the reason first and the date second, the same order as the update, so both statements
    // share the bindings below.
    ok = q.prepare(QStringLiteral("insert into PR_TARIFAS_FALLIDAS (TFA_MOTIVO, TFA_FECHA_DISTRIBUCION, TFA_PRIMER_FALLO, "
                                  "TFA_ULTIMO_FALLO, TFA_INTENTOS) values (?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, 1)"));
  }
  if (ok) {
    q.bindValue(0, motivo.left(1000));
    q.bindValue(1, fecha);
    ok = q.exec();
  }
  q.finish();
  if (ok) ok = cn.commit();
  if (!ok) cn.rollback();  // the history is a help for the message; the import's failure stands
  // The sentence is returned even when saving failed, since it rests on what was read before.
  return aviso;
}

bool TfrmTarifas_Actualizar::Importar() {
  // Processing events during the copy can run other code, so a second call while one is under way
  // returns at once.
  if (enCurso_) return false;
  enCurso_ = true;
  iniciada_ = true;
  TRelojEspera reloj;
  // Lets the window paint before the blocking work begins; user input waits in the queue.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  bool importada = false;
  QString error;
  bool abierta = AbrirCn(&error);
  if (abierta && !modulo_->CnTarifas().isOpen()) abierta = modulo_->AbrirCnTarifas(&error);
  std::unique_ptr<TImportacionTarifas> imp;
  if (abierta) {
    imp = std::make_unique<TImportacionTarifas>(modulo_->CnTarifas(), QSqlDatabase::database(NombreConexion, false));
    // From here the flag also means that the header was read, so one branch below handles all
    // failures that come before writing.
    abierta = imp->LeerCabecera(&error);
  }
  if (!abierta) {
    // Nothing was written: the connection or the file could not be read.
    reloj.Soltar();
    // Cleared before the message and done(), so that the window can be closed again.
    enCurso_ = false;
    MostrarError(error);
    CerrarCn();
    done(QDialog::Rejected);
    return false;
  }

  // Before the settings are read at start-up the installation counts as never imported.
  const QDateTime instalada =
      dmData && dmData->Config().Cargada() ? dmData->Config().CFG_TARIFAS_DISTRIBUCION() : QDateTime();
  resultado_ = TResultado::Fallida;
  if (imp->NumRegistros() == 0) {
    // No maker's list in it (the file a new database gets): nothing to record as installed.
    resultado_ = TResultado::SinFilas;
  } else if (!instalada.isValid() || (imp->FechaDistribucion().isValid() && instalada < imp->FechaDistribucion())) {
    // Reached when the installation has no date or one strictly earlier than the file's. Equal
    // dates do not import again, and a file without a date gets here just when the installation
    // has none.
    pgbProductos->setRange(0, imp->NumRegistros());
    pgbProductos->setValue(0);
    imp->progreso = [this](int n) {
      pgbProductos->setValue(n);
      // Events are handled once per 100 rows, which keeps the window repainting without paying
      // that cost on each row.
      if (n % 100 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    importada = imp->Copiar(&error);
    if (importada) {
      resultado_ = TResultado::Importada;
    } else {
      QStringList lineas{_("No se ha podido actualizar la Tarifa."), _("Póngase en contacto con su Servicio Técnico")};
      QString motivo = error;
      if (!imp->TablaRechazo().isEmpty())
        motivo = _("%1 rechaza la fila de clave %2: %3").arg(imp->TablaRechazo(), imp->ClaveRechazo().toString(), error);
      lineas << QString() << motivo;
      // Must follow Copiar, whose rollback has ended the first transaction: the note opens another
      // on the same connection and so outlives the undone copy.
      const QString repetido = AnotarFallo(imp->FechaDistribucion(), motivo);
      if (!repetido.isEmpty()) lineas << QString() << repetido;
      reloj.Soltar();
      MostrarAviso(SaltosLinea(lineas));
      reloj.Retomar();
    }
  }
  // Releases the importer, which works on this window's connection, before that connection is
  // closed.
  imp.reset();
  CerrarCn();
  // The open supplier and brand datasets are reloaded whatever the outcome, so after an import
  // they show the new rows.
  if (dmData)
    for (const char* nombre : {"cdsProveedores", "cdsMarcas"})
      if (TClientDataSet* ds = dmData->Lookup(QLatin1String(nombre)); ds && ds->Active()) {
        // Caught per dataset, so that a failed refresh neither skips the other one nor leaves the
        // window open with the import still marked as running.
        try {
          ds->Refresh();
        } catch (const std::exception& e) {
          MostrarExcepcion(e);
        }
      }
  reloj.Soltar();
  enCurso_ = false;
  done(importada ? QDialog::Accepted : QDialog::Rejected);
  return importada;
}
