/*
 * Turns a mailing's criteria into one INSERT that picks its recipients, and runs it. Each stored
 * criterion is a clause with marks and a value; TraducirCriterio swaps the marks for numbered
 * parameters, SentenciaMailing joins the clauses, and EjecutarSeleccion binds the values and
 * replaces the earlier recipients in one transaction. The parameter list and the counter are
 * shared by all criteria of a run. The small functions besides these give the costs, the
 * descriptions and the values that templates fill in.
 */
#include "marketing/Mailings_Seleccion.h"

#include "marketing/Mailings_Combinar.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

#include "dataset/DataSetTypes.h"
#include "dataset/TextoNumero.h"
#include "dataset/Transaccion.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "marketing/Promocion_Data.h"
#include "platform/Errores.h"

namespace Mailings {

std::optional<double> NumeroCriterio(const QString& texto) {
  // The comma is the only decimal sign: "12,5" passes, while "12.5", "1.000" and ",5" are refused
  // instead of guessed at.
  static const QRegularExpression numero(QStringLiteral("^-?[0-9]+(,[0-9]*)?$"));
  const QString t = texto.trimmed();
  if (!numero.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<QDate> FechaCriterio(const QString& texto) {
  // The fixed widths matter because ParteFecha later cuts the text by position. Blanks are not
  // trimmed here, so " 01/02/2025" is refused.
  static const QRegularExpression fecha(QStringLiteral("^[0-9]{2}/[0-9]{2}/[0-9]{4}$"));
  if (!fecha.match(texto).hasMatch()) return std::nullopt;
  const QDate d = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
  // The pattern lets 31/02/2025 through; the calendar stops it here.
  if (!d.isValid()) return std::nullopt;
  return d;
}

QString TextoFechaCriterio(const QDate& fecha) { return fecha.toString(QStringLiteral("dd/MM/yyyy")); }

namespace {

[[noreturn]] void Rechazar(const char* que, const QString& texto) {
  // The message is translated before the value goes in, so the text looked up is the same whatever
  // was typed.
  throw ERechazo(_(que).arg(texto));
}

// Numbers and dates are read from the typed text and refused when they do not parse; kinds chosen
// from a list use the stored value, and any other kind takes the text exactly as typed.
QVariant ValorParametro(const TCriterio& c) {
  switch (c.tipo) {
    case kTipoNumero: {
      const std::optional<double> n = NumeroCriterio(c.parametro);
      if (!n) Rechazar("El valor \"%1\" del criterio no es un número", c.parametro);
      return *n;
    }
    case kTipoFecha: {
      const std::optional<QDate> d = FechaCriterio(c.parametro);
      if (!d) Rechazar("El valor \"%1\" del criterio no es una fecha (dd/mm/aaaa)", c.parametro);
      return *d;
    }
    case kTipoBooleano:
    case kTipoCategoria:
    case kTipoProveedor:
    case kTipoMarca:
    case kTipoProducto:
      // A criterion without a stored value still takes part, compared with 0.
      return c.valor.isNull() || !c.valor.isValid() ? qint64(0) : c.valor.toLongLong();
    default:
      return c.parametro;
  }
}

// Characters `desde` (from 1) to `hasta` of the value as a whole number: the day, month or year
// of a date value.
qint64 ParteFecha(const TCriterio& c, int desde, int hasta) {
  // Positions are those of dd/mm/yyyy: in "05/04/2025", 1 to 2 gives 5, 4 to 5 gives 4 and 7 to 10
  // gives 2025.
  const QString parte = c.parametro.mid(desde - 1, hasta - desde + 1);
  bool ok = false;
  const qint64 n = parte.toLongLong(&ok);
  // The length is checked because `mid` returns what there is: "05/04/25" would otherwise pass as
  // the year 25.
  if (!ok || parte.size() != hasta - desde + 1)
    Rechazar("El valor \"%1\" del criterio no es una fecha (dd/mm/aaaa)", c.parametro);
  return n;
}

void Sustituir(QString& texto, const QString& marca, const std::function<QVariant()>& valor,
               std::vector<TParametro>& parametros, int& contador) {
  // Every occurrence gets a parameter of its own. `valor` is called only when a mark is found, so
  // a clause without marks never has its value checked. The search can restart from the beginning
  // because the inserted ":X0" holds no mark.
  for (qsizetype i = texto.indexOf(marca); i >= 0; i = texto.indexOf(marca)) {
    const QString nombre = QStringLiteral("X%1").arg(contador);
    texto.replace(i, marca.size(), QLatin1Char(':') + nombre);
    parametros.push_back({nombre, valor()});
    // Runs on through all the criteria, which keeps the names unique in the joined statement.
    ++contador;
  }
}

}  // namespace

QString TraducirCriterio(const TCriterio& c, std::vector<TParametro>& parametros, int& contador) {
  // The parentheses keep a clause with "or" whole once it is joined to others by "and". With
  // `contador` at 2 and the value 05/04/2025, "extract(month from F) = :F_Mes" becomes
  // "(extract(month from F) = :X2)", X2 is 4 and the counter goes to 3.
  QString texto = QLatin1Char('(') + c.clausula + QLatin1Char(')');
  // ":P" first: ":F_..." holds no ":P".
  Sustituir(texto, QStringLiteral(":P"), [&] { return ValorParametro(c); }, parametros, contador);
  Sustituir(texto, QStringLiteral(":F_Dia"), [&] { return QVariant(ParteFecha(c, 1, 2)); }, parametros, contador);
  Sustituir(texto, QStringLiteral(":F_Mes"), [&] { return QVariant(ParteFecha(c, 4, 5)); }, parametros, contador);
  Sustituir(texto, QStringLiteral(":F_Ano"), [&] { return QVariant(ParteFecha(c, 7, 10)); }, parametros, contador);
  return texto;
}

QStringList SentenciaMailing(qint64 idMailing, const QStringList& condiciones) {
  // Sales and their products multiply a customer's rows, and `distinct` brings them back to one.
  // The conditions on sales stand in the join, not in the `where`, so a customer who never bought
  // can still be chosen.
  QStringList l{
      QStringLiteral("insert into CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID)"),
      QStringLiteral("select distinct %1, CL_CLIENTES.ID").arg(idMailing),
      QStringLiteral("from CL_CLIENTES"),
      QStringLiteral("     left outer join CL_OPTOMETRIAS on CL_OPTOMETRIAS.ID = ") + SubconsultaUltimaOptometria(),
      QStringLiteral("     left outer join CL_QUERATOMETRIAS on CL_QUERATOMETRIAS.ID = ") + SubconsultaUltimaQueratometria(),
      QStringLiteral("     left outer join CC_CON_CONTACTOLOGIA on CON_ID = (select first 1 CON_ID from CC_CON_CONTACTOLOGIA "
                     "where CON_CLI_ID = CL_CLIENTES.ID order by CON_FECHA descending)"),
      QStringLiteral("     left outer join CL_AUDIOMETRIAS on CL_AUDIOMETRIAS.ID = (select first 1 CL_AUDIOMETRIAS.ID from "
                     "CL_AUDIOMETRIAS where AUD_CLI_ID = CL_CLIENTES.ID order by AUD_FECHA descending)"),
      QStringLiteral("     left outer join VT_VENTAS on VTA_CLI_ID = CL_CLIENTES.ID and VTA_VENTA = 1 and VTA_ANULADA = 0"),
      QStringLiteral("     left outer join VT_PRODUCTOS on VPR_VTA_ID = VT_VENTAS.ID"),
      QStringLiteral("where CLI_OCULTO = 0"),
  };
  // Without conditions, every customer with CLI_OCULTO = 0 is taken.
  for (const QString& c : condiciones) l << QStringLiteral("and") << c;
  return l;
}

Money CosteTotal(Money unitario, int clientes) { return unitario * qint64(clientes); }

Money CosteEfectivo(Money unitario, int clientes, int respuestas) {
  // Without replies there is nothing to divide by, and the whole cost is given.
  if (respuestas <= 0) return CosteTotal(unitario, clientes);
  // Cost per reply: 0,50 each for 200 customers with 8 replies is 12,50.
  return Money::MulDiv4(unitario, Money::FromLargeInt(clientes), Money::FromLargeInt(respuestas));
}

QString DescripcionMailing(int tipo, int mes, int ano) {
  // Any other `tipo` is described as a plain mailing.
  const QString prefijo = tipo == kControlOptometrico ? _("Control Optométrico")
                          : tipo == kControlLC        ? _("Control L.C.")
                                                      : _("Mailing");
  return QStringLiteral("%1 %2 %3 %4")
      .arg(prefijo, NombreMes(mes), _("del"), TextoNumero(qint64(ano), QLocale(QLocale::Spanish, QLocale::Spain)));
}

QString ValorPlantilla(const QString& valor, int mes, int ano, const QString& optica) {
  const QDate primero(ano, mes, 1);
  if (valor == QLatin1String("/INI_MES")) return TextoFechaCriterio(primero);
  // One day back from the next month's first finds the last day whatever the month's length:
  // February 2025 gives 28/02/2025. The text has the form FechaCriterio accepts.
  if (valor == QLatin1String("/FI_MES")) return TextoFechaCriterio(primero.addMonths(1).addDays(-1));
  if (valor == QLatin1String("/OPTICA")) return optica;
  return valor;
}

namespace {
void Ejecutar(QSqlQuery& q) {
  // QSqlQuery reports failure only by its result; throwing here stops the selection before its
  // Commit.
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
}
}  // namespace

int EjecutarSeleccion(const QString& conexion, qint64 idMailing, QStringList* sentencia) {
  const QSqlDatabase cn = QSqlDatabase::database(conexion, false);
  TTransaccion t(conexion);
  QSqlQuery m(cn);
  // The lock holds the mailing's row until the transaction ends, so two selections of the same
  // mailing cannot run through each other.
  m.prepare(QStringLiteral("SELECT MAI_PROMOCION_CREADA FROM MA_MAILINGS WHERE MAI_ID = :MAI_ID WITH LOCK"));
  m.bindValue(QStringLiteral(":MAI_ID"), idMailing);
  Ejecutar(m);
  if (!m.next()) throw ERechazo(_("El Mailing no existe"));
  // Vouchers go while the old recipients still say whose they were.
  if (m.value(0).toInt() == 1) {
    TdmPromocion_Data promociones;
    promociones.NombreConexion = conexion;
    promociones.DeshacerPromocionMailing(idMailing);
  }
  // A criterion whose field, operator and kind name no catalogue row takes no part.
  QSqlQuery c(cn);
  c.prepare(QStringLiteral("SELECT O.MOC_CLAUSULA, L.MLI_MTP_ID, L.MLI_PARAMETRO, L.MLI_PARAMETRO_VALOR "
                           "FROM MA_MAI_LINEAS L JOIN MA_OPERADORES_X_CAMPO O ON O.MOC_MCA_ID = L.MLI_MCA_ID AND "
                           "O.MOC_MOP_ID = L.MLI_MOP_ID AND O.MOC_MTP_ID = L.MLI_MTP_ID "
                           "WHERE L.MLI_MAI_ID = :MAI_ID ORDER BY L.MLI_ID"));
  c.bindValue(QStringLiteral(":MAI_ID"), idMailing);
  Ejecutar(c);
  std::vector<TParametro> parametros;
  QStringList condiciones;
  int contador = 0;
  while (c.next())
    condiciones << TraducirCriterio({c.value(0).toString(), c.value(1).toInt(), c.value(2).toString(), c.value(3)},
                                    parametros, contador);
  const QStringList lineas = SentenciaMailing(idMailing, condiciones);
  // Handed over before it is run, so the caller has the text even if the insert fails. It shows
  // the parameter names, not their values.
  if (sentencia) *sentencia = lineas;

  QSqlQuery d(cn);
  // Running a selection again replaces the recipients instead of adding to them.
  d.prepare(QStringLiteral("DELETE FROM CL_MAILINGS WHERE MCL_MAI_ID = :MAI_ID"));
  d.bindValue(QStringLiteral(":MAI_ID"), idMailing);
  Ejecutar(d);
  QSqlQuery i(cn);
  // This text contains clauses read from a table, so a faulty one can already show up when the
  // statement is prepared.
  if (!i.prepare(lineas.join(QLatin1Char('\n')))) throw EDatabaseError(MensajeServidor(i.lastError()));
  for (const TParametro& p : parametros) i.bindValue(QLatin1Char(':') + p.nombre, p.valor);
  Ejecutar(i);
  const int filas = i.numRowsAffected();
  QSqlQuery u(cn);
  // The promotion mark goes back to 0 because its vouchers were undone above; left at 1, the next
  // selection would try to undo them again.
  u.prepare(QStringLiteral("UPDATE MA_MAILINGS SET MAI_IMPRESO = 1, MAI_PROMOCION_CREADA = 0 WHERE MAI_ID = :MAI_ID"));
  u.bindValue(QStringLiteral(":MAI_ID"), idMailing);
  Ejecutar(u);
  t.Commit();
  return filas;
}

}  // namespace Mailings
