/*
 * Connects the report engine to the program's dialogs, messages and translation, and puts the
 * system's currency symbol in printed views.
 */
#include "frame/forms/Informe_Ganchos.h"

#include <QLocale>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "report/Ganchos.h"

namespace {
QString ConMoneda(QString texto) {
  const QString simbolo = QLocale::system().currencySymbol();
  if (!simbolo.isEmpty()) texto.replace(QChar(0x20AC), simbolo);
  return texto;
}
}  // namespace

void TraducirVistaInforme(TfrxVista& vista) {
  vista.formato = ConMoneda(vista.formato);
  // Each line is translated before its euro sign is replaced, because the translation is looked up
  // by the template's original text. Blank lines stay untouched.
  for (QString& linea : vista.lineas)
    if (!linea.trimmed().isEmpty()) linea = ConMoneda(_(linea));
}

void InstalarGanchosInforme() {
  TfrxGanchos& g = GanchosInforme();
  g.ejecutarModal = [](QDialog* d) { return EjecutarModal(d); };
  g.mostrarError = [](const QString& t) { MostrarError(t); };
  g.mostrarAviso = [](const QString& t) { MostrarAviso(t); };
  g.traducir = [](const QString& t) { return _(t); };
  g.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
}
