#include "products/Tarifas.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/Field.h"
#include "dataset/LecturaPreparada.h"
#include "dataset/Transaccion.h"
#include "frame/data/Conexion.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/IniFile.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Procesos.h"
#include "products/Tarifas_Actualizar.h"

TdmTarifas* dmTarifas = nullptr;

namespace {
const char* const kTarifasPropias = "execute procedure MAR_Tarificar(?)";
const char* const kRecargos =
    "select first 1 R.RDT_REC_PORCENTAJE, R.RDT_REC_FIJO from PR_MARCAS M "
    "join PR_PROVEEDORES_REC_DTOS R on R.RDT_PRG_ID = M.MAR_PRG_ID and R.RDT_PRS_ID = M.MAR_PRS_ID "
    "and R.RDT_PRV_ID = M.MAR_PRV_ID where M.ID = ? order by R.RDT_ID";
const char* const kTarifasCristales =
    "select * from \"PRD_CRIS_Tarifa\"(:MAR_ID, :DIAMETRO, :CILINDRO, :ESFERA)";
// The two kept reads of a lens. The brand's: its own prices as MAR_Tarificar gives them and the
// supplier's first surcharge (RDT_ID null when there is none), in one statement.
const char* const kMarca =
    "select first 1 coalesce(M.MAR_PVC_FIJO, 0), coalesce(M.MAR_PVP_FIJO, 0), R.RDT_ID, R.RDT_REC_PORCENTAJE, "
    "R.RDT_REC_FIJO from PR_MARCAS M left join PR_PROVEEDORES_REC_DTOS R on R.RDT_PRG_ID = M.MAR_PRG_ID "
    "and R.RDT_PRS_ID = M.MAR_PRS_ID and R.RDT_PRV_ID = M.MAR_PRV_ID where M.ID = :MAR_ID order by R.RDT_ID";
const char* const kRangos =
    "select DIAMETRO_TARIFA, RAN_ID, PVO, PVP from \"PRD_CRIS_Tarifa\"(:MAR_ID, :DIAMETRO, :CILINDRO, :ESFERA)";


// The pick list of fitting price rows ("buscarRang"): one row per range or diameter.
class TBuscarRang : public QDialog {
 public:
  TBuscarRang(TClientDataSet* datos, QWidget* owner) : QDialog(owner), modelo_(datos, this) {
    setObjectName(QStringLiteral("buscarRang"));
    setWindowTitle(_("Seleccione Tarifa"));
    auto* lay = new QVBoxLayout(this);
    rejilla = new QTableView(this);
    rejilla->setObjectName(QStringLiteral("grdTarifas"));
    rejilla->setModel(&modelo_);
    rejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    rejilla->setSelectionMode(QAbstractItemView::SingleSelection);
    rejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rejilla->setCurrentIndex(modelo_.index(0, 0));
    lay->addWidget(rejilla);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(rejilla, &QTableView::doubleClicked, this, &QDialog::accept);
    lay->addWidget(botones);
  }
  QTableView* rejilla = nullptr;

 private:
  TDataSetModel modelo_;
};
}  // namespace

TdmTarifas::TdmTarifas(QObject* owner) : QObject(owner), carpeta_(Plataforma::CarpetaPrograma()) {
  setObjectName(QStringLiteral("dmTarifas"));
  dmTarifas = this;
  cdsTarifasCristales = new TClientDataSet(this);
  cdsTarifasCristales->setObjectName(QStringLiteral("cdsTarifasCristales"));
  cdsTarifasCristales->SetConnectionName(TdmData::NombreConexion);
  cdsTarifasCristales->SetCommandText(QString::fromLatin1(kTarifasCristales));
  // Opened for a lens that several rows fit (and where the kept reads cannot read): kept
  // prepared, each read in a transaction of its own, so it still sees what others committed.
  cdsTarifasCristales->SetKeepPrepared(true);
  // The reads of every lens: prepared once, each run in a read-only transaction of its own that
  // sees what others committed and ends without a write to the transaction pages.
  lecturaMarca_ = std::make_unique<TLecturaPreparada>();
  lecturaRangos_ = std::make_unique<TLecturaPreparada>();
  lecturaMarca_->SoloLectura(true);
  lecturaRangos_->SoloLectura(true);
  // A connection left open by someone else at creation is a developer's mistake.
  if (CnTarifas().isOpen()) MostrarAviso(_("Versión interna de desarrollo !!! (CnTarifas en dmTarifas)"));
}

TdmTarifas::~TdmTarifas() {
  if (dmTarifas == this) dmTarifas = nullptr;
  spTarifasPropias_.reset();
  qryRecargosCristales_.reset();
  lecturaMarca_.reset();
  lecturaRangos_.reset();
  delete cdsTarifasCristales;
  cdsTarifasCristales = nullptr;
  CerrarCnTarifas();
  QSqlDatabase::removeDatabase(NombreConexion);
}

TParametrosConexion TdmTarifas::ParametrosTarifas() const {
  TIniFile ini(carpeta_ + QStringLiteral("Lentora.ini"));
  return ParametrosPrograma(ini).ConFicheroHermano(QString::fromLatin1(NombreFichero));
}

bool TdmTarifas::AbrirCnTarifas(QString* error) {
  return AbrirConexion(NombreConexion, ParametrosTarifas(), error);
}

void TdmTarifas::CerrarCnTarifas() {
  if (!QSqlDatabase::contains(NombreConexion)) return;
  QSqlDatabase cn = CnTarifas();
  if (cn.isOpen()) cn.close();
}

bool TdmTarifas::ComprovarActualitzacioTarifes(const QVariant& fechaInstalacion) {
  QString error;
  QDateTime fechaFichero;
  bool leido = AbrirCnTarifas(&error);
  if (leido) {
    QSqlQuery tbConfig(CnTarifas());
    tbConfig.setForwardOnly(true);
    leido = tbConfig.exec(QStringLiteral("select CFG_ID, CFG_FECHA_DISTRIBUCION from AX_CONFIG"));
    if (leido && tbConfig.next()) fechaFichero = tbConfig.value(1).toDateTime();
  }
  if (!leido) {
    CerrarCnTarifas();
    MostrarAviso(_("No se ha podido conectar con el fichero de Tarifas (TARIFAS.DAT)"));
    return false;
  }
  const QDateTime instalada = fechaInstalacion.isNull() ? QDateTime() : fechaInstalacion.toDateTime();
  // An undated file is no distribution (the empty one a new database gets beside it).
  bool abierta = false;
  bool sinDistribucion = !fechaFichero.isValid();
  if (!sinDistribucion && (!instalada.isValid() || fechaFichero > instalada)) {
    abierta = true;
    sinDistribucion = TfrmTarifas_Actualizar::Ejecutar(this, qobject_cast<QWidget*>(QApplication::activeWindow())) ==
                      TfrmTarifas_Actualizar::TResultado::SinFilas;
  }
  CerrarCnTarifas();
  if (sinDistribucion && !instalada.isValid())
    MostrarAviso(SaltosLinea({_("Todavía no se ha importado ninguna tarifa de cristales: el fichero de Tarifas (TARIFAS.DAT) "
                                "no trae ninguna distribución."),
                              _("Los cristales se tarifican a 0 hasta que se instale el fichero del distribuidor.")}));
  return abierta;
}

QSqlQuery& TdmTarifas::Consulta(std::unique_ptr<QSqlQuery>& q, const char* sql) {
  if (!dmData) throw std::runtime_error("TdmTarifas: no data module");
  // Prepared anew for each lens: a statement the driver keeps reads the snapshot of its first
  // read, so a price or surcharge changed since would not be charged.
  q.reset();
  {
    q = std::make_unique<QSqlQuery>(dmData->Cn());
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q->prepare(QString::fromLatin1(sql))) {
      const QString e = MensajeServidor(q->lastError());
      q.reset();
      throw std::runtime_error(e.toStdString());
    }
  }
  return *q;
}

Money TdmTarifas::AplicarRecargo(Money pvp, Money porcentaje, Money fijo) {
  // Rounded once to cents, halves to even.
  return Money::MulDiv(pvp, Money(100) + porcentaje, Money(100)) + fijo;
}

struct TdmTarifas::TMarcaLeida {
  Money pvo, pvp;  // own prices (a sale price of 0: none)
  bool recargo = false;
  Money porcentaje, fijo;
};

std::optional<TdmTarifas::TMarcaLeida> TdmTarifas::LeerMarca(qint64 marca) {
  TLecturaPreparada& l = *lecturaMarca_;
  static const QString sql = QString::fromLatin1(kMarca);
  if (!l.Ejecutar(dmData->Cn(), sql, [&](const QString&) { return QVariant(marca); }))
    return std::nullopt;
  TMarcaLeida m;
  if (l.Siguiente()) {
    m.pvo = VariantAMoneda(l.Valor(0));
    m.pvp = VariantAMoneda(l.Valor(1));
    m.recargo = !l.Valor(2).isNull();
    m.porcentaje = VariantAMoneda(l.Valor(3));
    m.fijo = VariantAMoneda(l.Valor(4));
  }
  const bool fallo = l.Error().isValid();
  l.Terminar();
  // The driver's statements read it again and report what went wrong.
  if (fallo) return std::nullopt;
  return m;
}

void TdmTarifas::TarificarLent(qint64 marca, const QString& diametro, double cilindro, double esfera, Money& coste,
                               Money& pvp, QVariant& rango, QVariant& diametroTarifa, const TElegirRango& elegir) {
  coste = Money();
  pvp = Money();
  if (!dmData) throw std::runtime_error("TdmTarifas: no data module");
  auto ejecutar = [&](std::unique_ptr<QSqlQuery>& q, const char* sql) -> QSqlQuery& {
    for (int intento = 0;; ++intento) {
      QSqlQuery& c = Consulta(q, sql);
      c.bindValue(0, marca);
      if (c.exec()) return c;
      const QString e = MensajeServidor(c.lastError());
      q.reset();  // a reopened connection leaves the prepared statement behind: prepare again once
      if (intento > 0 || !dmData->Cn().isOpen()) throw std::runtime_error(e.toStdString());
    }
  };
  // Inside a transaction scope a read must see the scope's own writes, which only the driver's
  // statements do; elsewhere the kept reads, falling back to those when they cannot read.
  const bool guardadas = !TTransaccion::Abierta(QString::fromLatin1(TdmData::NombreConexion));
  const std::optional<TMarcaLeida> leida = guardadas ? LeerMarca(marca) : std::nullopt;

  // 1. The brand's own price, when enabled and present.
  bool propia = false;
  {
    Money pvo, p;
    if (leida) {
      pvo = leida->pvo;
      p = leida->pvp;
    } else {
      QSqlQuery& sp = ejecutar(spTarifasPropias_, kTarifasPropias);
      if (sp.next()) {
        pvo = VariantAMoneda(sp.value(0));
        p = VariantAMoneda(sp.value(1));
      }
      sp.finish();
    }
    if (!p.IsZero() && dmData->Config().CFG_TARIFICAR_PROPIAS() == 1) {
      coste = pvo;
      pvp = p;
      propia = true;
    }
  }
  // 2. The lens maker's range price.
  if (!propia && dmData->Config().CFG_TARIFICAR_FABRICANTE() == 1) {
    // One fitting row or none, the usual case, straight from the kept read; several go to the
    // dataset that the choice is made on.
    int filas = -1;
    if (guardadas) {
      TLecturaPreparada& l = *lecturaRangos_;
      static const QString sql = QString::fromLatin1(kRangos);
      const bool leidas = l.Ejecutar(dmData->Cn(), sql, [&](const QString& n) -> QVariant {
        if (n == QLatin1String("MAR_ID")) return marca;
        if (n == QLatin1String("DIAMETRO")) return diametro;
        if (n == QLatin1String("CILINDRO")) return cilindro;
        return esfera;
      });
      if (leidas) {
        QVariant dia, ran;
        Money pvo, p;
        filas = 0;
        if (l.Siguiente()) {
          filas = 1;
          dia = l.Valor(0);
          ran = l.Valor(1);
          // As the dataset reads its money columns: to four decimals.
          pvo = Money::FromDouble(l.Valor(2).toDouble());
          p = Money::FromDouble(l.Valor(3).toDouble());
          if (l.Siguiente()) filas = 2;
        }
        if (l.Error().isValid()) filas = -1;
        l.Terminar();
        if (filas == 0) {
          diametroTarifa = QVariant();
          rango = QVariant();
        } else if (filas == 1) {
          diametroTarifa = dia;
          rango = ran;
          coste = pvo;
          pvp = p;
        }
      }
    }
    if (filas < 0 || filas > 1) {
      TClientDataSet* cds = cdsTarifasCristales;
      cds->ParamByName(QStringLiteral("MAR_ID")).SetValue(marca);
      cds->ParamByName(QStringLiteral("DIAMETRO")).SetValue(diametro);
      cds->ParamByName(QStringLiteral("CILINDRO")).SetValue(cilindro);
      cds->ParamByName(QStringLiteral("ESFERA")).SetValue(esfera);
      try {
        cds->Open();
      } catch (const std::exception&) {
        cds->Close();
        throw;
      }
      bool elegida = !cds->IsEmpty();
      if (cds->RecordCount() > 1) {
        cds->First();
        std::optional<int> fila;
        if (elegir) {
          try {
            fila = elegir(*cds);
          } catch (...) {
            cds->Close();
            throw;
          }
        }
        elegida = fila && *fila >= 0 && *fila < cds->RecordCount();
        if (elegida) cds->SetRecNo(*fila + 1);
      }
      if (elegida) {
        diametroTarifa = cds->FieldByName(QStringLiteral("DIAMETRO_TARIFA"))->Value();
        rango = cds->FieldByName(QStringLiteral("RAN_ID"))->Value();
        coste = cds->FieldByName(QStringLiteral("PVO"))->AsMoney();
        pvp = cds->FieldByName(QStringLiteral("PVP"))->AsMoney();
      } else {
        diametroTarifa = QVariant();
        rango = QVariant();
      }
      cds->Close();
    }
  }
  // 3. The supplier's surcharge, on the sale price only.
  if (!pvp.IsZero()) {
    if (leida) {
      if (leida->recargo) pvp = AplicarRecargo(pvp, leida->porcentaje, leida->fijo);
    } else {
      QSqlQuery& q = ejecutar(qryRecargosCristales_, kRecargos);
      if (q.next()) pvp = AplicarRecargo(pvp, VariantAMoneda(q.value(0)), VariantAMoneda(q.value(1)));
      q.finish();
    }
  }
}

TdmTarifas::TElegirRango ElegirRangoEnVentana(QWidget* owner) {
  return [owner](TClientDataSet& filas) -> std::optional<int> {
    TBuscarRang buscarRang(&filas, owner);
    if (EjecutarModal(&buscarRang) != QDialog::Accepted || !buscarRang.rejilla->currentIndex().isValid())
      return std::nullopt;
    return buscarRang.rejilla->currentIndex().row();
  };
}

void CrearModuloTarifas(QObject* owner) {
  if (!dmTarifas) dmTarifas = new TdmTarifas(owner);
  if (dmData) InstalarComprobacionTarifas(dmData);
}

void InstalarComprobacionTarifas(TdmData* data) {
  if (!data) return;
  data->ComprovarActualitzacioTarifes = [data](const QVariant& fecha) {
    if (!dmTarifas) return false;
    dmTarifas->SetCarpetaPrograma(data->CarpetaPrograma());
    return dmTarifas->ComprovarActualitzacioTarifes(fecha);
  };
}
