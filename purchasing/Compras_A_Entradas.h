#pragma once
// The distribution of one delivery-note line over the shops: a row per shop with the units of
// its working entry, written back to the note's session when saved. The note's own save takes
// them to the real tables.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

#include "frame/data/Derechos.h"

class QLineEdit;
class QToolButton;
class TClientDataSet;
class TGridDatos;

class TfrmCompras_A_Entradas : public QWidget, public TConDerechos {
  Q_OBJECT
 public:
  // The distribution of line ALI_ID of session TMP_SESION, on the owner's connection and with
  // the owner's rights; OnGuardado runs after each save.
  static TfrmCompras_A_Entradas* CreateEntradas(QWidget* owner, qint64 ALI_ID, qint64 TMP_SESION,
                                                std::function<void()> OnGuardado, const QString& conexion);
  ~TfrmCompras_A_Entradas() override;

  // Writes every shop's units; nothing changed is True at once. False when the answer was No
  // or the database refused (the message is shown and the grid keeps what was typed).
  bool Guardar(bool Preguntar);
  // Offers to save what changed (yes, no, cancel); False when the window stays.
  bool Cerrar();
  TDerechos ObtenerDerechos() const override { return Derechos; }

  TDerechos Derechos;
  QLineEdit* txtProducto;
  TGridDatos* gridOpticas;
  TClientDataSet* cdsOpticas;
  QToolButton *btnGuardar, *btnSortir;

 protected:
  explicit TfrmCompras_A_Entradas(QWidget* owner);
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Abrir();
  bool HayCambios();
  QString conexion_;
  qint64 ali_ = 0, sesion_ = 0, alb_ = 0;
  std::function<void()> alGuardado_;
  std::map<qint64, int> leidas_;  // the units each shop had when read
  bool cerrando_ = false;
};
