/*
 * Keeps an in-memory copy of the single AX_CONFIG row, writes chosen columns back and derives the
 * session's start values from it. The column table drives it all: a column's kind decides how it
 * is selected, converted, checked, bound and cached. Refrescar has to succeed once before letters
 * can be read, columns written or session values calculated, since they need the row's ID or
 * contents. A write checks its whole list first, then updates the database, then the copy, and
 * finally calls AlEscribir.
 */
#include "frame/data/Config_Row.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <limits>

#include "frame/data/Globales.h"
#include "frame/data/Traduccion.h"

// Expands the same macro list as the CampoConfig enum, so position i here is enumerator i there.
// Reordering one without the other would make fields read their neighbour's value. The table is
// built on the first call and lives on, so references to its entries stay valid.
const QVector<ColumnaConfig>& ColumnasConfig() {
  static const QVector<ColumnaConfig> columnas = {
#define LENTORA_X(nombre, tipo, longitud) {#nombre, TipoColumnaConfig::tipo, longitud},
      LENTORA_COLUMNAS_AX_CONFIG(LENTORA_X)
#undef LENTORA_X
  };
  return columnas;
}

// The position found is the enumerator itself. "ID" is not in the list and gives nullopt, which is
// what keeps Escribir from changing the row's key.
std::optional<CampoConfig> BuscarColumnaConfig(const QString& nombre) {
  const QVector<ColumnaConfig>& columnas = ColumnasConfig();
  for (int i = 0; i < columnas.size(); ++i)
    if (nombre.compare(QLatin1String(columnas[i].nombre), Qt::CaseInsensitive) == 0)
      return static_cast<CampoConfig>(i);
  return std::nullopt;
}

// Indexes without a range check, so the field must be a real column; Cuenta is one past the end.
const ColumnaConfig& DatosColumna(CampoConfig campo) { return ColumnasConfig()[static_cast<int>(campo)]; }

// The two named columns are of kind Entero, which otherwise accepts an empty value, so the kind
// alone cannot tell that they are required.
bool ColumnaRequerida(CampoConfig campo) {
  return DatosColumna(campo).tipo == TipoColumnaConfig::Bandera || campo == CampoConfig::CFG_RUB_ID ||
         campo == CampoConfig::CFG_MAX_UBICACIONS;
}

bool EsColumnaSecreta(const QString& nombre) {
  const auto campo = BuscarColumnaConfig(nombre);
  return campo && DatosColumna(*campo).tipo == TipoColumnaConfig::Secreto;
}

namespace {

void PonerError(QString* error, const QString& texto) {
  if (error) *error = texto;
}

// The expression that reads a column: the decimal goes through its exact text, because a
// double would lose digits of an 8-decimal value.
QString ExpresionLectura(const ColumnaConfig& c) {
  const QString nombre = QLatin1String(c.nombre);
  if (c.tipo == TipoColumnaConfig::Decimal) return QStringLiteral("CAST(%1 AS VARCHAR(40)) AS %1").arg(nombre);
  return nombre;
}

// Gives each kind one stored type, whatever type the driver delivered. It is applied to values
// read and to values just written, so the copy has the same types after either. A null becomes an
// invalid QVariant.
QVariant NormalizarLeido(const ColumnaConfig& c, const QVariant& v) {
  if (v.isNull()) return QVariant();
  switch (c.tipo) {
    case TipoColumnaConfig::Memo:
    case TipoColumnaConfig::Carta:
      if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
      return v.toString();
    case TipoColumnaConfig::Texto:
    case TipoColumnaConfig::Secreto:
    case TipoColumnaConfig::Decimal:
      return v.toString();
    case TipoColumnaConfig::Bandera:
    case TipoColumnaConfig::Entero:
    case TipoColumnaConfig::Clave:
    case TipoColumnaConfig::Nivel:
      return v.toLongLong();
    case TipoColumnaConfig::FechaHora:
      return v.toDateTime();
  }
  return v;
}

// Checks a value for a column and turns it into what is bound. The value itself never goes
// into the message: some columns are secrets.
bool ConvertirParaEscribir(const ColumnaConfig& c, const QVariant& valor, QVariant* convertido, QString* error) {
  const QString nombre = QLatin1String(c.nombre);
  const QString invalido = _("El valor de \"%1\" no es válido.").arg(nombre);
  // Each kind returns from its own branch; on a refusal the output is left untouched.
  switch (c.tipo) {
    case TipoColumnaConfig::Bandera: {
      bool ok = true;
      // A bool is mapped by hand and anything else must convert to a number: true and "1" both
      // give 1, while 2, "x" and null are refused.
      const qlonglong n = valor.typeId() == QMetaType::Bool ? (valor.toBool() ? 1 : 0) : valor.toLongLong(&ok);
      if (valor.isNull() || !ok || (n != 0 && n != 1)) {
        PonerError(error, invalido);
        return false;
      }
      *convertido = int(n);
      return true;
    }
    case TipoColumnaConfig::Entero:
    case TipoColumnaConfig::Clave:
    case TipoColumnaConfig::Nivel: {
      // The null carries a type, int or 64-bit, so that what is bound is a NULL of the column's
      // kind. Required columns do not get this far with a null, because Escribir stops them first.
      if (valor.isNull()) {
        *convertido = QVariant(c.tipo == TipoColumnaConfig::Entero ? QMetaType(QMetaType::Int)
                                                                   : QMetaType(QMetaType::LongLong));
        return true;
      }
      bool ok = false;
      const qlonglong n = valor.toLongLong(&ok);
      // Only Entero is held to 32 bits: 3000000000 is refused there but accepted as a key or a
      // level. Without this test the cast to int below would change the number silently.
      const bool cabe = c.tipo != TipoColumnaConfig::Entero ||
                        (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max());
      if (!ok || !cabe) {
        PonerError(error, invalido);
        return false;
      }
      if (c.tipo == TipoColumnaConfig::Entero)
        *convertido = int(n);
      else
        *convertido = n;
      return true;
    }
    case TipoColumnaConfig::Texto:
    case TipoColumnaConfig::Secreto: {
      if (valor.isNull()) {
        *convertido = QVariant(QMetaType(QMetaType::QString));
        return true;
      }
      const QString texto = valor.toString();
      // Counts whole Unicode characters, not QChar units. An emoji takes two units in a QString
      // but is one character for the UTF8 column, so fifty of them fit in a length of 50.
      if (texto.toUcs4().size() > c.longitud) {
        PonerError(error, _("El valor de \"%1\" supera los %2 caracteres.").arg(nombre).arg(c.longitud));
        return false;
      }
      *convertido = texto;
      return true;
    }
    case TipoColumnaConfig::Memo:
    case TipoColumnaConfig::Carta:
      *convertido = valor.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(valor.toString());
      return true;
    case TipoColumnaConfig::FechaHora: {
      if (valor.isNull()) {
        *convertido = QVariant(QMetaType(QMetaType::QDateTime));
        return true;
      }
      // Stays invalid for types not handled below, so a date given as text is refused. A plain
      // date becomes midnight of that day.
      QDateTime fecha;
      if (valor.typeId() == QMetaType::QTime)  // an hour of the day, on the empty date
        fecha = QDateTime(FechaNula(), valor.toTime());
      else if (valor.typeId() == QMetaType::QDateTime || valor.typeId() == QMetaType::QDate)
        fecha = valor.toDateTime();
      if (!fecha.isValid()) {
        PonerError(error, invalido);
        return false;
      }
      *convertido = fecha;
      return true;
    }
    case TipoColumnaConfig::Decimal: {
      if (valor.isNull()) {
        *convertido = QVariant(QMetaType(QMetaType::QString));
        return true;
      }
      // One to ten digits, then optionally a point and one to eight decimals. "-0.5" passes;
      // "1,5", ".5" and "1.123456789" do not. The text is bound as it stands, with no rounding on
      // the way.
      static const QRegularExpression formato(QStringLiteral("^-?\\d{1,10}(\\.\\d{1,8})?$"));
      const QString texto = valor.toString().trimmed();
      if (!formato.match(texto).hasMatch()) {
        PonerError(error, invalido);
        return false;
      }
      *convertido = texto;
      return true;
    }
  }
  PonerError(error, invalido);
  return false;
}

}  // namespace

// The copy starts with one null per column, so before the first load numbers read as 0 and texts
// as empty.
TConfiguracion::TConfiguracion(QString nombreConexion)
    : conexion_(std::move(nombreConexion)), valores_(static_cast<int>(CampoConfig::Cuenta)) {}

// Reads into local variables and replaces the members only after the last check, which is how a
// failure leaves the previous values usable. Letters are left out of the SELECT and their places
// stay null.
bool TConfiguracion::Refrescar(QString* error) {
  const QVector<ColumnaConfig>& columnas = ColumnasConfig();
  QStringList lista{QStringLiteral("ID")};
  QVector<int> indices;  // column of the row for each field of the select after ID
  for (int i = 0; i < columnas.size(); ++i) {
    if (columnas[i].tipo == TipoColumnaConfig::Carta) continue;
    lista << ExpresionLectura(columnas[i]);
    indices << i;
  }
  QSqlQuery q(QSqlDatabase::database(conexion_, false));
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT %1 FROM AX_CONFIG").arg(lista.join(QStringLiteral(", "))))) {
    PonerError(error, _("No se ha podido leer la configuración: ") + q.lastError().text());
    return false;
  }
  if (!q.next()) {
    PonerError(error, _("No se encuentra la fila de configuración."));
    return false;
  }
  QVector<QVariant> leidos(columnas.size());
  const qint64 id = q.value(0).toLongLong();
  // Field 0 is the ID, hence k + 1. The index list maps each field back to its column, which keeps
  // the mapping right even if a letter column is placed before others.
  for (int k = 0; k < indices.size(); ++k)
    leidos[indices[k]] = NormalizarLeido(columnas[indices[k]], q.value(k + 1));
  // Must come after the values are taken: the query is forward only, and stepping to a second row
  // gives up the first.
  if (q.next()) {
    PonerError(error, _("Hay más de una fila de configuración."));
    return false;
  }
  id_ = id;
  valores_ = leidos;
  cargada_ = true;
  return true;
}

// An out-of-range field such as Cuenta gives a null instead of failing.
QVariant TConfiguracion::Valor(CampoConfig campo) const { return valores_.value(static_cast<int>(campo)); }

// ID is answered apart because it is not in the column table; it is null until the row is loaded,
// so the initial 0 is not taken for a key.
QVariant TConfiguracion::Valor(const QString& columna) const {
  if (columna.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) return cargada_ ? QVariant(id_) : QVariant();
  const auto campo = BuscarColumnaConfig(columna);
  return campo ? Valor(*campo) : QVariant();
}

// These readers turn a null into 0, an empty text or an invalid date. A caller that must tell an
// empty column from a 0 has to use Valor.
int TConfiguracion::Entero(CampoConfig campo) const { return Valor(campo).toInt(); }
qint64 TConfiguracion::Clave(CampoConfig campo) const { return Valor(campo).toLongLong(); }
QString TConfiguracion::Texto(CampoConfig campo) const { return Valor(campo).toString(); }
QDateTime TConfiguracion::FechaHora(CampoConfig campo) const { return Valor(campo).toDateTime(); }

// Goes to the database for the row whose ID was loaded. An empty letter comes back as an empty
// text; nullopt means that the read failed.
std::optional<QString> TConfiguracion::LeerCarta(CampoConfig campo, QString* error) const {
  if (!cargada_) {
    PonerError(error, _("La configuración no está cargada."));
    return std::nullopt;
  }
  const ColumnaConfig& c = DatosColumna(campo);
  QSqlQuery q(QSqlDatabase::database(conexion_, false));
  q.setForwardOnly(true);
  q.prepare(QStringLiteral("SELECT %1 FROM AX_CONFIG WHERE ID = ?").arg(QLatin1String(c.nombre)));
  q.addBindValue(id_);
  if (!q.exec()) {
    PonerError(error, _("No se ha podido leer la configuración: ") + q.lastError().text());
    return std::nullopt;
  }
  if (!q.next()) {
    PonerError(error, _("No se encuentra la fila de configuración."));
    return std::nullopt;
  }
  return NormalizarLeido(c, q.value(0)).toString();
}

bool TConfiguracion::Escribir(const QString& columna, const QVariant& valor, QString* error) {
  return Escribir(QList<QPair<QString, QVariant>>{{columna, valor}}, error);
}

// Builds the SET list and the values side by side and runs nothing until each entry has passed, so
// one bad entry leaves both the row and the copy unchanged.
bool TConfiguracion::Escribir(const QList<QPair<QString, QVariant>>& cambios, QString* error) {
  if (!cargada_) {
    PonerError(error, _("La configuración no está cargada."));
    return false;
  }
  if (cambios.isEmpty()) {
    PonerError(error, _("No hay ningún valor que guardar."));
    return false;
  }
  QVector<CampoConfig> campos;
  QVector<QVariant> valores;
  QStringList asignaciones;
  QSet<int> vistos;
  for (const auto& [columna, valor] : cambios) {
    const auto campo = BuscarColumnaConfig(columna);
    if (!campo) {
      PonerError(error, _("La columna \"%1\" no existe en la configuración.").arg(columna));
      return false;
    }
    // Repeats are found by column, not by spelling, so "cfg_pais" and "CFG_PAIS" clash. SQL does
    // not accept the same column twice in one SET.
    if (vistos.contains(static_cast<int>(*campo))) {
      PonerError(error, _("La columna \"%1\" se repite.").arg(columna));
      return false;
    }
    vistos.insert(static_cast<int>(*campo));
    const ColumnaConfig& c = DatosColumna(*campo);
    // Checked here because the driver binds an empty value for a NOT NULL column as 0.
    if (ColumnaRequerida(*campo) && valor.isNull()) {
      PonerError(error, _("\"%1\" no puede quedar vacío.").arg(QLatin1String(c.nombre)));
      return false;
    }
    QVariant convertido;
    if (!ConvertirParaEscribir(c, valor, &convertido, error)) return false;
    // The name comes from the program's own column list, never from the caller's text.
    const QString nombre = QLatin1String(c.nombre);
    // The cast makes the parameter a text, so Firebird itself turns the digits into the decimal
    // and they do not pass through a double.
    asignaciones << (c.tipo == TipoColumnaConfig::Decimal ? QStringLiteral("%1 = CAST(? AS VARCHAR(40))").arg(nombre)
                                                          : QStringLiteral("%1 = ?").arg(nombre));
    campos << *campo;
    valores << convertido;
  }
  QSqlQuery q(QSqlDatabase::database(conexion_, false));
  if (!q.prepare(QStringLiteral("UPDATE AX_CONFIG SET %1 WHERE ID = ?").arg(asignaciones.join(QStringLiteral(", "))))) {
    PonerError(error, _("No se ha podido guardar la configuración: ") + q.lastError().text());
    return false;
  }
  // Placeholders are filled by position: the values in the order of the SET list, then the ID for
  // the WHERE.
  for (const QVariant& v : valores) q.addBindValue(v);
  q.addBindValue(id_);
  if (!q.exec()) {
    PonerError(error, _("No se ha podido guardar la configuración: ") + q.lastError().text());
    return false;
  }
  // Zero rows means that the row with the loaded ID is no longer there. The copy is not updated in
  // that case.
  if (q.numRowsAffected() != 1) {
    PonerError(error, _("No se encuentra la fila de configuración."));
    return false;
  }
  // Letters are skipped so that Valor goes on giving null for them. A decimal is held as it was
  // typed, such as "1.5", until the next Refrescar brings the database's own text.
  for (int i = 0; i < campos.size(); ++i)
    if (DatosColumna(campos[i]).tipo != TipoColumnaConfig::Carta)
      valores_[static_cast<int>(campos[i])] = NormalizarLeido(DatosColumna(campos[i]), valores[i]);
  q = QSqlQuery();  // freed: the driver commits the write before anyone reads the row again
  // Called last, so a listener that reads this object or the database finds the new values.
  // Calling an empty std::function would throw, hence the test.
  if (AlEscribir) AlEscribir();
  return true;
}

namespace {

// One start switch over all parameters; the last occurrence wins.
bool LeerInterruptor(const QStringList& parametros, const QString& interruptor, qint64* valor, QString* error) {
  // With no match the value passed in stays, which is how the row's setting survives. A malformed
  // occurrence stops the search even if a good one follows, and an earlier good one may already
  // have been stored, so the caller must go by the result.
  for (const QString& p : parametros) {
    const QString mayusculas = p.toUpper();
    if (mayusculas.left(7) != interruptor) continue;
    bool ok = false;
    // In "/EMP_ID=12" the switch fills positions 0 to 6 and the sign position 7, so the digits
    // start at 8 and give 12.
    const qint64 n = mayusculas.mid(8, 10).toLongLong(&ok, 10);
    if (!ok) {
      *error = _("El parámetro \"%1\" no lleva un número válido.").arg(p);
      return false;
    }
    *valor = n;
  }
  return true;
}

}  // namespace

// Row values go in first and the switches then overwrite them. On an error the result is returned
// half filled, so Error must be looked at before any other field.
ValoresSesion CalcularValoresSesion(const TConfiguracion& config, const QStringList& parametros) {
  ValoresSesion v;
  if (!config.Cargada()) {
    v.Error = _("La configuración no está cargada.");
    return v;
  }
  v.PaisConfigurado = config.CFG_PAIS();
  v.IdOptica = config.CFG_EMP_ID();
  v.IdUbicacion = config.CFG_RUB_ID();
  v.MaxUbicaciones = config.CFG_MAX_UBICACIONS();
  if (!LeerInterruptor(parametros, QStringLiteral("/EMP_ID"), &v.IdOptica, &v.Error)) return v;
  if (!LeerInterruptor(parametros, QStringLiteral("/RUB_ID"), &v.IdUbicacion, &v.Error)) return v;
  const qint64 deposito = config.CFG_STOCK_LENTES_DEPOSITO_ID();
  // Has to follow the switches, because the fallback is the shop finally chosen: with CFG_EMP_ID
  // 1, "/EMP_ID=4" and no depot set, the lens depot is 4.
  v.IdDepositoLentes = deposito != 0 ? deposito : v.IdOptica;
  v.IvaPorTipoCliente = config.CFG_FACTURAR_IVA_X_TIPO_CLIENT() == 1;
  return v;
}
