#pragma once
// The appointment card: one appointment of the agenda, with or without a customer. It shows
// only an appointment the logged employee may see (their own, or their shop's not private),
// however it is opened.
#include <QDate>
#include <QString>

#include "frame/forms/Ficha.h"

class QPushButton;

class TfrmAgenda_Cita : public TfrmFicha {
  Q_OBJECT
 public:
  // A new appointment on `fecha`.
  static TfrmAgenda_Cita* CreateNuevaConFecha(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar,
                                              const QDate& fecha);

  // The customer of the appointment: kept for the next new row, and given to the row shown
  // (put into edit) when it names another one.
  void AsignarCliente(qint64 id, const QString& nombre);
  // Opens the customer list as a picker; the chosen customer goes to AsignarCliente.
  void ElegirCliente();
  void btnVerClienteClick();

  TWzEditAvancat *txtAsunto, *txtDesde, *txtHasta, *txtUbicacion, *txtContactos, *txtCodigoCliente, *txtCliente;
  TWzDataAvancat* dtpComienzo;
  TWzMemoAvancat* memCita;
  TWzCheckAvancat* chkPrivado;
  TWzLookupComboAvancat* cmbEmpleado;
  QPushButton* btnVerCliente;

  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;
  bool Validar() override;

 protected:
  explicit TfrmAgenda_Cita(QWidget* owner);
  friend class TfrmFicha;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  QDate fecha_;
  qint64 idCliente_ = 0;  // 0: none chosen
  QString nombreCliente_;
};
