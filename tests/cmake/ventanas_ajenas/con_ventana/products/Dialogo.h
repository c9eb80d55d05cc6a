/*
 * Derives a dialog class from QDialog, adding just Qt's meta-object.
 */
#pragma once
#include <QDialog>

class TPosicion : public QDialog {
  Q_OBJECT
};
