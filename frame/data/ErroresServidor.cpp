#include "frame/data/ErroresServidor.h"

#include <QRegularExpression>

#include "frame/data/Traduccion.h"

namespace {

// The driver joins the lines of the status vector with " - "; other paths keep line breaks.
#define SEP "(?:\\s*-\\s*|\\s+)"
// Where in a procedure or trigger the statement failed: of no use to the user.
#define LUGAR "(?:" SEP "At (?:procedure|trigger|block|function)(?: '[^']*')?(?: line: \\d+, col: \\d+)?)*"

const QRegularExpression& ViolacionClaveAjena() {
  static const QRegularExpression r(
      QStringLiteral("violation of FOREIGN KEY constraint \"((?:[^\"]|\"\")*)\" on table \"((?:[^\"]|\"\")*)\""
                     "(?:" SEP "(Foreign key references are present for the record|Foreign key reference target does not exist))?"
                     "(?:" SEP "Problematic key value is \\((?:'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"|[^()'\"])*\\))?" LUGAR),
      QRegularExpression::CaseInsensitiveOption);
  return r;
}

const QRegularExpression& ConflictoBloqueo() {
  static const QRegularExpression r(
      QStringLiteral("(?:deadlock|lock conflict on no wait transaction|lock time-out on wait transaction|"
                     "update conflicts with concurrent update|concurrent transaction number is \\d+)"
                     "(?:" SEP "(?:deadlock|lock conflict on no wait transaction|lock time-out on wait transaction|"
                     "update conflicts with concurrent update|concurrent transaction number is \\d+))*" LUGAR),
      QRegularExpression::CaseInsensitiveOption);
  return r;
}

#undef LUGAR
#undef SEP

QString Nombre(const std::function<QString(const QString&)>& f, const QString& v) {
  if (!f || v.isEmpty()) return {};
  try {
    return f(v).trimmed();
  } catch (...) {
    return {};  // a name that cannot be read leaves the sentence without it
  }
}

QString Describir(const TNombresTablas& nombres, const QString& tabla) {
  if (tabla.isEmpty()) return {};
  const QString d = Nombre(nombres.descripcion, tabla);
  return d.isEmpty() ? NombreTablaLegible(tabla) : d;
}

QString TextoClaveAjena(const QRegularExpressionMatch& m, const TNombresTablas& nombres) {
  QString restriccion = m.captured(1), tabla = m.captured(2);
  restriccion.replace(QStringLiteral("\"\""), QStringLiteral("\""));
  tabla.replace(QStringLiteral("\"\""), QStringLiteral("\""));
  const QString tipo = m.captured(3).toLower();
  // Deleting (or changing the key of) a record others name: the table is the one naming it.
  if (tipo.startsWith(QLatin1String("foreign key references are present")))
    return _("No se puede eliminar este registro: hay %1 que hacen referencia a él. "
             "Elimine o cambie primero esos registros.")
        .arg(Describir(nombres, tabla));
  // Naming a record that is not there: the table is the one that names it.
  const QString destino = Describir(nombres, Nombre(nombres.tablaReferida, restriccion));
  if (!destino.isEmpty())
    return _("El registro de %1 indicado no existe (puede que otro usuario lo haya eliminado). "
             "Elija otro o vuelva a abrir la ficha para ver los datos actuales.")
        .arg(destino);
  return _("Un registro indicado en %1 no existe (puede que otro usuario lo haya eliminado). "
           "Elija otro o vuelva a abrir la ficha para ver los datos actuales.")
      .arg(Describir(nombres, tabla));
}

// Each match replaced by what `texto` makes of it.
template <class F>
QString Reemplazar(const QString& entrada, const QRegularExpression& r, F&& texto) {
  QString salida;
  qsizetype desde = 0;
  for (auto it = r.globalMatch(entrada); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    salida += QStringView(entrada).mid(desde, m.capturedStart() - desde);
    salida += texto(m);
    desde = m.capturedEnd();
  }
  if (desde == 0) return entrada;
  salida += QStringView(entrada).mid(desde);
  return salida;
}

}  // namespace

QString NombreTablaLegible(const QString& tabla) {
  static const QRegularExpression prefijo(QStringLiteral("^[A-Za-z]{2}_(?=.)"));
  QString t = tabla.trimmed();
  t.remove(prefijo);
  t.replace(QLatin1Char('_'), QLatin1Char(' '));
  t = t.simplified().toLower();
  if (!t.isEmpty()) t[0] = t[0].toUpper();
  return t;
}

QString TraducirErrorServidor(const QString& texto, const TNombresTablas& nombres) {
  QString t = Reemplazar(texto, ViolacionClaveAjena(),
                         [&](const QRegularExpressionMatch& m) { return TextoClaveAjena(m, nombres); });
  return Reemplazar(t, ConflictoBloqueo(), [](const QRegularExpressionMatch&) {
    return _("Otro puesto está modificando este mismo registro. Espere a que termine y repita la operación.");
  });
}
