/*
 * Declares a plain QObject, not a widget, and forward-declares TfrmLista without including it.
 */
#pragma once
#include <QObject>

class TfrmLista;

class TdmRutinas : public QObject {
  Q_OBJECT
};
