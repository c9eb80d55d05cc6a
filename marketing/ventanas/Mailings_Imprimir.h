#pragma once
// The letters' print dialog ("Impresión de Mailings"): the printer, every recipient or a range of
// positions, and the copies. Print accepts it; exit and every other way out decline.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

class TfrmMailings_Imprimir : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMailings_Imprimir(QWidget* owner);

  // `impresora`: index into QPrinterInfo::availablePrinterNames() (-1 or out of range: the
  // default printer); `desde`, `hasta`: positions from 1, changed only when "Clientes" is
  // chosen; `copias` from 1. Printer and copies are always given back.
  static bool PedirImpresion(QWidget* owner, int& impresora, int& desde, int& hasta, int& copias);
  // The printer of an index as PedirImpresion gives it; empty when there is none.
  static QString NombreImpresora(int impresora);

  QToolButton *btnImprimir, *btnSortir;
  QComboBox* cmbImpressores;
  QRadioButton *rbTodo, *rbClientes;
  QLineEdit *txtDesde, *txtHasta;
  QSpinBox* txtNumCopies;

 private:
  void Terminar(int resultado);
  bool Validar();
};
