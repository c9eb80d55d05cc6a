/*
 * Derives a class directly from QWidget, adding just Qt's meta-object.
 */
#pragma once
#include <QWidget>

class TfrmPropia : public QWidget {
  Q_OBJECT
};
