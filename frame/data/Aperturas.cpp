/*
 * Keeps the registries through which windows are opened by name: actions and card classes in hash
 * tables, services in one struct, plus the listeners told of changes. Registering or removing a
 * name ends in NotificarCambioAperturas, which passes that name to the listeners. Names are looked
 * up at the moment of the call, so an unregistered one gives false or nullptr.
 */
#include "frame/data/Aperturas.h"

#include <QHash>
#include <QMap>
#include <vector>

#include "frame/data/Rutines.h"

namespace {

// Built on first use, so code that registers during static initialization in another unit finds
// the table ready.
QHash<QString, TApertura>& Aperturas() {
  static QHash<QString, TApertura> a;
  return a;
}
QHash<QString, TAbrirFicha>& Fichas() {
  static QHash<QString, TAbrirFicha> f;
  return f;
}
std::vector<std::function<void()>>& Vaciados() {
  static std::vector<std::function<void()>> v;
  return v;
}
QMap<int, std::function<void(const QString&)>>& Avisos() {
  static QMap<int, std::function<void(const QString&)>> a;
  return a;
}

}  // namespace

void RegistrarApertura(const QString& accion, TApertura apertura) {
  if (apertura) Aperturas().insert(accion, std::move(apertura));
  else Aperturas().remove(accion);
  NotificarCambioAperturas(accion);
}

void QuitarApertura(const QString& accion) { RegistrarApertura(accion, {}); }

bool HayApertura(const QString& accion) { return Aperturas().contains(accion); }

QStringList AperturasRegistradas() {
  QStringList l = Aperturas().keys();
  l.sort();
  return l;
}

bool AbrirVentana(const QString& accion) {
  // A copy: the opener may register or remove openers while it runs.
  const TApertura a = Aperturas().value(accion);
  if (!a) return false;
  // A refused right or a failed open is told here; the caller and the other windows go on.
  EjecutarProtegido(a);
  return true;
}

int AvisarCambiosAperturas(std::function<void(const QString&)> aviso) {
  static int siguiente = 0;
  // Tokens count up from 1 and are not handed out again, so a late QuitarAvisoAperturas cannot
  // drop another listener.
  const int token = ++siguiente;
  Avisos().insert(token, std::move(aviso));
  return token;
}

void QuitarAvisoAperturas(int token) { Avisos().remove(token); }

void NotificarCambioAperturas(const QString& nombre) {
  // Loops over a copy because a listener may add or remove listeners; one removed during the round
  // is still called in it.
  const auto avisos = Avisos();
  for (const auto& a : avisos)
    if (a) a(nombre);
}

void RegistrarFicha(const QString& clase, TAbrirFicha apertura) {
  if (apertura) Fichas().insert(clase, std::move(apertura));
  else Fichas().remove(clase);
  NotificarCambioAperturas(clase);
}

bool HayFicha(const QString& clase) { return Fichas().contains(clase); }

QStringList FichasRegistradas() {
  QStringList l = Fichas().keys();
  l.sort();
  return l;
}

QWidget* AbrirFicha(const QString& clase, const TAperturaFicha& apertura) {
  const TAbrirFicha f = Fichas().value(clase);
  return f ? f(apertura) : nullptr;
}

TAbrirFicha FichaRegistrada(const QString& clase) {
  return [clase](const TAperturaFicha& a) { return AbrirFicha(clase, a); };
}

TServicios& Servicios() {
  static TServicios s;
  return s;
}

void VaciarAperturas() {
  Aperturas().clear();
  Fichas().clear();
  // Assigning the whole struct bypasses the slots' notifying operator=, so for these slots
  // listeners rely on the single call at the end, when everything is already emptied.
  Servicios() = TServicios{};
  for (const auto& vaciar : Vaciados()) vaciar();
  NotificarCambioAperturas(QString());
}

void AlVaciarAperturas(std::function<void()> vaciar) {
  if (vaciar) Vaciados().push_back(std::move(vaciar));
}
