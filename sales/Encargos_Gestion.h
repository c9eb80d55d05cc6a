#pragma once
// The job board: the jobs of one shop (or of all) waiting to be ordered, received, assembled,
// delivered and collected, one tab each, with the buttons that move them along. Its data come
// from the AX_Encargos_* procedures; its own list dataset stays closed.
#include <QString>
#include <QVariant>
#include <vector>

#include "frame/forms/Gestion.h"

class QTabWidget;
class QToolButton;

class TfrmEncargos_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  enum TPestana { Pedir = 0, Recibir = 1, Taller = 2, Entregar = 3, Cobrar = 4 };

  explicit TfrmEncargos_Gestion(QWidget* owner = nullptr);
  ~TfrmEncargos_Gestion() override;

  QTabWidget* tabEncargos;
  TClientDataSet *cdsPte_Pedir, *cdsPte_Recibir, *cdsPte_Taller, *cdsPte_Entregar, *cdsPte_Cobrar;
  TGridDatos *gridPte_Pedir, *gridPte_Recibir, *gridPte_Taller, *gridPte_Entregar, *gridPte_Cobrar;
  QToolButton *btnPedir, *btnPedirTodos, *btnTransferencia, *btnRecibir, *btnRecibirTodos, *btnValidar,
      *btnEditar_Pedido, *btnProcesar, *btnEditar_Albaran, *btnDevolver, *btnEntregar, *btnCobrar,
      *btnImposibleCobrar, *btnNoSeguimiento, *btnEditar_Encargo;

  TClientDataSet* Datos(int pestana) const { return datos_[size_t(pestana)]; }
  TGridDatos* Grid(int pestana) const { return grids_[size_t(pestana)]; }
  TClientDataSet* DatosActivos() const { return Datos(PestanaActiva()); }
  int PestanaActiva() const;
  // The footer's count of a tab's grid ("Encargos N").
  QString Cuenta(int pestana) const { return Grid(pestana)->TextoPie(QStringLiteral("CLI_NOMBRE_COMPLETO")); }
  // Reads the active tab's list again with the shop of the filter (-1: all shops).
  void Cargar();

  void FormCreate() override;
  void cmbOpticaChange() override;
  void btnImprimirClick() override;
  void btnExcelClick() override;

  void btnPedirClick();
  void btnPedirTodosClick();
  void btnTransferenciaClick();
  void btnValidarClick();
  void btnRecibirClick();
  void btnRecibirTodosClick();
  void btnEditar_PedidoClick();
  void btnProcesarClick();
  void btnEditar_AlbaranClick();
  void btnDevolverClick();
  void btnEntregarClick();
  void btnCobrarClick();
  void btnImposibleCobrarClick();
  void btnNoSeguimientoClick();
  void btnEditar_EncargoClick();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  QVariant Valor(const char* campo) const;  // the active tab's current row, null when none
  qint64 OpticaFiltro() const;
  void MostrarBotones();
  void ActualizarExportar();
  bool PuedeStock(const QString& rechazo) const;
  bool PuedeMarcar() const;
  // One auto-committed UPDATE of a job mark on the sale; false (and the error shown) on failure.
  bool Marcar(const char* asignacion, const QVariant& venta);
  std::vector<QVariantList> Consultar(const QString& sql, const QVariantList& valores) const;
  // The sale's card (the one already open on it, brought to the front), nullptr when none opened.
  QWidget* AbrirVenta(const QVariant& venta, bool refrescar, bool cobrar);
  void AbrirAlbaranes(bool devolver);
  void EnviarAvisoListo(qint64 optica, const QString& email, const QVariant& venta);
  void GuardarLayouts();

  std::vector<TClientDataSet*> datos_;
  std::vector<TGridDatos*> grids_;
  std::vector<bool> layoutCargado_;
  bool cargando_ = true;
  bool layoutsGuardados_ = false;
};
