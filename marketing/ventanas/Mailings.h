#pragma once
// The mailing card: a campaign, its selection criteria (nested rows written with the card), the
// selection run that makes its recipient list, and the follow-up counts and costs.
#include "dataset/Money.h"
#include "frame/forms/Ficha.h"

class QLineEdit;
class QToolButton;
class TGridDatos;

class TfrmMailings : public TfrmFicha {
  Q_OBJECT
 public:
  // Kind 0: taken from the row opened (a new row without kind is a general mailing); month and
  // year 0: today's.
  explicit TfrmMailings(QWidget* owner, int tipo = 0, int mes = 0, int ano = 0);

  static TfrmMailings* CreateGeneral(QWidget* owner, TAlGuardar alGuardar, TClientDataSet* navegacion);
  static TfrmMailings* CreateControlOptometrico(QWidget* owner, int mes, int ano, TAlGuardar alGuardar,
                                                TClientDataSet* navegacion);
  static TfrmMailings* CreateControlLC(QWidget* owner, int mes, int ano, TAlGuardar alGuardar,
                                       TClientDataSet* navegacion);
  // An existing mailing: its kind from the row, month and year today's, so that "Nuevo" makes a
  // mailing of the same kind for this month.
  static TfrmMailings* CreateConIdAlGuardar(QWidget* owner, qint64 id, TAlGuardar alGuardar,
                                            TClientDataSet* navegacion);

  // Saves (asking), then replaces the recipient list in one transaction; false when the save did
  // not complete or the run failed (told).
  bool EjecutarMailing();
  // Freezes the recipient list as it stands (the outputs that print or export it): saved at once.
  void MarcarImpreso();
  void CalcularSeguimiento();
  void CalcularCostes();
  void HabilitarCriterios();

  int Tipo() const { return tipo_; }
  int Mes() const { return mes_; }
  int Ano() const { return ano_; }
  int NumClientes = 0, NumRespuestas = 0, NumVentas = 0, NumDevoluciones = 0;
  Money CosteTotalMailing, CosteEfectivoMailing;

  TClientDataSet* cdsLineas;
  TWzDataAvancat* txtFecha;
  TWzEditAvancat *txtDescripcion, *txtCosteUnitario;
  TWzMemoAvancat* txtComentarios;
  QToolButton *btnCarta, *btnClientes, *btnRehacer, *btnCriterio_Nuevo, *btnCriterio_Editar, *btnCriterio_Eliminar;
  QList<QToolButton*> botonesSalida;  // the outputs, not available yet
  TGridDatos* grdCriterios;
  QLineEdit *txtNumClientes, *txtNumRespuestas, *txtNumVentas, *txtNumDevoluciones, *txtCosteTotal, *txtCosteEfectivo;

  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  void cdsDatosAfterOpen() override;
  void FormCreate() override;

  void btnCartaClick();
  void btnClientesClick();
  void btnRehacerClick();
  void btnCriterio_NuevoClick();
  void btnCriterio_EditarClick();
  void btnCriterio_EliminarClick();

 private:
  void CopiarPlantilla();
  int tipo_, mes_, ano_;
};
