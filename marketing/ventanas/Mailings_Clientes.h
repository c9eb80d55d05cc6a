#pragma once
// A mailing's recipients and their follow-up ("Clientes del Mailing"): whether each customer
// replied, bought or had the letter returned, ticked in the grid and written back by the
// recipient's key, only the flags changed. Save and close call the card's refresh.
#include "frame/forms/Ficha.h"
#include "report/Prepared.h"

class QToolButton;
class QButtonGroup;
class TGridDatos;

class TfrmMailings_Clientes : public TfrmFicha {
  Q_OBJECT
 public:
  // The card is the owner; `alActualizar` runs after each write of flags (its counts and costs).
  static TfrmMailings_Clientes* CreateMailing(QWidget* card, qint64 idMailing, std::function<void()> alActualizar);

  TfrmMailings_Clientes(QWidget* owner, qint64 idMailing);

  qint64 IdMailing() const { return idMailing_; }
  // The recipients list as the grid filters it, ready to preview.
  TfrxPreparedReport PrepararInforme();

  void FormCreate() override;
  void cdsDatosAfterOpen() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;
  void btnVerClienteClick();
  void btnExcluirClick();
  void Filtrar(int filtro);

  QToolButton *btnVerTodos, *btnConRespuesta, *btnConVenta, *btnDevueltos;
  QToolButton *btnVerCliente, *btnExcluir;
  TGridDatos* grdClientes;

 private:
  void Releer();
  qint64 idMailing_;
  QString descripcion_;
  QButtonGroup* filtros_;
};
