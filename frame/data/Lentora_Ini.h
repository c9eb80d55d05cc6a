#pragma once
// The workstation settings file Lentora.ini: every section and key the program uses, with its
// default and its form, and the typed readers and writers over it. Each call opens the file
// (through TIniFile), so a value changed in the settings window is seen at its next use.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <optional>

#include "frame/data/IniFile.h"
#include "platform/Puertos.h"

enum class FormaIni { Texto, Flag, Entero, ListaBytes, Puerto, Carpeta };

// One key of the file. `defecto` is the text a missing key reads as.
struct TClaveIni {
  const char* seccion;
  const char* clave;
  const char* defecto;
  FormaIni forma;
};

namespace ClaveIni {
// [Varios]
inline constexpr TClaveIni Idioma{"Varios", "Idioma", "es-ES", FormaIni::Texto};
inline constexpr TClaveIni OcultarMenu{"Varios", "OcultarMenu", "0", FormaIni::Flag};
inline constexpr TClaveIni NoCopiaSeguridad{"Varios", "No Copia Seguridad", "0", FormaIni::Flag};
// [Noticias]
inline constexpr TClaveIni VerNoticias{"Noticias", "Ver", "1", FormaIni::Flag};
// the publisher's web server ("https://host/"); empty: no news page
inline constexpr TClaveIni ServidorNoticias{"Noticias", "Servidor", "", FormaIni::Texto};
// [Replicacion]: any non-empty text enables the replication program
inline constexpr TClaveIni LoginReplicacion{"Replicacion", "Login", "", FormaIni::Texto};
// [Otros]
inline constexpr TClaveIni PrimeraEjecucion{"Otros", "PrimeraEjecucion", "1", FormaIni::Flag};
inline constexpr TClaveIni IntervaloBloqueoAplicacion{"Otros", "IntervaloBloqueoAplicacion", "0", FormaIni::Entero};
// Its default depends on the machine: read it with TLentoraIni::ZizaDuvo().
inline constexpr TClaveIni ZizaDuvo{"Otros", "ZizaDuvo", "", FormaIni::Carpeta};
inline constexpr TClaveIni JpegQualitat{"Otros", "JPEG_Qualitat", "", FormaIni::Texto};
// [Visor]: the customer pole display
inline constexpr TClaveIni PuertoVisor{"Visor", "Port", "(ninguno)", FormaIni::Puerto};
inline constexpr TClaveIni InicializacionVisor{"Visor", "Inicializacion", "", FormaIni::ListaBytes};
// [Calaix]: the cash drawer
inline constexpr TClaveIni PuertoCajon{"Calaix", "Port", "(ninguno)", FormaIni::Puerto};
inline constexpr TClaveIni ColaCajon{"Calaix", "Cola", "(ninguna)", FormaIni::Texto};
inline constexpr TClaveIni ComHardwareCajon{"Calaix", "Puertos COM por Hardware", "0", FormaIni::Flag};
inline constexpr std::array<TClaveIni, 10> CaracterCajon{{
    {"Calaix", "Caracter_0", "-1", FormaIni::Entero}, {"Calaix", "Caracter_1", "-1", FormaIni::Entero},
    {"Calaix", "Caracter_2", "-1", FormaIni::Entero}, {"Calaix", "Caracter_3", "-1", FormaIni::Entero},
    {"Calaix", "Caracter_4", "-1", FormaIni::Entero}, {"Calaix", "Caracter_5", "-1", FormaIni::Entero},
    {"Calaix", "Caracter_6", "-1", FormaIni::Entero}, {"Calaix", "Caracter_7", "-1", FormaIni::Entero},
    {"Calaix", "Caracter_8", "-1", FormaIni::Entero}, {"Calaix", "Caracter_9", "-1", FormaIni::Entero}}};
// [Tickets]: the receipt printer
inline constexpr TClaveIni TicketGenerica{"Tickets", "Generica", "0", FormaIni::Flag};
inline constexpr TClaveIni TicketImpresoraWindows{"Tickets", "Impresora Windows", "0", FormaIni::Flag};
inline constexpr TClaveIni TicketColaImpresoraWindows{"Tickets", "Cola Impresora Windows", "-", FormaIni::Texto};
inline constexpr TClaveIni PuertoTickets{"Tickets", "Port", "PRN", FormaIni::Puerto};
inline constexpr TClaveIni ComHardwareTickets{"Tickets", "Puertos COM por Hardware", "0", FormaIni::Flag};
inline constexpr TClaveIni TicketNumColumnas{"Tickets", "Num_Columnas", "40", FormaIni::Entero};
inline constexpr TClaveIni TicketInicializacion{"Tickets", "Inicializacion", "", FormaIni::ListaBytes};
inline constexpr TClaveIni TicketFinalizacion{"Tickets", "Finalizacion", "", FormaIni::ListaBytes};
// [Etiquetas]; the sheet keys of each size are built by TLentoraIni::ClaveHoja
inline constexpr TClaveIni EtiquetaPorDefecto{"Etiquetas", "Por_Defecto", "Etiqueta Pequeña (38x21)", FormaIni::Texto};
// [Maquinaria]: folders into which the examination devices drop their pictures
inline constexpr TClaveIni Biomicroscopia{"Maquinaria", "Biomicroscopia", "", FormaIni::Carpeta};
inline constexpr TClaveIni FondoOcular{"Maquinaria", "FondoOcular", "", FormaIni::Carpeta};
inline constexpr TClaveIni Topografia{"Maquinaria", "Topografia", "", FormaIni::Carpeta};
// [Camara IP]: the four parts of the camera's address
inline constexpr std::array<TClaveIni, 4> DireccionCamaraIP{{
    {"Camara IP", "Direccion IP 1", "0", FormaIni::Entero}, {"Camara IP", "Direccion IP 2", "0", FormaIni::Entero},
    {"Camara IP", "Direccion IP 3", "0", FormaIni::Entero}, {"Camara IP", "Direccion IP 4", "0", FormaIni::Entero}}};
// Folders of the lens makers' ordering programs; the defaults are those of the checks before sending.
inline constexpr TClaveIni PratsDirectorio{"PRATS Online", "Directorio", "C:", FormaIni::Carpeta};
inline constexpr TClaveIni PratsFicheroImportacion{"PRATS Online", "Fichero_Importacion", "", FormaIni::Carpeta};
inline constexpr TClaveIni PratsFicheroExportacion{"PRATS Online", "Fichero_Exportacion", "", FormaIni::Carpeta};
inline constexpr TClaveIni HoyalogDirectorio{"HOYALOG", "Directorio", "", FormaIni::Carpeta};
inline constexpr TClaveIni HispanolabDirectorio{"HISPANOLAB", "Directorio", "", FormaIni::Carpeta};
inline constexpr TClaveIni OpsysDirectorio{"OPSYS", "Directorio", "C:", FormaIni::Carpeta};
// [Access]: how the makers' Access databases are reached through ODBC ("%1": the file) and the
// query that gives the key of the row just inserted on the same connection.
inline constexpr TClaveIni AccessConexion{"Access", "Conexion", "DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=%1",
                                          FormaIni::Texto};
inline constexpr TClaveIni AccessIdentidad{"Access", "Identidad", "SELECT @@IDENTITY", FormaIni::Texto};
}  // namespace ClaveIni

// The label sheets of the label printing.
enum class TamanoEtiqueta { MiniA, MiniB, Pequena, Grande };
enum class DatoHoja { NumFilas, NumColumnas, MargenSuperior, MargenInferior, MargenIzquierdo, MargenDerecho,
                      AnchoPapel, AltoPapel };

struct TDefinicionEtiqueta {
  TamanoEtiqueta tamano;
  const char* descripcion;  // the text of Por_Defecto
  const char* prefijo;      // key prefix
  const char* plantilla;    // report template
  std::array<int, 8> defectos;  // in the order of DatoHoja
};
inline constexpr std::array<TDefinicionEtiqueta, 4> Etiquetas{{
    {TamanoEtiqueta::MiniA, "Etiqueta Mini-A (25x10)", "Mini-A", "Productos_Etiquetas_25x10.frf",
     {27, 7, 13, 15, 8, 8, 210, 297}},
    {TamanoEtiqueta::MiniB, "Etiqueta Mini-B (16x6)", "Mini-B", "Productos_Etiquetas_16x6.frf",
     {16, 6, 18, 18, 18, 18, 210, 297}},
    {TamanoEtiqueta::Pequena, "Etiqueta Pequeña (38x21)", "Pequena", "Productos_Etiquetas_38x21.frf",
     {13, 5, 12, 11, 10, 10, 210, 297}},
    {TamanoEtiqueta::Grande, "Etiqueta Grande (52x21)", "Grande", "Productos_Etiquetas_52x21.frf",
     {14, 4, 2, 0, 0, 0, 210, 297}}}};

struct THojaEtiquetas {
  int filas, columnas, margenSuperior, margenInferior, margenIzquierdo, margenDerecho, anchoPapel, altoPapel;
};

class TLentoraIni {
 public:
  // The file at FicheroIni; before the data module has set it, Lentora.ini in the program folder.
  TLentoraIni();
  explicit TLentoraIni(QString ruta);
  static QString RutaPredeterminada();
  const QString& Ruta() const { return ini_.Ruta(); }
  TIniFile& Ini() { return ini_; }

  // Readers by form; a missing key reads as its default.
  QString Texto(const TClaveIni& clave) const;
  bool Flag(const TClaveIni& clave) const;  // "1" is on, any other text off
  int Entero(const TClaveIni& clave) const;  // a text that is no number reads as the default
  // Like Entero, but a present text that is no number gives nothing (the caller reports it).
  std::optional<int> EnteroEstricto(const TClaveIni& clave) const;
  // Nothing when an item is not a whole number from 0 to 255.
  std::optional<QByteArray> Bytes(const TClaveIni& clave) const;
  Plataforma::TPuerto Puerto(const TClaveIni& clave) const;
  QString Carpeta(const TClaveIni& clave) const { return Texto(clave); }

  // Writers; false when the file could not be written.
  bool SetTexto(const TClaveIni& clave, const QString& valor);
  bool SetFlag(const TClaveIni& clave, bool valor);
  bool SetEntero(const TClaveIni& clave, int valor);
  bool SetCarpeta(const TClaveIni& clave, const QString& valor);  // without surrounding double quotes

  // [Conexion]: every name=value pair, in file order, for the connection parameters.
  QList<QPair<QString, QString>> Conexion() const;

  // [Otros] ZizaDuvo, whose default is under the machine's program folder.
  QString ZizaDuvo() const;

  // Choosing a port for the drawer clears its queue, and the other way round.
  bool SetPuertoCajon(const QString& puerto);
  bool SetColaCajon(const QString& cola);
  // The drawer's bytes: to a port up to the first key not in use, to a queue every key in use.
  // Nothing when a key holds no whole number from 0 to 255 (or -1).
  std::optional<QByteArray> BytesCajon(bool paraCola) const;
  // Stores a comma list into Caracter_0.. (at most ten items); the keys after the list are marked
  // not in use, so no stale byte of an earlier list is sent. False for an item that is no byte.
  bool SetBytesCajon(const QString& lista);

  // Generica and its opposite "Impresora Windows" are written together.
  bool SetTicketGenerica(bool generica);

  static const TDefinicionEtiqueta& Etiqueta(TamanoEtiqueta tamano);
  static QString ClaveHoja(TamanoEtiqueta tamano, DatoHoja dato);  // "Mini-A Num Filas"
  THojaEtiquetas HojaEtiquetas(TamanoEtiqueta tamano) const;
  bool SetDatoHoja(TamanoEtiqueta tamano, DatoHoja dato, const QString& texto);
  // The size of Por_Defecto; nothing when the text matches none of the four exactly.
  std::optional<TamanoEtiqueta> EtiquetaPredeterminada() const;

  std::array<int, 4> DireccionCamaraIP() const;
  bool SetDireccionCamaraIP(const std::array<int, 4>& partes);

  // A port text of this file (or another) resolved to this machine's device.
  Plataforma::TPuerto ResolverPuerto(const QString& texto) const;

  // Form helpers.
  static std::optional<QByteArray> ListaBytes(const QString& texto);
  static QString SinComillas(const QString& texto);

 private:
  TIniFile ini_;
};
