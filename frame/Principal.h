#pragma once
// The main window: the MDI frame from which every window of the program is opened.
#include <QMainWindow>
#include <functional>

class QMdiArea;
class QAction;

class TfrmPrincipal : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmPrincipal(QWidget* parent = nullptr);
  ~TfrmPrincipal() override;

  QMdiArea* MDIArea() const { return mdi_; }
  bool LoginCorrecto = true;

  // Ends the program: asks first when `preguntar`, closes and frees every MDI child, closes the
  // connections and, when asked, offers the backup. True when the program is ending.
  bool CerrarAplicacion(bool preguntar);
  bool Salir();
  // "Salir" of the menu and the toolbar: offers the pending supplier orders first.
  void actSalirExecute();
  void CambiarIdioma(const QString& codigo);
  bool TraduirBBDD(const QString& codigo);

  // Lines of the current shop's sales still to be ordered from a supplier.
  static int ContarPedidosPendientes(qint64 idOptica);

  // Services of other subsystems, set when those are built; while unset the step is skipped.
  std::function<void()> AbrirSeguimientoEncargos;
  std::function<bool()> RecordatorioCopia;   // the backup reminder; true = make the backup
  std::function<void()> EjecutarCopia;       // runs the backup with every right granted
  // Starts the program again after a change of language (tests replace it).
  std::function<void()> Reiniciar;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void CrearMenus();
  QMdiArea* mdi_ = nullptr;
  bool cerrando_ = false;
};

extern TfrmPrincipal* frmPrincipal;
