#pragma once
// The price-list module: the connection to the distributed price-list file TARIFAS.DAT beside
// the main database, the start-up check that imports a newer file, and lens pricing.
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "dataset/Money.h"

class QSqlQuery;
class QWidget;
class TClientDataSet;
class TLecturaPreparada;
class TdmData;
struct TParametrosConexion;

class TdmTarifas : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* NombreConexion = "CnTarifas";
  static constexpr const char* NombreFichero = "TARIFAS.DAT";

  explicit TdmTarifas(QObject* owner = nullptr);
  ~TdmTarifas() override;

  // Folder of Lentora.ini; the program's folder unless set.
  void SetCarpetaPrograma(const QString& carpeta) { carpeta_ = carpeta; }
  const QString& CarpetaPrograma() const { return carpeta_; }

  // The parameters of section "Conexion" with the file replaced by TARIFAS.DAT in the same
  // folder (and on the same server); the role is the one the section holds.
  TParametrosConexion ParametrosTarifas() const;
  QSqlDatabase CnTarifas() const { return QSqlDatabase::database(NombreConexion, false); }
  bool AbrirCnTarifas(QString* error);
  void CerrarCnTarifas();

  // Start-up check with the installation's CFG_TARIFAS_DISTRIBUCION (null = never imported):
  // when the file is newer, runs the import window. True when the window ran.
  bool ComprovarActualitzacioTarifes(const QVariant& fechaInstalacion);

  // Chooses among several fitting price rows (columns of "PRD_CRIS_Tarifa", cursor on the
  // first): the row number from 0, or none to leave the lens without a price.
  using TElegirRango = std::function<std::optional<int>(TClientDataSet& filas)>;

  // Prices a spectacle lens from the main database. Cost and sale price start at 0; the range
  // and tariff diameter are set only when the makers' lists are consulted. Several fitting
  // rows are put to `elegir` (the window passes ElegirRangoEnVentana; without one the lens
  // gets no price). A database error is thrown as std::runtime_error with the outputs as
  // reached so far.
  void TarificarLent(qint64 marca, const QString& diametro, double cilindro, double esfera, Money& coste,
                     Money& pvp, QVariant& rango, QVariant& diametroTarifa, const TElegirRango& elegir);

  // Sale price after a supplier surcharge: round2(pvp * (100 + percentage) / 100) + fixed,
  // rounded once, halves to even; the percentage keeps its decimals.
  static Money AplicarRecargo(Money pvp, Money porcentaje, Money fijo);

  // The lens makers' fitting rows of the last pricing (open only while pricing).
  TClientDataSet* cdsTarifasCristales = nullptr;

 private:
  struct TMarcaLeida;
  QSqlQuery& Consulta(std::unique_ptr<QSqlQuery>& q, const char* sql);
  std::optional<TMarcaLeida> LeerMarca(qint64 marca);
  QString carpeta_;
  std::unique_ptr<QSqlQuery> spTarifasPropias_;
  std::unique_ptr<QSqlQuery> qryRecargosCristales_;
  // Kept read-only reads of the brand (own price and surcharge) and of the maker's ranges.
  std::unique_ptr<TLecturaPreparada> lecturaMarca_;
  std::unique_ptr<TLecturaPreparada> lecturaRangos_;
};

extern TdmTarifas* dmTarifas;

// The pick list "Seleccione Tarifa" over the fitting rows, modal on `owner`: what a window
// hands to TarificarLent.
TdmTarifas::TElegirRango ElegirRangoEnVentana(QWidget* owner);

// Creates dmTarifas (owned by `owner`) and, when the data module already exists, installs the
// start-up check into its hook.
void CrearModuloTarifas(QObject* owner);
// Installs dmTarifas's start-up check into a data module's hook (before its start runs); the
// check reads Lentora.ini from that module's program folder.
void InstalarComprobacionTarifas(TdmData* data);
