#pragma once
// The remote-support launcher's window: the company's name, the technician, and "Conectar",
// which has this computer's screen served to the technician's viewer (a connection made outwards).
#include <QList>
#include <QMainWindow>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Asistel {

// How the window asks and tells; tests answer in their place.
struct TDialogos {
  std::function<void(QWidget*, const QString&)> aviso;
  std::function<bool(QWidget*, const QString&)> pregunta;  // true: Yes
};
TDialogos& Dialogos();

inline constexpr const char* TextoInicialEmpresa = " >> Escriba aquí el nombre de su empresa <<";

class TfrmPrincipal : public QMainWindow {
  Q_OBJECT
 public:
  // `carpeta`: where "ServicioTecnico.ini", "Logo.jpg" and "Creditos.txt" are (the program's folder).
  explicit TfrmPrincipal(const QString& carpeta, QWidget* parent = nullptr);

  QLabel* imgLogo;
  QPlainTextEdit* txtCreditos;
  QComboBox* cmbTecnic;
  QLineEdit* txtEmpresa;
  QPushButton* btnConnectar;
  QPlainTextEdit* txtMemo;
  QPushButton* btnAcercaDe;

  void FormCreate();
  void LeerConfiguracion();
  void AnadirTecnico(const QString& descripcion, const QString& conexion);
  void txtEmpresaChange();
  void btnConnectarClick();
  void btnAcercaDeClick();

  int Demora() const { return demora_; }
  QString ConexionTecnico(int posicion) const;
  // The question asked before connecting, with the support line's number when the file has one.
  QString Pregunta() const;

 private:
  QString RutaIni() const;

  QString carpeta_;
  int demora_ = 1000;
  QString telefono_;
  QString programa_;
  QList<QString> conexiones_;
  bool leyendo_ = false;
};

}  // namespace Asistel
