/*
 * Keeps one shared set of replaceable functions and routes the engine's dialogs, message boxes and
 * translations through it, falling back to plain Qt or the unchanged text.
 */
#include "report/Ganchos.h"

#include <QDialog>
#include <QMessageBox>

TfrxGanchos& GanchosInforme() {
  static TfrxGanchos ganchos;
  return ganchos;
}

int EjecutarModalInforme(QDialog* dialogo) {
  // Read again on each call, so a hook replaced at run time takes effect immediately.
  if (GanchosInforme().ejecutarModal) return GanchosInforme().ejecutarModal(dialogo);
  return dialogo->exec();
}

void MostrarErrorInforme(const QString& texto) {
  if (GanchosInforme().mostrarError) return GanchosInforme().mostrarError(texto);
  QMessageBox::critical(nullptr, QString(), texto);
}

void MostrarAvisoInforme(const QString& texto) {
  if (GanchosInforme().mostrarAviso) return GanchosInforme().mostrarAviso(texto);
  QMessageBox::information(nullptr, QString(), texto);
}

QString TraducirInforme(const QString& texto) {
  if (GanchosInforme().traducir) return GanchosInforme().traducir(texto);
  return texto;
}
