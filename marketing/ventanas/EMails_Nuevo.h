#pragma once
// The e-mail composer ("Correo Electrónico"): recipients typed or picked from the customer list,
// subject, an HTML body, attached files, sent through the current shop's mail account.
#include <QString>

#include "frame/forms/Ficha.h"

class QLineEdit;
class QPushButton;
class TClientDataSet;
class TGridDatos;
class TframEditor_HTML;

class TfrmEMails_Nuevo : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmEMails_Nuevo(QWidget* owner);
  // The composer addressed to `destinatario` (empty: none).
  static TfrmEMails_Nuevo* CreateDestinatario(QWidget* owner, const QString& destinatario);
  static TfrmEMails_Nuevo* CreateNuevo(QWidget* owner);

  void FormCreate() override;
  // Adds the customer's address to the field, or warns that the customer has none.
  void AnadirDireccionCliente(QLineEdit* campo, qint64 idCliente);
  void AnadirAdjunto(const QString& fichero);
  void btnParaClick();
  void btnCCClick();
  void btnAdjuntos_NuevoClick();
  void btnAdjuntos_EliminarClick();
  void btnEnviarClick();

  QPushButton* btnPara;
  QPushButton* btnCC;
  QLineEdit* txtPara;
  QLineEdit* txtCC;
  QLineEdit* txtAsunto;
  TframEditor_HTML* frmEditor;
  TGridDatos* grdAdjuntos;
  QPushButton* btnAdjuntos_Nuevo;
  QPushButton* btnAdjuntos_Eliminar;
  QPushButton* btnEnviar;
  TClientDataSet* cdsAdjuntos;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void ElegirClientes(QLineEdit* campo);
};
