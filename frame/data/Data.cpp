/*
 * Opens the program's main database connection, loads the lookup tables every window shares and
 * fills the global session values. DataModuleCreate runs the start in a fixed order: connection,
 * update check, price list, version, datasets, session, then the helper programs and the pole
 * display. Each step leans on the one before: the datasets need the open connection, the session
 * values need the datasets, and the helpers need the FicheroIni that the session step sets.
 * Afterwards the module stays alive to hand out lookups by name, make new ids, translate server
 * errors and reopen a lost connection with the parameters kept from the first opening.
 */
#include "frame/data/Data.h"

#include <QFile>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <stdexcept>

#include "dataset/ClientDataSet.h"
#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Dispositivos.h"
#include "frame/data/ErroresServidor.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Procesos.h"

// Null until DataModuleCreate runs and again once the module is destroyed, so code that can run
// outside that span has to test it.
TdmData* dmData = nullptr;

namespace {
// Every supplier column but the web ordering password, which no list or picker shows.
constexpr const char* kProveedores =
    "select P.ID, P.ID_EMPRESA, P.PRV_NOMBRE_COMERCIAL, P.PRV_RAZON_SOCIAL, P.PRV_CIF, P.PRV_CUENTA, "
    "P.PRV_CUENTA_CONTABLE, P.PRV_E_MAIL, P.PRV_E_MAIL_PEDIDOS, P.PRV_LIBRE_1, P.PRV_LIBRE_2, P.PRV_LIBRE_3, "
    "P.PRV_PEDIR_DESDE_ASISTENTE, P.PRV_TELF_PEDIDOS_1, P.PRV_TELF_PEDIDOS_2, P.PRV_TELF_SECRETARIA, "
    "P.PRV_FAX_PEDIDOS, P.PRV_MOVIL, P.PRV_URL, P.PRV_URL_LOGIN, P.PRV_FPA_ID, P.PRV_IVA, P.PRV_REC_EQ, "
    "P.PRV_DIA_PAGO_1, P.PRV_DIA_PAGO_2, P.PRV_MES_NO_PAGO, P.PRV_DTO_GRAL_COMPRA, P.PRV_DTO_PP, "
    "P.PRV_PAGOS_PERIODICOS, P.PRV_PERIODICIDAD_PAGOS, P.PRV_ACTUALIZAR_TARIFA, P.PRV_TARIFA_EN_POSITIVO, "
    "P.PRV_MONT, P.PRV_CRIS, P.PRV_LENT, P.PRV_AUDI, P.PRV_OTRO, P.PRV_MONT_DTO, P.PRV_CRIS_DTO, "
    "P.PRV_LENT_DTO, P.PRV_AUDI_DTO, P.PRV_OTRO_DTO, P.PRV_COMENTARIOS, P.PRV_CONFIDENCIAL, P.PRV_FECHA_ALTA, "
    "P.PRV_FECHA_ACTUALIZACION, P.PRV_OCULTO, P.PRV_ACREEDOR, "
    "D.DIR_DIRECCION, D.DIR_POBLACION, D.DIR_CP, D.DIR_PROVINCIA, D.DIR_PAIS, D.DIR_DIR_COMPLETA "
    "from PR_PROVEEDORES P left join AX_DIRECCIONES D on D.DIR_ID = "
    "(select min(D2.DIR_ID) from AX_DIRECCIONES D2 where D2.DIR_PRV_ID = P.ID) "
    "where P.PRV_ACREEDOR = 0 order by P.PRV_NOMBRE_COMERCIAL";

// The creditors' columns the expense windows show; the web ordering password stays out of any
// dataset a window shows.
constexpr const char* kAcreedores =
    "select ID, PRV_ACREEDOR, PRV_FECHA_ACTUALIZACION, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CIF, "
    "PRV_OCULTO, PRV_TELF_SECRETARIA, PRV_TELF_PEDIDOS_1, PRV_TELF_PEDIDOS_2, PRV_MONT, PRV_CRIS, PRV_LENT, "
    "PRV_AUDI, PRV_OTRO from PR_PROVEEDORES where PRV_ACREEDOR = 1";
// Same rows and columns as kAcreedores, only sorted by name; it feeds cdsAcreedor, the unsorted
// one feeds cdsAcreedores. A column added to one has to be added to the other if both are to stay
// alike.
constexpr const char* kAcreedoresPorNombre =
    "select ID, PRV_ACREEDOR, PRV_FECHA_ACTUALIZACION, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CIF, "
    "PRV_OCULTO, PRV_TELF_SECRETARIA, PRV_TELF_PEDIDOS_1, PRV_TELF_PEDIDOS_2, PRV_MONT, PRV_CRIS, PRV_LENT, "
    "PRV_AUDI, PRV_OTRO from PR_PROVEEDORES where PRV_ACREEDOR = 1 order by PRV_NOMBRE_COMERCIAL";

}  // namespace

// The cached lookups after the first eight datasets, in the order they are opened.
const std::vector<TdmData::TDefinicionLookup>& TdmData::Lookups() {
  // Position matters here: AbrirDataSets opens entries 0 to 2 before the security levels and the
  // rest from 3 on, so an entry put at the front pushes cdsBasesPrisma into the second group. The
  // names are the keys used by Lookup and must not repeat.
  static const std::vector<TDefinicionLookup> l = {
      {"cdsForias", "select * from AX_FORIAS order by ID"},
      {"cdsTropias", "select * from AX_TROPIAS order by TRO_ID"},
      {"cdsBasesPrisma", "select * from AX_BASES_PRISMA order by ID"},
      {"cdsProductosGrupos", "select * from PR_GRUPOS order by ID"},
      {"cdsProductosSubgrupos", "select * from PR_SUBGRUPOS order by PRS_SUBGRUPO"},
      {"cdsProveedores", kProveedores},
      {"cdsAcreedor", kAcreedoresPorNombre},
      {"cdsMarcas", "select * from PR_MARCAS order by MAR_MARCA"},
      {"cdsProd_Monturas_Sexo", "select * from PR_MONT_SEXO order by PMS_SEXO"},
      {"cdsProd_Monturas_Materiales", "select * from PR_MONT_MATERIALES order by PMM_MATERIAL"},
      {"cdsProd_Cristales_Materiales", "select * from PR_CRIS_MATERIALES order by PCM_MATERIAL"},
      {"cdsProd_Cristales_Suplementos_Tipos", "select * from PR_CRIS_SUP_TIPOS"},
      {"cdsCristales_Masa", "select * from PR_CRIS_MASA"},
      {"cdsCristales_Geometria", "select * from PR_CRIS_GEOMETRIA"},
      {"cdsCristales_Rango", "select * from PR_CRIS_TARIFA_RANGO"},
      {"cdsTratamientos", "select * from AX_TRATAMIENTOS"},
      {"cdsFormasPago", "select * from AX_FORMAS_PAGO"},
      {"cdsCompras_FormasPago", "select * from CO_FORMAS_PAGO"},
      {"cdsOftalmologos", "select * from AX_OFTALMOLOGOS order by OFT_NOMBRE"},
      {"cdsIntervalos", "select * from AX_INTERVALOS"},
      {"cdsCuentas", "select * from CX_CUENTAS order by CUE_CAJA desc, CUE_ALIAS"},
      {"cdsAnomalias", "select * from CC_ANOMALIAS"},
      {"cdsFac_Estados", "select * from CO_FAC_ESTADOS"},
      {"cdsMailings_CamposImpresion", "select * from MA_CAMPOS_IMPRESION order by MCI_ORDEN"},
      {"cdsMailings_Campos", "select * from MA_CAMPOS"},
      {"cdsMailings_Categorias", "select * from MA_CATEGORIAS"},
      {"cdsMailings_Operadores", "select * from MA_OPERADORES"},
      {"cdsLOPD_CamposEdicion", "select * from CL_LOPD_CAMPOS_IMPRESION order by LCI_ORDEN"},
      {"cdsVentas_Tipos", "select * from VT_TIPOS"},
      {"cdsAcreedores", kAcreedores},
      {"cdsGafasTipos", "select * from VT_GAFAS_TIPOS"},
      {"cdsIdiomas", "select * from AX_IDIOMAS"},
      {"cdsFac_Series",
       "select S.*, T.FST_FORMATO_FECHA from VT_FAC_SERIES S left join VT_FAC_SERIES_TIPOS T on T.FST_ID = S.FSE_FST_ID "
       "where S.FSE_RUB_ID = (select first 1 CFG_RUB_ID from AX_CONFIG) and coalesce(S.FSE_OCULTO, 0) = 0"},
      {"cdsFac_Series_Tipos", "select * from VT_FAC_SERIES_TIPOS"},
      {"cdsTarifas", "select * from PR_TARIFAS order by TAR_TARIFA"},
      // The corporate customers come from their own index. The explicit collation (the column's
      // own) sorts the few rows found; a bare column would let the server walk the full-name
      // index over every customer to give them in order.
      {"cdsClientesCorporativos",
       "select ID, CLI_CC_NOMBRE_COMERCIAL, CLI_CC_RAZON_SOCIAL, CLI_NOMBRE_COMPLETO, CLI_NIF, CLI_TELF1, CLI_TELF2, CLI_MOVIL "
       "from CL_CLIENTES where CLI_CC_CLIENTE_CORPORATIVO > 0 and coalesce(CLI_OCULTO, 0) = 0 "
       "order by CLI_NOMBRE_COMPLETO collate UNICODE_CI_AI"},
      {"cdsTiposFacturacion", "select * from AX_TIPO_FACTURACION"},
      {"cdsTiposParentescos", "select * from AX_TIPOS_PARENTESCOS"},
      {"cdsIntervalMailOptometria", "select * from MA_INTERVALOS order by MIN_ANO_DESDE"},
  };
  return l;
}

// Constructing the module opens no connection; that waits for DataModuleCreate, which can fail and
// report why.
TdmData::TdmData(QObject* owner)
    : QObject(owner), carpeta_(Plataforma::CarpetaPrograma()), config_(std::make_unique<TConfiguracion>(NombreConexion)) {
  setObjectName(QStringLiteral("dmData"));
}

TdmData::~TdmData() {
  // The message watcher set up in DataModuleCreate tests this pointer; once it is null, the
  // watcher gives each text back unchanged instead of calling a destroyed module.
  if (dmData == this) dmData = nullptr;
  // The map holds plain pointers to the child datasets deleted below, so it is emptied first and
  // Lookup can't return a dangling one.
  lookups_.clear();
  // The callback captures this module and uses tbConfig; it is cut before the datasets go, so a
  // late settings write can't reach a deleted one.
  config_->AlEscribir = nullptr;
  // Datasets are children of the module; the connection is closed last.
  qDeleteAll(findChildren<TClientDataSet*>(Qt::FindDirectChildrenOnly));
  // CerrarCn keeps its QSqlDatabase handle in a local variable that is gone on return. Qt wants no
  // live handle or query on a connection when removeDatabase is called, so the datasets also have
  // to be deleted before this point.
  CerrarCn();
  QSqlDatabase::removeDatabase(NombreConexion);
}

// Creates a dataset that is still closed, owned by the module and registered under its name; the
// caller opens it. A second call with the same name would replace the entry in the map while the
// first dataset lived on as a child until the module ends.
TClientDataSet* TdmData::NuevoDataSet(const QString& nombre, const QString& sql) {
  auto* ds = new TClientDataSet(this);
  ds->setObjectName(nombre);
  ds->SetConnectionName(NombreConexion);
  ds->SetCommandText(sql);
  lookups_[nombre] = ds;
  return ds;
}

// Null for an unknown name. The module keeps ownership: callers must not delete the dataset, nor
// use it after the module is gone.
TClientDataSet* TdmData::Lookup(const QString& nombre) const {
  auto it = lookups_.find(nombre);
  return it == lookups_.end() ? nullptr : it->second;
}

// The list also holds the two filtered views, cdsEmpresas_Activas and cdsEmpleados_Activos,
// because AbrirDataSets adds them to the map itself.
QStringList TdmData::NombresLookups() const {
  QStringList n;
  for (const auto& [k, v] : lookups_) n << k;
  return n;
}

namespace {

// True when the server takes the installation's password for the application account.
bool AceptaClaveInstalacion(const TParametrosConexion& p) {
  if (p.usuario.trimmed().compare(QLatin1String(UsuarioAplicacionBD), Qt::CaseInsensitive) == 0)
    return EsContrasenaInstalacionBD(p.password);  // this very connection says it
  // The workstation uses an account of its own: one short attempt as the application's.
  TParametrosConexion prueba = p;
  // Only the copy is changed, so the workstation's parameters stay as they were. The role is
  // cleared too, since it belongs to the workstation's own account.
  prueba.usuario = QLatin1String(UsuarioAplicacionBD);
  prueba.password = ContrasenaInstalacionBD();
  prueba.rol.clear();
  const QString nombre = QStringLiteral("ClaveInstalacion");
  // The attempt has a connection name of its own, so Cn and its open datasets are not touched. No
  // error text is asked for: a refusal is an ordinary answer here, and a failure of another kind
  // also counts as not accepted.
  const bool acepta = AbrirConexion(nombre, prueba, nullptr);
  // The handle is a temporary that dies with this statement, which leaves removeDatabase nothing
  // in use; the false keeps Qt from opening the connection again just to close it.
  QSqlDatabase::database(nombre, false).close();
  QSqlDatabase::removeDatabase(nombre);
  return acepta;
}

}  // namespace

void TdmData::AvisarSiClaveInstalacion() {
  // parametros_ is filled only by AbrirCn, so nothing is checked before a successful opening. The
  // flag is set before the attempt, not after, so the check is made at most once per module
  // whatever its result.
  if (claveInstalacionComprobada_ || NivelSeguridad < 5 || !parametros_ || !parametros_->EsRemota()) return;
  claveInstalacionComprobada_ = true;
  if (!AceptaClaveInstalacion(*parametros_)) return;
  MostrarAviso(SaltosLinea(
      {_("La cuenta de la aplicación (%1) del Servidor todavía tiene la contraseña de la instalación: cualquiera que la "
         "conozca puede entrar en la Base de Datos.")
           .arg(QLatin1String(UsuarioAplicacionBD)),
       QString(),
       _("Cámbiela en el Servidor (como SYSDBA: ALTER USER %1 PASSWORD '<nueva>') y ponga la nueva en la primera línea de "
         "%2 junto al programa de cada puesto, legible solo por su dueño, o en la variable LENTORA_APP_PASSWORD.")
           .arg(QLatin1String(UsuarioAplicacionBD), QLatin1String(FicheroContrasenaAplicacion))}));
}

// Reads the ini file afresh on each call. On failure the message comes from MotivoFalloConexion,
// and any parameters kept from an earlier success stay in place.
bool TdmData::AbrirCn(QString* error) {
  TIniFile ini(carpeta_ + QStringLiteral("Lentora.ini"));
  const TParametrosConexion p = ParametrosPrograma(ini);
  QString errorDriver;
  if (AbrirConexion(NombreConexion, p, &errorDriver)) {
    // Kept only after a successful opening: ReabrirSiPerdida takes a null parametros_ to mean that
    // there is nothing to reopen.
    parametros_ = std::make_unique<TParametrosConexion>(p);
    return true;
  }
  if (error) *error = MotivoFalloConexion(p, errorDriver);
  return false;
}

// An empty result means the text was not about a lost connection or Cn still answers, and the
// caller goes on with the original text. Any other result replaces it, whether the reopening
// worked or not. The failed operation itself is not repeated.
QString TdmData::ReabrirSiPerdida(const QString& errorDriver) {
  // reabriendo_ stops a nested call: an error text that reached the message watcher during the
  // reopening would otherwise start another one.
  if (!parametros_ || reabriendo_ || !EsConexionPerdida(errorDriver)) return {};
  // Puts the flag back to false on every way out, including the early returns below.
  QScopedValueRollback<bool> guarda(reabriendo_, true);
  // The same words come from other connections (the price-list one): only a Cn that no
  // longer answers is opened again.
  if (Cn().isOpen()) {
    // isOpen only tells what Qt remembers, not whether the server is there, so a small query makes
    // the round trip. The query ends with this block, before the same connection name is opened
    // again.
    QSqlQuery prueba(Cn());
    if (prueba.exec(QStringLiteral("select 1 from rdb$database")) && prueba.next()) return {};
  }
  QString error;
  if (!AbrirConexion(NombreConexion, *parametros_, &error))
    return SaltosLinea({_("Se ha perdido la conexión con el Servidor."), MotivoFalloConexion(*parametros_, error),
                        _("Lo escrito en las ventanas se conserva: repita la operación cuando el Servidor responda.")});
  // The row log names the employee of this session; a new attachment has to be told again.
  if (IdEmpleado > 0) {
    QSqlQuery q(Cn());
    q.prepare(QStringLiteral("select rdb$set_context('USER_SESSION', 'LENTORA_EPL_ID', ?) from rdb$database"));
    q.addBindValue(IdEmpleado);
    q.exec();
  }
  return SaltosLinea({_("Se había perdido la conexión con el Servidor y se ha restablecido."),
                      _("La operación no se ha hecho. Lo escrito en las ventanas se conserva: repítala.")});
}

// Supplies the free function of the same name with two callbacks that look up table names through
// this module's connection. The leading :: is needed, because inside the class the plain name
// finds this one-argument member.
QString TdmData::TraducirErrorServidor(const QString& texto) {
  TNombresTablas nombres;
  nombres.descripcion = [this](const QString& tabla) { return DescripcionTabla(tabla); };
  nombres.tablaReferida = [this](const QString& restriccion) { return TablaReferida(restriccion); };
  return ::TraducirErrorServidor(texto, nombres);
}

// The whole table of descriptions is read on first use and kept for the module's life, so later
// changes to it are not seen. Names are trimmed and upper-cased on both sides: " pr_marcas " finds
// PR_MARCAS. An unknown table gives an empty text.
QString TdmData::DescripcionTabla(const QString& tabla) {
  if (!descripciones_) {
    QHash<QString, QString> d;
    QSqlQuery q(Cn());
    if (!q.exec(QStringLiteral("select LTA_TAULA, LTA_DESCRIPCIO from LO_TAULES"))) return {};  // read again next time
    while (q.next())
      if (!q.value(1).toString().trimmed().isEmpty()) d.insert(q.value(0).toString().trimmed().toUpper(), q.value(1).toString().trimmed());
    // Stored only once the rows have been read; until then descripciones_ stays unset, which is
    // what makes a failed query run again at the next call.
    descripciones_ = std::move(d);
  }
  return descripciones_->value(tabla.trimmed().toUpper());
}

// Finds the table a foreign key points to and remembers the answer by constraint name, exactly as
// written.
QString TdmData::TablaReferida(const QString& restriccion) {
  const auto it = tablasReferidas_.constFind(restriccion);
  if (it != tablasReferidas_.constEnd()) return *it;
  QSqlQuery q(Cn());
  // RDB$REF_CONSTRAINTS pairs the foreign key with the primary or unique key it refers to, and the
  // table owning that key is the one wanted. The trim removes the blanks that pad Firebird's
  // system names.
  q.prepare(QStringLiteral("select trim(U.RDB$RELATION_NAME) from RDB$REF_CONSTRAINTS R "
                           "join RDB$RELATION_CONSTRAINTS U on U.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
                           "where R.RDB$CONSTRAINT_NAME = ?"));
  q.addBindValue(restriccion);
  // A failed query is not remembered, so it is tried again next time. A constraint that is not
  // found is remembered as an empty name and not asked for again.
  if (!q.exec()) return {};
  const QString tabla = q.next() ? q.value(0).toString() : QString();
  tablasReferidas_.insert(restriccion, tabla);
  return tabla;
}

// Can be called at any time, also twice or before the connection exists. The false matters:
// without it, asking for a closed connection would open it.
void TdmData::CerrarCn() {
  if (!QSqlDatabase::contains(NombreConexion)) return;
  QSqlDatabase cn = QSqlDatabase::database(NombreConexion, false);
  if (cn.isOpen()) cn.close();
}

// False when the query fails or AX_CONFIG is empty, and *v is left untouched in both cases, so a
// failed second reading keeps the values of the first. Only the first row is used.
bool TdmData::LeerVersion(TVersionBD* v, QString* error) {
  QSqlQuery q(Cn());
  if (!q.exec(QStringLiteral("select CFG_VER_VERSION, CFG_VER_SUBVERSION, CFG_VER_REVISION, CFG_TARIFAS_DISTRIBUCION, "
                             "CFG_ACTUALIZANDO from AX_CONFIG"))) {
    if (error) *error = q.lastError().text();
    return false;
  }
  if (!q.next()) {
    if (error) *error = QStringLiteral("AX_CONFIG no tiene ninguna fila");
    return false;
  }
  // An empty column compares as 0.
  v->version = q.value(0).toInt();
  v->subversion = q.value(1).toInt();
  v->revision = q.value(2).toInt();
  // Kept as a QVariant, so a null distribution date can still be told apart from a real one by the
  // price-list import that receives it.
  v->tarifasDistribucion = q.value(3);
  // Only a 1 means an update is running; a null column reads as 0 and lets the start go on.
  v->actualizando = q.value(4).toInt() == 1;
  return true;
}

bool TdmData::ComprobarVersion() {
  if (version_.version == VersionMayor && version_.subversion == VersionMenor && version_.revision == VersionRevision)
    return true;
  MostrarAviso(SaltosLinea({_("La versión del programa no corresponde con la versión de la Base de Datos."),
                            _("Ejecute la actualización.")}));
  // This flag carries the result, as DataModuleCreate does not look at the returned value. It is
  // set even when Sincronizar.exe is not found and nothing can be launched.
  terminar_ = true;
  const QString sincronizar = Plataforma::BuscarPrograma(carpeta_, QStringLiteral("Sincronizar.exe"));
  if (!sincronizar.isEmpty()) Plataforma::IniciarPrograma(sincronizar, {}, carpeta_, Plataforma::ModoVentana::Normal);
  return false;
}

// False means the program cannot start, and the user has already been told why. The steps that can
// stop the start come first; those from the replication on don't change the result.
bool TdmData::DataModuleCreate(const QStringList& argumentos) {
  dmData = this;
  // Whatever window meets a lost connection, its message reopens it and says so; the
  // server's words for a foreign key or a lock conflict are said in Spanish.
  InstalarVigilanteMensajes([](const QString& texto) {
    // The watcher goes through the global pointer instead of capturing the module, since it stays
    // installed after the module is destroyed.
    if (!dmData) return texto;
    // The lost connection is tried first, because translating a text may itself need to query Cn
    // for table names.
    const QString aviso = dmData->ReabrirSiPerdida(texto);
    return aviso.isEmpty() ? dmData->TraducirErrorServidor(texto) : aviso;
  });
  // 1. Connection.
  QString error;
  // The parameters are checked before any attempt, so a bad setting gets its own message. With Cn
  // already open both this test and AbrirCn are skipped, and then parametros_ stays null and a
  // lost connection is not reopened.
  if (!Cn().isOpen() && !ParametrosConexionValidos(LeerParametrosConexion(TIniFile(carpeta_ + QStringLiteral("Lentora.ini"))), &error)) {
    MostrarAviso(SaltosLinea({_("No se ha podido conectar con la Base de Datos"), error}));
    return false;
  }
  if (!Cn().isOpen() && !AbrirCn(&error)) {
    MostrarAviso(SaltosLinea({_("No se ha podido conectar con la Base de Datos"), error}));
    return false;
  }
  // 2. Update in progress.
  if (!LeerVersion(&version_, &error)) {
    MostrarAviso(SaltosLinea({_("No se ha podido conectar con la Base de Datos"), error}));
    CerrarCn();
    return false;
  }
  if (version_.actualizando) {
    // Closed before the message, which may wait a long time for an answer; the program holds no
    // attachment to the database meanwhile.
    CerrarCn();
    MostrarAviso(_("Se está pasando una Actualización, espere unos minutos antes de entrar al programa"));
    return false;
  }
  // 3. A newer price list is imported before anything else reads the database.
  if (ComprovarActualitzacioTarifes && ComprovarActualitzacioTarifes(version_.tarifasDistribucion))
    LeerVersion(&version_, &error);
  // 4. Version: on a difference the start goes on without questions and then ends.
  ComprobarVersion();
  // 5. Datasets.
  try {
    // A dataset that cannot be opened throws, and the start ends here with the connection closed.
    // Datasets opened before the failure remain children of the module and are deleted with it.
    AbrirDataSets();
  } catch (const std::exception& e) {
    MostrarError(SaltosLinea({_("No se ha podido conectar con la Base de Datos"), QString::fromUtf8(e.what())}));
    CerrarCn();
    return false;
  }
  // 6. Session values.
  try {
    RellenarSesion(argumentos);
  } catch (const std::invalid_argument& e) {
    MostrarAviso(QString::fromUtf8(e.what()));
    return false;
  }
  // 7-8. Replication and the first-run presentation.
  IniciarReplicacion();
  OfrecerPresentacion();
  // 9. The pole display.
  IniciarVisor();
  // 10. Inactivity lock.
  MinutosBloqueo = TIniFile(FicheroIni).ReadInteger("Otros", "IntervaloBloqueoAplicacion", 0);
  // True says that the session is ready, not that the versions match: after a mismatch this is
  // still true and terminar_ tells that the program has to end.
  return true;
}

void TdmData::AbrirDataSets() {
  tbConfig = NuevoDataSet(QStringLiteral("tbConfig"), QStringLiteral("select * from AX_CONFIG"));
  cdsEmpresas = NuevoDataSet(QStringLiteral("cdsEmpresas"),
                             QStringLiteral("select * from AX_EMPRESAS where coalesce(EMP_OCULTO, 0) = 0 order by EMP_NOMBRE_COMERCIAL"));
  cdsEmpleados = NuevoDataSet(QStringLiteral("cdsEmpleados"),
                              QStringLiteral("select ID, EPL_NOMBRE_COMPLETO, EPL_OCULTO from AX_EMPLEADOS order by EPL_NOMBRE_COMPLETO"));
  cdsSeguridad = NuevoDataSet(QStringLiteral("cdsSeguridad"), QStringLiteral("select * from AX_SEGURIDAD"));
  // NuevoDataSet leaves them closed. cdsEmpresas and cdsEmpleados must be open before their
  // cursors are cloned below, and RellenarSesion searches cdsEmpresas.
  for (TClientDataSet* ds : {tbConfig, cdsEmpresas, cdsEmpleados, cdsSeguridad}) ds->Open();
  // The row is held once: a write through Config() is read again here. A copy the settings
  // window is editing keeps the user's changes (its apply checks them against the row).
  config_->AlEscribir = [this] {
    // ChangeCount covers edits posted but not yet applied, and State covers the row being edited
    // right now; a Refresh would lose either.
    if (!tbConfig || !tbConfig->Active() || tbConfig->ChangeCount() > 0 || tbConfig->State() != TDataSetState::dsBrowse)
      return;
    EjecutarProtegido([this] { tbConfig->Refresh(); });
  };
  // Forias, tropias and prism bases come before the levels, then the rest in order.
  const auto& l = Lookups();
  // The 3 here and the 3 in the loop below must stay equal, or entries would be skipped or opened
  // twice.
  for (size_t i = 0; i < 3; ++i) NuevoDataSet(l[i].nombre, l[i].sql)->Open();
  cdsNivelesSeguridad = NuevoDataSet(QStringLiteral("cdsNivelesSeguridad"),
                                     QStringLiteral("select ID, NIV_NIVEL from AX_NIVELES_SEGURIDAD order by ID"));
  cdsNivelesSeguridad->Open();
  for (size_t i = 3; i < l.size(); ++i) NuevoDataSet(l[i].nombre, l[i].sql)->Open();

  cdsEmpresas_Activas = new TClientDataSet(this);
  cdsEmpresas_Activas->setObjectName(QStringLiteral("cdsEmpresas_Activas"));
  // A second cursor over the shops already loaded, with a filter of its own, so no other query is
  // sent and cdsEmpresas itself stays unfiltered.
  cdsEmpresas_Activas->CloneCursor(cdsEmpresas);
  cdsEmpresas_Activas->SetFilter(QStringLiteral("EMP_OCULTO = 0"));
  cdsEmpresas_Activas->SetFiltered(true);
  // Added by hand, because a cloned cursor has no SQL of its own and does not go through
  // NuevoDataSet.
  lookups_[cdsEmpresas_Activas->objectName()] = cdsEmpresas_Activas;

  cdsEmpleados_Activos = new TClientDataSet(this);
  cdsEmpleados_Activos->setObjectName(QStringLiteral("cdsEmpleados_Activos"));
  // cdsEmpleados also loads the hidden employees, so a name can still be found for them; this view
  // is the one that leaves them out.
  cdsEmpleados_Activos->CloneCursor(cdsEmpleados);
  cdsEmpleados_Activos->SetFilter(QStringLiteral("EPL_OCULTO = 0"));
  cdsEmpleados_Activos->SetFiltered(true);
  lookups_[cdsEmpleados_Activos->objectName()] = cdsEmpleados_Activos;
}

// Copies the settings and the command line into the global session values. Problems are thrown as
// std::invalid_argument with a UTF-8 text, which DataModuleCreate turns back into a message.
void TdmData::RellenarSesion(const QStringList& argumentos) {
  QString error;
  if (!config_->Refrescar(&error)) throw std::invalid_argument(error.toStdString());
  // The program's own path is not a parameter.
  const ValoresSesion v = CalcularValoresSesion(*config_, argumentos.mid(1));
  // Checked before the first global is assigned, so a rejected configuration leaves the session
  // values as they were.
  if (!v.Error.isEmpty()) throw std::invalid_argument(v.Error.toStdString());
  PaisConfigurado = v.PaisConfigurado;
  IdOptica = v.IdOptica;
  IdUbicacion = v.IdUbicacion;
  MaxUbicaciones = v.MaxUbicaciones;
  // A shop that is not in the list leaves the values of the list's current row.
  cdsEmpresas->Locate(QStringLiteral("ID"), IdOptica);
  NombreOptica = cdsEmpresas->FieldByName("EMP_NOMBRE_COMERCIAL")->AsString();
  IdRubOptica = cdsEmpresas->FieldByName("EMP_RUB_ID")->AsLargeInt();
  // Moves the same cursor again, so the shop's name and IdRubOptica have to be read before this.
  // With IdOptica 1 and an IdUbicacion 9 that is not in the list, the cursor stays on shop 1 and
  // NombreUbicacion repeats its name.
  cdsEmpresas->Locate(QStringLiteral("ID"), IdUbicacion);
  NombreUbicacion = cdsEmpresas->FieldByName("EMP_NOMBRE_COMERCIAL")->AsString();
  IdDepositoLentes = v.IdDepositoLentes;
  IvaPorTipoCliente = v.IvaPorTipoCliente;
  // The replication, the presentation and the inactivity lock read their settings through this
  // path, so they can only run after this method.
  FicheroIni = carpeta_ + QStringLiteral("Lentora.ini");
}

void TdmData::IniciarReplicacion() {
  // The replicator starts only when it is installed, a login is configured for it and no copy is
  // running already. If one of these fails, the start goes on without a message.
  const QString replicador = Plataforma::BuscarPrograma(carpeta_, QStringLiteral("Replicador.exe"));
  if (replicador.isEmpty()) return;
  if (TIniFile(FicheroIni).ReadString("Replicacion", "Login").isEmpty()) return;
  if (Plataforma::ProcesoEnEjecucion(QStringLiteral("Replicador.exe"))) return;
  Plataforma::IniciarPrograma(replicador, {}, carpeta_, Plataforma::ModoVentana::Minimizada);
}

void TdmData::OfrecerPresentacion() {
  const QString presentacion = Plataforma::BuscarPrograma(carpeta_, QStringLiteral("Presentacion.exe"));
  // Returning here leaves the ini untouched, so the first-run offer is still pending if the
  // presentation program is installed later.
  if (presentacion.isEmpty()) return;
  TIniFile ini(FicheroIni);
  // A missing key reads as "1", so a new ini file counts as a first run.
  if (ini.ReadString("Otros", "PrimeraEjecucion", QStringLiteral("1")) != QLatin1String("1")) return;
  // Written before the question, so it is never asked again whatever happens next.
  ini.WriteString("Otros", "PrimeraEjecucion", QStringLiteral("0"));
  if (terminar_) return;  // the program is ending: no questions
  if (Confirmar(SaltosLinea({_("Esta es su primera ejecución de Brivo Mirandel"),
                             _("¿ Desea ver una presentación de la aplicación ?")})))
    Plataforma::IniciarPrograma(presentacion, {}, carpeta_, Plataforma::ModoVentana::Maximizada);
}

// Joins a generator value and the site number in one id: generator 57 at site 3 gives 57 * 100 + 3
// = 5703. Sites can't clash while CFG_RUB_ID stays between 0 and 99; a site 103 would give 5803,
// the id site 3 gets from generator value 58. Throws when no id can be had.
qint64 TdmData::NuevoId(const QString& generador) {
  // The generator name comes from the program's own constants; check it is a plain identifier.
  static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
  // An identifier can't be bound as a query parameter, so the name goes into the SQL text, and
  // only a letter followed by up to 62 letters, digits, _ or $ gets through.
  if (!ident.match(generador).hasMatch())
    throw std::runtime_error(QStringLiteral("Nombre de generador no válido: %1").arg(generador).toStdString());
  QSqlQuery q(Cn());
  if (!q.exec(QStringLiteral("select gen_id(%1, 1) * 100 + CFG_RUB_ID as ID from AX_CONFIG").arg(generador)) || !q.next())
    throw std::runtime_error(q.lastError().text().toStdString());
  // Firebird generators work outside transactions: a number taken here is not given back on a
  // rollback, so gaps between ids are normal.
  return q.value(0).toLongLong();
}

// Uses the server's clock, so workstations whose own clocks differ get the same time. The result
// is an invalid QDateTime when the query fails or AX_CONFIG has no row, so callers should test
// isValid.
QDateTime TdmData::FechaHoraServidor() {
  QSqlQuery q(Cn());
  if (!q.exec(QStringLiteral("select current_timestamp as FechaHora\nfrom ax_config")) || !q.next()) return {};
  return q.value(0).toDateTime();
}

// Reads the permissions again after a change; before AbrirDataSets has created the dataset it does
// nothing.
void TdmData::RefrescarSeguridad() {
  if (cdsSeguridad) cdsSeguridad->Refresh();
}
