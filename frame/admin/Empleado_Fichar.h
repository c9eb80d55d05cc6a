#pragma once
// Clocking in and out: the employee records the start and the end of the working day with the
// database server's time, shown as a running clock.
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmFichar : public QDialog {
  Q_OBJECT
 public:
  enum TModo { ModoEntrada = 0, ModoSalida = 1, ModoNinguno = 4 };
  // Type of a record: 0 entry "E", 1 exit "S", 2 any other value, 3 no record.
  enum TTipo { TipoEntrada = 0, TipoSalida = 1, TipoOtro = 2, TipoNinguno = 3 };

  // True when the employee has a record at or after the start of the day `desde` (an invalid
  // date: over all records); `tipo` is that of the latest one. A database error is thrown.
  static bool UltimoFichajeDesde(qint64 idEmpleado, int& tipo, const QDate& desde);
  static bool UltimoFichaje(qint64 idEmpleado, int& tipo);
  // The dialog for any employee, starting on the logged one; modal.
  static void MostrarFichar(const QString& mensaje = {});
  // The dialog for one fixed employee, without the login fields for the entry; modal.
  static void FicharEmpleado(qint64 idEmpleado, int modo, const QString& mensaje = {});

  // Where the clock starts from: the server's time (tests replace it).
  static std::function<QDateTime()> HoraServidor;

  // The clock: the server's time read at opening plus the time elapsed since, on a monotonic
  // timer, so neither the workstation's clock nor a busy interface moves it. Invalid when the
  // server's time could not be read.
  QDateTime Reloj() const;
  int Modo() const { return modo_; }

  QComboBox* cmbEmpleado = nullptr;
  QLabel* lblLogin = nullptr;
  QLineEdit* txtLogin = nullptr;
  QLabel* lblPassword = nullptr;
  QLineEdit* txtPassword = nullptr;
  QPushButton* btnEntrada = nullptr;
  QPushButton* btnSalida = nullptr;
  QPushButton* btnCerrar = nullptr;
  QPlainTextEdit* mMensaje = nullptr;
  QLabel* lblFecha = nullptr;
  QLabel* lblHora = nullptr;
  QLabel* lblOptica = nullptr;
  QTimer tmrReloj;

  explicit TfrmFichar(QWidget* parent = nullptr);

  void btnEntradaClick();
  void btnSalidaClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void CargarEmpleados();
  void FijarEmpleado(qint64 idEmpleado);
  void CambioEmpleado();
  void ActivarBotones();
  void Mensaje(const QString& texto, bool exito);
  void Fichar(int modo, bool comprobar);
  // RESULTADO of EPS_Fichar for the typed login and password.
  int ComprobarCredenciales();
  bool Grabar(int modo);
  void MostrarReloj(bool fecha);
  void SiguienteTrasCredenciales();

  QDateTime servidor_;
  QElapsedTimer transcurrido_;
  int modo_ = ModoNinguno;
  bool comprobar_ = true;
  QString nombre_;
  qint64 optica_ = 0;
  qint64 ubicacion_ = 0;
  QString nombreUbicacion_;
};
