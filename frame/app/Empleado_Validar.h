#pragma once
// The login dialog: asks for the login name, the password and the shop, and fills the employee
// part of the session on success. Shown at start, on a change of user and by the inactivity lock.
#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolBar;

// Login name proposed by the next login dialog; empty at program start.
extern QString UltimoUsuario;

// The hash stored for the employee whose login and password were typed, empty when none matches.
// The password is checked here, in the program: the database only ever sees the verified hash.
QString HashVerificado(const QString& login, const QString& password);

class TfrmEmpleadoValidar : public QDialog {
  Q_OBJECT
 public:
  // Shows the dialog modally; true when an employee logged in.
  static bool Validar();
  // A login dialog is open (the inactivity lock does nothing meanwhile).
  static bool Abierto();
  // The computer's name as the login procedures and the session log take it (tests replace
  // the source).
  static std::function<QString()> NombreEquipo;
  static QString Estacion();
  static void SugerirFichaje();
  // After a login, offers to clock in when the settings ask for it, through the clock-in's
  // services (Servicios().Marco); skipped while they are unset.

  // Hides what the employee may not consult. Entries marked with the property "SinDerechos"
  // (language, "Salir", "Cambiar de Usuario") and entries without a name keep their visibility.
  static void OcultarMenuSinDerechos(QAction* entrada);
  static void OcultarBotonesSinDerechos(QToolBar* barra);

  void btnValidarClick();

  QLineEdit* txtLogin = nullptr;
  QLineEdit* txtPassword = nullptr;
  QComboBox* cmbOptica = nullptr;
  QPushButton* btnValidar = nullptr;
  int Intentos = 0;

  ~TfrmEmpleadoValidar() override;

 private:
  explicit TfrmEmpleadoValidar(QWidget* parent = nullptr);
  void EntrarCorrecto(qint64 optica, qint64 idEmpleado, int nivel, const QString& nombre);
};
