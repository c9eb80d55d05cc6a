#pragma once
// The import of a distributed price-list file into the main database: suppliers, brands,
// lens price rows and supplements and the contact-lens catalogue, in one transaction, and
// the window that shows its progress.
#include <QDateTime>
#include <QDialog>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

class QLabel;
class QProgressBar;
class TdmTarifas;

// The copy itself, without a window: reads `origen` (TARIFAS.DAT), writes `destino`.
class TImportacionTarifas {
 public:
  TImportacionTarifas(QSqlDatabase origen, QSqlDatabase destino) : origen_(origen), destino_(destino) {}

  // Reads the file's distribution date and NUM_REGISTROS (the rows of every source table).
  bool LeerCabecera(QString* error);
  QDateTime FechaDistribucion() const { return fecha_; }
  int NumRegistros() const { return total_; }

  // Runs the whole copy in one transaction of `destino`: committed when every step worked,
  // rolled back otherwise (false with the server's message). Each source row visited calls
  // `progreso` with the rows visited so far.
  bool Copiar(QString* error);
  int Visitados() const { return visitados_; }
  // After a failed copy: the table or procedure that refused a row and the row's key (empty
  // when the failure was not on a row).
  const QString& TablaRechazo() const { return tablaRechazo_; }
  const QVariant& ClaveRechazo() const { return claveRechazo_; }
  std::function<void(int visitados)> progreso;

 private:
  bool CopiarEnTransaccion(QString* error);
  bool CargarClaves(QString* error);
  QSqlDatabase origen_, destino_;
  QString tablaRechazo_;
  QVariant claveRechazo_;
  QDateTime fecha_;
  int total_ = 0;
  int visitados_ = 0;
};

// "Actualizar Tarifas": runs modal; the import starts as soon as it is shown and the window
// closes itself when done. It refuses to be closed while the import runs, never afterwards.
class TfrmTarifas_Actualizar : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* NombreConexion = "CnActualizacionTarifas";
  static constexpr const char* RolActualizacion = "ACTUALIZACION";

  TfrmTarifas_Actualizar(TdmTarifas* modulo, QWidget* owner);
  ~TfrmTarifas_Actualizar() override;

  enum class TResultado { Importada, SinFilas, Fallida };

  // Creates the window and runs it through EjecutarModal. SinFilas: the file brings no rows
  // (the empty file a new database gets), nothing was written and no date recorded.
  static TResultado Ejecutar(TdmTarifas* modulo, QWidget* owner);

  // The import (started by the window when shown). Closes the window with Accepted after a
  // commit, Rejected otherwise. True when imported.
  bool Importar();
  TResultado Resultado() const { return resultado_; }
  bool EnCurso() const { return enCurso_; }

  QProgressBar* pgbProductos = nullptr;
  QLabel* pnlOperacion = nullptr;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  bool AbrirCn(QString* error);
  void CerrarCn();
  QString AnotarFallo(const QDateTime& fecha, const QString& motivo);
  TdmTarifas* modulo_;
  TResultado resultado_ = TResultado::Fallida;
  bool enCurso_ = false;
  bool iniciada_ = false;
};
