/*
 * Runs a SELECT directly through the Firebird client library on the connection of an open
 * QSqlDatabase, and keeps the statement prepared for as long as text and connection stay the same.
 * Ejecutar prepares if needed, binds the values, starts or joins a transaction and executes;
 * Siguiente then fetches each row into the buffers of the output descriptor, and Valor converts
 * from there, so a row's values must be taken before the next fetch. Terminar closes the cursor
 * but keeps the statement, while Liberar drops it too. A registry of the objects by connection
 * name lets LiberarTodas reach them.
 */
#include "dataset/LecturaPreparada.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned short kDialecto = SQL_DIALECT_V6;
constexpr int kOctetos = 1;  // the character set of binary texts

// An XSQLDA with a buffer and a null indicator for each of its columns.
class TDescriptor {
 public:
  // Starts with one slot, so da() has a descriptor to give before any statement is prepared.
  TDescriptor() { Crear(1); }
  ~TDescriptor() { std::free(da_); }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;

  // Replaces the descriptor with a zeroed one that has room for n columns. Its data pointers are
  // null until Enlazar runs, so each Crear needs a describe and then an Enlazar before values can
  // move.
  void Crear(int n) {
    std::free(da_);
    da_ = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    da_->version = SQLDA_VERSION1;
    da_->sqln = short(n);
  }
  XSQLDA* da() const { return da_; }
  int Columnas() const { return da_->sqld; }
  // The server writes the real column count in sqld even when it exceeds the room in sqln: 30
  // columns against 24 slots leave sqld at 30, and the description must be asked for again.
  bool Completo() const { return da_->sqld <= da_->sqln; }
  // Must follow the describe, since the buffer sizes come from sqllen. Both vectors get their full
  // size before any address is taken; resizing them later would leave sqldata and sqlind pointing
  // at freed memory.
  void Enlazar() {
    const int n = da_->sqld;
    datos_.assign(size_t(n), {});
    nulos_.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
      XSQLVAR& v = da_->sqlvar[i];
      // The low bit of sqltype only says whether the column is nullable, so it is masked off to
      // compare types. A VARCHAR carries a two-byte length before its text: a sqllen of 20 needs
      // 22 bytes.
      const size_t largo = size_t(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? sizeof(short) : 0);
      datos_[size_t(i)].assign(largo, 0);
      v.sqldata = datos_[size_t(i)].data();
      v.sqlind = &nulos_[size_t(i)];
    }
  }

 private:
  XSQLDA* da_ = nullptr;
  std::vector<std::vector<char>> datos_;
  // One indicator per column, reached through sqlind; a negative value means null.
  std::vector<short> nulos_;
};

// The types read here exactly as the driver reads them.
bool Soportado(const XSQLVAR& v) {
  switch (v.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
      // Binary text is refused because Valor would decode its bytes as UTF-8.
      return v.sqlsubtype != kOctetos;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      return true;
    // A type not listed, such as a blob, makes Preparar reject the whole statement.
    default:
      return false;
  }
}

// Scaled integers are announced as doubles, since the server sends them as whole numbers with a
// separate negative scale and the value handed out has decimals.
QMetaType::Type TipoQt(const XSQLVAR& v) {
  const bool escala = v.sqlscale < 0;
  switch (v.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
      return QMetaType::QString;
    case SQL_LONG:
    case SQL_SHORT:
      return escala ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64:
      return escala ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return QMetaType::Double;
    case SQL_TIMESTAMP:
      return QMetaType::QDateTime;
    case SQL_TYPE_TIME:
      return QMetaType::QTime;
    case SQL_TYPE_DATE:
      return QMetaType::QDate;
    default:
      return QMetaType::UnknownType;
  }
}

// Day zero of the server's dates: an ISC_DATE of 1 is 18 November 1858.
const QDate& FechaBase() {
  static const QDate base(1858, 11, 17);
  return base;
}

// simplified() drops blanks at both ends of a name and also reduces inner runs of them to one.
QString Texto(const char* s, int largo) { return QString::fromLatin1(s, largo).simplified(); }

// Named placeholders to the server's markers, as the driver turns them: ":NAME" outside quotes
// becomes "?", and the names are kept in order.
QString Posicionales(const QString& sql, QStringList* nombres) {
  auto alnum = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
  QString r;
  r.reserve(sql.size());
  // The character that will close the quoted stretch now open, or null outside quotes. Quoted text
  // is copied as it is, so a colon inside a literal is not taken for a placeholder.
  QChar cierre;
  const qsizetype n = sql.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = sql.at(i);
    if (!cierre.isNull()) {
      if (c == cierre) {
        // Inside brackets, "]]" stands for one bracket and does not close the name, so both are
        // copied and the stretch goes on. A doubled ordinary quote needs no such case: it closes
        // and reopens at once, with the same result.
        if (cierre == QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == cierre) {
          r += c;
          ++i;
        } else {
          cierre = QChar();
        }
      }
      r += c;
      ++i;
    } else if (c == QLatin1Char(':') && (i == 0 || sql.at(i - 1) != QLatin1Char(':')) && i + 1 < n &&
               alnum(sql.at(i + 1))) {
      // With "A = :ID_1 AND", fin stops at the blank, ID_1 goes to the list and the text becomes
      // "A = ? AND". A repeated name is added each time, so the list has one entry per marker.
      qsizetype fin = i + 2;
      while (fin < n && alnum(sql.at(fin))) ++fin;
      nombres->append(sql.mid(i + 1, fin - i - 1));
      r += QLatin1Char('?');
      i = fin;
    } else {
      if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) cierre = c;
      else if (c == QLatin1Char('[')) cierre = QLatin1Char(']');
      r += c;
      ++i;
    }
  }
  return r;
}

// Links a reader to the connection it was last prepared on. The pointer does not own the reader,
// whose destructor removes the entry.
struct TRegistro {
  QString conexion;
  TLecturaPreparada* lectura;
};
std::vector<TRegistro>& Registradas() {
  static auto* r = new std::vector<TRegistro>;  // outlives any dataset destroyed at exit
  return *r;
}

}  // namespace

// The database in base is the one tr was started on; both are zero while no transaction is open.
struct TLecturaPreparada::TTransaccionComun::TImpl {
  isc_db_handle base = 0;
  isc_tr_handle tr = 0;
};

TLecturaPreparada::TTransaccionComun::TTransaccionComun() : d_(std::make_unique<TImpl>()) {}

TLecturaPreparada::TTransaccionComun::~TTransaccionComun() { Terminar(); }

// Commits, or rolls back if the commit fails, and clears both handles so that a second call does
// nothing and the next read starts a new transaction. A read that joined holds its own copy of the
// handle, so it should be closed first.
void TLecturaPreparada::TTransaccionComun::Terminar() {
  if (!d_->tr) return;
  ISC_STATUS s[20];
  if (isc_commit_transaction(s, &d_->tr)) isc_rollback_transaction(s, &d_->tr);
  d_->tr = 0;
  d_->base = 0;
}

// The statement, its text, the names, the descriptors and the record belong to one preparation and
// serve many executions; tr, enComun and abierto last for a single one.
struct TLecturaPreparada::TImpl {
  ISC_STATUS status[20] = {};
  isc_db_handle base = 0;
  isc_stmt_handle stmt = 0;
  isc_tr_handle tr = 0;
  bool soloLectura = false;
  // Not owned, and kept between executions: it must stay alive, or be replaced through
  // EnTransaccion, before the next Ejecutar.
  TTransaccionComun* comun = nullptr;
  bool enComun = false;  // the open read runs in `comun`'s transaction
  QString conexion;
  QString sql;
  QStringList nombres;  // the name of each marker, in order
  TDescriptor entrada, salida;
  QSqlRecord registro;
  std::vector<QMetaType::Type> tipos;
  QSqlError error;
  bool abierto = false;

  bool Fallo() const { return status[0] == 1 && status[1] > 0; }

  // Each call to fb_interpret takes one message and moves s along the status vector, until none is
  // left. The messages are joined with " - " and the SQL code becomes the native error code.
  QSqlError ErrorServidor(const char* mensaje) {
    const ISC_STATUS* s = status;
    QString texto;
    char buf[512];
    const ISC_LONG codigo = isc_sqlcode(status);
    while (fb_interpret(buf, sizeof buf, &s)) {
      if (!texto.isEmpty()) texto += QLatin1String(" - ");
      texto += QString::fromUtf8(buf);
    }
    return QSqlError(QCoreApplication::translate("QIBaseResult", mensaje), texto, QSqlError::StatementError,
                     QString::number(codigo));
  }

  // Commits the reader's own transaction, with a rollback if that fails. With nothing open tr is 0
  // and the call has no effect.
  void FinTransaccion() {
    if (enComun) {
      // The common transaction goes on for the next read; its owner ends it.
      enComun = false;
      tr = 0;
      return;
    }
    if (!tr) return;
    ISC_STATUS s[20];
    if (isc_commit_transaction(s, &tr)) isc_rollback_transaction(s, &tr);
    tr = 0;
  }

  // On a false return the statement may already be allocated; Ejecutar then calls Liberar, which
  // drops it. The names must be collected first, because the input descriptor is sized and checked
  // by them.
  bool Preparar(QSqlDatabase db, const QString& texto) {
    nombres.clear();
    const QByteArray utf8 = Posicionales(texto, &nombres).toUtf8();
    if (isc_dsql_allocate_statement(status, &base, &stmt)) return false;
    // The prepare reads the catalogue in a short transaction; the statement outlives it.
    isc_tr_handle t = 0;
    static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
    if (isc_start_transaction(status, &t, 1, &base, short(sizeof tpb), tpb)) return false;
    // Room for 24 columns avoids a second describe for narrower results; wider ones are described
    // again below.
    salida.Crear(24);
    const bool preparado = !isc_dsql_prepare(status, &t, &stmt, 0, utf8.constData(), kDialecto, salida.da());
    // The commit has its own status vector, so it does not overwrite what the prepare left in
    // status.
    ISC_STATUS s[20];
    if (isc_commit_transaction(s, &t)) isc_rollback_transaction(s, &t);
    if (!preparado) return false;
    if (!salida.Completo()) {
      const int n = salida.Columnas();
      salida.Crear(n);
      if (isc_dsql_describe(status, &stmt, kDialecto, salida.da())) return false;
    }
    // Only a plain SELECT (not one for update, not a procedure executed).
    char pregunta[] = {isc_info_sql_stmt_type};
    char respuesta[16] = {};
    if (isc_dsql_sql_info(status, &stmt, sizeof pregunta, pregunta, sizeof respuesta, respuesta)) return false;
    if (respuesta[0] != isc_info_sql_stmt_type) return false;
    // The answer is a tag byte, a two-byte length and then the value, hence the offsets 1 and 3.
    const short largo = short(isc_vax_integer(respuesta + 1, 2));
    if (isc_vax_integer(respuesta + 3, largo) != isc_info_sql_stmt_select) return false;
    // Without markers the descriptor still gets one slot, and the server reports zero columns in
    // it.
    entrada.Crear(std::max<qsizetype>(1, nombres.size()));
    if (isc_dsql_describe_bind(status, &stmt, kDialecto, entrada.da())) return false;
    // Values are bound by position, so the server's count has to match the names found. A bare "?"
    // in the text has no name and makes the statement fail here.
    if (entrada.Columnas() != nombres.size()) return false;
    for (int i = 0; i < entrada.Columnas(); ++i)
      if (!Soportado(entrada.da()->sqlvar[i])) return false;
    for (int i = 0; i < salida.Columnas(); ++i)
      if (!Soportado(salida.da()->sqlvar[i])) return false;
    entrada.Enlazar();
    salida.Enlazar();
    Describir(db);
    // Recorded only once everything has succeeded, as Ejecutar compares this text to decide
    // whether the statement can be reused.
    sql = texto;
    return true;
  }

  // The columns as the driver's record() gives them; a scaled number takes its declared
  // precision and null flag from the catalogue, as there: one read of the catalogue per table
  // (a product row has some thirty such columns, and a card prepares its reads once each).
  void Describir(QSqlDatabase db) {
    registro.clear();
    tipos.clear();
    struct TCatalogo {
      int precision, escala;
      bool nulo;
    };
    QHash<QString, QHash<QString, TCatalogo>> catalogo;  // by table, then by column
    auto deCatalogo = [&](const QString& tabla, const QString& columna) -> const TCatalogo* {
      // A computed column has no table and keeps the server's own description.
      if (tabla.isEmpty()) return nullptr;
      auto t = catalogo.find(tabla);
      if (t == catalogo.end()) {
        // The entry goes in before the query runs, so a table whose query fails or gives no rows
        // is not asked about again for its other columns.
        t = catalogo.insert(tabla, {});
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT TRIM(TRAILING FROM A.RDB$FIELD_NAME), B.RDB$FIELD_PRECISION, B.RDB$FIELD_SCALE, "
                                 "A.RDB$NULL_FLAG FROM RDB$RELATION_FIELDS A "
                                 "JOIN RDB$FIELDS B ON B.RDB$FIELD_NAME = A.RDB$FIELD_SOURCE "
                                 "WHERE A.RDB$RELATION_NAME = ?"));
        q.addBindValue(tabla);
        if (q.exec())
          while (q.next()) t->insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toBool()});
      }
      const auto c = t->constFind(columna);
      return c == t->constEnd() ? nullptr : &*c;
    };
    for (int i = 0; i < salida.Columnas(); ++i) {
      const XSQLVAR& v = salida.da()->sqlvar[i];
      // Kept parallel to the columns, so that Valor can give a null the type of its column.
      tipos.push_back(TipoQt(v));
      QSqlField f(Texto(v.aliasname, v.aliasname_length), QMetaType(tipos.back()),
                  Texto(v.relname, v.relname_length));
      f.setLength(v.sqllen);
      f.setPrecision(qAbs(v.sqlscale));
      f.setRequiredStatus((v.sqltype & 1) == 0 ? QSqlField::Required : QSqlField::Optional);
      // A NUMERIC(10,2) arrives as an eight-byte integer with scale -2; the catalogue turns its
      // length from 8 into 10 and leaves its precision at 2.
      if (v.sqlscale < 0) {
        if (const TCatalogo* c = deCatalogo(QString::fromLatin1(v.relname, v.relname_length).toUpper(),
                                            QString::fromLatin1(v.sqlname, v.sqlname_length).toUpper())) {
          f.setLength(c->precision);
          f.setPrecision(qAbs(c->escala));
          f.setRequiredStatus(c->nulo ? QSqlField::Required : QSqlField::Optional);
        }
      }
      f.setSqlType(v.sqltype);
      registro.append(f);
    }
  }

  // One value into a marker, converted as the driver converts it.
  bool Enlazar(int i, const QVariant& val) {
    XSQLVAR& v = entrada.da()->sqlvar[i];
    // A marker the server describes as not nullable takes a null as its type's empty value,
    // as through the driver.
    if (v.sqltype & 1) {
      if (val.isNull()) {
        *v.sqlind = -1;
        return true;
      }
      *v.sqlind = 0;
    }
    // A scale of -2 gives a factor of 100, so 12.34 is sent as 1234. Adding a half before floor()
    // rounds to the nearest unit, with halves going upwards: -1.25 at scale -1 is sent as -12.
    const double factor = std::pow(10.0, -v.sqlscale);
    switch (v.sqltype & ~1) {
      case SQL_INT64:
        *reinterpret_cast<qint64*>(v.sqldata) =
            v.sqlscale < 0 ? qint64(std::floor(0.5 + val.toDouble() * factor)) : val.toLongLong();
        return true;
      case SQL_LONG:
        if (v.sqllen == 4)
          *reinterpret_cast<qint32*>(v.sqldata) =
              v.sqlscale < 0 ? qint32(std::floor(0.5 + val.toDouble() * factor)) : qint32(val.toInt());
        else
          *reinterpret_cast<qint64*>(v.sqldata) = val.toLongLong();
        return true;
      case SQL_SHORT:
        *reinterpret_cast<short*>(v.sqldata) =
            v.sqlscale < 0 ? short(std::floor(0.5 + val.toDouble() * factor)) : short(val.toInt());
        return true;
      case SQL_FLOAT:
        *reinterpret_cast<float*>(v.sqldata) = float(val.toDouble());
        return true;
      case SQL_DOUBLE:
        *reinterpret_cast<double*>(v.sqldata) = val.toDouble();
        return true;
      case SQL_TIMESTAMP: {
        const QDateTime dt = val.toDateTime();
        auto* ts = reinterpret_cast<ISC_TIMESTAMP*>(v.sqldata);
        // Server times count tenths of a millisecond since midnight, so one second, 1000 ms, is
        // sent as 10000.
        ts->timestamp_time = ISC_TIME(QTime(0, 0).msecsTo(dt.time()) * 10);
        ts->timestamp_date = ISC_DATE(FechaBase().daysTo(dt.date()));
        return true;
      }
      case SQL_TYPE_TIME:
        *reinterpret_cast<ISC_TIME*>(v.sqldata) = ISC_TIME(QTime(0, 0).msecsTo(val.toTime()) * 10);
        return true;
      case SQL_TYPE_DATE:
        *reinterpret_cast<ISC_DATE*>(v.sqldata) = ISC_DATE(FechaBase().daysTo(val.toDate()));
        return true;
      case SQL_VARYING: {
        const QByteArray s = val.toString().toUtf8();
        // The limit is in bytes, not characters, and matches the buffer given by
        // TDescriptor::Enlazar; longer text is cut. The length written in front tells the server
        // how many bytes count.
        const short largo = short(std::min<qsizetype>(s.size(), v.sqllen));
        std::memcpy(v.sqldata, &largo, sizeof largo);
        std::memcpy(v.sqldata + sizeof(short), s.constData(), size_t(largo));
        return true;
      }
      case SQL_TEXT: {
        // Padded with blanks or cut to exactly sqllen bytes, so the copy below always has that
        // many to read.
        const QByteArray s = val.toString().toUtf8().leftJustified(v.sqllen, ' ', true);
        std::memcpy(v.sqldata, s.constData(), size_t(v.sqllen));
        return true;
      }
      default:
        return false;
    }
  }
};

TLecturaPreparada::TLecturaPreparada() : d_(std::make_unique<TImpl>()) {}

// Takes effect at the next Ejecutar, and is also a condition for joining a common transaction.
void TLecturaPreparada::SoloLectura(bool s) { d_->soloLectura = s; }

void TLecturaPreparada::EnTransaccion(TTransaccionComun* t) { d_->comun = t; }

// Leaves the registry as well, so that LiberarTodas cannot reach a destroyed reader.
TLecturaPreparada::~TLecturaPreparada() {
  Liberar();
  auto& r = Registradas();
  r.erase(std::remove_if(r.begin(), r.end(), [this](const TRegistro& x) { return x.lectura == this; }), r.end());
}

// Asks valor once per marker, so a name used twice in the text is asked for twice. A previous read
// still open is closed first, which invalidates its current row.
bool TLecturaPreparada::Ejecutar(QSqlDatabase db, const QString& sql,
                                 const std::function<QVariant(const QString&)>& valor) {
  Terminar();
  d_->error = QSqlError();
  if (!db.isOpen() || !db.driver()) return false;
  const QVariant h = db.driver()->handle();
  // The handle is read only if the variant holds exactly the client library's handle type; a
  // driver with another kind of handle ends here with false.
  if (h.metaType() != QMetaType::fromType<isc_db_handle>()) return false;
  const isc_db_handle base = *static_cast<const isc_db_handle*>(h.constData());
  if (!base) return false;
  // The statement lives in one attachment, so a new database handle forces a new prepare even when
  // the text and the connection name are unchanged.
  if (d_->stmt && (d_->base != base || d_->sql != sql || d_->conexion != db.connectionName())) Liberar();
  if (!d_->stmt) {
    d_->base = base;
    d_->conexion = db.connectionName();
    if (!d_->Preparar(db, sql)) {
      Liberar();
      return false;
    }
    // Liberar does not remove the entry, so a reader prepared again, perhaps on another
    // connection, only has its name updated instead of being listed twice.
    auto& r = Registradas();
    if (std::none_of(r.begin(), r.end(), [this](const TRegistro& x) { return x.lectura == this; }))
      r.push_back({d_->conexion, this});
    else
      for (TRegistro& x : r)
        if (x.lectura == this) x.conexion = d_->conexion;
  }
  // Binding comes before any transaction starts, so a failure here leaves none to end, and the
  // statement stays prepared.
  for (int i = 0; i < d_->nombres.size(); ++i)
    if (!d_->Enlazar(i, valor(d_->nombres[i]))) return false;
  // Each read in a transaction of its own, as a statement the driver prepares runs in one.
  static char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
  // Read committed lets a common transaction that stays open show each later read what others have
  // committed meanwhile; the snapshot in tpb would stay fixed at its start.
  static char tpbLectura[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
  TTransaccionComun::TImpl* comun = d_->soloLectura && d_->comun ? d_->comun->d_.get() : nullptr;
  // A common transaction already running on another database cannot serve this read, which then
  // gets one of its own.
  if (comun && comun->tr && comun->base != d_->base) comun = nullptr;
  // The first read to need the common transaction starts it; later ones find its handle set and
  // join.
  if (comun && !comun->tr) {
    if (isc_start_transaction(d_->status, &comun->tr, 1, &d_->base, short(sizeof tpbLectura), tpbLectura)) {
      comun->tr = 0;
      Liberar();
      return false;
    }
    comun->base = d_->base;
  }
  if (comun) {
    // Only the handle is copied. The flag keeps FinTransaccion from committing a transaction that
    // other reads may share.
    d_->tr = comun->tr;
    d_->enComun = true;
  } else if (d_->soloLectura ? isc_start_transaction(d_->status, &d_->tr, 1, &d_->base, short(sizeof tpbLectura), tpbLectura)
                             : isc_start_transaction(d_->status, &d_->tr, 1, &d_->base, short(sizeof tpb), tpb)) {
    d_->tr = 0;
    Liberar();
    return false;
  }
  if (isc_dsql_execute(d_->status, &d_->tr, &d_->stmt, kDialecto, d_->entrada.da())) {
    // The caller reads it again through the driver, which reports what went wrong.
    if (!d_->enComun) {
      ISC_STATUS s[20];
      isc_rollback_transaction(s, &d_->tr);
    }
    // Cleared before Liberar, whose call to FinTransaccion must find nothing left to end: a failed
    // read does not close the common transaction.
    d_->enComun = false;
    d_->tr = 0;
    Liberar();
    return false;
  }
  // From here there is a cursor, which Terminar has to close before the statement can run again.
  d_->abierto = true;
  return true;
}

const QSqlRecord& TLecturaPreparada::Registro() const { return d_->registro; }

// Returns false both at the end and on failure; Error() tells them apart, since Ejecutar empties
// it and only a failed fetch fills it. Neither case closes the cursor or the transaction, which is
// left to Terminar.
bool TLecturaPreparada::Siguiente() {
  if (!d_->abierto) return false;
  const ISC_STATUS r = isc_dsql_fetch(d_->status, &d_->stmt, kDialecto, d_->salida.da());
  // The fetch returns 100 when there are no more rows, which is not an error.
  if (r == 100) return false;
  if (r) {
    d_->error = d_->ErrorServidor("Could not fetch next item");
    return false;
  }
  return true;
}

// Converts from the buffers on each call and keeps no copy, so it needs a successful Siguiente
// first. A column out of range gives an invalid QVariant.
QVariant TLecturaPreparada::Valor(int columna) const {
  if (columna < 0 || columna >= d_->salida.Columnas()) return {};
  const XSQLVAR& v = d_->salida.da()->sqlvar[columna];
  // A null still carries the type announced in Registro. The indicator is looked at only for
  // nullable columns.
  if ((v.sqltype & 1) && *v.sqlind < 0) return QVariant(QMetaType(d_->tipos[size_t(columna)]));
  const char* b = v.sqldata;
  switch (v.sqltype & ~1) {
    case SQL_VARYING: {
      short largo;
      std::memcpy(&largo, b, sizeof largo);
      return QString::fromUtf8(b + sizeof(short), largo);
    }
    case SQL_TEXT:
      // The whole fixed width is converted, so the trailing blanks of a CHAR stay in the value.
      return QString::fromUtf8(b, v.sqllen);
    case SQL_INT64: {
      qint64 x;
      std::memcpy(&x, b, sizeof x);
      // The negative scale is used directly as the exponent: 1250 with scale -2 gives 12.5.
      if (v.sqlscale < 0) return QVariant(x * std::pow(10.0, v.sqlscale));
      return QVariant(x);
    }
    case SQL_LONG:
      if (v.sqllen == 4) {
        qint32 x;
        std::memcpy(&x, b, sizeof x);
        if (v.sqlscale < 0) return QVariant(x * std::pow(10.0, v.sqlscale));
        return QVariant(x);
      } else {
        qint64 x;
        std::memcpy(&x, b, sizeof x);
        return QVariant(x);
      }
    case SQL_SHORT: {
      short x;
      std::memcpy(&x, b, sizeof x);
      if (v.sqlscale < 0) return QVariant(long(x) * std::pow(10.0, v.sqlscale));
      return QVariant(int(x));
    }
    case SQL_FLOAT: {
      float x;
      std::memcpy(&x, b, sizeof x);
      return QVariant(double(x));
    }
    case SQL_DOUBLE: {
      double x;
      std::memcpy(&x, b, sizeof x);
      return QVariant(x);
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP ts;
      std::memcpy(&ts, b, sizeof ts);
      // Tenths of a millisecond are divided down to milliseconds: 123456 becomes 12345 ms, or
      // 12.345 s, and the last digit is lost.
      return QDateTime(FechaBase().addDays(ts.timestamp_date), QTime(0, 0).addMSecs(int(ts.timestamp_time / 10)));
    }
    case SQL_TYPE_TIME: {
      ISC_TIME t;
      std::memcpy(&t, b, sizeof t);
      return QTime(0, 0).addMSecs(int(t / 10));
    }
    case SQL_TYPE_DATE: {
      ISC_DATE dd;
      std::memcpy(&dd, b, sizeof dd);
      return FechaBase().addDays(dd);
    }
    default:
      return {};
  }
}

QSqlError TLecturaPreparada::Error() const { return d_->error; }

// DSQL_close ends the cursor only and leaves the statement ready for another Ejecutar. The cursor
// is closed before its transaction ends, and the local status vector leaves d_->status untouched.
void TLecturaPreparada::Terminar() {
  if (d_->abierto) {
    ISC_STATUS s[20];
    isc_dsql_free_statement(s, &d_->stmt, DSQL_close);
    d_->abierto = false;
  }
  d_->FinTransaccion();
}

void TLecturaPreparada::Liberar() {
  Terminar();
  if (d_->stmt) {
    // Also when the connection was closed meanwhile: the server then answers with an error.
    ISC_STATUS s[20];
    isc_dsql_free_statement(s, &d_->stmt, DSQL_drop);
    // Zeroed whatever the server answered, so the old handle is not used again and the next
    // Ejecutar prepares anew.
    d_->stmt = 0;
  }
  d_->sql.clear();
  // Registro() returns a reference to this record, so a caller still holding it now sees it empty.
  d_->registro.clear();
}

// Liberar leaves the registry alone, so the loop can call it while iterating. The readers stay
// listed and can prepare again later.
void TLecturaPreparada::LiberarTodas(const QString& conexion) {
  for (const TRegistro& r : Registradas())
    if (r.conexion == conexion) r.lectura->Liberar();
}
