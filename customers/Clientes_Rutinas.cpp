/*
 * Works out texts, the age and the opening page for the customer card from the values passed in,
 * holding no state between calls. The status text draws on UltimaVisita and FormatoEuros, while
 * the dioptre and lens texts share Signo for the number and Vacio for the test of a missing value.
 * CalcularTipoOptometria reaches its row only through two callbacks, one to read a column and one
 * to write it.
 */
#include "customers/Clientes_Rutinas.h"

#include <utility>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

QDateTime UltimaVisita(const TResumenCliente& r) {
  QDateTime u;
  for (const QDateTime& d : {r.ultimaOptometria, r.ultimaQueratometria, r.ultimaContactologia})
    if (d.isValid() && (!u.isValid() || d > u)) u = d;
  return u;
}

QString FormatoEuros(const Money& m) {
  QString t = m.ToString(2, QLatin1Char(','));
  const bool negativo = t.startsWith(QLatin1Char('-'));
  // The sign is taken off before grouping because it would be counted as a digit: "-123,00" would
  // come out as "-.123,00".
  if (negativo) t.remove(0, 1);
  int coma = t.indexOf(QLatin1Char(','));
  if (coma < 0) coma = t.size();
  // Dots go in from right to left, so the positions still to be visited do not move. In
  // "1234567,00" the comma is at 7 and dots go in at 4 and 1, giving "1.234.567,00".
  for (int i = coma - 3; i > 0; i -= 3) t.insert(i, QLatin1Char('.'));
  return (negativo ? QStringLiteral("-") : QString()) + t + QStringLiteral(" €");
}

QString TextoEstadoCliente(const TResumenCliente& r, const QDate& hoy) {
  if (r.ptesEntrega >= 1) return _("Tiene Encargos pendientes");
  if (r.importePte > Money()) return _("Importe Pendiente de Pago: ") + FormatoEuros(r.importePte);
  const QDateTime u = UltimaVisita(r);
  if (u.isValid()) {
    // The day of the visit counts as day 1 and a month is 30 days: a visit 29 days ago gives 30
    // and reads as 1 month, one 28 days ago as 0. A visit dated in the future is held at 0.
    qint64 dias = u.date().daysTo(hoy) + 1;
    if (dias < 0) dias = 0;
    return _("Hace ") + QString::number(dias / 30) + _(" meses desde la última visita");
  }
  return _("Sin Visitas");
}

QString PestanyaInicialClientes(const QString& valorConfig) {
  // Setting name first, page caption second. They differ for "Queratometrías", which opens "Lentes
  // de Contacto". Both sides go through _(), so the setting is compared in the current language.
  static const std::pair<const char*, const char*> paginas[] = {
      {"Ventas", "Ventas"},
      {"Optometrías", "Optometrías"},
      {"Queratometrías", "Lentes de Contacto"},
      {"Audiometrías", "Audiometrías"},
      {"Encargos", "Encargos"},
      {"Seguimientos de Clientes", "Seguimiento de Clientes"},
      {"Datos Secundarios", "Datos Secundarios"},
      {"Comentarios", "Comentarios"},
  };
  for (const auto& [nombre, pagina] : paginas)
    if (valorConfig == _(nombre)) return _(pagina);
  return _("Ventas");
}

QVariant EdadCliente(const QVariant& fechaNacimiento, const QDate& hoy) {
  if (fechaNacimiento.isNull()) return {};
  const QDate d = fechaNacimiento.toDate();
  if (!d.isValid()) return {};
  return CalcularEdad(d, hoy);
}

namespace {

QString Signo(double v, const QString& separador) {
  // Rounding comes before the sign is chosen, so the sign agrees with the digits shown: -0.004
  // becomes 0 and reads "+0,00", not "-0,00".
  const double r = qRound64(v * 100) / 100.0;
  // The program's decimal separator, as in the product names beside these texts.
  return (r < 0 ? QStringLiteral("-") : QStringLiteral("+")) + separador +
         QString::number(qAbs(r), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Zero is a value, not a blank: "0" gives false, while null or spaces give true.
bool Vacio(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

}  // namespace

QString FormatoDioptria(const QVariant& v) { return Vacio(v) ? QString() : Signo(v.toDouble(), QStringLiteral(" ")); }

QString TextoPotenciaLente(const QVariant& esfera, const QVariant& cilindro, const QVariant& eje, bool esfCilEje) {
  // A cylinder of 0 still counts as present. Sphere -1.25, cylinder -0.5 and axis 90 give "90º
  // -0,50 -1,25", or "-1,25 -0,50 90º" with esfCilEje.
  if (!Vacio(cilindro)) {
    const QString esf = Vacio(esfera) ? QString() : Signo(esfera.toDouble(), {});
    const QString cil = Signo(cilindro.toDouble(), {});
    const QString ej = Vacio(eje) ? QString() : QString::number(qRound(eje.toDouble()));
    if (esfCilEje) return esf + QLatin1Char(' ') + cil + QLatin1Char(' ') + ej + QStringLiteral("º");
    return ej + QStringLiteral("º ") + cil + QLatin1Char(' ') + esf;
  }
  return Vacio(esfera) ? QString() : Signo(esfera.toDouble(), {});
}

QString CalcularTipoOptometria(const std::function<QVariant(const QString&)>& valor,
                               const std::function<void(const QString&, const QVariant&)>& poner) {
  auto alguno = [&](std::initializer_list<const char*> columnas) {
    for (const char* c : columnas)
      if (!Vacio(valor(QString::fromLatin1(c)))) return true;
    return false;
  };
  // The sources are tried in a fixed order and the first with a filled column wins. This test must
  // stay ahead of the copies, since they write over the prescription columns.
  if (alguno({"OPT_OD_EJE", "OPT_OD_CILINDRO", "OPT_OD_LEJOS", "OPT_OD_CERCA", "OPT_OI_EJE", "OPT_OI_CILINDRO",
              "OPT_OI_LEJOS", "OPT_OI_CERCA"}))
    return QStringLiteral("P");
  // Shown column <- source column, per eye.
  auto copiar = [&](std::initializer_list<std::pair<const char*, const char*>> pares) {
    // Blank source values are copied too, so one eye may be emptied while the other is filled. For
    // "OD", "OPT_%1_LEJOS" receives "OPT_SUBJ_OD_ESFERA".
    for (const char* ojo : {"OD", "OI"})
      for (const auto& [destino, origen] : pares)
        poner(QString::fromLatin1(destino).arg(QLatin1String(ojo)), valor(QString::fromLatin1(origen).arg(QLatin1String(ojo))));
  };
  if (alguno({"OPT_SUBJ_OD_EJE", "OPT_SUBJ_OD_CILINDRO", "OPT_SUBJ_OD_ESFERA", "OPT_SUBJ_OD_ADICION", "OPT_SUBJ_OI_EJE",
              "OPT_SUBJ_OI_CILINDRO", "OPT_SUBJ_OI_ESFERA", "OPT_SUBJ_OI_ADICION"})) {
    copiar({{"OPT_%1_EJE", "OPT_SUBJ_%1_EJE"}, {"OPT_%1_CILINDRO", "OPT_SUBJ_%1_CILINDRO"},
            {"OPT_%1_LEJOS", "OPT_SUBJ_%1_ESFERA"}, {"OPT_%1_ADICION", "OPT_SUBJ_%1_ADICION"}});
    return QStringLiteral("S");
  }
  if (alguno({"OPT_OD_EJE_AUTO", "OPT_OD_CILINDRO_AUTO", "OPT_OD_LEJOS_AUTO", "OPT_OI_EJE_AUTO", "OPT_OI_CILINDRO_AUTO",
              "OPT_OI_LEJOS_AUTO"})) {
    // There is no addition among these pairs, so OPT_OD_ADICION and OPT_OI_ADICION keep what they
    // had.
    copiar({{"OPT_%1_EJE", "OPT_%1_EJE_AUTO"}, {"OPT_%1_CILINDRO", "OPT_%1_CILINDRO_AUTO"},
            {"OPT_%1_LEJOS", "OPT_%1_LEJOS_AUTO"}});
    return QStringLiteral("A");
  }
  if (alguno({"OPT_LENSO_OD_EJE", "OPT_LENSO_OD_CILINDRO", "OPT_LENSO_OD_ESFERA", "OPT_LENSO_OD_ADICION",
              "OPT_LENSO_OI_EJE", "OPT_LENSO_OI_CILINDRO", "OPT_LENSO_OI_ESFERA", "OPT_LENSO_OI_ADICION"})) {
    copiar({{"OPT_%1_EJE", "OPT_LENSO_%1_EJE"}, {"OPT_%1_CILINDRO", "OPT_LENSO_%1_CILINDRO"},
            {"OPT_%1_LEJOS", "OPT_LENSO_%1_ESFERA"}, {"OPT_%1_ADICION", "OPT_LENSO_%1_ADICION"}});
    return QStringLiteral("L");
  }
  return QStringLiteral("P");
}
