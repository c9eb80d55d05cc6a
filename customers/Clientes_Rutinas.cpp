#include "customers/Clientes_Rutinas.h"

#include <utility>

#include "frame/Rutines.h"
#include "frame/Traduccion.h"

QDateTime UltimaVisita(const TResumenCliente& r) {
  QDateTime u;
  for (const QDateTime& d : {r.ultimaOptometria, r.ultimaQueratometria, r.ultimaContactologia})
    if (d.isValid() && (!u.isValid() || d > u)) u = d;
  return u;
}

QString FormatoEuros(const Money& m) {
  QString t = m.ToString(2, QLatin1Char(','));
  const bool negativo = t.startsWith(QLatin1Char('-'));
  if (negativo) t.remove(0, 1);
  int coma = t.indexOf(QLatin1Char(','));
  if (coma < 0) coma = t.size();
  for (int i = coma - 3; i > 0; i -= 3) t.insert(i, QLatin1Char('.'));
  return (negativo ? QStringLiteral("-") : QString()) + t + QStringLiteral(" €");
}

QString TextoEstadoCliente(const TResumenCliente& r, const QDate& hoy) {
  if (r.ptesEntrega >= 1) return _("Tiene Encargos pendientes");
  if (r.importePte > Money()) return _("Importe Pendiente de Pago: ") + FormatoEuros(r.importePte);
  const QDateTime u = UltimaVisita(r);
  if (u.isValid()) {
    qint64 dias = u.date().daysTo(hoy) + 1;
    if (dias < 0) dias = 0;
    return _("Hace ") + QString::number(dias / 30) + _(" meses desde la última visita");
  }
  return _("Sin Visitas");
}

QString PestanyaInicialClientes(const QString& valorConfig) {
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
