#pragma once
// The installation's settings row (AX_CONFIG): a typed reader over the one row, the
// column-by-column write that the settings window uses, and the session values taken
// from the row at start.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

// Kinds of column, as the program reads and writes them.
enum class TipoColumnaConfig {
  Bandera,    // flag: 1 on, 0 off, never empty -> int
  Entero,     // whole number (empty reads as 0) -> int
  Clave,      // key of another table, 0 or empty = none -> qint64
  Nivel,      // security level threshold, empty = everyone -> QVariant (null or qlonglong)
  Texto,      // string of at most `longitud` characters -> QString
  Secreto,    // a password or licence: like Texto, never shown or logged
  Memo,       // unlimited text -> QString
  FechaHora,  // timestamp (invalid when empty) -> QDateTime
  Decimal,    // fixed point with 8 decimals, kept as its exact decimal text -> QString
  Carta,      // rich-text letter, read on demand instead of with the row
};

// The one list of the row's columns besides ID, in table order: X(name, kind, length).
#define LENTORA_COLUMNAS_AX_CONFIG(X)          \
  X(CFG_VER_VERSION, Entero, 0)                \
  X(CFG_VER_SUBVERSION, Entero, 0)             \
  X(CFG_VER_REVISION, Entero, 0)               \
  X(CFG_ACTUALIZANDO, Bandera, 0)              \
  X(CFG_TARIFAS_DISTRIBUCION, FechaHora, 0)    \
  X(CFG_RUB_ID, Entero, 0)                     \
  X(CFG_RUB_ID_REPLICANT, Entero, 0)           \
  X(CFG_EMP_ID, Clave, 0)                      \
  X(CFG_MAX_UBICACIONS, Entero, 0)             \
  X(CFG_PAIS, Texto, 50)                       \
  X(CFG_SUP_COEFICIENTE, Decimal, 0)           \
  X(CFG_IDI_ID, Clave, 0)                      \
  X(CFG_CLIENTES_PESTANYA, Texto, 50)          \
  X(CFG_INTERVALO_OPTOMETRIAS, Entero, 0)      \
  X(CFG_INTERVALO_QUERATOMETRIAS, Entero, 0)   \
  X(CFG_INTERVALO_AUDIOMETRIAS, Entero, 0)     \
  X(CFG_MENSAJES_OPT, Bandera, 0)              \
  X(CFG_OPTICO_TITULAR_EPL_ID, Clave, 0)       \
  X(CFG_FORMATO_ESF_CIL_EJE, Bandera, 0)       \
  X(CFG_ADAPTACION_SIMPLIFICADA, Bandera, 0)   \
  X(CFG_LOPD_CONFORMIDAD_EN_OPT, Bandera, 0)   \
  X(CFG_LOPD_EDAD_MINIMA, Entero, 0)           \
  X(CFG_VTA_OPTOMETRIA_ALTA_VENTA, Bandera, 0) \
  X(CFG_MARGEN_POR_DEFECTO, Entero, 0)         \
  X(CFG_TARIFICAR_FABRICANTE, Bandera, 0)      \
  X(CFG_TARIFICAR_PROPIAS, Bandera, 0)         \
  X(CFG_TARIFA_CLIENTE_CORPORATIVO, Clave, 0)  \
  X(CFG_PRECIOS_COSTE_IMPRIMIR, Bandera, 0)    \
  X(CFG_STOCK_LENTES_DEPOSITO_ID, Clave, 0)    \
  X(CFG_AVISO_SOLICITUD, Bandera, 0)           \
  X(CFG_VTA_ABRIR_CAJA_AL_A_CTA, Bandera, 0)   \
  X(CFG_VTA_ABRIR_CAJA_AL_GUARDAR, Bandera, 0) \
  X(CFG_VTA_ABRIR_CAJA_AL_TICKET, Bandera, 0)  \
  X(CFG_VTA_IMPUTAR_X_ULTIMO_COBRO, Bandera, 0) \
  X(CFG_VTA_RESTAR_STOCK_A_ENTREGA, Bandera, 0) \
  X(CFG_VTA_ANOTAR_CRISTALES_STOCK, Bandera, 0) \
  X(CFG_PEDIR_PRODUCTOS_NO_STOCK, Bandera, 0)  \
  X(CFG_ENCARGO_TALLER_AUTOMATICO, Bandera, 0) \
  X(CFG_TICKETS_CONTABILIZAR, Bandera, 0)      \
  X(CFG_FSE_ID_FACTURACION, Clave, 0)          \
  X(CFG_FSE_ID_ABONOS, Clave, 0)               \
  X(CFG_FSE_ID_VENTAS_DIRECTAS, Clave, 0)      \
  X(CFG_FACTURAR_OTRAS_EMPRESAS, Bandera, 0)   \
  X(CFG_FACTURAR_FECHA_EMISION, Bandera, 0)    \
  X(CFG_FACTURAR_IVA_X_TIPO_PROD, Bandera, 0)  \
  X(CFG_FACTURAR_IVA_X_TIPO_CLIENT, Bandera, 0) \
  X(FAC_X_CLI_FSE_ID_VTA_CLI_CORP, Clave, 0)   \
  X(FAC_X_CLI_FSE_ID_VTA_CLIENTE, Clave, 0)    \
  X(FAC_X_CLI_FSE_ID_VTA_DIRECTA, Clave, 0)    \
  X(CFG_VTA_EMPLEADO_MOD_NIV_ID, Nivel, 0)     \
  X(CFG_PRECIOS_COSTE_NIV_ID_ACCES, Nivel, 0)  \
  X(CFG_PRODUCTOS_ALTA_NIV_ID, Nivel, 0)       \
  X(CFG_PRODUCTOS_MODIFICAR_NIV_ID, Nivel, 0)  \
  X(CFG_STOCK_MODIFICAR_NIV_ID, Nivel, 0)      \
  X(CFG_VER_TOTALES_VENTAS_NIV_ID, Nivel, 0)   \
  X(CFG_INFORMES_DIARIO_INTERVALO, Bandera, 0) \
  X(CFG_INFORMES_DIARIO_MARGEN, Entero, 0)     \
  X(CFG_CIERRE_PEDIDOS_VENTA, Bandera, 0)      \
  X(CFG_CIERRE_ALBARANES_VENTA, Bandera, 0)    \
  X(CFG_CIERRE_FACTURAS_VENTA, Bandera, 0)     \
  X(CFG_CIERRE_PEDIDOS_COMPRA, Bandera, 0)     \
  X(CFG_CIERRE_ALBARANES_COMPRA, Bandera, 0)   \
  X(CFG_CIERRE_FACTURAS_COMPRA, Bandera, 0)    \
  X(CFG_CIERRE_TRANSFERENCIA_PROD, Bandera, 0) \
  X(CFG_EMP_SUGERIR_FICHAR, Bandera, 0)        \
  X(CFG_EMP_FICHAR_SALIDA_AUTO, Bandera, 0)    \
  X(CFG_EMP_HORA_SALIDA_AUTO, FechaHora, 0)    \
  X(CFG_SMS_REMITENTE, Texto, 50)              \
  X(CFG_SMS_MENSARIO_USUARIO, Texto, 50)       \
  X(CFG_SMS_MENSARIO_CONTRASENA, Secreto, 50)  \
  X(CFG_SMS_MENSARIO_LICENCIA, Secreto, 50)    \
  X(CFG_SMS_MENSARIO_SERVIDOR, Texto, 50)      \
  X(CFG_SMS_MENSARIO_PUERTO, Entero, 0)        \
  X(CFG_SMS_MENSARIO_ZONA, Texto, 50)          \
  X(CFG_SMS_LLEIDA_USUARIO, Texto, 100)        \
  X(CFG_SMS_LLEIDA_CONTRASENA, Secreto, 50)    \
  X(CFG_SMS_LLEIDA_HOST, Texto, 50)            \
  X(CFG_SMS_LLEIDA_PORT, Entero, 0)            \
  X(CFG_SMS_BYSMS_USUARIO, Texto, 50)          \
  X(CFG_SMS_BYSMS_CONTRASENA, Secreto, 50)     \
  X(CFG_SMS_BYSMS_WSDL, Texto, 100)            \
  X(CFG_SMS_PUSH_USUARIO, Texto, 50)           \
  X(CFG_SMS_PUSH_CONTRASENA, Secreto, 50)      \
  X(CFG_SMS_PUSH_HOST, Texto, 100)             \
  X(CFG_SMS_TEXTO_01, Memo, 0)                 \
  X(CFG_SMS_TEXTO_02, Memo, 0)                 \
  X(CFG_SMS_TEXTO_03, Memo, 0)                 \
  X(CFG_E_MAIL_PEDIDOS, Texto, 100)            \
  X(CFG_E_MAIL_PEDIDOS_SERVIDOR, Texto, 50)    \
  X(CFG_E_MAIL_PEDIDOS_AUTENTIFICA, Bandera, 0) \
  X(CFG_E_MAIL_PEDIDOS_LOGIN, Texto, 50)       \
  X(CFG_E_MAIL_PEDIDOS_PASSWORD, Secreto, 50)  \
  X(CFG_CARTA_CONTROL_OPTOMETRICO, Carta, 0)   \
  X(CFG_CARTA_CONTROL_LC, Carta, 0)            \
  X(CFG_CARTA_ADAPTACIONES, Carta, 0)

enum class CampoConfig : int {
#define LENTORA_X(nombre, tipo, longitud) nombre,
  LENTORA_COLUMNAS_AX_CONFIG(LENTORA_X)
#undef LENTORA_X
  Cuenta
};

struct ColumnaConfig {
  const char* nombre;
  TipoColumnaConfig tipo;
  int longitud;  // characters, text kinds only
};

// Every column of the row besides ID, in table order (index = CampoConfig).
const QVector<ColumnaConfig>& ColumnasConfig();
// The column of that name (upper or lower case), or nullopt when the row has none.
std::optional<CampoConfig> BuscarColumnaConfig(const QString& nombre);
const ColumnaConfig& DatosColumna(CampoConfig campo);
// The columns the table declares NOT NULL: the flags, the site number and the key multiplier.
bool ColumnaRequerida(CampoConfig campo);
// Passwords and the SMS licence: callers never put their value in a message, a log or a view.
bool EsColumnaSecreta(const QString& nombre);

class TConfiguracion {
 public:
  // Reads and writes through the named QSqlDatabase connection, which must be open.
  explicit TConfiguracion(QString nombreConexion);

  // (Re)reads the row in one SELECT. Fails when the row is missing or not alone; on failure
  // the values read before stay as they were.
  bool Refrescar(QString* error = nullptr);
  bool Cargada() const { return cargada_; }
  const QString& NombreConexion() const { return conexion_; }

  // Value of a column by name, as read (null when empty, unknown or a letter column).
  QVariant Valor(const QString& columna) const;
  QVariant Valor(CampoConfig campo) const;

  // Writes one column of the row at once, with the value as a bound parameter; every other
  // column stays as it is in the database, whatever this copy holds. The name must be one
  // of the row's columns (not ID). On success this copy holds the new value too.
  bool Escribir(const QString& columna, const QVariant& valor, QString* error);
  // Several columns in one statement (the radio groups that set a few flags together).
  bool Escribir(const QList<QPair<QString, QVariant>>& cambios, QString* error);

  qint64 ID() const { return id_; }

  // Told after every successful write, once the write is committed: other copies of the row
  // (the data module's tbConfig) read it again, so nobody goes on with a stale value.
  std::function<void()> AlEscribir;

#define LENTORA_CFG_Bandera(n) \
  int n() const { return Entero(CampoConfig::n); }
#define LENTORA_CFG_Entero(n) \
  int n() const { return Entero(CampoConfig::n); }
#define LENTORA_CFG_Clave(n) \
  qint64 n() const { return Clave(CampoConfig::n); }
#define LENTORA_CFG_Nivel(n) \
  QVariant n() const { return Valor(CampoConfig::n); }
#define LENTORA_CFG_Texto(n) \
  QString n() const { return Texto(CampoConfig::n); }
#define LENTORA_CFG_Secreto(n) LENTORA_CFG_Texto(n)
#define LENTORA_CFG_Memo(n) LENTORA_CFG_Texto(n)
#define LENTORA_CFG_FechaHora(n) \
  QDateTime n() const { return FechaHora(CampoConfig::n); }
#define LENTORA_CFG_Decimal(n) LENTORA_CFG_Texto(n)
  // Letters are read from the database on each call; nullopt (and the reason) on failure.
#define LENTORA_CFG_Carta(n) \
  std::optional<QString> n(QString* error = nullptr) const { return LeerCarta(CampoConfig::n, error); }
#define LENTORA_X(nombre, tipo, longitud) LENTORA_CFG_##tipo(nombre)
  LENTORA_COLUMNAS_AX_CONFIG(LENTORA_X)
#undef LENTORA_X
#undef LENTORA_CFG_Bandera
#undef LENTORA_CFG_Entero
#undef LENTORA_CFG_Clave
#undef LENTORA_CFG_Nivel
#undef LENTORA_CFG_Texto
#undef LENTORA_CFG_Secreto
#undef LENTORA_CFG_Memo
#undef LENTORA_CFG_FechaHora
#undef LENTORA_CFG_Decimal
#undef LENTORA_CFG_Carta

 private:
  int Entero(CampoConfig campo) const;
  qint64 Clave(CampoConfig campo) const;
  QString Texto(CampoConfig campo) const;
  QDateTime FechaHora(CampoConfig campo) const;
  std::optional<QString> LeerCarta(CampoConfig campo, QString* error) const;

  QString conexion_;
  qint64 id_ = 0;
  bool cargada_ = false;
  QVector<QVariant> valores_;
};

// The session values the data module copies out of the row at start.
struct ValoresSesion {
  QString PaisConfigurado;
  qint64 IdOptica = 0;
  qint64 IdUbicacion = 0;
  qint64 MaxUbicaciones = 0;
  qint64 IdDepositoLentes = 0;
  bool IvaPorTipoCliente = false;
  // Not empty when the row is not loaded or a switch carries no whole number: the message to
  // show, and the start stops.
  QString Error;
};

// `parametros` are the program's parameters without the program itself. "/EMP_ID=n" replaces
// the head shop and "/RUB_ID=n" the site number: upper-cased, matched on the first seven
// characters, the number taken from the ninth character on (at most ten), the last one wins.
ValoresSesion CalcularValoresSesion(const TConfiguracion& config, const QStringList& parametros);
