#pragma once
// What the till and bank windows share: the refresh of the data module's cached accounts that
// every payment, ledger and transfer window clones, the state texts, the red rows of cancelled
// accounts, the "Activa" check box and the Spanish control digits of an account number.
#include <QCheckBox>
#include <QString>
#include <QVariant>
#include <exception>

class TDataSource;
class TGridDatos;
class TWzEnlaceCampo;

// Re-reads the cached account list; a failure is shown, never thrown.
void RefrescarCuentas();

// "No se han podido guardar los Datos." with the reason.
void MostrarFalloGuardar(const std::exception& e);

// "Activa" when the flag is 0, nothing otherwise (the till list).
QString cdsDatosCUE_OCULTOGetText(const QVariant& oculto);
// "Anulada" when the flag is 1, else "Activa" (banks and their accounts).
QString TextoEstado(const QVariant& oculto);

// Paints the rows whose `campoOculto` is 1 red with white text, except the current row.
void PintarAnuladas(TGridDatos* grid, const QString& campoOculto);

// Ticked while the bound soft-delete flag is 0.
class TCheckActiva : public QCheckBox {
  Q_OBJECT
 public:
  TCheckActiva(const QString& texto, QWidget* parent);
  void SetDataSource(TDataSource* origen, const QString& campo);

 private:
  TWzEnlaceCampo* enlace_;
  bool mostrando_ = false;
};

// The two control digits of a Spanish account number (bank, branch, number); empty when the
// parts are not all digits of their full widths (4, 4 and 10).
QString DigitosControl(const QString& entidad, const QString& oficina, const QString& numero);
