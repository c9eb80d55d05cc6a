#pragma once
// Product requests between shops: the request dialog the product list opens, the list of a
// shop's own and external requests with the asked shop's steps, and the card of one request.
// The rules without a window are in Productos_Solicitudes_Reglas.h.
#include <QDialog>

#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
#include "products/Productos_Solicitudes_Reglas.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

// "Confirmación": "¿ Desea realizar esta Solicitud de Productos ?" with the product, the asked
// shop and the units.
class TfrmSolicitud_Confirmar : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSolicitud_Confirmar(QWidget* owner);
  // Asks shop `optica` for units of the product (at most `disponibles`); the request is made
  // when confirmed. The key made, 0 when none (refused, cancelled, nothing available).
  static qint64 CreateSolicitud(QWidget* owner, qint64 producto, const QString& nombreProducto, qint64 optica,
                                const QString& nombreOptica, int disponibles);

  QLabel *lblProducto, *lblOptica;
  QLineEdit* txtUnidades;
  QPushButton *btnSi, *btnNo;
  int Disponibles = 0;
  int Unidades() const;

 private:
  void btnSiClick();
};

class TfrmSolicitudes_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmSolicitudes_Gestion(QWidget* owner = nullptr);

  Solicitudes::TDireccion Direccion() const;
  int Estado() const;
  qint64 OpticaLista() const;
  // Reopens the list for the direction, the state and the shop chosen, and sets the columns.
  void ActualizarVista();
  // Which of delete and the three steps show and are enabled (Solicitudes::Botones).
  void ActivarAcciones();
  void FormCreate() override;
  void cmbOpticaChange() override;
  void btnEliminarClick() override;
  void btnAprobarClick() { Ejecutar(Solicitudes::TPaso::Aprobar); }
  void btnEntregarClick() { Ejecutar(Solicitudes::TPaso::Entregar); }
  void btnDenegarClick() { Ejecutar(Solicitudes::TPaso::Denegar); }
  // The poll for new requests: one notice at a time.
  void BuscarAvisos();

  QRadioButton *rbPropias, *rbExternas, *rbSolicitado, *rbAprobado, *rbEntregado, *rbDenegado;
  QToolButton *btnAprobar, *btnEntregar, *btnDenegar;
  // Every 600000 ms while the list is open.
  QTimer* buscarAvisos;

 private:
  void Ejecutar(Solicitudes::TPaso paso);
  bool Actua() const;
  bool avisando_ = false;
};

// "Solicitud de Producto entre Ópticas".
class TfrmSolicitudes : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmSolicitudes(QWidget* owner);
  void FormCreate() override;
  void RefrescarRelacionats() override;
  bool Guardar(bool preguntar) override;

  TWzEditAvancat *txtProducto, *txtOrigen, *txtDestino, *txtUnidades;
  TWzDataAvancat *datSolicitado, *datAprobado, *datEntregado, *datDenegado;
  TWzMemoAvancat* memObservaciones;
};
